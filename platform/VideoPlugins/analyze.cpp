// Site analysis: a page address becomes an analysis record.
//
// What is recognised:
//  - a direct media address (media content type, or a media file extension),
//  - an HTML page naming its video (og:video* meta tags, <video src>,
//    <source src>, then links to media files),
//  - an HLS playlist of plain, unencrypted segments (one piece per segment;
//    a master playlist is followed to its richest variant),
//  - an rtmp:// address (an RTMP record, without any network access).
// A 401 answer with Basic authentication, from the page or from the video it
// names, asks the login callback at most once per call.
#include "videoplugins_internal.h"

#include "analysis_util.h"
#include "netpolicy.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using namespace vp;

const long kConnectTimeoutSeconds = 10;
const long kTimeoutSeconds = 30;
const std::size_t kBodyCap = 4u << 20; // pages and playlists larger than this are cut
const int kMaxCandidates = 8;

// ---------------------------------------------------------------------------
// One GET request. A media body is never read: the transfer stops after the
// headers; other bodies are kept up to kBodyCap.

struct Response {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string url;          // effective address after redirections
    std::string contentType;  // lower case, without parameters
    std::string dispositionName;
    bool basicChallenge = false;
    curl_off_t length = -1;   // -1: not announced
    bool isMedia = false;     // the body was recognised as media and not read
    std::string body;

    bool ok2xx() const { return status >= 200 && status < 300; }
    bool transportFailed() const
    {
        // A body stopped on purpose (media, cap, refused status) is no failure.
        return code != CURLE_OK && code != CURLE_WRITE_ERROR;
    }
};

// Analyses running now, by context, with their cancel flags. A fetch checks the
// flag of the analysis running on its own thread.
std::mutex s_runningLock;
std::unordered_map<void*, std::shared_ptr<std::atomic<bool>>> s_running;
// Contexts cancelled while no analysis of theirs was running: a call that
// starts later with one of them ends at once. Kept until ForgetAnalyze.
std::unordered_set<void*> s_cancelledEarly;
thread_local std::atomic<bool>* t_cancelled = nullptr;

// The site login of the AnalyzeUrl call running on this thread. The user is
// asked at most once per call, for the page or for the video it names; an
// accepted login is sent to the site (scheme, host and port) that accepted it
// and to no other.
struct LoginState {
    VideoLoginCallback callback = nullptr;
    void* context = nullptr;
    bool asked = false;
    bool refused = false;      // cancelled by the user, or refused by the site
    std::string origin;        // empty while no login was accepted
    std::string user;
    std::string password;
};
thread_local LoginState* t_loginState = nullptr;

// Registers the analysis of one AnalyzeUrl call for the time it runs.
class RunningAnalysis
{
public:
    explicit RunningAnalysis(void* context)
        : m_context(context)
        , m_flag(std::make_shared<std::atomic<bool>>(false))
    {
        if (m_context) {
            std::lock_guard<std::mutex> lock(s_runningLock);
            s_running[m_context] = m_flag;
            if (s_cancelledEarly.count(m_context))
                m_flag->store(true);
        }
        t_cancelled = m_flag.get();
    }
    ~RunningAnalysis()
    {
        t_cancelled = nullptr;
        if (m_context) {
            std::lock_guard<std::mutex> lock(s_runningLock);
            auto it = s_running.find(m_context);
            if (it != s_running.end() && it->second == m_flag)
                s_running.erase(it);
        }
    }
    RunningAnalysis(const RunningAnalysis&) = delete;
    RunningAnalysis& operator=(const RunningAnalysis&) = delete;

private:
    void* m_context;
    std::shared_ptr<std::atomic<bool>> m_flag;
};

int progressCallback(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return t_cancelled && t_cancelled->load() ? 1 : 0; // non-zero aborts the transfer
}

struct FetchState {
    CURL* curl = nullptr;
    Response* r = nullptr;
    bool decided = false;
    bool headerBlockDone = true;
    // The headers name media: the first bytes still decide whether it is a
    // playlist (servers name playlists with a video type too).
    bool sniffing = false;
};

// How many bytes of a body named as media are read to look for a playlist.
constexpr std::size_t kSniffBytes = 64;

// A body named as media is a playlist when it starts like one; otherwise it is
// media and the rest of it is never read.
void endSniff(FetchState* st)
{
    st->sniffing = false;
    if (startsWithPlaylistTag(st->r->body))
        return;
    st->r->isMedia = true;
    st->r->body.clear();
}

