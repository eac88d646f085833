#include "firewaredownimpl.h"

#include "sitecredentials.h"

#include <string.h>

#include "netpolicy.h"
#include "sysproxy.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kDefaultSliceMs = 30000;
const long kSizeConnectTimeoutS = 10;
const long kSizeTimeoutS = 20;
const long kProbeConnectTimeoutS = 5;
const long kProbeTimeoutS = 10;
const int kProbeTries = 11;
const qint64 kProbeBudgetMs = 20000;
const int kMaxSizeTries = 5;        // 1 + 2 + 4 + 8 s of waiting in between
const int kMaxSliceFailures = 6;    // consecutive failed slices without a new byte
const int kMaxRestarts = 3;         // times a file is started again because the server's bytes changed
const long kBufferSize = 256 * 1024;
const long kStallSeconds = 30;

std::atomic<int> s_sliceMs{kDefaultSliceMs};
std::atomic<int> s_backoffPermille{1000};

// The policy's wait after the n-th failure in a row, scaled for tests.
int backoffMs(int failures)
{
    return static_cast<int>(static_cast<long long>(netpolicy::backoffMs(failures)) * s_backoffPermille.load() / 1000);
}

using netpolicy::isFinalRefusal;

void applyCommon(CURL* curl, const QByteArray& url, netpolicy::Redirects redirects = netpolicy::Redirects::Keep)
{
    netpolicy::applyRequestPolicy(curl, url.constData(), redirects);
    // A login typed for this site during the analysis opens its files too.
    std::string user, password;
    if (SiteCredentials::lookup(url, &user, &password)) {
        netpolicy::setLogin(curl, user.c_str(), password.c_str());
        netpolicy::wipe(user);
        netpolicy::wipe(password);
    }
}

// "bytes 100-199/1000" -> start 100, total 1000; "bytes */1000" -> total 1000.
void parseContentRange(const char* value, qint64* start, qint64* total)
{
    *start = -1;
    *total = -1;
    while (*value == ' ')
        ++value;
    if (strncasecmp(value, "bytes", 5) != 0)
        return;
    value += 5;
    while (*value == ' ' || *value == '=')
        ++value;
    if (*value != '*') {
        char* end = nullptr;
        const long long s = std::strtoll(value, &end, 10);
        if (end == value)
            return;
        *start = s;
    }
    const char* slash = std::strchr(value, '/');
    if (slash && slash[1] != '*') {
        char* end = nullptr;
        const long long t = std::strtoll(slash + 1, &end, 10);
        if (end != slash + 1)
            *total = t;
    }
}

// Headers of the last answer (earlier ones belong to redirections).
struct HeaderFacts {
    qint64 rangeStart = -1;
    qint64 rangeTotal = -1;
    int acceptRanges = 0; // 1 "bytes", -1 "none", 0 not said
};

size_t headerFunc(char* data, size_t size, size_t count, void* user)
{
    auto* facts = static_cast<HeaderFacts*>(user);
    const size_t n = size * count;
    if (n >= 5 && std::strncmp(data, "HTTP/", 5) == 0) {
        *facts = HeaderFacts();
    } else if (n > 14 && strncasecmp(data, "content-range:", 14) == 0) {
        const std::string value(data + 14, n - 14);
        parseContentRange(value.c_str(), &facts->rangeStart, &facts->rangeTotal);
    } else if (n > 14 && strncasecmp(data, "accept-ranges:", 14) == 0) {
        const std::string value(data + 14, n - 14);
        facts->acceptRanges = value.find("bytes") != std::string::npos ? 1 : -1;
    }
    return n;
}

// Stop-aware progress callback of the size requests.
int stopOnlyProgress(void* object, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* flag = static_cast<const StopToken*>(object);
    // Without a flag there is nobody to ask: abort.
    return (!flag || flag->stopRequested()) ? 1 : 0;
}

int transferProgress(void* object, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return FirewareDownImpl::onTransferProgress(object);
}

