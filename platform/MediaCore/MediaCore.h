// The media engine: playback with sound and frames, and media information.
//
// A C interface over FFmpeg's libraries and ALSA.
//
// Conventions for every function below:
//  - Handles are int; 0 means "none". Every Player_*/Info_* call accepts handle 0,
//    a released handle or a handle with no file open, and then returns 0 (or null)
//    without doing anything.
//  - Paths are UTF-8 and name a local regular file. They are opened as "file:" plus
//    the absolute path with only the file protocol allowed, so a path can never
//    reach the network, another protocol ("concat:", "http:", ...) or a device/FIFO.
//    Relative paths are taken against the current folder.
//  - Times are signed 64-bit microseconds (callers may read them as unsigned; they
//    are never negative).
//  - Player_* and Info_* are meant to be called from one controlling thread per
//    handle (the GUI thread); different handles may be used from different
//    threads at once. The handle tables are locked.
//
// Threads: a playing handle runs a demux thread, a video decoding thread, a
// presentation thread and an audio decoding/output thread; the first seek during
// playback makes the handle's seek thread, which lives until Player_Release. While
// paused they all wait without a time limit. The frame callback runs on the
// presentation thread at the frame's display time (or, paused, when the frame at
// a seek's target is decoded), or on the caller's thread inside
// Player_ShowVideoFrame. No callback is running or starts after Player_Stop,
// Player_Close or Player_Release has returned.
//
// Sound: ALSA's "default" device, stereo, the handle's volume applied in software.
// Where no device can be opened at Player_Open (a server, CI, a busy device) a null
// sink paced by the wall clock takes its place, so Open and Play still succeed.
// The environment variable REELKIT_MEDIACORE_SINK chooses the sink at each open:
// "null" always uses the null sink, "alsa" only ALSA (Open fails without a device),
// unset or anything else tries ALSA and falls back to the null sink.
#ifndef REELKIT_MEDIACORE_H
#define REELKIT_MEDIACORE_H

#include <stdint.h>

#if defined(REELKIT_MEDIACORE_BUILD)
#  define MEDIACORE_API __attribute__((visibility("default")))
#else
#  define MEDIACORE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Frame formats returned by Frame_GetVideoFormat. */
enum {
    MEDIACORE_FORMAT_YUV420P = 0, /* planes Y, U, V; U and V have width/2 columns and height/2 rows
                                     (rounded down), BT.601 limited range */
    MEDIACORE_FORMAT_BGRX = 30    /* one packed plane of 32-bit pixels, bytes B, G, R, X */
};

/* The frame callback: gets the user pointer given to Player_SetVideoFrameHandle and
 * a frame to read with the Frame_* functions during the call only. Returns 1 for a
 * frame it took, else 0 (the engine does not act on the result). It may call the
 * Player_Get*, Player_Is* and Player_Has* functions; it must not call the other
 * Player_* functions of the same handle (open, close, play, pause, stop, seek,
 * release, set or show frame), and must not block waiting for the thread that
 * controls the handle. */
typedef int (*MediaCoreFrameCallback)(void* user, void* frame);

/* ---- Player ------------------------------------------------------------------ */

/* Creates a player handle (kind is not used). Returns the handle, 0 on failure. */
MEDIACORE_API int Player_Create(int kind);

/* Closes any open file, ends every engine thread of the handle and frees it.
 * The handle is invalid afterwards. */
MEDIACORE_API void Player_Release(int h);

/* Opens a media file for playback, first closing any file the handle has open.
 * Synchronous, bounded in time; starts no decoding and no callback. Clears the
 * completion flag and the position; the handle's volume and frame callback are
 * kept. Non-zero on success. */
MEDIACORE_API int Player_Open(int h, const char* utf8Path);

/* Stops playback and closes the file; the handle stays usable for the next
 * Player_Open. Afterwards HasVideo/HasAudio/IsCompleted return 0. Returns non-zero
 * if a file was open. */
MEDIACORE_API int Player_Close(int h);

/* Starts or resumes playback. After Player_Stop or after completion, playback
 * starts again from 0. Non-zero on success, 0 with no file open. */
MEDIACORE_API int Player_Play(int h);

/* Pauses: the clock freezes and sound stops at once. Non-zero on success. */
MEDIACORE_API int Player_Pause(int h);

/* Stops playback and returns to position 0 with the file still open; the next
 * Player_Play starts from 0. Non-zero on success, 0 with no file open. */
MEDIACORE_API int Player_Stop(int h);

/* Seeks to a time (microseconds), clamped to [0, duration] (a negative time is a
 * wrapped unsigned one, so beyond the end: the duration); buffered sound and
 * frames are flushed. Returns at once: it never waits for decoding. During
 * playback or a pause the handle's seek thread restarts decoding at the target,
 * and the frame at the target (for a target past the last frame, the last frame)
 * reaches the frame callback when it is decoded, paused or not; after that it is
 * what Player_ShowVideoFrame shows. Targets given while the previous one has not
 * shown its frame yet replace each other: only the newest is decoded.
 * Player_GetPlayTime reports the newest target at once. Clears the completion
 * flag; after Player_Stop or completion, the next Player_Play starts from the
 * target instead of 0. Non-zero on success. */
