/*
 * Puts the shared request settings on a libcurl handle and answers questions about logins and
 * repeated tries. The address checks run through one parser, splitSite, so siteOf and maySendLogin
 * judge the same lower-case scheme, host and port. An address it cannot parse gives an empty site
 * and no permission for a login. Nothing is kept between calls except what is set on the caller's
 * handle.
 */
#include "netpolicy.h"

#include "sysproxy.h"

#include <algorithm>
#include <cctype>
#include <string.h>

namespace {

const char kUserAgent[] = "Mozilla/5.0 (compatible; MSIE 10.0; Windows NT 6.1; Trident/6.0)";
const char kProtocols[] = "http,https";

std::string lowerAscii(std::string s)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which
    // bytes above 127 give where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// Scheme, host and port of an HTTP or HTTPS address (lower case, an
// international host name in its ASCII form, the port filled in). False for
// anything else.
bool splitSite(const std::string& url, std::string* scheme, std::string* host, std::string* port)
{
    CURLU* u = curl_url();
    if (!u)
        return false;
    char* s = nullptr;
    char* h = nullptr;
    char* p = nullptr;
    // The chain stops at the first failure, leaving the later pointers null, which curl_free
    // accepts. The test of h[0] comes last because h is set only when the host was read.
    const bool ok = curl_url_set(u, CURLUPART_URL, trimmed(url).c_str(), CURLU_ALLOW_SPACE) == CURLUE_OK
                    && curl_url_get(u, CURLUPART_SCHEME, &s, 0) == CURLUE_OK
                    && curl_url_get(u, CURLUPART_HOST, &h, CURLU_PUNYCODE) == CURLUE_OK
                    && curl_url_get(u, CURLUPART_PORT, &p, CURLU_DEFAULT_PORT) == CURLUE_OK && h[0];
    if (ok) {
        *scheme = lowerAscii(s);
        *host = lowerAscii(h);
        *port = p;
    }
    curl_free(s);
    curl_free(h);
    curl_free(p);
    curl_url_cleanup(u);
    // For a scheme such as ftp the outputs are already filled when this returns false, so callers
    // use them only after true.
    return ok && (*scheme == "http" || *scheme == "https");
}

// Expects the host as splitSite leaves it: lower case, IPv6 in brackets. The digits-and-dots test
// turns down a name such as 127.example.com, which merely starts like a loopback address.
bool isLoopbackHost(const std::string& host)
{
    if (host == "localhost" || host == "[::1]")
        return true;
    return host.compare(0, 4, "127.") == 0 && host.find_first_not_of("0123456789.") == std::string::npos;
}

} // namespace

namespace netpolicy {

const char* userAgent()
{
    return kUserAgent;
}

void applyRequestPolicy(CURL* curl, const char* url, Redirects redirects)
{
    curl_easy_setopt(curl, CURLOPT_URL, url);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, kProtocols);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Keep sets nothing here and relies on libcurl's default, which is not to follow.
    if (redirects == Redirects::Follow) {
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
    }
    char proxy[500];
    SysProxyForUrl(proxy, sizeof proxy, url);
    if (proxy[0])
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy);
}

std::string siteOf(const std::string& url)
{
    std::string scheme, host, port;
    if (!splitSite(url, &scheme, &host, &port))
        return std::string();
    return scheme + "://" + host + ":" + port;
}

bool maySendLogin(const std::string& url)
{
    std::string scheme, host, port;
    if (!splitSite(url, &scheme, &host, &port))
        return false;
    return scheme == "https" || isLoopbackHost(host);
}

void setLogin(CURL* curl, const char* user, const char* password)
{
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
}

void clearLogin(CURL* curl)
{
    curl_easy_setopt(curl, CURLOPT_USERNAME, "");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "");
}

void wipe(std::string& secret)
{
    // The overwrite has to come before clear(), which only resets the length and may leave the
    // bytes in memory. explicit_bzero is used because a plain memset could be optimised away.
    if (!secret.empty())
        explicit_bzero(&secret[0], secret.size());
    secret.clear();
}

int backoffMs(int failures)
{
    // One failure gives shift 0 and 1000 ms, five give shift 4 and 16000 ms; from six on, shift 5
    // gives 32000, cut to 30000. Zero or less counts as the first failure.
    const int shift = std::min(std::max(failures - 1, 0), 5);
    return static_cast<int>(std::min(30000LL, 1000LL << shift));
}

bool isFinalRefusal(long status)
{
    return status >= 400 && status < 500 && status != 408 && status != 429;
}

} // namespace netpolicy