size_t discardBody(char*, size_t, size_t, void*)
{
    return 0; // the headers are all a size request needs
}

} // namespace

// State of one slice, handed to the write callback.
struct FirewareDownImpl::Slice {
    FirewareDownImpl* self = nullptr;
    int fd = -1;            // -1 until the first byte when the file did not exist
    QByteArray path;        // where the file is made at its first byte
    qint64 offset = 0;      // bytes on disk when the slice began
    qint64 written = 0;     // bytes written by this slice
    long status = 0;
    bool checked = false;   // the first block has been judged
    bool refused = false;   // an answer that is no file content
    bool badRange = false;  // a partial answer that does not continue the file
    bool writeFailed = false;
    int writeError = 0;     // errno of the failed open or write
    HeaderFacts headers;
};

FirewareDownImpl::FirewareDownImpl()
    : m_curl(curl_easy_init())
{
}

FirewareDownImpl::~FirewareDownImpl()
{
    if (m_curl)
        curl_easy_cleanup(m_curl);
}

void FirewareDownImpl::initCurl()
{
    if (!m_curl)
        m_curl = curl_easy_init();
}

void FirewareDownImpl::postProgressData(long long, long long)
{
}

void FirewareDownImpl::setSliceTimeLimitForTests(int milliseconds)
{
    s_sliceMs = milliseconds > 0 ? milliseconds : kDefaultSliceMs;
}

void FirewareDownImpl::setBackoffScaleForTests(double scale)
{
    s_backoffPermille = scale > 0 ? static_cast<int>(scale * 1000) : 1000;
}

void FirewareDownImpl::stopDownload()
{
    QMutexLocker lock(&m_mutex);
    m_stop.requestStop();
}

void FirewareDownImpl::pauseDownload()
{
    m_pause = true;
}

void FirewareDownImpl::resetDownload()
{
    m_pause = false;
}

void FirewareDownImpl::GetSystemProxy(char* buffer, unsigned long length, const char* url)
{
    SysProxyForUrl(buffer, length, url);
}

int FirewareDownImpl::isNetworkConnect(QString url)
{
    return isNetworkConnect(url, nullptr);
}

int FirewareDownImpl::isNetworkConnect(QString url, const StopToken* stop)
{
    const QByteArray u = url.toUtf8();
    if (u.isEmpty())
        return -1;
    QElapsedTimer budget;
    budget.start();
    for (int i = 0; i < kProbeTries && budget.elapsed() < kProbeBudgetMs; ++i) {
        if (stop && stop->stopRequested())
            return -1;
        CURL* curl = curl_easy_init();
        if (!curl)
            return -1;
        applyCommon(curl, u);
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kProbeConnectTimeoutS);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, kProbeTimeoutS);
        if (stop) {
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopOnlyProgress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, stop);
        }
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (code == CURLE_OK)
            return 0; // any answer at all: the network is there
    }
    return -1;
}

qint64 FirewareDownImpl::requestSize(const QByteArray& url, bool rangedGet, long* status, int* code)
{
    *status = 0;
    *code = CURLE_FAILED_INIT;
    CURL* curl = curl_easy_init();
    if (!curl)
        return 0;
    HeaderFacts facts;
    applyCommon(curl, url, netpolicy::Redirects::Follow);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kSizeConnectTimeoutS);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kSizeTimeoutS);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, stopOnlyProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_stop);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, headerFunc);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &facts);
    if (rangedGet) {
        curl_easy_setopt(curl, CURLOPT_RANGE, "0-0");
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    } else {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    }
    CURLcode result = curl_easy_perform(curl);
    if (rangedGet && result == CURLE_WRITE_ERROR)
        result = CURLE_OK; // the body was refused on purpose
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
    curl_off_t length = -1;
    const bool haveLength = curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK;
    curl_easy_cleanup(curl);
    *code = result;
    if (result != CURLE_OK || *status < 200 || *status >= 300)
        return 0;
    if (rangedGet && *status == 206)
        m_rangeSupport = 1;
    else if (facts.acceptRanges != 0)
        m_rangeSupport = facts.acceptRanges;
    if (rangedGet && *status == 206)
        return facts.rangeTotal >= 0 ? facts.rangeTotal : -1;
    return haveLength && length >= 0 ? static_cast<qint64>(length) : -1;
}

