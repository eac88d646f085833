// The handle: a record of four plain entries.
#include "videoplugins_internal.h"

#include <new>

extern "C" int vp_AnalyzeUrl(VideoLoginCallback, const char*, tagVideoInfo** info, void*)
{
    if (info)
        *info = nullptr;
    return VIDEO_ANALYZE_FAILED;
}

extern "C" void vp_ReleaseVideoInfo(tagVideoInfo** info)
{
    if (info)
        *info = nullptr;
}

extern "C" IVideoPlugins* CreateVideoPluginsHandle(void)
{
    IVideoPlugins* h = new (std::nothrow) IVideoPlugins;
    if (!h)
        return nullptr;
    h->AnalyzeUrl = vp_AnalyzeUrl;
    h->GetMediaType = vp_GetMediaType;
    h->MergeFiles = vp_MergeFiles;
    h->ReleaseVideoInfo = vp_ReleaseVideoInfo;
    return h;
}

extern "C" void CloseVideoPluginsHandle(IVideoPlugins* handle)
{
    delete handle;
}
