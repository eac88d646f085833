// The network policy of every libcurl request the program makes, in one
// place: the user agent, HTTP and HTTPS only (after a redirection too), the
// system proxy, at most five redirections, where a site login may be sent,
// and the waits between failed tries. Plain functions without state, safe
// on any thread.
#ifndef REELKIT_NETPOLICY_H
#define REELKIT_NETPOLICY_H

#include <curl/curl.h>

#include <string>

#if defined(REELKIT_NETPOLICY_BUILD)
#  define NETPOLICY_API __attribute__((visibility("default")))
#else
#  define NETPOLICY_API
#endif

namespace netpolicy {

constexpr long kMaxRedirects = 5;

enum class Redirects {
    Keep,   // a redirection is the answer
    Follow  // followed, at most kMaxRedirects times
};

NETPOLICY_API const char* userAgent();

// Puts the address and the policy on a handle: the user agent, HTTP and
// HTTPS only (also where a redirection leads), no signals, the system's
// proxy for the address (none set: libcurl's own environment rules), and
// with Follow at most kMaxRedirects redirections. Timeouts, callbacks and
// logins are the caller's.
NETPOLICY_API void applyRequestPolicy(CURL* curl, const char* url, Redirects redirects);

// The site of an HTTP or HTTPS address, "scheme://host:port", lower case with
// the scheme's port filled in; empty for any other address. A login belongs
// to one site.
NETPOLICY_API std::string siteOf(const std::string& url);

// Whether a site login may be sent to the address: over HTTPS anywhere; over
// plain HTTP, in the clear, only to this machine (localhost, 127.x.x.x, ::1).
NETPOLICY_API bool maySendLogin(const std::string& url);

// Basic authentication with the login for this handle. libcurl keeps its own
// copies and sends them to no other host after a redirection; the caller
// wipes its own.
NETPOLICY_API void setLogin(CURL* curl, const char* user, const char* password);
// Makes the handle drop its copies of a login.
NETPOLICY_API void clearLogin(CURL* curl);
// Overwrites a secret before it is let go.
NETPOLICY_API void wipe(std::string& secret);

// The wait after the n-th failed try in a row (n from 1): 1, 2, 4, 8, 16 s,
// then 30 s.
NETPOLICY_API int backoffMs(int failures);
// An answer that asking again will not change: 4xx, but for 408 (timeout)
// and 429 (too many requests).
NETPOLICY_API bool isFinalRefusal(long status);

} // namespace netpolicy

#endif