qint64 FirewareDownImpl::getDownloadFileSize(QString url)
{
    const QByteArray u = url.toUtf8();
    long status = 0;
    int code = 0;
    qint64 size = requestSize(u, false, &status, &code);
    // Some servers refuse HEAD (addresses signed for GET answer 403): ask for
    // the first byte instead.
    if (size == 0 && code == CURLE_OK && !m_stop
        && (status == 400 || status == 403 || status == 405 || status == 501))
        size = requestSize(u, true, &status, &code);
    m_lastHttpStatus = code == CURLE_OK ? status : 0;
    m_lastCurlCode = code;
    return size;
}

int FirewareDownImpl::startDownload(QString url, QString filePath)
{
    m_remoteSize = 0;
    m_lastHttpStatus = 0;
    int tries = 0;
    for (;;) {
        if (m_stop) {
            emit downloadComplete(false);
            return ResultStoppedBeforeSize;
        }
        const qint64 size = getDownloadFileSize(url);
        if (size != 0) {
            m_remoteSize = size;
            break;
        }
        if (isFinalRefusal(m_lastHttpStatus)) {
            emit downloadComplete(false);
            return ResultHttpStatusBase + static_cast<int>(m_lastHttpStatus);
        }
        if (++tries >= kMaxSizeTries) {
            emit downloadComplete(false);
            return ResultSizeUnknown;
        }
        if (!m_stop.waitFor(backoffMs(tries))) {
            emit downloadComplete(false);
            return ResultStoppedBeforeSize;
        }
    }

    if (m_curl)
        curl_easy_cleanup(m_curl);
    m_curl = curl_easy_init();
    const int result = download(url, filePath);
    emit downloadComplete(result == ResultFinished);
    return result;
}

