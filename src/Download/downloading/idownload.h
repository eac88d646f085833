// A downloader: a thread that fetches everything one task needs into local
// files and then reports once how it ended.
#ifndef REELKIT_IDOWNLOAD_H
#define REELKIT_IDOWNLOAD_H

#include <QMetaType>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "VideoPlugins.h"
#include "ownedfile.h"

enum tagDownloadResult {
    DOWNLOAD_RESULT_OK = 0,        // every piece is on disk
    // Failed for good: nothing to fetch, no size while the network test
    // failed, a refusal that asking again will not change, a piece that kept
    // failing without progress, or a stream that broke off.
    DOWNLOAD_RESULT_FAILED = 1,
    // The addresses are stale (no size although the network is up, or 403,
    // 404 or 410 for a piece): a new analysis gives fresh ones. Also when a
    // file the task did not make stands at one of its piece names (failure
    // NotOurs): the task is analysed again into a fresh name.
    DOWNLOAD_RESULT_REANALYSE = 2
};
Q_DECLARE_METATYPE(tagDownloadResult)

// Why a download (or its analysis) failed, kept for the row to tell the user.
struct DownloadFailure
{
    enum Kind {
        None = 0,
        HttpStatus,         // the server answered with an error status (status)
        ConnectionRefused,  // nobody accepted the connection
        Unreachable,        // the server could not be found or never answered
        ConnectionDropped,  // the server broke the connection off
        Stalled,            // no byte arrived for kStallSeconds
        DiskFull,           // the disk holding the folder is full
        FolderNotWritable,  // the folder or the file cannot be written
        NoVideo,            // the address holds no video
        NotMedia,           // the finished file is no video or sound file
        NotJoined,          // the pieces could not be joined into one file
        NotOurs,            // a file the task did not make stands at one of its names
        Cancelled,          // the user cancelled (a stream, a login)
        NotResumed          // a stored task could not go on where it stopped
    };
    // How long a transfer may go without a byte before it counts as stalled.
    static constexpr int kStallSeconds = 30;

    Kind kind = None;
    int status = 0; // the HTTP status for HttpStatus

    bool isSet() const { return kind != None; }
    static DownloadFailure of(Kind kind, int status = 0);
    // A libcurl result code (a transport failure).
    static DownloadFailure fromCurlCode(int code);
    // An errno of a failed open or write of a local file.
    static DownloadFailure fromErrno(int error);
    // A result code of the site analysis other than success.
    static DownloadFailure fromAnalysisResult(int result);
    // The reason in plain words, for the user.
    QString text() const;
    // The reason as it is kept in the task list ("NotMedia", "HttpStatus:404");
    // fromCode reads it back (None for an empty or unknown code).
    QString code() const;
    static DownloadFailure fromCode(const QString& code);
};
Q_DECLARE_METATYPE(DownloadFailure)

class IDownload : public QThread
{
    Q_OBJECT
public:
    explicit IDownload(QObject* parent = nullptr);
    ~IDownload() override;

    static bool isNetworkConnect(QString url);

    // Why the last run failed (None after success or while it runs). Set
    // before DownloadFinish is emitted; may be read from any thread.
    DownloadFailure failure() const;
    // Seconds the running transfer has gone without a byte (0 while bytes
    // arrive, while paused, and when not running).
    virtual int secondsWithoutData() const { return 0; }

    // A downloader for a task checks, once everything is on disk, that the
    // media engine can open what it fetched as media; when it cannot, the
    // run fails (NotMedia) instead of handing on a page or a playlist saved
    // under a video's name. Set before the run starts; off by default.
    void setMediaCheck(bool on) { m_mediaCheck = on; }
    bool mediaCheck() const { return m_mediaCheck; }
    // Whether the media engine opens the file as media: a regular file with
    // a video picture or a duration.
    static bool isPlayableMedia(const QString& path);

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
    // The identity of each file of GetFileList() the downloader made (unknown
    // for one not made yet). Only files so known are the task's to remove.
    virtual QList<OwnedFile::Identity> GetFileIdentities() { return {}; }

signals:
    void DownloadFinish(tagDownloadResult result);
    // A file of GetFileList() was made new (from the downloader's thread): its
    // identity is worth storing at once.
    void FileCreated();

protected:
    void setFailure(const DownloadFailure& failure);

private:
    std::atomic<bool> m_mediaCheck{false};
    mutable QMutex m_failureLock;
    DownloadFailure m_failure;
};

// Makes the right downloader for an analysis record: HTTP pieces or an RTMP
// stream. Null for a null record or an unknown protocol. The record is not
// kept; the caller may release it right away. The result has no parent.
IDownload* CreateDownloadObject(tagVideoInfo* info, QString outputPath);
// An HTTP downloader over stored piece addresses and piece files (the shorter
// list decides the number of pieces), with the identities of the files the
// task made already (missing entries: not made yet).
IDownload* CreateDownloadObject(QStringList urls, QStringList files,
                                QList<OwnedFile::Identity> identities = QList<OwnedFile::Identity>());
void ReleaseDownloadObject(IDownload* download);

#endif
