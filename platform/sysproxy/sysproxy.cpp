/*
 * Picks a proxy setting from the environment by the kind of address and reduces it to host and
 * port for the caller's buffer. The exported function chooses the variable, the parser splits its
 * value, and the result is printed back as one string. Every refusal along the way ends in an
 * empty buffer, and no state is kept between calls.
 */
#include "sysproxy.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A variable set to an empty string counts as unset, so the upper-case name still gets its turn.
const char* envEither(const char* lower, const char* upper)
{
    const char* v = std::getenv(lower);
    if (v && *v)
        return v;
    v = std::getenv(upper);
    if (v && *v)
        return v;
    return nullptr;
}

std::string lowerCase(std::string s)
{
    // tolower is undefined for negative values, hence the unsigned char cast.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reduces a proxy setting to host and port. False when it cannot be expressed
// as "host:port" without losing something (credentials, a non-HTTP scheme).
bool splitProxy(const std::string& setting, std::string* host, int* port)
{
    std::string rest = setting;
    const std::size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string::npos) {
        const std::string scheme = lowerCase(rest.substr(0, schemeEnd));
        if (scheme != "http" && scheme != "https")
            return false;
        rest = rest.substr(schemeEnd + 3);
    }
    const std::size_t pathStart = rest.find('/');
    if (pathStart != std::string::npos)
        rest = rest.substr(0, pathStart);
    if (rest.find('@') != std::string::npos)
        return false;
    if (rest.empty())
        return false;

    std::string h;
    std::string p;
    if (rest[0] == '[') { // [v6 address]:port
        const std::size_t close = rest.find(']');
        if (close == std::string::npos)
            return false;
        // The brackets stay with the host: "[::1]:8080" gives "[::1]" and "8080".
        h = rest.substr(0, close + 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':')
                return false;
            p = rest.substr(close + 2);
        }
    } else {
        const std::size_t colon = rest.rfind(':');
        if (colon == std::string::npos) {
            h = rest;
        } else {
            h = rest.substr(0, colon);
            p = rest.substr(colon + 1);
        }
    }
    if (h.empty() || h.size() > 300)
        return false;
    for (char c : h) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    }
    // Stays 0 when no port is given, also after a bare trailing colon.
    long value = 0;
    if (!p.empty()) {
        // Five digits cap the value at 99999, so strtol cannot overflow before the range check.
        if (p.size() > 5)
            return false;
        for (char c : p) {
            if (!std::isdigit(static_cast<unsigned char>(c)))
                return false;
        }
        value = std::strtol(p.c_str(), nullptr, 10);
        if (value > 65535)
            return false;
    }
    *host = h;
    *port = static_cast<int>(value);
    return true;
}

} // namespace

extern "C" void SysProxyForUrl(char* buffer, unsigned long length, const char* url)
{
    if (!buffer || length == 0)
        return;
    // Emptied first, so each early return below reports no proxy.
    buffer[0] = '\0';
    if (!url)
        return;

    const char* setting = nullptr;
    // "https" must be tested first, because it also contains "http".
    if (std::strstr(url, "https"))
        setting = envEither("https_proxy", "HTTPS_PROXY");
    else if (std::strstr(url, "http"))
        setting = envEither("http_proxy", "HTTP_PROXY");
    else if (std::strstr(url, "ftp"))
        setting = envEither("ftp_proxy", "FTP_PROXY");
    if (!setting)
        return;

    std::string host;
    int port = 0;
    if (!splitProxy(setting, &host, &port))
        return;
    // snprintf returns the full length wanted: "proxy:8080" needs 11 bytes with its terminator,
    // and a cut result is dropped.
    const int n = std::snprintf(buffer, length, "%s:%d", host.c_str(), port);
    if (n < 0 || static_cast<unsigned long>(n) >= length)
        buffer[0] = '\0';
}
