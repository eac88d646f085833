// The one process-wide holder of the site-analysis library handle.
#ifndef REELKIT_SINGLEVIDEOPLUGINSHANDLE_H
#define REELKIT_SINGLEVIDEOPLUGINSHANDLE_H

#include "VideoPlugins.h"

class SingleVideoPluginsHandle
{
public:
    // Created on the first call, from any thread; thread-safe; lives until the
    // process ends.
    static SingleVideoPluginsHandle* getInstance();
    // The library handle; null when the library gave none (then nothing may be
    // called through it).
    IVideoPlugins* VideoPlugins() const;

    SingleVideoPluginsHandle(const SingleVideoPluginsHandle&) = delete;
    SingleVideoPluginsHandle& operator=(const SingleVideoPluginsHandle&) = delete;

private:
    SingleVideoPluginsHandle();
    ~SingleVideoPluginsHandle();

    IVideoPlugins* m_handle = nullptr;
};

#endif
