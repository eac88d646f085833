/*
 * Carries what the downloaders share: a failure reason, a media test and the factory functions
 * that choose a downloader by protocol. Codes from libcurl, errno and the site analysis are
 * reduced to one DownloadFailure kind, which then becomes either a translated sentence or a short
 * code that can be read back. A run stores its reason under a mutex before it signals its end, so
 * that other threads can fetch it.
 */
#include "idownload.h"

#include "firewaredownimpl.h"
#include "httpdownloadimpl.h"
#include "rtmpdownloadimpl.h"

#include "MediaCore.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <curl/curl.h>

#include <cerrno>

IDownload::IDownload(QObject* parent)
    : QThread(parent)
{
    // DownloadFinish crosses threads: its argument must be known by name to
    // every queued connection, also those made without any window.
    static const int registered = qRegisterMetaType<tagDownloadResult>("tagDownloadResult");
    Q_UNUSED(registered);
}

// Does not end a running thread: the derived part is already gone here, so a subclass has to stop
// and wait in its own destructor, as HttpDownloadImpl does.
IDownload::~IDownload() = default;

DownloadFailure IDownload::failure() const
{
    // Kind and status are copied together under the lock, so a reader never pairs the kind of one
    // failure with the status of another.
    QMutexLocker lock(&m_failureLock);
    return m_failure;
}

void IDownload::setFailure(const DownloadFailure& failure)
{
    QMutexLocker lock(&m_failureLock);
    m_failure = failure;
}

DownloadFailure DownloadFailure::of(Kind kind, int status)
{
    DownloadFailure f;
    f.kind = kind;
    // A status passed with another kind is dropped: of(Stalled, 404) holds status 0.
    f.status = kind == HttpStatus ? status : 0;
    return f;
}

DownloadFailure DownloadFailure::fromCurlCode(int code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return of(ConnectionRefused);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return of(Unreachable);
    case CURLE_OPERATION_TIMEDOUT:
        return of(Stalled);
    case CURLE_WRITE_ERROR:
        return of(FolderNotWritable);
    // Every code without a case of its own lands here, 0 included.
    default:
        return of(ConnectionDropped);
    }
}

DownloadFailure DownloadFailure::fromErrno(int error)
{
    switch (error) {
    // A used-up quota and a file grown beyond the size limit are reported as a full disk too.
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return of(DiskFull);
    default:
        return of(FolderNotWritable);
    }
}

DownloadFailure DownloadFailure::fromAnalysisResult(int result)
{
    // HTTP statuses are coded downwards from the base: a result of base - 404 gives base - (base -
    // 404) = 404.
    if (result <= VIDEO_ANALYZE_HTTP_STATUS_BASE)
        return of(HttpStatus, VIDEO_ANALYZE_HTTP_STATUS_BASE - result);
    switch (result) {
    case VIDEO_ANALYZE_CONNECTION_REFUSED:
        return of(ConnectionRefused);
    case VIDEO_ANALYZE_UNREACHABLE:
        return of(Unreachable);
    case VIDEO_ANALYZE_DROPPED:
        return of(ConnectionDropped);
    default:
        return of(NoVideo);
    }
}

