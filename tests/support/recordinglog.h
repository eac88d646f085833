#ifndef REELKIT_RECORDINGLOG_H
#define REELKIT_RECORDINGLOG_H

// A usage-log object that keeps the event codes it is handed, for tests that
// check which usage events a window sends.

#include "SoftwareLogLib.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

namespace RecordingLog {

inline QMutex s_lock;
inline QList<int> s_events;

class Log final : public ISoftwareLog
{
public:
    int SendUserLog(int code, int, const char*, int, int, int, const char*, const char*, int, int) override
    {
        QMutexLocker lock(&s_lock);
        s_events << code;
        return 0;
    }
    int QueryState(int* ready, int* recorded) override
    {
        *ready = 1;
        *recorded = 0;
        return 0;
    }
};

inline ISoftwareLog* create() { return new Log; }
inline void destroy(ISoftwareLog* log) { delete static_cast<Log*>(log); }

inline int count(int code)
{
    QMutexLocker lock(&s_lock);
    return s_events.count(code);
}

} // namespace RecordingLog

#endif
