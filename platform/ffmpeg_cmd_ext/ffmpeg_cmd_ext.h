// Conversions through the ffmpeg program: one conversion object runs one
// conversion at a time, as a child process started with an argument list
// (never through a shell), and reports progress, pause, resume and stop from
// other threads while its Convert call blocks.
#ifndef REELKIT_FFMPEG_CMD_EXT_H
#define REELKIT_FFMPEG_CMD_EXT_H

#include <string>
#include <vector>

#if defined(REELKIT_FFMPEG_CMD_EXT_BUILD)
#  define FFMPEG_CMD_EXT_API __attribute__((visibility("default")))
#else
#  define FFMPEG_CMD_EXT_API
#endif

// Results of ExportCallFFmpeg::Convert besides the program's own exit status
// (0 success, 1..255 the program's failure). Every non-zero result leaves no
// output file behind, except EXPORT_FFMPEG_OUTPUT_EXISTS, which never touches
// the file that was there.
enum {
    EXPORT_FFMPEG_OK = 0,
    EXPORT_FFMPEG_BAD_ARGUMENT = -1,  // no source, no output file set, or a path that cannot be passed on
    EXPORT_FFMPEG_BAD_INPUT = -2,     // the source is not a readable regular file
    EXPORT_FFMPEG_UNKNOWN_FORMAT = -3, // the output's extension is not a known target
    EXPORT_FFMPEG_OUTPUT_EXISTS = -4, // a file is already at the output path; it is left alone
    EXPORT_FFMPEG_START_FAILED = -5,  // the program could not be started
    EXPORT_FFMPEG_STOPPED = -6,       // Stop ended the conversion
    EXPORT_FFMPEG_CRASHED = -7,       // the program died from a signal it was not sent by Stop
    EXPORT_FFMPEG_BUSY = -8           // a conversion is already running on this object
};

class FFMPEG_CMD_EXT_API ExportCallFFmpeg
{
public:
    virtual ~ExportCallFFmpeg();

    // The source's duration in seconds, for the progress; 0 or less: the
    // duration the program reports for its input is used instead.
    virtual void SetDuration(double seconds) = 0;
    // The UTF-8 path of the file Convert writes; its extension chooses the format.
    virtual void SetOutputFile(const char* utf8Path) = 0;
    // Ends the running conversion (also while paused) and makes Convert
    // return soon: the program is asked to stop, and killed when it has not
    // ended within half a second; its partial output is removed. Returns at
    // once. A Stop while no conversion runs makes the next Convert on this
    // object return EXPORT_FFMPEG_STOPPED without starting anything.
    virtual void Stop() = 0;
    // Suspends the running conversion; Convert keeps blocking. A Pause made
    // before the program has started suspends it as soon as it starts.
    virtual void Pause() = 0;
    // Continues a paused conversion.
    virtual void Resume() = 0;
    // Progress of the running conversion in percent, 0 to 100.
    virtual int GetProgress() = 0;
    // Runs the whole conversion of the UTF-8 source path into the output file
    // and returns when it has ended: 0 on success, otherwise the program's
    // exit status or one of the EXPORT_FFMPEG_ results above. The mode text
    // is not used; the duration text is used when SetDuration gave none; the
    // code text is only recorded (the output's extension decides the format).
    virtual int Convert(const char* utf8Source, const char* mode, const char* duration, const char* code) = 0;
    // The last lines the program wrote to its error output during the last
    // conversion, or the reason it could not start (UTF-8; empty after success).
    virtual std::string GetErrorText() = 0;
};

extern "C" {
// A new conversion object that runs the program at programPath (UTF-8);
// tempDir (UTF-8) may be null or empty. Null when the program is not an
// executable file.
FFMPEG_CMD_EXT_API ExportCallFFmpeg* CreateExportCallFFmpeg(const char* programPath, const char* tempDir);
// Releases an object; never while its Convert runs.
FFMPEG_CMD_EXT_API void DestroyExportCallFFmpeg(ExportCallFFmpeg* object);
}

// Whether an output extension ("mp4", "MP3", ...) is a conversion target.
FFMPEG_CMD_EXT_API bool ExportCallFFmpegIsTarget(const std::string& extension);
// Whether the target holds sound only.
FFMPEG_CMD_EXT_API bool ExportCallFFmpegIsAudioTarget(const std::string& extension);
// Every target extension, lowercase.
FFMPEG_CMD_EXT_API std::vector<std::string> ExportCallFFmpegTargets();
// The arguments a conversion of source into output passes to the program
// (without the program itself), the output's extension choosing the format;
// empty for an unknown extension. Used to run the program by hand with exactly
// the same arguments.
FFMPEG_CMD_EXT_API std::vector<std::string> ExportCallFFmpegArguments(const std::string& utf8Source,
                                                                      const std::string& utf8Output);

#endif
