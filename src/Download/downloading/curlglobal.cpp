/*
 * Thin wrappers that reduce libcurl's global setup result to a bool.
 */
#include "curlglobal.h"

#include <curl/curl.h>

namespace CurlGlobal {

bool init()
{
    return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}

void cleanup()
{
    curl_global_cleanup();
}

} // namespace CurlGlobal