int FirewareDownImpl::download(QString url, QString filePath)
{
    initCurl();
    if (!m_curl)
        return CURLE_FAILED_INIT;
    const QByteArray u = url.toUtf8();
    int failures = 0;
    int restarts = 0;
    // The furthest the file has reached. Bytes below it are bytes already
    // had: fetching them again (a server that ignores ranges starts every try
    // from byte 0) is no progress, so a server that drops the connection at
    // the same byte every time ends in a failure, not in an endless loop.
    qint64 highWater = 0;
    {
        struct stat st;
        if (::lstat(filePath.toUtf8().constData(), &st) == 0)
            highWater = static_cast<qint64>(st.st_size);
    }
    for (;;) {
        if (m_stop)
            return ResultStopped;
        if (m_pause)
            return ResultPaused;
        qint64 gained = 0;
        const int r = runSlice(u, filePath, &gained);
        if (r == ResultFinished || r == ResultFileNotOpenable || r == ResultNotOwned)
            return r;
        if (m_stop)
            return ResultStopped;
        if (m_pause)
            return ResultPaused;
        if (isHttpStatusResult(r) && isFinalRefusal(r - ResultHttpStatusBase))
            return r;
        if (gained < 0) {
            // The file was started again on purpose (the server's bytes do not
            // continue it): what it held is no measure any more, a bounded
            // number of times.
            if (++restarts > kMaxRestarts)
                return r;
            highWater = 0;
            continue;
        }
        struct stat st;
        const qint64 now = ::lstat(filePath.toUtf8().constData(), &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
        if (now > highWater) {
            highWater = now;
            failures = 0; // a slice that ended at its time limit, or a broken connection after new bytes
            continue;
        }
        if (++failures >= kMaxSliceFailures)
            return r;
        if (!m_stop.waitFor(backoffMs(failures)))
            return ResultStopped;
    }
}

int FirewareDownImpl::runSlice(const QByteArray& url, const QString& filePath, qint64* gained)
{
    *gained = 0;
    const QByteArray path = filePath.toUtf8();
    // The task's own file is continued, and only while it is still that file;
    // a missing one is made new only when the first byte arrives, so that a
    // refused transfer leaves nothing behind. Whatever else stands at the name
    // (a user's file, a link, a second name of a file elsewhere) is never
    // opened, cut or appended to.
    int fd = -1;
    if (m_owned.known()) {
        fd = ownedfile::openOurs(path.toStdString(), m_owned, O_WRONLY | O_APPEND);
        if (fd < 0 && errno == ENOENT)
            m_owned = OwnedFile::Identity(); // gone: made new again
        else if (fd < 0) {
            m_lastFileError = errno;
            qDebug("not our file, left alone: %s", path.constData());
            return errno == EEXIST ? ResultNotOwned : ResultFileNotOpenable;
        }
    }
    if (fd < 0) {
        struct stat taken;
        if (::lstat(path.constData(), &taken) == 0) {
            m_lastFileError = EEXIST;
            qDebug("not our file, left alone: %s", path.constData());
            return ResultNotOwned;
        }
    }
    struct stat st;
    st.st_size = 0;
    if (fd >= 0 && ::fstat(fd, &st) != 0) {
        m_lastFileError = errno;
        ::close(fd);
        return ResultFileNotOpenable;
    }

    Slice s;
    s.self = this;
    s.fd = fd;
    s.path = path;
    s.offset = fd >= 0 ? st.st_size : 0;

    curl_easy_reset(m_curl);
    applyCommon(m_curl, url, netpolicy::Redirects::Follow);
    // Slices only where the next one can continue the file: a server that
    // ignores ranges would make every slice start again from the beginning.
    if (m_rangeSupport > 0)
        curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, static_cast<long>(s_sliceMs.load()));
    // A stalled connection ends within kStallSeconds either way.
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(m_curl, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
    curl_easy_setopt(m_curl, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, writeDataFunc);
    curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &s);
    curl_easy_setopt(m_curl, CURLOPT_HEADERFUNCTION, headerFunc);
    curl_easy_setopt(m_curl, CURLOPT_HEADERDATA, &s.headers);
    curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, transferProgress);
    curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
    QByteArray range;
    if (s.offset > 0) {
        range = QByteArray::number(s.offset) + '-';
        curl_easy_setopt(m_curl, CURLOPT_RANGE, range.constData());
    }

    m_curlPaused = false;
    const CURLcode code = curl_easy_perform(m_curl);
    if (m_curlPaused) {
        curl_easy_pause(m_curl, CURLPAUSE_CONT);
        m_curlPaused = false;
    }
    if (!s.checked)
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &s.status);
    if (s.fd < 0 && code == CURLE_OK && s.status >= 200 && s.status < 300 && !s.refused) {
        // An empty file is the whole content: it is made all the same.
        s.fd = s.self->createOwned(path);
        if (s.fd < 0) {
            s.writeFailed = true;
            s.writeError = errno;
        }
    }

    *gained = s.written;
    m_lastHttpStatus = s.status;
    m_lastCurlCode = code;

    // Cut through the descriptor of the task's own file, never by name.
    const auto restart = [&s, this, gained]() {
        if (s.fd >= 0) {
            const bool cut = ::ftruncate(s.fd, 0) == 0;
            if (!cut)
                m_lastFileError = errno;
            ::close(s.fd);
            s.fd = -1;
            if (!cut)
                return int(ResultFileNotOpenable);
        }
        *gained = -1; // a restart, told apart from progress
        return int(CURLE_RANGE_ERROR);
    };
    if (s.writeFailed) {
        if (s.fd >= 0)
            ::close(s.fd);
        m_lastFileError = s.writeError ? s.writeError : EIO;
        return s.writeError == EEXIST ? ResultNotOwned : ResultFileNotOpenable;
    }
    if (s.status == 416 && s.offset > 0) {
        // Asked for the bytes after the end: complete when the file is as long
        // as the remote one; a longer file is not this address's and restarts.
        const qint64 total = s.headers.rangeTotal >= 0 ? s.headers.rangeTotal : m_remoteSize;
        if (total < 0 || total == s.offset) {
            ::close(s.fd);
            return ResultFinished;
        }
        return restart();
    }
    if (s.badRange)
        return restart();
    if (s.fd >= 0)
        ::close(s.fd);
    if (s.status != 0 && (s.status < 200 || s.status >= 300))
        return ResultHttpStatusBase + static_cast<int>(s.status);
    if (code == CURLE_ABORTED_BY_CALLBACK && m_stop)
        return ResultStopped;
    if (code == CURLE_OK)
        return ResultFinished;
    return code;
}

