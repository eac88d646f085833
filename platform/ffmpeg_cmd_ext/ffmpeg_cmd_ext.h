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
    EXPORT_FFMPEG_BUSY = -8,          // a conversion is already running on this object
    EXPORT_FFMPEG_REFUSED_INPUT = -9  // the input's format reads other files (a playlist, a list, a picture sequence)
};

// Called on the converting thread whenever the progress (percent) changes.
typedef void (*ExportCallFFmpegProgressFn)(void* user, int percent);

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
    // code text is only recorded (the output's extension decides the muxer,
    // SetConversionArguments the rest).
    virtual int Convert(const char* utf8Source, const char* mode, const char* duration, const char* code) = 0;
    // Why the last conversion failed: the program's last error line
    // (ExportCallFFmpegFailureReason), or the reason it could not start or
    // was stopped (UTF-8; empty after success).
    virtual std::string GetErrorText() = 0;
    // The arguments of the following conversions, in place of the defaults of
    // the output's extension: the input's demuxer (given to the program with
    // -f, so that it never guesses another; empty: it guesses) and the output
    // options that stand between the input and the output's muxer (codecs,
    // filters, rates). A demuxer that reads other files is refused by Convert.
    virtual void SetConversionArguments(const std::string& inputFormat, const std::vector<std::string>& outputOptions) = 0;
    // Progress reports pushed from the converting thread (null: none).
    virtual void SetProgressCallback(ExportCallFFmpegProgressFn callback, void* user) = 0;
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
// The arguments a conversion of source into output passes to the program
// (without the program itself), the output's extension choosing the format;
// empty for an unknown extension. Used to run the program by hand with exactly
// the same arguments.
FFMPEG_CMD_EXT_API std::vector<std::string> ExportCallFFmpegArguments(const std::string& utf8Source,
                                                                      const std::string& utf8Output);
// The same with an input format and output options as SetConversionArguments takes them.
FFMPEG_CMD_EXT_API std::vector<std::string> ExportCallFFmpegArguments(const std::string& utf8Source,
                                                                      const std::string& utf8Output,
                                                                      const std::string& inputFormat,
                                                                      const std::vector<std::string>& outputOptions);

// ---- Reading what the program writes (plain functions, no state of their own)

// The progress read so far from the program's -progress output.
struct ExportCallFFmpegProgress {
    double frames = 0;   // "frame=" of the last report
    double outUs = 0;    // "out_time_us=" of the last report
    int percent = 0;     // 0..99 while it runs, 100 at "progress=end"; never goes back
};
// Reads one line (without its end) of the -progress output; seconds is the
// input's duration (0: unknown, then only the end gives 100), fps its picture
// rate (0: unknown). True when the percent changed.
FFMPEG_CMD_EXT_API bool ExportCallFFmpegReadProgress(ExportCallFFmpegProgress& progress, const std::string& line,
                                                     double seconds, double fps);
// Why a run failed, from the messages the program wrote with "-loglevel
// level+info": its last line of level error (or fatal or panic), without the
// level and the "[component @ 0x...]" prefix; a warning only when there is no
// error; never a notice (info lines). Empty when there is neither.
FFMPEG_CMD_EXT_API std::string ExportCallFFmpegFailureReason(const std::string& messages);
// "Duration: 00:01:02.50," of the program's description of its input, in seconds (0: none).
FFMPEG_CMD_EXT_API double ExportCallFFmpegParseDuration(const std::string& messages);
// The picture rate of the first video stream described ("..., 25 fps, ..."), 0: none.
FFMPEG_CMD_EXT_API double ExportCallFFmpegParseFrameRate(const std::string& messages);

// ---- Inputs

// Whether a demuxer (a name or a comma-separated list of names, as
// libavformat gives them) reads more than its one input: the media engine's
// list (MediaCore_OpensOtherFiles), so that the engine and the converter
// refuse the same files.
FFMPEG_CMD_EXT_API bool ExportCallFFmpegOpensOtherFiles(const std::string& demuxer);

// What a media file holds, as the conversion needs it.
struct ExportCallFFmpegMedia {
    std::string format;      // the demuxer's first name ("mov", "matroska", ...)
    double seconds = 0;      // duration, 0 unknown
    bool hasVideo = false;   // a video stream that is not a cover picture
    std::string videoCodec;  // codec names as libavcodec has them ("h264", "vp9", ...)
    std::string pixelFormat; // "yuv420p", "yuv420p10le", ...
    int width = 0, height = 0;
    int sarNum = 0, sarDen = 0; // sample aspect ratio, 0 unknown
    double fps = 0;          // average picture rate, 0 unknown
    bool hasAudio = false;
    std::string audioCodec;
    int channels = 0, sampleRate = 0;
};
// Opens a local regular file as media, with the demuxer given (empty: the
// one its content names; a name that merely looks like a numbered picture
// sequence does not count), never opening another file or address, within a
// time limit, and fills *out. False when it is not media (no picture and no
// sound it can decode) or its demuxer reads other files (then out->format
// still names the demuxer when one was recognised).
FFMPEG_CMD_EXT_API bool ExportCallFFmpegProbe(const std::string& utf8Path, const std::string& demuxer,
                                              ExportCallFFmpegMedia* out);

// What a written output holds, as the check after a conversion needs it.
struct ExportCallFFmpegWritten {
    bool hasVideo = false; // a packet of a video stream (not a cover picture)
    bool hasAudio = false; // a packet of a sound stream
};
// Reads an output from its headers and its first packets, under the rules of
// ExportCallFFmpegProbe, without decoding anything. False when it cannot be
// opened.
FFMPEG_CMD_EXT_API bool ExportCallFFmpegReadOutput(const std::string& utf8Path, ExportCallFFmpegWritten* out);

#endif
