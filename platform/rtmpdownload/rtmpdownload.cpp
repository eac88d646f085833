// RTMP transfers over librtmp.
//
// Each transfer is a session of its own. An abort (RtmpClose) sets the session's
// flag and shuts its socket down, which wakes any blocking receive at once;
// librtmp's process-wide interrupt flag is never touched, since it stays set and
// would break every later transfer. The socket is connected here rather than by
// librtmp so that a connection attempt can be abandoned too.
#include "rtmpdownload.h"

#include "fileownership.h"

#include <librtmp/log.h>
#include <librtmp/rtmp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr int kPollStepMs = 100;
constexpr int kReadBufferSize = 64 * 1024;
// A stream that stops this close to the duration its metadata announced counts as
// complete even when the server closes without a completion notice.
constexpr double kEndToleranceMs = 1500.0;

struct Session
{
    const tagRtmpInfo* info = nullptr;
    std::atomic<bool> aborted{false};
    int watchFd = -1; // our own duplicate of the transfer's socket; guarded by g_lock
};

std::mutex g_lock;
std::vector<Session*> g_sessions;
std::vector<const tagRtmpInfo*> g_pendingCloses;

void shutdownLocked(Session* s)
{
    s->aborted.store(true);
    if (s->watchFd >= 0)
        ::shutdown(s->watchFd, SHUT_RDWR);
}

// Registers the session; false when a close for its record came first.
bool registerSession(Session* s)
{
    std::lock_guard<std::mutex> l(g_lock);
    auto it = std::find(g_pendingCloses.begin(), g_pendingCloses.end(), s->info);
    if (it != g_pendingCloses.end()) {
        g_pendingCloses.erase(it);
        return false;
    }
    g_sessions.push_back(s);
    return true;
}

void unregisterSession(Session* s)
{
    std::lock_guard<std::mutex> l(g_lock);
    g_sessions.erase(std::remove(g_sessions.begin(), g_sessions.end(), s), g_sessions.end());
    if (s->watchFd >= 0) {
        ::close(s->watchFd);
        s->watchFd = -1;
    }
}

// Makes the socket reachable by RtmpClose; false when the session was aborted meanwhile.
bool publishSocket(Session* s, int fd)
{
    std::lock_guard<std::mutex> l(g_lock);
    if (s->watchFd < 0)
        s->watchFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (s->aborted.load()) {
        if (s->watchFd >= 0)
            ::shutdown(s->watchFd, SHUT_RDWR);
        return false;
    }
    return true;
}

void storeStatus(tagRtmpStatus* status, int64_t bytes, double fraction)
{
    if (!status)
        return;
    __atomic_store_n(&status->bytes, bytes, __ATOMIC_RELAXED);
    __atomic_store(&status->fraction, &fraction, __ATOMIC_RELAXED);
}

void initLibraryOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RTMP_LogSetLevel(RTMP_LOGERROR);
        // The first RTMP_Init sets librtmp's shared TLS context up; doing it once
        // here keeps concurrent transfers from racing on it.
        RTMP* r = RTMP_Alloc();
        if (r) {
            RTMP_Init(r);
            RTMP_Free(r);
        }
    });
}

bool validText(const char* s, bool allowSpaces)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        if (*p < 0x20 || *p == 0x7f)
            return false;
        if (!allowSpaces && *p == ' ')
            return false;
    }
    return true;
}

