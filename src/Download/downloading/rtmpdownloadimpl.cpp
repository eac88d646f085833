#include "rtmpdownloadimpl.h"

#include <cerrno>

#include <QFile>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace downloadSpace {

namespace {

char* copyOrEmpty(const char* s)
{
    return ::strdup(s ? s : "");
}

} // namespace

RtmpDownloadImpl::RtmpDownloadImpl(tagVideoInfo* info, QString outputPath, QObject* parent)
    : IDownload(parent)
    , m_outputPath(outputPath)
{
    // Only '/' separates folders here; a backslash is an ordinary character of
    // a file name and stays as it is.
    std::memset(&m_info, 0, sizeof(m_info));
    clearStatus();
    InitRtmpInfo(info);
    InitTimer();
}

RtmpDownloadImpl::~RtmpDownloadImpl()
{
    if (isRunning()) {
        Stop();
        // No limit needed: Stop() shuts the stream's socket down, so the
        // transfer returns within a second, and the thread must not outlive
        // the object it runs.
        wait();
    }
    m_speedTimer.stop();
    RtmpReset(&m_info);
    std::free(m_info.url);
    std::free(m_info.rtmpParam);
}

void RtmpDownloadImpl::InitRtmpInfo(tagVideoInfo* info)
{
    std::free(m_info.url);
    std::free(m_info.rtmpParam);
    std::memset(&m_info, 0, sizeof(m_info));
    if (!info)
        return;
    m_info.rtmpParam = copyOrEmpty(info->rtmpParam);
    m_info.url = copyOrEmpty(info->url);
}

void RtmpDownloadImpl::InitTimer()
{
    m_speedTimer.setInterval(1000);
    m_speedTimer.setSingleShot(false);
    connect(this, &QThread::started, &m_speedTimer, QOverload<>::of(&QTimer::start));
    connect(this, &QThread::finished, &m_speedTimer, &QTimer::stop);
    connect(&m_speedTimer, &QTimer::timeout, this, &RtmpDownloadImpl::SpeedCalc);
}

void RtmpDownloadImpl::clearStatus()
{
    const double zero = 0.0;
    __atomic_store_n(&m_status.bytes, int64_t(0), __ATOMIC_RELAXED);
    __atomic_store(&m_status.fraction, &zero, __ATOMIC_RELAXED);
}

void RtmpDownloadImpl::run()
{
    {
        QMutexLocker l(&m_lock);
        if (m_stop.stopRequested()) {
            m_stop.reset();
            l.unlock();
            emit DownloadFinish(DOWNLOAD_RESULT_FAILED);
            return;
        }
        m_inTransfer = true;
        // A close left over from an earlier run must not end this one.
        RtmpReset(&m_info);
    }
    clearStatus();
    m_total = 0;
    m_progress = 0;
    m_speed = 0;

    const QByteArray path = QFile::encodeName(m_outputPath);
    // A stream starts from its beginning: the output an earlier run made goes,
    // and only while it is still that file. The transfer makes it new.
    OwnedFile::removeIfOurs(m_outputPath, identity());
    setIdentity(OwnedFile::Identity());
    const int rc = RtmpDownload(&m_info, path.constData(), &m_status);
    const int writeError = errno;
    {
        QMutexLocker l(&m_lock);
        m_inTransfer = false;
        m_stop.reset();
    }
    if (rc == RTMP_DOWNLOAD_WRITE_FAILED
        && (writeError == EEXIST || OwnedFile::identityAt(m_outputPath).known())) {
        // Something else stands at the output's name (the layer removes a
        // partial file of its own): left alone, and the task takes a fresh name.
        setFailure(DownloadFailure::of(DownloadFailure::NotOurs));
        emit DownloadFinish(DOWNLOAD_RESULT_REANALYSE);
        return;
    }
    // The file the transfer made is the task's from now on. Only a complete
    // transfer leaves one: after any other result the layer has removed its
    // own, and whatever stands at the name (a user's file, when the stream
    // failed before the output was made) is not the task's.
    if (rc == RTMP_DOWNLOAD_OK) {
        const OwnedFile::Identity made = OwnedFile::identityAt(m_outputPath);
        if (OwnedFile::isStillOurs(m_outputPath, made, false))
            setIdentity(made);
    }
    if (rc == RTMP_DOWNLOAD_OK && mediaCheck() && !isPlayableMedia(m_outputPath)) {
        setFailure(DownloadFailure::of(DownloadFailure::NotMedia));
        emit DownloadFinish(DOWNLOAD_RESULT_FAILED);
        return;
    }
    switch (rc) {
    case RTMP_DOWNLOAD_OK:
    case RTMP_DOWNLOAD_ABORTED:
        setFailure(DownloadFailure());
        break;
    case RTMP_DOWNLOAD_CONNECT_FAILED:
        setFailure(DownloadFailure::of(DownloadFailure::ConnectionRefused));
        break;
    case RTMP_DOWNLOAD_STREAM_FAILED:
    case RTMP_DOWNLOAD_BAD_ARGUMENT:
        setFailure(DownloadFailure::of(DownloadFailure::NoVideo));
        break;
    case RTMP_DOWNLOAD_WRITE_FAILED:
        setFailure(DownloadFailure::fromErrno(writeError));
        break;
    default:
        setFailure(DownloadFailure::of(DownloadFailure::ConnectionDropped));
        break;
    }
    emit DownloadFinish(rc == RTMP_DOWNLOAD_OK ? DOWNLOAD_RESULT_OK : DOWNLOAD_RESULT_FAILED);
}

