// Entries of the VideoPlugins handle, each in its own source file.
#ifndef REELKIT_VIDEOPLUGINS_INTERNAL_H
#define REELKIT_VIDEOPLUGINS_INTERNAL_H

#include "VideoPlugins.h"

extern "C" {
int vp_AnalyzeUrl(VideoLoginCallback login, const char* pageUrl, tagVideoInfo** info, void* context);
void vp_ReleaseVideoInfo(tagVideoInfo** info);
int vp_GetMediaType(const char* path);
int vp_MergeFiles(const char* output, const char* first, const char* second, int mediaType);
}

#endif