MEDIACORE_API int Player_Seek(int h, int64_t timeUs);

/* Current play position in microseconds: the sound clock (what has been heard),
 * or the wall clock for a file without sound. */
MEDIACORE_API int64_t Player_GetPlayTime(int h);

/* Duration in microseconds, 0 when unknown. */
MEDIACORE_API int64_t Player_GetDuration(int h);

/* Non-zero once playback has reached the natural end of every stream: the last
 * frame shown and the last sound sample played. Cleared by Open, Play, Seek, Stop. */
MEDIACORE_API int Player_IsCompleted(int h);

/* Non-zero when the open file has a video stream (cover art is not video). */
MEDIACORE_API int Player_HasVideo(int h);

/* Non-zero when the open file has a sound stream that can be decoded. */
MEDIACORE_API int Player_HasAudio(int h);

/* Display size of the video in pixels (width corrected by the sample aspect
 * ratio), 0 without video. */
MEDIACORE_API int Player_GetVideoWidth(int h);
MEDIACORE_API int Player_GetVideoHeight(int h);

/* Volume 0 (silence) to 100 (unchanged), clamped; kept per handle across files.
 * Applied in software, audible within about 100 ms. Returns non-zero on success. */
MEDIACORE_API int Player_SetAudioVolume(int h, int volume);

/* Sets the frame callback and its user pointer (null callback: none); kept until
 * changed or the handle is released. Once it returns, the previous callback is not
 * running and will not be called again. Returns non-zero on success. */
MEDIACORE_API int Player_SetVideoFrameHandle(int h, MediaCoreFrameCallback callback, void* user);

/* Calls the frame callback synchronously on the calling thread with the most recent
 * frame (after a seek while paused, the frame at the target). Returns the
 * callback's result, or 0 when there is no frame or no callback. */
MEDIACORE_API int Player_ShowVideoFrame(int h);

/* The frame last handed to the frame callback (the picture on screen), kept for
 * the caller: read it with the Frame_* functions on any thread, one thread at a
 * time, until Frame_Release. Null when no frame has been shown since the file was
 * opened or stopped. May be called from any thread. */
MEDIACORE_API void* Player_RetainVideoFrame(int h);

/* Border cropping is not offered: does nothing and returns 0. */
MEDIACORE_API int Player_EnableVideoCropBorder(int h, int on);

/* ---- Frame (inside the frame callback on the frame it was given, or on a retained
 * frame until it is released) ------------------------------------------------- */

/* MEDIACORE_FORMAT_YUV420P (0) or MEDIACORE_FORMAT_BGRX (30); -1 for a null frame. */
MEDIACORE_API int Frame_GetVideoFormat(void* frame);
/* Frame size in pixels (even in both directions for format 0). */
MEDIACORE_API int Frame_GetVideoWidth(void* frame);
MEDIACORE_API int Frame_GetVideoHeight(void* frame);
/* Plane starts: Y, U, V for format 0; the packed plane is Data0 for format 30 (Data1
 * and Data2 are null then). */
MEDIACORE_API unsigned char* Frame_GetVideoData0(void* frame);
MEDIACORE_API unsigned char* Frame_GetVideoData1(void* frame);
MEDIACORE_API unsigned char* Frame_GetVideoData2(void* frame);
/* Bytes per row of each plane: always positive and a multiple of 4 (0 for a plane
 * the format does not have). */
MEDIACORE_API int Frame_GetVideoStride0(void* frame);
MEDIACORE_API int Frame_GetVideoStride1(void* frame);
MEDIACORE_API int Frame_GetVideoStride2(void* frame);

/* Time of the frame in microseconds from the file start. */
MEDIACORE_API int64_t Frame_GetTime(void* frame);
/* Frees a frame from Player_RetainVideoFrame (null: nothing). */
MEDIACORE_API void Frame_Release(void* retained);

/* ---- Opening rules ----------------------------------------------------------- */

/* Non-zero when a demuxer (a name, or a comma-separated list of names as libavformat
 * gives them) reads more than its one input: a second file named inside it or
 * beside it, an address, a device or a script. Such files are never opened: the
 * engine refuses them at open, and the conversion layer refuses them with the same
 * list. A picture whose file name merely looks like a numbered sequence
 * ("img%03d.png") is not one of them: it is read by its content, as the one file
 * it is. */
MEDIACORE_API int MediaCore_OpensOtherFiles(const char* demuxer);

struct AVFormatContext;

/* Opens a media file as the one file it is, with libavformat, and reads its
 * header (no stream information is looked for). utf8Path must name an existing
 * regular file; it is opened as "file:" plus the path, with only the file
 * protocol allowed. demuxer: the demuxer to read it with (of a comma-separated
 * list, the first name), or null or empty for the one its content calls for;
 * a name that merely looks like a numbered sequence ("img%03d.png") does not
 * count, the content then decides. A demuxer that opens other files
 * (MediaCore_OpensOtherFiles) is refused, and so is every nested open the
 * demuxer tries. interrupt (with opaque): libavformat's interrupt callback,
 * non-zero to give up; it bounds the open and stays with the context, so
 * opaque must outlive it. formatName, when not null, receives the demuxer's
 * name (owned by libavformat) as soon as one is chosen, also when it is then
 * refused; it is left alone before that.
 * Returns the opened context, or null with everything freed. The context reads
 * through its own I/O context: close it with avformat_close_input, then
 * avio_closep on the pb it had. */
