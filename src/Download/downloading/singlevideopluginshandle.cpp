#include "singlevideopluginshandle.h"

SingleVideoPluginsHandle::SingleVideoPluginsHandle()
    : m_handle(CreateVideoPluginsHandle())
{
}

SingleVideoPluginsHandle::~SingleVideoPluginsHandle()
{
    if (m_handle) {
        CloseVideoPluginsHandle(m_handle);
        m_handle = nullptr;
    }
}

SingleVideoPluginsHandle* SingleVideoPluginsHandle::getInstance()
{
    // Created once and race-free. It is never destroyed: an analysis worker
    // abandoned at exit may still be calling through the handle while the
    // process's static objects go away. The handle holds no resources.
    static SingleVideoPluginsHandle* const instance = new SingleVideoPluginsHandle;
    return instance;
}

IVideoPlugins* SingleVideoPluginsHandle::VideoPlugins() const
{
    return m_handle;
}