// Blocks SIGPIPE on this thread while librtmp writes to a socket that may have
// been shut down, and drops a SIGPIPE raised meanwhile.
class SigPipeGuard
{
public:
    SigPipeGuard()
    {
        sigemptyset(&m_pipe);
        sigaddset(&m_pipe, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &m_pipe, &m_old);
    }
    ~SigPipeGuard()
    {
        if (!m_wasPending) {
            sigset_t pending;
            sigemptyset(&pending);
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                const timespec zero{0, 0};
                while (sigtimedwait(&m_pipe, nullptr, &zero) == -1 && errno == EINTR) {
                }
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }

private:
    sigset_t m_pipe;
    sigset_t m_old;
    bool m_wasPending = false;
};

// Connects to host:port without blocking for longer than kPollStepMs at a time,
// so that an abort ends the attempt. Returns the connected socket or -1.
int connectSocket(Session* s, const std::string& host, unsigned port, int recvTimeoutSec)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || !list)
        return -1;

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
    int connected = -1;
    for (addrinfo* ai = list; ai && connected < 0 && !s->aborted.load(); ai = ai->ai_next) {
        int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, ai->ai_addr, ai->ai_addrlen);
        if (rc < 0 && errno == EINPROGRESS) {
            rc = -1;
            while (!s->aborted.load()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now()).count();
                if (left <= 0)
                    break;
                pollfd p{fd, POLLOUT, 0};
                const int n = ::poll(&p, 1, int(std::min<long long>(left, kPollStepMs)));
                if (n < 0 && errno != EINTR)
                    break;
                if (n > 0) {
                    int err = 0;
                    socklen_t len = sizeof(err);
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0)
                        rc = 0;
                    break;
                }
            }
        }
        if (rc == 0 && !s->aborted.load()) {
            connected = fd;
        } else {
            ::close(fd);
        }
    }
    ::freeaddrinfo(list);
    if (connected < 0)
        return -1;

    // librtmp expects a blocking socket with a receive time limit.
    const int flags = ::fcntl(connected, F_GETFL);
    ::fcntl(connected, F_SETFL, flags & ~O_NONBLOCK);
    timeval tv{};
    tv.tv_sec = recvTimeoutSec > 0 ? recvTimeoutSec : 30;
    ::setsockopt(connected, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    int on = 1;
    ::setsockopt(connected, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    return connected;
}

unsigned defaultPort(const RTMP* r)
{
    if (r->Link.port)
        return r->Link.port;
    if (r->Link.protocol & RTMP_FEATURE_SSL)
        return 443;
    if (r->Link.protocol & RTMP_FEATURE_HTTP)
        return 80;
    return 1935;
}

double fractionOf(RTMP* r)
{
    const double duration = RTMP_GetDuration(r);
    if (duration <= 0)
        return 0.0;
    const double f = double(r->m_read.timestamp) / (duration * 1000.0);
    return f < 0 ? 0.0 : (f > 1.0 ? 1.0 : f);
}

int transfer(Session* s, const tagRtmpInfo* info, const char* outputPath, tagRtmpStatus* status)
{
    std::string setup = info->url;
    if (info->rtmpParam && *info->rtmpParam) {
        setup += ' ';
        setup += info->rtmpParam;
    }
    // librtmp keeps pointers into this buffer until RTMP_Free.
    std::vector<char> urlBuffer(setup.begin(), setup.end());
    urlBuffer.push_back('\0');

    RTMP* r = RTMP_Alloc();
    if (!r)
        return RTMP_DOWNLOAD_CONNECT_FAILED;
    RTMP_Init(r);
    struct Cleanup {
        RTMP* r;
        ~Cleanup()
        {
            RTMP_Close(r);
            RTMP_Free(r);
        }
    } cleanup{r};

    if (!RTMP_SetupURL(r, urlBuffer.data()) || r->Link.hostname.av_len <= 0)
        return RTMP_DOWNLOAD_BAD_ARGUMENT;
    // Proxies are not taken from a stream's parameters.
    if (r->Link.socksport || r->Link.sockshost.av_len > 0)
        return RTMP_DOWNLOAD_BAD_ARGUMENT;

    const std::string host(r->Link.hostname.av_val, size_t(r->Link.hostname.av_len));
    const int fd = connectSocket(s, host, defaultPort(r), r->Link.timeout);
    if (s->aborted.load()) {
        if (fd >= 0)
            ::close(fd);
        return RTMP_DOWNLOAD_ABORTED;
    }
    if (fd < 0)
        return RTMP_DOWNLOAD_CONNECT_FAILED;
    r->m_sb.sb_socket = fd;
    if (!publishSocket(s, fd))
        return RTMP_DOWNLOAD_ABORTED;

    if (!RTMP_Connect1(r, nullptr))
        return s->aborted.load() ? RTMP_DOWNLOAD_ABORTED : RTMP_DOWNLOAD_CONNECT_FAILED;
    if (!RTMP_ConnectStream(r, 0))
        return s->aborted.load() ? RTMP_DOWNLOAD_ABORTED : RTMP_DOWNLOAD_STREAM_FAILED;
    if (s->aborted.load())
        return RTMP_DOWNLOAD_ABORTED;

    // The output is made new: nothing standing at its name (a user's file, a
    // link) is opened, cut or written through.
    const int outFd = ownedfile::createNew(outputPath, O_WRONLY);
    ownedfile::Identity made;
    struct stat madeStat;
    if (outFd >= 0 && ::fstat(outFd, &madeStat) == 0)
        made = ownedfile::identityOf(madeStat);
    FILE* out = outFd >= 0 ? ::fdopen(outFd, "wb") : nullptr;
    if (!out) {
        if (outFd >= 0) {
            const int saved = errno;
            ::close(outFd);
            ownedfile::removeIfOurs(outputPath, made);
            errno = saved;
        }
        return RTMP_DOWNLOAD_WRITE_FAILED;
    }

    int result = RTMP_DOWNLOAD_OK;
    int64_t bytes = 0;
    std::vector<char> buffer(kReadBufferSize);
    for (;;) {
        const int n = RTMP_Read(r, buffer.data(), int(buffer.size()));
        if (s->aborted.load()) {
            result = RTMP_DOWNLOAD_ABORTED;
            break;
        }
        if (n < 0) {
            result = RTMP_DOWNLOAD_INCOMPLETE;
            break;
        }
        if (n == 0) {
            // The end: complete only on the server's completion notice, or when the
            // stream reached the duration it announced.
            const double duration = RTMP_GetDuration(r);
            const bool reachedEnd = duration > 0 && double(r->m_read.timestamp) + kEndToleranceMs >= duration * 1000.0;
            const bool complete = r->m_read.status == RTMP_READ_COMPLETE ? (duration <= 0 || reachedEnd) : reachedEnd;
            result = (complete && bytes > 0) ? RTMP_DOWNLOAD_OK : RTMP_DOWNLOAD_INCOMPLETE;
            break;
        }
        if (std::fwrite(buffer.data(), 1, size_t(n), out) != size_t(n)) {
            result = RTMP_DOWNLOAD_WRITE_FAILED;
            break;
        }
        bytes += n;
        storeStatus(status, bytes, fractionOf(r));
    }
    if (std::fclose(out) != 0 && result == RTMP_DOWNLOAD_OK)
        result = RTMP_DOWNLOAD_WRITE_FAILED;
    if (result == RTMP_DOWNLOAD_OK)
        storeStatus(status, bytes, 1.0);
    else
        ownedfile::removeIfOurs(outputPath, made); // only the file made here
    return result;
}

} // namespace

