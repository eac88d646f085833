#include "httpdownloadimpl.h"


#include "appsettings.h"
#include "downloadnaming.h"
#include "firewaredownimpl.h"
#include "netpolicy.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

namespace downloadSpace {

namespace {

const int kSizeTries = 3;
const int kMaxPieceFailures = 3;   // failed attempts in a row without a byte gained
std::atomic<int> s_retryPermille{1000};

qint64 sizeOnDisk(const QString& path)
{
    struct stat st;
    if (::lstat(path.toUtf8().constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return -1;
    return static_cast<qint64>(st.st_size);
}

// The policy's wait after the n-th failure in a row, scaled for tests.
int retryDelayMs(int failures)
{
    return static_cast<int>(static_cast<long long>(netpolicy::backoffMs(failures)) * s_retryPermille.load() / 1000);
}

// Why a transfer with this result failed.
DownloadFailure reasonOf(int result, const FirewareDownImpl& transfer)
{
    if (result == FirewareDownImpl::ResultFileNotOpenable)
        return DownloadFailure::fromErrno(transfer.lastFileError());
    if (FirewareDownImpl::isHttpStatusResult(result))
        return DownloadFailure::of(DownloadFailure::HttpStatus, result - FirewareDownImpl::ResultHttpStatusBase);
    if (transfer.lastHttpStatus() >= 300)
        return DownloadFailure::of(DownloadFailure::HttpStatus, int(transfer.lastHttpStatus()));
    if (result > 0 && result < 100)
        return DownloadFailure::fromCurlCode(result);
    return DownloadFailure::fromCurlCode(transfer.lastCurlCode());
}

// The address is stale or gone: analysing the page again gives fresh ones.
bool isStaleAddress(int status)
{
    return status == 403 || status == 404 || status == 410;
}

} // namespace

HttpDownloadImpl::HttpDownloadImpl(tagVideoInfo* info, QString outputPath, QObject* parent)
    : IDownload(parent)
    , m_outputPath(outputPath)
{
    AnalysisUrl(info);
    InitTimer();
}

HttpDownloadImpl::HttpDownloadImpl(QStringList urls, QStringList files, QList<OwnedFile::Identity> identities,
                                   QObject* parent)
    : IDownload(parent)
{
    const int n = std::min(urls.size(), files.size());
    for (int i = 0; i < n; ++i) {
        m_pieces.append(qMakePair(urls.at(i), files.at(i)));
        m_identities.append(i < identities.size() ? identities.at(i) : OwnedFile::Identity());
    }
    InitTimer();
}

HttpDownloadImpl::~HttpDownloadImpl()
{
    if (isRunning()) {
        Stop();
        // No limit needed: every wait of the run and every libcurl callback
        // looks at the stop token, so the run ends within a progress tick, and
        // the thread must not outlive the object it runs.
        wait();
    }
    m_speedTimer.stop();
}

void HttpDownloadImpl::setRetryScaleForTests(double scale)
{
    s_retryPermille = scale > 0 ? static_cast<int>(scale * 1000) : 1000;
}

void HttpDownloadImpl::AnalysisUrl(tagVideoInfo* info)
{
    if (!info)
        return;
    if (!info->segments) {
        // Even a whole file is fetched into a piece file of its own, which
        // becomes the output only when it is complete: nothing is ever
        // written into a file at the output's name, which may meanwhile be
        // somebody else's.
        if (info->url && info->url[0]) {
            m_pieces.append(qMakePair(QString::fromUtf8(info->url), DownloadNaming::pieceFileName(m_outputPath, 1)));
            m_identities.append(OwnedFile::Identity());
        }
        return;
    }
    int number = 1;
    for (const tagVideoSegment* seg = info->segments; seg && seg->url; seg = seg->next, ++number) {
        m_pieces.append(qMakePair(QString::fromUtf8(seg->url), DownloadNaming::pieceFileName(m_outputPath, number)));
        m_identities.append(OwnedFile::Identity());
    }
}

void HttpDownloadImpl::InitTimer()
{
    m_speedTimer.setInterval(1000);
    m_speedTimer.setSingleShot(false);
    // started() and finished() come from the downloader's thread; the timer
    // lives on the thread that made the downloader, so they arrive queued.
    connect(this, &QThread::started, &m_speedTimer, QOverload<>::of(&QTimer::start));
    connect(this, &QThread::finished, &m_speedTimer, &QTimer::stop);
    connect(&m_speedTimer, &QTimer::timeout, this, &HttpDownloadImpl::SpeedCalc);
}

bool HttpDownloadImpl::CanBeSuspend()
{
    return true;
}

void HttpDownloadImpl::Suspend()
{
    m_suspended = true;
    QMutexLocker lock(&m_lock);
    if (m_current)
        m_current->pauseDownload();
}

void HttpDownloadImpl::Resume()
{
    m_suspended = false;
    QMutexLocker lock(&m_lock);
    if (m_current)
        m_current->resetDownload();
}

void HttpDownloadImpl::Stop()
{
    m_stop.requestStop();
    QMutexLocker lock(&m_lock);
    if (m_current)
        m_current->stopDownload();
}

int HttpDownloadImpl::Speed()
{
    return m_speed;
}

qint64 HttpDownloadImpl::Totol()
{
    return m_total;
}

qint64 HttpDownloadImpl::Progress()
{
    return m_progress;
}

QStringList HttpDownloadImpl::GetFileList()
{
    QStringList files;
    for (const auto& piece : qAsConst(m_pieces))
        files.append(piece.second);
    return files;
}

void HttpDownloadImpl::adoptIdentities(const QList<QPair<QString, OwnedFile::Identity>>& files)
{
    QMutexLocker lock(&m_lock);
    for (int i = 0; i < m_pieces.size() && i < files.size(); ++i) {
        if (files.at(i).first == m_pieces.at(i).second)
            m_identities[i] = files.at(i).second;
    }
}

QList<OwnedFile::Identity> HttpDownloadImpl::GetFileIdentities()
{
    QMutexLocker lock(&m_lock);
    return m_identities;
}

QStringList HttpDownloadImpl::GetUrlList()
{
    QStringList urls;
    for (const auto& piece : qAsConst(m_pieces))
        urls.append(piece.first);
    return urls;
}

void HttpDownloadImpl::SpeedCalc()
{
    // The speed is what arrived over the network since the last sample in
    // this run, never the bytes a restored task had on disk already.
    const qint64 received = m_received.load();
    const qint64 arrived = received - m_receivedAtSample;
    m_receivedAtSample = received;
    m_speed = static_cast<int>(std::min<qint64>(std::max<qint64>(arrived, 0), INT_MAX));
    // Seconds without a byte count only while a transfer runs unpaused.
    bool transferring = false;
    {
        QMutexLocker lock(&m_lock);
        transferring = m_fetching;
    }
    if (arrived > 0 || !transferring || m_suspended)
        m_quietSeconds = 0;
    else
        ++m_quietSeconds;
    QMutexLocker lock(&m_lock);
    if (m_visitedFiles.empty()) {
        m_progress = 0;
        return;
    }
    qint64 sum = 0;
    for (const QString& file : m_visitedFiles) {
        const qint64 size = sizeOnDisk(file);
        if (size > 0)
            sum += size;
    }
    m_progress = sum;
}

bool HttpDownloadImpl::publish(FirewareDownImpl* t)
{
    QMutexLocker lock(&m_lock);
    if (m_stop)
        return false;
    if (m_suspended)
        t->pauseDownload();
    t->setReceivedCounter(&m_received);
    m_current = t;
    return true;
}

void HttpDownloadImpl::withdraw()
{
    QMutexLocker lock(&m_lock);
    m_current = nullptr;
}

void HttpDownloadImpl::finish(tagDownloadResult result, const DownloadFailure& why)
{
    {
        QMutexLocker lock(&m_lock);
        m_fetching = false;
    }
    setFailure(result == DOWNLOAD_RESULT_OK ? DownloadFailure() : why);
    emit DownloadFinish(result);
}

int HttpDownloadImpl::secondsWithoutData() const
{
    return isRunning() ? m_quietSeconds.load() : 0;
}

void HttpDownloadImpl::run()
{
    setFailure(DownloadFailure());
    m_quietSeconds = 0;
    {
        QMutexLocker lock(&m_lock);
        m_fetching = false;
    }
    if (m_pieces.isEmpty()) {
        finish(DOWNLOAD_RESULT_FAILED, DownloadFailure::of(DownloadFailure::NoVideo));
        return;
    }
    const bool networkUp = FirewareDownImpl::isNetworkConnect(AppSettings::reachabilityTestPage(), &m_stop) == 0;
    if (m_stop)
        return;

    // Sizes first. An unknown size (-1) counts as known but adds nothing.
    m_total = 0;
    bool anySize = false;
    DownloadFailure sizeFailure = DownloadFailure::of(DownloadFailure::Unreachable);
    for (const auto& piece : qAsConst(m_pieces)) {
        qint64 size = 0;
        for (int i = 0; i < kSizeTries && size == 0; ++i) {
            FirewareDownImpl probe;
            if (!publish(&probe))
                return;
            size = probe.getDownloadFileSize(piece.first);
            if (size == 0)
                sizeFailure = reasonOf(FirewareDownImpl::ResultSizeUnknown, probe);
            withdraw();
        }
        if (size > 0)
            m_total += size;
        if (size != 0)
            anySize = true;
        QMutexLocker lock(&m_lock);
        m_visitedFiles.insert(piece.second);
    }
    if (m_stop)
        return;
    if (!anySize) {
        finish(networkUp ? DOWNLOAD_RESULT_REANALYSE : DOWNLOAD_RESULT_FAILED, sizeFailure);
        return;
    }
    {
        QMutexLocker lock(&m_lock);
        m_fetching = true;
    }

    // The pieces, strictly in order.
    int index = 0;
    int failures = 0;
    // The furthest the current piece has reached: bytes fetched again below
    // it are no progress (see FirewareDownImpl::download).
    int highWaterIndex = -1;
    qint64 highWater = 0;
    while (index < m_pieces.size()) {
        if (m_stop)
            return;
        const auto& piece = m_pieces.at(index);
        if (highWaterIndex != index) {
            highWaterIndex = index;
            highWater = std::max<qint64>(sizeOnDisk(piece.second), 0);
        }
        auto transfer = std::make_unique<FirewareDownImpl>();
        {
            QMutexLocker lock(&m_lock);
            transfer->setOwnedFile(m_identities.at(index));
        }
        // A piece file made new is announced at once, so that the task list
        // knows it by identity before the next crash.
        transfer->setCreatedHook([this, index](const OwnedFile::Identity& made) {
            {
                QMutexLocker lock(&m_lock);
                m_identities[index] = made;
            }
            emit FileCreated();
        });
        if (!publish(transfer.get()))
            return;
        const int result = transfer->startDownload(piece.first, piece.second);
        withdraw();
        const DownloadFailure why = reasonOf(result, *transfer);
        {
            QMutexLocker lock(&m_lock);
            m_identities[index] = transfer->ownedFile();
        }
        transfer.reset();

        if (result == FirewareDownImpl::ResultNotOwned) {
            // Something the task did not make stands at the piece's name: it
            // is left alone, and the task goes on under a fresh name.
            finish(DOWNLOAD_RESULT_REANALYSE, DownloadFailure::of(DownloadFailure::NotOurs));
            return;
        }

        if (result == FirewareDownImpl::ResultFinished) {
            ++index;
            failures = 0;
            continue;
        }
        // A paused transfer looks for its resume every 800 ms; a stop ends
        // the wait at once.
        while (m_suspended && m_stop.waitFor(800)) {
        }
        if (m_stop)
            return;
        if (result == FirewareDownImpl::ResultPaused || result == FirewareDownImpl::ResultStopped
            || result == FirewareDownImpl::ResultStoppedBeforeSize)
            continue; // a suspension, not a failure: start again from the bytes on disk

        if (FirewareDownImpl::isHttpStatusResult(result)) {
            const int status = result - FirewareDownImpl::ResultHttpStatusBase;
            if (isStaleAddress(status)) {
                finish(DOWNLOAD_RESULT_REANALYSE, why);
                return;
            }
            if (netpolicy::isFinalRefusal(status)) {
                finish(DOWNLOAD_RESULT_FAILED, why);
                return;
            }
        }
        if (result == FirewareDownImpl::ResultFileNotOpenable) {
            // A full disk or a folder that cannot be written stays so: no
            // amount of trying again fetches the piece.
            finish(DOWNLOAD_RESULT_FAILED, why);
            return;
        }
        const qint64 now = sizeOnDisk(piece.second);
        if (now > highWater) {
            highWater = now;
            failures = 0;
        }
        if (++failures > kMaxPieceFailures) {
            finish(DOWNLOAD_RESULT_FAILED, why);
            return;
        }
        if (!m_stop.waitFor(retryDelayMs(failures)))
            return;
    }
    // Everything is on disk. What the task hands on must be media: a page or
    // a playlist saved under a video's name is a failure, never a download.
    // A single piece becomes the output as it is; pieces are joined by the
    // media engine, which refuses what is not media.
    if (mediaCheck() && m_pieces.size() == 1 && !isPlayableMedia(m_pieces.first().second)) {
        finish(DOWNLOAD_RESULT_FAILED, DownloadFailure::of(DownloadFailure::NotMedia));
        return;
    }
    finish(DOWNLOAD_RESULT_OK, DownloadFailure());
}

} // namespace downloadSpace