MEDIACORE_API struct AVFormatContext* MediaCore_OpenInput(const char* utf8Path, const char* demuxer,
                                                         int (*interrupt)(void*), void* opaque,
                                                         const char** formatName);

/* ---- Media information (on the caller's thread, fast) ------------------------- */

/* Creates an information handle (kind is not used). Returns the handle, 0 on failure. */
MEDIACORE_API int Info_Create(int kind);

/* Opens a media file (closing any file the handle had open) and reads its header.
 * Synchronous and bounded in time. Non-zero on success. Like Player_Open it
 * refuses a file read by a demuxer that opens other files (MediaCore_OpensOtherFiles)
 * and a file with neither a picture nor a sound stream it can decode. */
MEDIACORE_API int Info_Open(int h, const char* utf8Path);

/* Closes the file and frees the image buffer; the handle stays usable. */
MEDIACORE_API void Info_Close(int h);

/* Closes and frees the handle. */
MEDIACORE_API void Info_Release(int h);

/* Duration in microseconds, 0 when unknown. */
MEDIACORE_API int64_t Info_GetDuration(int h);

/* Short name of the container format (UTF-8, owned by the library, valid while the
 * file is open), or null. */
MEDIACORE_API const char* Info_GetFormatName(int h);

/* Display size of the video in pixels (width corrected by the sample aspect ratio);
 * 0 for a file without video (cover art is not video). */
MEDIACORE_API int Info_GetVideoWidth(int h);
MEDIACORE_API int Info_GetVideoHeight(int h);

/* Video bit rate in bits per second, 0 when unknown. */
MEDIACORE_API int Info_GetVideoBitRate(int h);

/* Non-zero when the file can be seeked. */
MEDIACORE_API int Info_CanSeek(int h);

/* A picture of the video at a time (microseconds, clamped to the file; a negative
 * time is a wrapped unsigned one, so the end).
 * mode 1: fast thumbnail, the key frame at or before the time;
 * mode 0: accurate, the frame shown at the time (snapshots).
 * maxWidth and maxHeight: 0 for the picture at its display size; when both are
 * positive, a picture larger than them is scaled down (in the same step as the
 * conversion) to fit inside them, its aspect kept: W x H becomes
 * W' = maxHeight*W/H x maxHeight when W' <= maxWidth, else maxWidth x maxWidth*H/W
 * (integer division, at least 1 each; the rule of Qt's QSize::scale with
 * Qt::KeepAspectRatio). A picture that already fits keeps its size.
 * Returns null (no video, no file, failure), or a buffer of exactly 54 + W*H*4 bytes
 * where W and H are Info_GetVideoWidth/Info_GetVideoHeight (or their fitted size
 * above; the header gives them too): a 54-byte BMP file
 * header (14-byte file header + 40-byte info header, 32 bits per pixel, negative
 * height for top-down rows) followed by W*H pixels, top row first, each 4 bytes
 * B, G, R, 0xFF (QImage's RGB32 layout on little-endian machines).
 * Each buffer returned belongs to the handle and stays valid until Info_Open,
 * Info_Close or Info_Release of the handle. */
MEDIACORE_API const unsigned char* Info_GetVideoImage(int h, int64_t timeUs, int mode,
                                                      int maxWidth, int maxHeight);

/* ---- For tests and benchmarks ------------------------------------------------ */

/* Which sink the open file plays to: 0 none/no sound, 1 ALSA, 2 the null sink. */
MEDIACORE_API int MediaCoreTest_GetSinkKind(int h);

/* Peak absolute sample value (0..32767, after the volume) of the sound handed to the
 * sink during the last 100 ms of sink time; 0 when nothing is playing. */
MEDIACORE_API int MediaCoreTest_GetSinkLevel(int h);

/* Presentation figures of the open file since it was opened. */
typedef struct MediaCoreStats {
    int64_t framesDecoded;   /* video frames that came out of the decoder */
    int64_t framesShown;     /* frames handed to the callback at display time */
    int64_t framesDropped;   /* late frames skipped instead of shown */
    int64_t maxAvOffsetUs;   /* largest |frame time - play time| when a frame was shown */
    int64_t samplesPlayed;   /* stereo sample frames handed to the sink */
} MediaCoreStats;

/* Fills *stats; returns non-zero on success. */
MEDIACORE_API int MediaCoreTest_GetStats(int h, MediaCoreStats* stats);

/* Time of a frame in microseconds (only inside the frame callback). */
MEDIACORE_API int64_t MediaCoreTest_GetFrameTime(void* frame);

#ifdef __cplusplus
}
#endif

#endif