void readInfo(CURL* curl, Response* r)
{
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    r->status = status;
    char* eff = nullptr;
    if (curl_easy_getinfo(curl, CURLINFO_EFFECTIVE_URL, &eff) == CURLE_OK && eff)
        r->url = eff;
    char* ct = nullptr;
    r->contentType.clear();
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) {
        std::string t = ct;
        const std::size_t semi = t.find(';');
        if (semi != std::string::npos)
            t.resize(semi);
        r->contentType = lowerAscii(trim(t));
    }
    curl_off_t len = -1;
    if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &len) == CURLE_OK)
        r->length = len;
}

bool looksLikeMedia(const Response& r)
{
    if (isPlaylistType(r.contentType))
        return false;
    if (isMediaType(r.contentType))
        return true;
    if (r.contentType.empty() || r.contentType == "application/octet-stream"
        || r.contentType == "binary/octet-stream") {
        if (isMediaExtension(extensionOf(pathOf(r.url))))
            return true;
        if (isMediaExtension(extensionOf(r.dispositionName)))
            return true;
    }
    return false;
}

size_t headerCallback(char* data, size_t size, size_t count, void* user)
{
    auto* st = static_cast<FetchState*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new answer (after a redirection or a 100): forget the previous one.
        st->r->dispositionName.clear();
        st->r->basicChallenge = false;
        return n;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos)
        return n;
    const std::string name = lowerAscii(trim(line.substr(0, colon)));
    const std::string value = trim(line.substr(colon + 1));
    if (name == "content-disposition") {
        st->r->dispositionName = dispositionFileName(value);
    } else if (name == "www-authenticate") {
        if (lowerAscii(value).compare(0, 5, "basic") == 0)
            st->r->basicChallenge = true;
    }
    return n;
}

size_t writeCallback(char* data, size_t size, size_t count, void* user)
{
    auto* st = static_cast<FetchState*>(user);
    const size_t n = size * count;
    if (!st->decided) {
        st->decided = true;
        readInfo(st->curl, st->r);
        if (!st->r->ok2xx())
            return 0; // an error page is never analysed
        st->sniffing = looksLikeMedia(*st->r);
    }
    if (st->sniffing) {
        st->r->body.append(data, std::min(n, kBodyCap - st->r->body.size()));
        if (st->r->body.size() < kSniffBytes)
            return n;
        endSniff(st);
        if (st->r->isMedia)
            return 0; // the headers and the first bytes say all we need
        return n;
    }
    if (st->r->body.size() + n > kBodyCap) {
        st->r->body.append(data, kBodyCap - st->r->body.size());
        return 0;
    }
    st->r->body.append(data, n);
    return n;
}

void applyCommonOptions(CURL* curl, const std::string& url)
{
    netpolicy::applyRequestPolicy(curl, url.c_str(), netpolicy::Redirects::Follow);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTimeoutSeconds);
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

// Credentials are copied into the handle by libcurl; the caller wipes its own.
Response fetch(const std::string& url, const char* user = nullptr, const char* password = nullptr)
{
    Response r;
    r.url = url;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        r.code = CURLE_OUT_OF_MEMORY;
        return r;
    }
    FetchState st;
    st.curl = curl.get();
    st.r = &r;
    applyCommonOptions(curl.get(), url);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &st);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &st);
    curl_easy_setopt(curl.get(), CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl.get(), CURLOPT_XFERINFOFUNCTION, progressCallback);
    const LoginState* ls = t_loginState;
    if (!user && ls && !ls->origin.empty() && netpolicy::siteOf(url) == ls->origin) {
        user = ls->user.c_str();
        password = ls->password.c_str();
    }
    if (user && password)
        netpolicy::setLogin(curl.get(), user, password);
    r.code = curl_easy_perform(curl.get());
    if (st.sniffing)
        endSniff(&st); // a body shorter than the sniff
    if (!st.decided)
        readInfo(curl.get(), &r); // no body at all (or a transport failure)
    if (user && password)
        netpolicy::clearLogin(curl.get()); // before the handle goes
    return r;
}

void wipeAndFree(char** s)
{
    if (s && *s) {
        explicit_bzero(*s, std::strlen(*s));
        std::free(*s);
        *s = nullptr;
    }
}

// The login state of one call, on this thread for the time of the call; the
// accepted login is wiped at the end.
class LoginScope
{
public:
    LoginScope(VideoLoginCallback callback, void* context)
    {
        m_state.callback = callback;
        m_state.context = context;
        t_loginState = &m_state;
    }
    ~LoginScope()
    {
        t_loginState = nullptr;
        netpolicy::wipe(m_state.user);
        netpolicy::wipe(m_state.password);
    }
    LoginScope(const LoginScope&) = delete;
    LoginScope& operator=(const LoginScope&) = delete;