QString DownloadFailure::text() const
{
    // The struct is no QObject and has no tr() of its own, so the lambda looks texts up under a
    // fixed context.
    auto tr = [](const char* s) { return QCoreApplication::translate("DownloadFailure", s); };
    switch (kind) {
    case None:
        break;
    case HttpStatus:
        switch (status) {
        case 401:
        case 403:
            return tr("The server refused access to the file (HTTP %1).").arg(status);
        case 404:
        case 410:
            return tr("The server does not have the file (HTTP %1).").arg(status);
        // For example, 503 reads as a server failure and 429 as a refused request.
        default:
            return status >= 500 ? tr("The server failed to send the file (HTTP %1).").arg(status)
                                 : tr("The server refused the request (HTTP %1).").arg(status);
        }
    case ConnectionRefused:
        return tr("The server refused the connection.");
    case Unreachable:
        return tr("The server could not be reached.");
    case ConnectionDropped:
        return tr("The server broke off the connection.");
    case Stalled:
        return tr("No data arrived for %1 seconds.").arg(kStallSeconds);
    case DiskFull:
        return tr("The disk is full.");
    case FolderNotWritable:
        return tr("The download folder cannot be written.");
    case NoVideo:
        return tr("No video was found at this address.");
    case NotMedia:
        return tr("The downloaded file is not a video or sound file.");
    case NotJoined:
        return tr("The downloaded pieces could not be joined into one file.");
    case NotOurs:
        return tr("A file this program did not write stands at the download's name; it was left alone.");
    case Cancelled:
        return tr("The download was cancelled.");
    case NotResumed:
        return tr("The download could not go on where it stopped; Refresh analyses the address again.");
    }
    return QString();
}

namespace {

// Indexed by Kind, so the order must follow the enum. The words are also what fromCode() compares
// with: after renaming one, codes stored earlier read back as None.
const char* const kFailureCodes[] = {"",          "HttpStatus", "ConnectionRefused", "Unreachable",
                                     "ConnectionDropped", "Stalled", "DiskFull", "FolderNotWritable",
                                     "NoVideo",   "NotMedia",   "NotJoined",         "NotOurs",
                                     "Cancelled", "NotResumed"};

} // namespace

QString DownloadFailure::code() const
{
    // The bound keeps a kind without a table entry from reading past the end.
    if (kind == None || int(kind) >= int(sizeof(kFailureCodes) / sizeof(kFailureCodes[0])))
        return QString();
    const QString name = QLatin1String(kFailureCodes[kind]);
    return kind == HttpStatus ? name + QLatin1Char(':') + QString::number(status) : name;
}

DownloadFailure DownloadFailure::fromCode(const QString& code)
{
    const QString name = code.section(QLatin1Char(':'), 0, 0);
    // Starts at 1 so that an empty code cannot match the empty entry of None.
    for (int k = 1; k < int(sizeof(kFailureCodes) / sizeof(kFailureCodes[0])); ++k) {
        if (name != QLatin1String(kFailureCodes[k]))
            continue;
        if (k != HttpStatus)
            return of(Kind(k));
        bool ok = false;
        // "HttpStatus:404" gives 404; a missing, non-numeric or out-of-range status (100 to 999)
        // makes the whole code None.
        const int status = code.section(QLatin1Char(':'), 1, 1).toInt(&ok);
        return ok && status >= 100 && status <= 999 ? of(HttpStatus, status) : DownloadFailure();
    }
    return DownloadFailure();
}

bool IDownload::isPlayableMedia(const QString& path)
{
    const QFileInfo fi(path);
    if (!fi.isFile() || fi.isSymLink() || fi.size() <= 0)
        return false;
    const int h = Info_Create(-1);
    if (!h)
        return false;
    bool playable = false;
    if (Info_Open(h, QFile::encodeName(fi.absoluteFilePath()).constData())) {
        // Sound files have no picture, so a duration alone is enough.
        playable = (Info_GetVideoWidth(h) > 0 && Info_GetVideoHeight(h) > 0) || Info_GetDuration(h) > 0;
        Info_Close(h);
    }
    // The handle is released whether or not the file opened, but closed only after a successful
    // open.
    Info_Release(h);
    return playable;
}

bool IDownload::isNetworkConnect(QString url)
{
    // The underlying test returns 0 for success.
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

IDownload* CreateDownloadObject(QStringList urls, QStringList files, QList<OwnedFile::Identity> identities)
{
    return new downloadSpace::HttpDownloadImpl(urls, files, identities, nullptr);
}

void ReleaseDownloadObject(IDownload* download)
{
    // May block: deleting a running HttpDownloadImpl stops it and waits for its thread. Null is
    // harmless.
    delete download;
}