size_t FirewareDownImpl::writeDataFunc(void* block, size_t size, size_t count, void* context)
{
    auto* s = static_cast<Slice*>(context);
    if (!block || !s)
        return 0;
    const size_t n = size * count;
    if (!s->checked) {
        s->checked = true;
        curl_easy_getinfo(s->self->m_curl, CURLINFO_RESPONSE_CODE, &s->status);
        if (s->status == 206) {
            s->self->m_rangeSupport = 1;
            // It must continue the file where it ends; a range from the start
            // replaces the file.
            if (s->headers.rangeStart == 0 && s->offset > 0) {
                if (::ftruncate(s->fd, 0) != 0) {
                    s->writeFailed = true;
                    s->writeError = errno;
                    return 0;
                }
                s->offset = 0;
            } else if (s->headers.rangeStart != s->offset) {
                s->badRange = true;
                return 0;
            }
        } else if (s->status == 200) {
            // The server ignored the range and sends the whole file: start the
            // file again instead of appending a second copy.
            if (s->headers.acceptRanges != 0)
                s->self->m_rangeSupport = s->headers.acceptRanges;
            if (s->offset > 0) {
                s->self->m_rangeSupport = -1;
                if (::ftruncate(s->fd, 0) != 0) {
                    s->writeFailed = true;
                    s->writeError = errno;
                    return 0;
                }
                s->offset = 0;
            }
        } else if (s->status < 200 || s->status >= 300) {
            s->refused = true; // an error page is never file content
            return 0;
        }
    }
    if (s->fd < 0) {
        s->fd = s->self->createOwned(s->path);
        if (s->fd < 0) {
            s->writeFailed = true;
            s->writeError = errno;
            return 0;
        }
    }
    const char* p = static_cast<const char*>(block);
    size_t left = n;
    while (left > 0) {
        const ssize_t w = ::write(s->fd, p, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            s->writeFailed = true;
            s->writeError = errno;
            return 0;
        }
        p += w;
        left -= static_cast<size_t>(w);
    }
    s->written += static_cast<qint64>(n);
    if (std::atomic<qint64>* received = s->self->m_received)
        received->fetch_add(static_cast<qint64>(n), std::memory_order_relaxed);
    return size ? count : 0;
}

int FirewareDownImpl::createOwned(const QByteArray& path)
{
    const int fd = ownedfile::createNew(path.toStdString(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) == 0) {
        m_owned = ownedfile::identityOf(st);
        if (m_created)
            m_created(m_owned);
    }
    return fd;
}

int FirewareDownImpl::downPregressFunc(void* object, double, double, double, double)
{
    auto* self = static_cast<FirewareDownImpl*>(object);
    return (!self || self->m_stop) ? 1 : 0;
}

int FirewareDownImpl::onTransferProgress(void* object)
{
    auto* self = static_cast<FirewareDownImpl*>(object);
    if (!self || self->m_stop)
        return 1;
    // Pausing and continuing happen on the transfer's own thread.
    if (self->m_pause && !self->m_curlPaused) {
        self->m_curlPaused = true;
        curl_easy_pause(self->m_curl, CURLPAUSE_RECV);
    } else if (!self->m_pause && self->m_curlPaused) {
        self->m_curlPaused = false;
        curl_easy_pause(self->m_curl, CURLPAUSE_CONT);
    }
    return 0;
}