    bool refused() const { return m_state.refused; }

private:
    LoginState m_state;
};

// A GET that answers a Basic challenge with the user's login, asked at most
// once per call. A 401 that cannot be answered (no Basic challenge, no way to
// ask, a plain-HTTP site elsewhere, or the login already asked) comes back as
// it is; a login the user cancelled or the site refused marks the call refused.
Response fetchWithLogin(const std::string& url)
{
    Response r = fetch(url);
    LoginState* ls = t_loginState;
    if (r.status != 401 || r.transportFailed() || !ls || ls->asked || !r.basicChallenge
        || !netpolicy::maySendLogin(r.url))
        return r;
    ls->asked = true;
    char* user = nullptr;
    char* password = nullptr;
    const int answered = ls->callback ? ls->callback(&user, &password, ls->context) : -1;
    const bool haveLogin = answered == 0 && user && password && user[0];
    if (haveLogin) {
        Response again = fetch(r.url, user, password);
        if (again.status != 401 && again.status != 403 && !again.transportFailed()) {
            ls->origin = netpolicy::siteOf(r.url);
            ls->user = user;
            ls->password = password;
        } else if (!again.transportFailed()) {
            ls->refused = true;
        }
        r = std::move(again);
    } else {
        ls->refused = true;
    }
    wipeAndFree(&user);
    wipeAndFree(&password);
    return r;
}

// ---------------------------------------------------------------------------
// Records.

