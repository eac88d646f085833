// RTMP transfers into a local file, over librtmp.
#ifndef REELKIT_RTMPDOWNLOAD_H
#define REELKIT_RTMPDOWNLOAD_H

#include <stdint.h>

#if defined(REELKIT_RTMPDOWNLOAD_BUILD)
#  define RTMPDOWNLOAD_API __attribute__((visibility("default")))
#else
#  define RTMPDOWNLOAD_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct tagRtmpInfo {
    char* url;          /* stream address */
    char* rtmpParam;    /* extra connection parameters, may be empty */
    int32_t reserved1;
    int32_t reserved2;
} tagRtmpInfo;

/* Filled while RtmpDownload runs; each field is written whole (read it atomically). */
typedef struct tagRtmpStatus {
    int64_t bytes;      /* bytes received so far */
    double fraction;    /* share of the stream received, 0 to 1 */
} tagRtmpStatus;

/* Blocks until the transfer has ended. 0: the whole stream arrived; non-zero: error,
 * abort through RtmpClose, or a stream that ended short. */
RTMPDOWNLOAD_API int RtmpDownload(const tagRtmpInfo* info, const char* outputPath, tagRtmpStatus* status);
/* Aborts the transfer started with this input record (every running transfer when
 * info is null), from any thread; that RtmpDownload returns within a second. */
RTMPDOWNLOAD_API void RtmpClose(const tagRtmpInfo* info);

#ifdef __cplusplus
}
#endif

#endif
