// libcurl's process-wide state: set up once before the first transfer thread
// starts and released after the last one has ended. For programs and tests
// that do not link libcurl themselves.
#ifndef REELKIT_CURLGLOBAL_H
#define REELKIT_CURLGLOBAL_H

namespace CurlGlobal {

// curl_global_init with every feature; true on success.
bool init();
// curl_global_cleanup.
void cleanup();

} // namespace CurlGlobal

#endif