char* dupString(const std::string& s)
{
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    if (p)
        std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

void freeRecord(tagVideoInfo* info)
{
    if (!info)
        return;
    tagVideoSegment* seg = info->segments;
    while (seg) {
        tagVideoSegment* next = seg->next;
        std::free(seg->url);
        std::free(seg);
        seg = next;
    }
    std::free(info->url);
    std::free(info->rtmpParam);
    std::free(info->title);
    std::free(info->extension);
    std::free(info);
}

// What the analysis found, before it becomes a C record.
struct Found {
    int protocol = VIDEO_PROTOCOL_HTTP;
    int64_t size = 0;
    std::string url;
    std::string rtmpParam;
    std::string title;
    std::string extension;
    std::vector<std::string> segments;
    bool rtmp = false;
};

bool fillRecord(tagVideoInfo* info, const Found& f)
{
    info->protocol = f.protocol;
    info->size = f.size;
    info->url = dupString(f.url);
    info->title = dupString(f.title);
    info->extension = dupString(f.extension);
    if (!info->url || !info->title || !info->extension)
        return false;
    if (f.rtmp) {
        info->rtmpParam = dupString(f.rtmpParam);
        if (!info->rtmpParam)
            return false;
    }
    tagVideoSegment** tail = &info->segments;
    for (const std::string& s : f.segments) {
        auto* node = static_cast<tagVideoSegment*>(std::calloc(1, sizeof(tagVideoSegment)));
        if (!node)
            return false;
        *tail = node;
        node->url = dupString(s);
        if (!node->url)
            return false;
        tail = &node->next;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The kinds of answer.

enum class Outcome {
    Usable,     // a record with a non-zero size
    NoMedia,    // answered, but nothing to download
    Failed,     // network or server failure
    Refused     // the login was cancelled or refused
};

Found rtmpRecord(const std::string& address, const std::string& title)
{
    Found f;
    f.rtmp = true;
    f.protocol = VIDEO_PROTOCOL_RTMP;
    f.size = -1;
    f.url = address;
    f.extension = "flv";
    f.title = title.empty() ? titleFromPath(pathOf(address), hostOf(address)) : title;
    return f;
}

Outcome fromMedia(const Response& r, const std::string& pageTitle, Found* out)
{
    Found f;
    f.url = r.url;
    f.size = r.length < 0 ? -1 : static_cast<int64_t>(r.length);
    std::string ext = extensionOf(r.dispositionName);
    if (!isMediaExtension(ext))
        ext = extensionOf(pathOf(r.url));
    if (!isMediaExtension(ext))
        ext = extensionForType(r.contentType);
    f.extension = cleanExtension(ext, "mp4");
    if (!pageTitle.empty())
        f.title = pageTitle;
    else if (!r.dispositionName.empty())
        f.title = cleanTitle(stripExtension(r.dispositionName), hostOf(r.url));
    else
        f.title = titleFromPath(pathOf(r.url), hostOf(r.url));
    *out = f;
    return f.size == 0 ? Outcome::NoMedia : Outcome::Usable;
}

Outcome fromPlaylist(const Response& r, const std::string& pageTitle, int depth, Found* out);

Outcome fromPlaylistText(const std::string& playlistUrl, const std::string& text,
                         const std::string& pageTitle, int depth, Found* out)
{
    const Playlist pl = parsePlaylist(text);
    if (!pl.valid)
        return Outcome::NoMedia;
    if (pl.isMaster) {
        if (depth > 0 || pl.bestVariant.empty())
            return Outcome::NoMedia;
        const std::string variant = resolveUrl(playlistUrl, pl.bestVariant);
        if (!isHttpUrl(variant))
            return Outcome::NoMedia;
        const Response vr = fetchWithLogin(variant);
        if (t_loginState && t_loginState->refused)
            return Outcome::Refused;
        if (vr.transportFailed() || !vr.ok2xx())
            return Outcome::Failed;
        return fromPlaylist(vr, pageTitle, depth + 1, out);
    }
    if (pl.unsupported || pl.segments.empty())
        return Outcome::NoMedia;
    Found f;
    f.url = playlistUrl;
    f.size = -1; // the sum of the segments is learned by the downloader
    for (const std::string& s : pl.segments) {
        const std::string abs = resolveUrl(playlistUrl, s);
        if (!isHttpUrl(abs))
            return Outcome::NoMedia;
        f.segments.push_back(abs);
    }
    const std::string segExt = extensionOf(pathOf(f.segments.front()));
    f.extension = cleanExtension(isMediaExtension(segExt) ? segExt : std::string("ts"), "ts");
    f.title = pageTitle.empty() ? titleFromPath(pathOf(playlistUrl), hostOf(playlistUrl)) : pageTitle;
    *out = f;
    return Outcome::Usable;
}

Outcome fromPlaylist(const Response& r, const std::string& pageTitle, int depth, Found* out)
{
    return fromPlaylistText(r.url, r.body, pageTitle, depth, out);
}

bool looksLikePlaylist(const Response& r)
{
    if (isPlaylistType(r.contentType))
        return true;
    return startsWithPlaylistTag(r.body);
}

bool looksLikeHtml(const Response& r)
{
    if (r.contentType == "text/html" || r.contentType == "application/xhtml+xml")
        return true;
    if (!r.contentType.empty() && r.contentType != "text/plain"
        && r.contentType != "application/octet-stream")
        return false;
    return sniffHtml(r.body);
}

// A media address found on a page: only media or a playlist counts here, never
// another page (so two pages naming each other cannot loop).
Outcome analyseCandidate(const std::string& address, const std::string& pageTitle, Found* out)
{
    if (isRtmpUrl(address)) {
        *out = rtmpRecord(address, pageTitle);
        return Outcome::Usable;
    }
    if (!isHttpUrl(address))
        return Outcome::NoMedia;
    const Response r = fetchWithLogin(address);
    if (t_loginState && t_loginState->refused)
        return Outcome::Refused;
    if (r.transportFailed())
        return Outcome::Failed;
    if (!r.ok2xx())
        return Outcome::NoMedia;
    if (r.isMedia)
        return fromMedia(r, pageTitle, out);
    if (looksLikePlaylist(r))
        return fromPlaylist(r, pageTitle, 0, out);
    return Outcome::NoMedia;
}

Outcome fromPage(const Response& r, Found* out)
{
    const PageFacts facts = scanHtml(r.body);
    const std::string base = facts.baseHref.empty() ? r.url : resolveUrl(r.url, facts.baseHref);
    const std::string title = cleanTitle(facts.title, std::string());

    bool anyFailed = false;
    int tried = 0;
    std::vector<std::string> seen;
    for (const std::string& c : facts.candidates) {
        const std::string abs = resolveUrl(base, c);
        if (abs.empty())
            continue;
        bool dup = false;
        for (const std::string& s : seen)
            dup = dup || s == abs;
        if (dup)
            continue;
        seen.push_back(abs);
        if (++tried > kMaxCandidates)
            break;
        Found f;
        const Outcome o = analyseCandidate(abs, title, &f);
        if (o == Outcome::Refused)
            return o;
        if (o == Outcome::Usable) {
            if (f.title.empty())
                f.title = cleanTitle(std::string(), hostOf(r.url));
            *out = f;
            return o;
        }
        anyFailed = anyFailed || o == Outcome::Failed;
    }
    Found none;
    none.url = r.url;
    none.title = title.empty() ? cleanTitle(std::string(), hostOf(r.url)) : title;
    none.extension = "mp4";
    *out = none;
    return anyFailed ? Outcome::Failed : Outcome::NoMedia;
}

Outcome classify(const Response& r, Found* out)
{
    if (r.isMedia)
        return fromMedia(r, std::string(), out);
    if (looksLikePlaylist(r))
        return fromPlaylist(r, std::string(), 0, out);
    if (looksLikeHtml(r))
        return fromPage(r, out);
    return Outcome::NoMedia;
}

// Why the page could not be fetched, as a result code.
int transportFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return VIDEO_ANALYZE_CONNECTION_REFUSED;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_OPERATION_TIMEDOUT:
        return VIDEO_ANALYZE_UNREACHABLE;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return VIDEO_ANALYZE_DROPPED;
    default:
        return VIDEO_ANALYZE_FAILED; // cancelled, redirected for ever, ...
    }
}

int analyse(VideoLoginCallback login, const char* pageUrl, void* context, Found* out)
{
    std::string address = trim(pageUrl ? std::string(pageUrl) : std::string());
    if (address.empty())
        return VIDEO_ANALYZE_FAILED;
    std::string scheme = schemeOf(address);
    // "www.example.com/watch" typed without a scheme: the secure one.
    if (scheme.empty() && std::isalnum(static_cast<unsigned char>(address[0]))
        && address.find("://") == std::string::npos) {
        address = "https://" + address;
        scheme = "https";
    }
    if (scheme == "rtmp") {
        *out = rtmpRecord(address, std::string());
        return VIDEO_ANALYZE_OK;
    }
    if (scheme != "http" && scheme != "https")
        return VIDEO_ANALYZE_FAILED; // file:, ftp:, data: ... are never fetched

    LoginScope loginScope(login, context);
    const Response r = fetchWithLogin(address);
    // A login that could not be asked for, was cancelled, or was refused.
    if (loginScope.refused() || (r.status == 401 && !r.transportFailed()))
        return VIDEO_ANALYZE_LOGIN_REFUSED;
    if (r.transportFailed())
        return transportFailure(r.code);
    if (!r.ok2xx())
        return r.status > 0 ? VIDEO_ANALYZE_HTTP_STATUS_BASE - static_cast<int>(r.status) : VIDEO_ANALYZE_FAILED;

    const Outcome o = classify(r, out);
    if (o == Outcome::Refused)
        return VIDEO_ANALYZE_LOGIN_REFUSED;
    if (o == Outcome::Failed)
        return VIDEO_ANALYZE_FAILED;
    return VIDEO_ANALYZE_OK; // NoMedia: a record of size 0
}

} // namespace

