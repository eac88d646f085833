// Usage-event log: counts what the user does, one line per event in a usage
// file in the user's data folder. Nothing leaves the machine.
//
// A C-style interface of two entries and an object with two operations.
#ifndef REELKIT_SOFTWARELOGLIB_H
#define REELKIT_SOFTWARELOGLIB_H

#if defined(REELKIT_SOFTWARELOGLIB_BUILD)
#  define SOFTWARELOGLIB_API __attribute__((visibility("default")))
#else
#  define SOFTWARELOGLIB_API
#endif

class ISoftwareLog
{
public:
    // Records one event. text, version and user are zero-terminated UTF-8 (empty
    // when there is none). Returns 0 when the event was written, -1 otherwise.
    virtual int SendUserLog(int code, int value, const char* text, int softId, int languageId, int siteId,
                            const char* version, const char* user, int reserved, int versionId) = 0;
    // Fills *ready with 1 when the usage file can be written (0 otherwise) and
    // *recorded with the number of events this object has written so far.
    // Returns 0.
    virtual int QueryState(int* ready, int* recorded) = 0;

protected:
    ~ISoftwareLog() = default; // released through DestroyExportObj
};

extern "C" {
// The log object, writing into the usage file of the user's data folder; null
// when there is no such folder.
SOFTWARELOGLIB_API ISoftwareLog* CreateExportObj();
// Releases an object of CreateExportObj (null is ignored).
SOFTWARELOGLIB_API void DestroyExportObj(ISoftwareLog* obj);
// Path of the usage file that CreateExportObj's objects write (for the
// application's own views of the counts, and tests).
SOFTWARELOGLIB_API const char* SoftwareLogUsageFile();
}

#endif
