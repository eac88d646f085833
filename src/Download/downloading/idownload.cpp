#include "idownload.h"

#include "firewaredownimpl.h"
#include "httpdownloadimpl.h"
#include "rtmpdownloadimpl.h"

IDownload::IDownload(QObject* parent)
    : QThread(parent)
{
    // DownloadFinish crosses threads: its argument must be known by name to
    // every queued connection, also those made without any window.
    static const int registered = qRegisterMetaType<tagDownloadResult>("tagDownloadResult");
    Q_UNUSED(registered);
}

IDownload::~IDownload() = default;

bool IDownload::isNetworkConnect(QString url)
{
    return FirewareDownImpl::isNetworkConnect(url) == 0;
}

IDownload* CreateDownloadObject(tagVideoInfo* info, QString outputPath)
{
    if (!info)
        return nullptr;
    switch (info->protocol) {
    case VIDEO_PROTOCOL_HTTP:
        return new downloadSpace::HttpDownloadImpl(info, outputPath, nullptr);
    case VIDEO_PROTOCOL_RTMP:
        return new downloadSpace::RtmpDownloadImpl(info, outputPath, nullptr);
    default:
        return nullptr;
    }
}

IDownload* CreateDownloadObject(QStringList urls, QStringList files)
{
    return new downloadSpace::HttpDownloadImpl(urls, files, nullptr);
}

void ReleaseDownloadObject(IDownload* download)
{
    delete download;
}