extern "C" int vp_AnalyzeUrl(VideoLoginCallback login, const char* pageUrl, tagVideoInfo** info, void* context)
{
    if (!info)
        return VIDEO_ANALYZE_FAILED;
    *info = nullptr;
    auto* record = static_cast<tagVideoInfo*>(std::calloc(1, sizeof(tagVideoInfo)));
    if (!record)
        return VIDEO_ANALYZE_FAILED;
    record->protocol = VIDEO_PROTOCOL_HTTP;
    *info = record;

    Found found;
    int result;
    {
        RunningAnalysis running(context);
        result = analyse(login, pageUrl, context, &found);
        if (t_cancelled && t_cancelled->load() && result == VIDEO_ANALYZE_OK)
            result = VIDEO_ANALYZE_FAILED;
    }
    if (result == VIDEO_ANALYZE_OK || !found.url.empty()) {
        if (!fillRecord(record, found)) {
            // Out of memory half way: hand back an empty, unusable record.
            freeRecord(record);
            record = static_cast<tagVideoInfo*>(std::calloc(1, sizeof(tagVideoInfo)));
            *info = record;
            return VIDEO_ANALYZE_FAILED;
        }
    }
    if (result != VIDEO_ANALYZE_OK)
        record->size = 0;
    return result;
}

extern "C" void vp_ReleaseVideoInfo(tagVideoInfo** info)
{
    if (!info)
        return;
    freeRecord(*info);
    *info = nullptr;
}

extern "C" void CancelAnalyze(void* context)
{
    if (!context)
        return;
    std::lock_guard<std::mutex> lock(s_runningLock);
    auto it = s_running.find(context);
    if (it != s_running.end())
        it->second->store(true);
    else
        s_cancelledEarly.insert(context);
}

extern "C" void ForgetAnalyze(void* context)
{
    if (!context)
        return;
    std::lock_guard<std::mutex> lock(s_runningLock);
    s_cancelledEarly.erase(context);
}
