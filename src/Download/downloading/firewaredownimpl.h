// One address fetched into one local file over HTTP or HTTPS (libcurl's easy
// interface): size request, resumable append in slices, pause and stop.
#ifndef REELKIT_FIREWAREDOWNIMPL_H
#define REELKIT_FIREWAREDOWNIMPL_H

#include <QMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>

#include "ownedfile.h"
#include "stoptoken.h"

typedef void CURL;

class FirewareDownImpl : public QObject
{
    Q_OBJECT
public:
    // Results of startDownload and download besides 0 (finished) and libcurl's
    // own codes (1..99).
    enum Result {
        ResultFinished = 0,
        ResultStoppedBeforeSize = -1,
        ResultFileNotOpenable = 1000,   // the local file cannot be opened or written
        ResultSizeUnknown = 1001,       // the remote size could not be learned
        ResultPaused = 1002,            // the slice ended while paused
        ResultStopped = 1003,           // stopped during the transfer
        ResultTooManyFailures = 1004,   // the server kept failing without progress
        ResultNotOwned = 1005,          // something the transfer did not make stands at the file's name
        ResultHttpStatusBase = 10000    // + status: the server refused (403, 404, 410 ...)
    };
    static bool isHttpStatusResult(int result) { return result > ResultHttpStatusBase; }

    FirewareDownImpl();
    ~FirewareDownImpl() override;

    // 0 when the piece is complete on disk; see Result for the rest.
    int startDownload(QString url, QString filePath);
    // Slices until finished, paused, stopped or failed for good.
    int download(QString url, QString filePath);
    // The remote size; -1 when the server announces none; 0 when the request
    // failed (lastHttpStatus() then tells a refusal from a network failure).
    qint64 getDownloadFileSize(QString url);
    // The HTTP status of the last size request or slice; 0 when none arrived.
    long lastHttpStatus() const { return m_lastHttpStatus; }
    // libcurl's code of the last size request or slice (CURLE_OK when it
    // went through), and the errno of the last local file that could not be
    // opened or written (0 when none).
    int lastCurlCode() const { return m_lastCurlCode; }
    int lastFileError() const { return m_lastFileError; }
    // The local file is the program's own: a known identity is the file made
    // earlier (continued only while it is still that file); an unknown one
    // means the file is made new at the first byte, and anything already at
    // the name is left alone (ResultNotOwned). Set before the transfer; the
    // hook (called on the transfer's thread) hears of a file made new.
    void setOwnedFile(const OwnedFile::Identity& identity) { m_owned = identity; }
    OwnedFile::Identity ownedFile() const { return m_owned; }
    void setCreatedHook(std::function<void(const OwnedFile::Identity&)> hook) { m_created = std::move(hook); }
    // Every byte received by this transfer is added to counter (owned by the
    // caller, who reads it for the speed; null: none).
    void setReceivedCounter(std::atomic<qint64>* counter) { m_received = counter; }

    // 0 when the address answers at all, -1 otherwise. With a stop flag, the
    // test gives up (-1) as soon as the flag is set.
    static int isNetworkConnect(QString url);
    static int isNetworkConnect(QString url, const StopToken* stop);
    // "host:port" of the system's proxy for the address, or an empty buffer.
    static void GetSystemProxy(char* buffer, unsigned long length, const char* url);

    // May be called from any thread.
    void stopDownload();
    void pauseDownload();
    void resetDownload();

    void initCurl();
    void postProgressData(long long curSize, long long totalSize);

    // libcurl callbacks.
    static int downPregressFunc(void* object, double dltotal, double dlnow, double ultotal, double ulnow);
    static size_t writeDataFunc(void* block, size_t size, size_t count, void* context);
    // The transfer's progress callback: aborts on stop, pauses and continues
    // receiving as the pause flag says (on the transfer's own thread).
    static int onTransferProgress(void* object);

    // Tests shorten the slices (milliseconds) and the waits between failed
    // tries (a scale for the 1..30 s back-off); 0 restores the defaults.
    static void setSliceTimeLimitForTests(int milliseconds);
    static void setBackoffScaleForTests(double scale);

signals:
    void downloadComplete(bool isSuccess);
    void downloadProgress(qlonglong curSize, qlonglong totalSize);
    void downloadProgress(int value);

private:
    struct Slice;
    int runSlice(const QByteArray& url, const QString& filePath, qint64* gained);
    // Makes the file new (never through anything at the name) and records it.
    int createOwned(const QByteArray& path);
    qint64 requestSize(const QByteArray& url, bool rangedGet, long* status, int* code);

    CURL* m_curl = nullptr;
    QMutex m_mutex;
    StopToken m_stop;
    std::atomic<bool> m_pause{false};
    qint64 m_remoteSize = 0;
    bool m_curlPaused = false;
    int m_rangeSupport = 0; // 1 the server honours byte ranges, -1 it ignores them, 0 not known
    long m_lastHttpStatus = 0;
    int m_lastCurlCode = 0;
    int m_lastFileError = 0;
    std::atomic<qint64>* m_received = nullptr;
    OwnedFile::Identity m_owned;
    std::function<void(const OwnedFile::Identity&)> m_created;
};

#endif
