// A downloader: a thread that fetches everything one task needs into local
// files and then reports once how it ended.
#ifndef REELKIT_IDOWNLOAD_H
#define REELKIT_IDOWNLOAD_H

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>

#include "VideoPlugins.h"

enum tagDownloadResult {
    DOWNLOAD_RESULT_OK = 0,        // every piece is on disk
    // Failed for good: nothing to fetch, no size while the network test
    // failed, a refusal that asking again will not change, a piece that kept
    // failing without progress, or a stream that broke off.
    DOWNLOAD_RESULT_FAILED = 1,
    // The addresses are stale (no size although the network is up, or 403,
    // 404 or 410 for a piece): a new analysis gives fresh ones.
    DOWNLOAD_RESULT_REANALYSE = 2
};
Q_DECLARE_METATYPE(tagDownloadResult)

class IDownload : public QThread
{
    Q_OBJECT
public:
    explicit IDownload(QObject* parent = nullptr);
    ~IDownload() override;

    static bool isNetworkConnect(QString url);

public slots:
    void run() override = 0;
    virtual bool CanBeSuspend() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
    virtual int Speed() = 0;
    virtual qint64 Totol() = 0;
    virtual qint64 Progress() = 0;
    virtual QStringList GetFileList() = 0;
    virtual QStringList GetUrlList() = 0;

signals:
    void DownloadFinish(tagDownloadResult result);
};

// Makes the right downloader for an analysis record: HTTP pieces or an RTMP
// stream. Null for a null record or an unknown protocol. The record is not
// kept; the caller may release it right away. The result has no parent.
IDownload* CreateDownloadObject(tagVideoInfo* info, QString outputPath);
// An HTTP downloader over stored piece addresses and piece files (the shorter
// list decides the number of pieces).
IDownload* CreateDownloadObject(QStringList urls, QStringList files);
void ReleaseDownloadObject(IDownload* download);

#endif
