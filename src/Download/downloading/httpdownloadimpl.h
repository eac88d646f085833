// Fetches the pieces of one task over HTTP or HTTPS, one after another.
#ifndef REELKIT_HTTPDOWNLOADIMPL_H
#define REELKIT_HTTPDOWNLOADIMPL_H

#include "idownload.h"

#include <QList>
#include <QMutex>
#include <QPair>
#include <QTimer>

#include <atomic>

#include "stoptoken.h"
#include <set>

class FirewareDownImpl;

namespace downloadSpace {

class HttpDownloadImpl : public IDownload
{
    Q_OBJECT
public:
    // Pieces from an analysis record (which is not kept) and the output path.
    HttpDownloadImpl(tagVideoInfo* info, QString outputPath, QObject* parent = nullptr);
    // Pieces from stored lists: one per index present in both, with the
    // identities of the piece files the task made already.
    HttpDownloadImpl(QStringList urls, QStringList files, QList<OwnedFile::Identity> identities = {},
                     QObject* parent = nullptr);
    // The owner stops the downloader and waits for its thread first; a
    // downloader destroyed while running is stopped and waited for here.
    ~HttpDownloadImpl() override;

    void run() override;
    bool CanBeSuspend() override;
    void Suspend() override;
    void Resume() override;
    void Stop() override;
    int Speed() override;
    qint64 Totol() override;
    qint64 Progress() override;
    QStringList GetFileList() override;
    QStringList GetUrlList() override;
    QList<OwnedFile::Identity> GetFileIdentities() override;
    int secondsWithoutData() const override;

    // Before the first run: the identities of the piece files (same paths)
    // that an earlier downloader of the task made.
    void adoptIdentities(const QList<QPair<QString, OwnedFile::Identity>>& files);

    // Tests shorten the waits between failed tries of a piece (a scale for
    // the 1..30 s back-off); 0 restores the default.
    static void setRetryScaleForTests(double scale);

public slots:
    void SpeedCalc();

private:
    void AnalysisUrl(tagVideoInfo* info);
    void InitTimer();
    // Publishes t as the current transfer unless the stop flag is set.
    bool publish(FirewareDownImpl* t);
    void withdraw();
    void finish(tagDownloadResult result, const DownloadFailure& why);

    FirewareDownImpl* m_current = nullptr;
    QList<QPair<QString, QString>> m_pieces; // (address, local file)
    QString m_outputPath;
    StopToken m_stop;
    std::atomic<bool> m_suspended{false};
    std::atomic<qint64> m_total{0};
    std::atomic<qint64> m_progress{0};
    std::atomic<int> m_speed{0};
    // Bytes received over the network in this run (all transfers), and the
    // count at the last speed sample (GUI thread only).
    std::atomic<qint64> m_received{0};
    qint64 m_receivedAtSample = 0;
    // Samples in a row in which a running, unpaused transfer got no byte.
    std::atomic<int> m_quietSeconds{0};
    // The pieces themselves are being fetched (after the sizes).
    bool m_fetching = false;
    QTimer m_speedTimer;
    std::set<QString> m_visitedFiles;
    // The piece files this downloader (or the task before a restart) made,
    // one per piece; unknown until made.
    QList<OwnedFile::Identity> m_identities;
    QMutex m_lock; // guards m_current, m_fetching, m_visitedFiles and m_identities
};

} // namespace downloadSpace

#endif
