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

/* Results of RtmpDownload. */
enum {
    RTMP_DOWNLOAD_OK = 0,             /* the whole stream arrived */
    RTMP_DOWNLOAD_BAD_ARGUMENT = 1,   /* missing record, address or path; an address librtmp cannot take */
    RTMP_DOWNLOAD_CONNECT_FAILED = 2, /* host unknown or unreachable, handshake or connect refused */
    RTMP_DOWNLOAD_STREAM_FAILED = 3,  /* the server would not play the stream (wrong name, ...) */
    RTMP_DOWNLOAD_INCOMPLETE = 4,     /* the stream broke off or ended short */
    RTMP_DOWNLOAD_ABORTED = 5,        /* RtmpClose ended the transfer */
    RTMP_DOWNLOAD_WRITE_FAILED = 6    /* the output file could not be written */
};

/* Blocks until the transfer has ended. 0: the whole stream arrived; non-zero: error,
 * abort through RtmpClose, or a stream that ended short. The output file is created
 * only once the server plays the stream, and removed again when the transfer fails. */
RTMPDOWNLOAD_API int RtmpDownload(const tagRtmpInfo* info, const char* outputPath, tagRtmpStatus* status);
/* Aborts the transfer started with this input record (every running transfer when
 * info is null), from any thread; that RtmpDownload returns within a second.
 * A close for a record whose transfer has not begun yet is kept: the next
 * RtmpDownload with that record returns RTMP_DOWNLOAD_ABORTED at once. */
RTMPDOWNLOAD_API void RtmpClose(const tagRtmpInfo* info);
/* Forgets a close kept for this record (see RtmpClose); call it before the record
 * is used for a new transfer, and before it is freed. */
RTMPDOWNLOAD_API void RtmpReset(const tagRtmpInfo* info);

#ifdef __cplusplus
}
#endif

#endif
