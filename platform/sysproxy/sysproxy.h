// The system's proxy settings, read from the standard environment variables
// (http_proxy, https_proxy, ftp_proxy, in either case).
#ifndef REELKIT_SYSPROXY_H
#define REELKIT_SYSPROXY_H

#if defined(REELKIT_SYSPROXY_BUILD)
#  define SYSPROXY_API __attribute__((visibility("default")))
#else
#  define SYSPROXY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Fills buffer with the proxy for the address as "host:port" (port 0 when the
 * setting names none), or leaves it empty when no proxy applies.
 *
 * The setting is chosen by a substring test on the address: it contains
 * "https" -> https_proxy, else "http" -> http_proxy, else "ftp" -> ftp_proxy.
 * A setting that carries credentials ("user:password@host") or a scheme other
 * than http/https (socks...) is not reduced to "host:port": the buffer stays
 * empty and libcurl's own environment handling applies, which keeps both.
 * An empty buffer always leaves the choice to libcurl (no_proxy included).
 * The result is cut to fit; a buffer too small for a whole result stays empty. */
SYSPROXY_API void SysProxyForUrl(char* buffer, unsigned long length, const char* url);

#ifdef __cplusplus
}
#endif

#endif
