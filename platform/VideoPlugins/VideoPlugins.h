// Site analysis and joining of downloaded pieces.
//
// A C-style interface: the handle is a record of four plain function entries,
// called without the handle as an argument. Every entry is safe for concurrent
// calls on different records. The only state shared between calls is the
// table of running and cancelled analyses that CancelAnalyze and ForgetAnalyze
// work on, kept under a lock.
#ifndef REELKIT_VIDEOPLUGINS_H
#define REELKIT_VIDEOPLUGINS_H

#include <stdint.h>

#if defined(REELKIT_VIDEOPLUGINS_BUILD)
#  define VIDEOPLUGINS_API __attribute__((visibility("default")))
#else
#  define VIDEOPLUGINS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

enum {
    VIDEO_PROTOCOL_HTTP = 1,
    VIDEO_PROTOCOL_RTMP = 2
};

/* Result codes of AnalyzeUrl. */
enum {
    VIDEO_ANALYZE_OK = 0,
    VIDEO_ANALYZE_FAILED = -1,
    VIDEO_ANALYZE_LOGIN_REFUSED = -2,
    /* Failures that tell why; any other negative value is a plain failure. */
    VIDEO_ANALYZE_CONNECTION_REFUSED = -3, /* nobody accepted the connection */
    VIDEO_ANALYZE_UNREACHABLE = -4,        /* the host was not found or never answered */
    VIDEO_ANALYZE_DROPPED = -5,            /* the connection broke off */
    /* The server answered with an error status: VIDEO_ANALYZE_HTTP_STATUS_BASE - status. */
    VIDEO_ANALYZE_HTTP_STATUS_BASE = -1000
};

/* Media type that GetMediaType reports for a file holding only video or only sound. */
enum { VIDEO_MEDIA_TYPE_SINGLE_STREAM = 3 };

typedef struct tagVideoSegment {
    int32_t reserved1;
    char* url;                       /* piece address, UTF-8 */
    int32_t reserved2;
    struct tagVideoSegment* next;
} tagVideoSegment;

typedef struct tagVideoInfo {
    int32_t protocol;                /* VIDEO_PROTOCOL_HTTP or VIDEO_PROTOCOL_RTMP */
    int64_t size;                    /* bytes; 0 unusable, -1 usable with unknown size */
    char* url;                       /* whole-file address (used when segments is null) / stream address */
    char* rtmpParam;                 /* extra RTMP parameters, handed on unchanged */
    char* title;                     /* UTF-8, may be null */
    char* extension;                 /* without a dot, may be null */
    tagVideoSegment* segments;       /* piece list in order, or null */
} tagVideoInfo;
typedef tagVideoInfo VideoInfo;

/* Login callback: fills two malloc'ed, zero-terminated UTF-8 strings (empty when
 * the user cancelled) and returns 0; returns -1 and sets nothing without a context.
 * The library frees both strings with free() after wiping them. */
typedef int (*VideoLoginCallback)(char** userName, char** password, void* context);

typedef struct IVideoPlugins {
    /* 0 success, -2 login refused or cancelled, other values failure (see the result
     * codes for the ones that tell why). Always stores a
     * record in *info (also on failure); give it back with ReleaseVideoInfo. */
    int (*AnalyzeUrl)(VideoLoginCallback login, const char* pageUrl, tagVideoInfo** info, void* context);
    /* Media type of a downloaded piece; 3 = only one stream (video or sound). */
    int (*GetMediaType)(const char* path);
    /* Joins second into first's pair (second non-null), or reads first as a join list
     * ("file '...'" lines). 0 success; on failure the partial output is removed. */
    int (*MergeFiles)(const char* output, const char* first, const char* second, int mediaType);
    /* Frees *info (null accepted) and sets it to null. */
    void (*ReleaseVideoInfo)(tagVideoInfo** info);
} IVideoPlugins;

VIDEOPLUGINS_API IVideoPlugins* CreateVideoPluginsHandle(void);
VIDEOPLUGINS_API void CloseVideoPluginsHandle(IVideoPlugins* handle);

/* Asks the AnalyzeUrl call running with this context to end: its transfers stop
 * within a fraction of a second and it returns failure. Safe from any thread.
 * A context with no analysis running is remembered as cancelled, so a call
 * that starts with it later fails at once, until ForgetAnalyze. */
VIDEOPLUGINS_API void CancelAnalyze(void* context);
/* Drops what CancelAnalyze remembered of a context; call it before the
 * context's address can be used again. */
VIDEOPLUGINS_API void ForgetAnalyze(void* context);

#ifdef __cplusplus
}
#endif

#endif