bool RtmpDownloadImpl::CanBeSuspend()
{
    return false;
}

void RtmpDownloadImpl::Suspend()
{
}

void RtmpDownloadImpl::Resume()
{
}

void RtmpDownloadImpl::Stop()
{
    QMutexLocker l(&m_lock);
    if (!isRunning())
        return;
    m_stop.requestStop();
    // The layer keeps a close that comes before the transfer has begun, so a
    // stop between the start of run() and the connection is not lost.
    if (m_inTransfer)
        RtmpClose(&m_info);
}

int RtmpDownloadImpl::Speed()
{
    return m_speed;
}

qint64 RtmpDownloadImpl::Totol()
{
    return m_total;
}

qint64 RtmpDownloadImpl::Progress()
{
    return m_progress;
}

QStringList RtmpDownloadImpl::GetFileList()
{
    return QStringList{m_outputPath};
}

QStringList RtmpDownloadImpl::GetUrlList()
{
    return QStringList();
}

void RtmpDownloadImpl::setStatusForTesting(qint64 bytes, double fraction)
{
    __atomic_store_n(&m_status.bytes, int64_t(bytes), __ATOMIC_RELAXED);
    __atomic_store(&m_status.fraction, &fraction, __ATOMIC_RELAXED);
}

void RtmpDownloadImpl::SpeedCalc()
{
    const qint64 bytes = __atomic_load_n(&m_status.bytes, __ATOMIC_RELAXED);
    double fraction = 0.0;
    __atomic_load(&m_status.fraction, &fraction, __ATOMIC_RELAXED);

    const qint64 previous = m_progress;
    // While nothing new arrives the speed keeps showing the last growth.
    if (bytes > previous)
        m_speed = int(qMin<qint64>(bytes - previous, INT_MAX));
    m_progress = bytes;
    // The total is estimated once, from the first tick that knows the fraction.
    if (m_total == 0 && fraction > 0.0)
        m_total = qint64(quint64(double(bytes) / fraction));
}

} // namespace downloadSpace

namespace downloadSpace {

OwnedFile::Identity RtmpDownloadImpl::identity() const
{
    QMutexLocker l(&m_lock);
    return m_identity;
}

void RtmpDownloadImpl::setIdentity(const OwnedFile::Identity& identity)
{
    QMutexLocker l(&m_lock);
    m_identity = identity;
}

QList<OwnedFile::Identity> RtmpDownloadImpl::GetFileIdentities()
{
    return {identity()};
}

} // namespace downloadSpace
