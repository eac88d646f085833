// The handle: a record of four plain entries.
#include "videoplugins_internal.h"

#include <new>

// Hands callers a heap-allocated table of the vp_ functions, theirs until passed to
// CloseVideoPluginsHandle, or null when memory runs out.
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
    // Null is accepted, since delete ignores it.
    delete handle;
}