extern "C" RTMPDOWNLOAD_API int RtmpDownload(const tagRtmpInfo* info, const char* outputPath, tagRtmpStatus* status)
{
    storeStatus(status, 0, 0.0);
    if (!info || !info->url || !*info->url || !outputPath || !*outputPath)
        return RTMP_DOWNLOAD_BAD_ARGUMENT;
    // A space or control character in the address would be read by librtmp as
    // the start of connection options; those come only from rtmpParam.
    if (!validText(info->url, false) || (info->rtmpParam && !validText(info->rtmpParam, true)))
        return RTMP_DOWNLOAD_BAD_ARGUMENT;

    initLibraryOnce();
    Session session;
    session.info = info;
    if (!registerSession(&session))
        return RTMP_DOWNLOAD_ABORTED;

    int result;
    {
        SigPipeGuard guard;
        result = transfer(&session, info, outputPath, status);
    }
    unregisterSession(&session);
    return result;
}

extern "C" RTMPDOWNLOAD_API void RtmpClose(const tagRtmpInfo* info)
{
    std::lock_guard<std::mutex> l(g_lock);
    bool found = false;
    for (Session* s : g_sessions) {
        if (!info || s->info == info) {
            shutdownLocked(s);
            found = true;
        }
    }
    if (info && !found && std::find(g_pendingCloses.begin(), g_pendingCloses.end(), info) == g_pendingCloses.end())
        g_pendingCloses.push_back(info);
}

extern "C" RTMPDOWNLOAD_API void RtmpReset(const tagRtmpInfo* info)
{
    std::lock_guard<std::mutex> l(g_lock);
    g_pendingCloses.erase(std::remove(g_pendingCloses.begin(), g_pendingCloses.end(), info), g_pendingCloses.end());
}
