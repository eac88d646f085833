// Fetches one RTMP stream straight into the output file through the
// rtmpdownload layer; the downloader only watches the layer's status record.
// An RTMP transfer cannot be paused and does not resume after a restart.
#ifndef REELKIT_RTMPDOWNLOADIMPL_H
#define REELKIT_RTMPDOWNLOADIMPL_H

#include "idownload.h"
#include "stoptoken.h"
#include "rtmpdownload.h"

#include <QMutex>
#include <QTimer>

#include <atomic>

namespace downloadSpace {

class RtmpDownloadImpl : public IDownload
{
    Q_OBJECT
public:
    // Copies the stream address and parameters out of the record, which is not kept.
    RtmpDownloadImpl(tagVideoInfo* info, QString outputPath, QObject* parent = nullptr);
    // The owner stops the downloader and waits for its thread first; one
    // destroyed while running is stopped (which ends it within a second) and
    // waited for here.
    ~RtmpDownloadImpl() override;

    // One run: the whole stream into the output path. DOWNLOAD_RESULT_OK only
    // when the whole stream arrived; an error, a short stream or a Stop() gives
    // DOWNLOAD_RESULT_FAILED (and no partial file). The downloader can be
    // started again afterwards, also after a Stop().
    void run() override;
    bool CanBeSuspend() override;   // false
    void Suspend() override;        // nothing: a stream cannot be paused
    void Resume() override;         // nothing
    void Stop() override;           // aborts the running transfer
    int Speed() override;
    qint64 Totol() override;
    qint64 Progress() override;
    QStringList GetFileList() override; // the output path alone
    QStringList GetUrlList() override;  // empty: nothing can be fetched again over HTTP
    // The output's identity once a run has made it (unknown before).
    QList<OwnedFile::Identity> GetFileIdentities() override;

    // Tests feed a status as the layer would fill it.
    void setStatusForTesting(qint64 bytes, double fraction);

public slots:
    void SpeedCalc();

private:
    void InitRtmpInfo(tagVideoInfo* info);
    void InitTimer();
    void clearStatus();
    OwnedFile::Identity identity() const;
    void setIdentity(const OwnedFile::Identity& identity);

    tagRtmpInfo m_info;
    tagRtmpStatus m_status;
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_progress{0};
    std::atomic<int> m_speed{0};
    QString m_outputPath;
    QTimer m_speedTimer;

    mutable QMutex m_lock;      // guards the two flags below and the identity
    StopToken m_stop; // asked to stop (this run only; a new run starts without it)
    bool m_inTransfer = false;
    OwnedFile::Identity m_identity; // the output this downloader made
};

} // namespace downloadSpace

#endif
