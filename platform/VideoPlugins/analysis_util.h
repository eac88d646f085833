// Text helpers of the site analysis: addresses, names, HTML and playlists.
// Plain functions without state, safe on any thread.
#ifndef REELKIT_VP_ANALYSIS_UTIL_H
#define REELKIT_VP_ANALYSIS_UTIL_H

#include <string>
#include <vector>

namespace vp {

std::string lowerAscii(std::string s);
std::string trim(const std::string& s);

// Parts of an absolute address (scheme lower case, host without port or
// credentials, path without query and fragment). Empty when absent.
std::string schemeOf(const std::string& url);
std::string hostOf(const std::string& url);
std::string pathOf(const std::string& url);
bool isHttpUrl(const std::string& url);
bool isRtmpUrl(const std::string& url);
// An address relative to base made absolute; empty when it cannot be.
std::string resolveUrl(const std::string& base, const std::string& relative);

std::string percentDecode(const std::string& s);
std::string decodeEntities(const std::string& s);

// File names.
std::string extensionOf(const std::string& pathOrName); // lower case, no dot
std::string stripExtension(const std::string& name);
bool isMediaExtension(const std::string& ext);
bool isMediaType(const std::string& contentType);
bool isPlaylistType(const std::string& contentType);
std::string extensionForType(const std::string& contentType);
// Letters and digits only, lower case, at most 8; fallback when nothing is left.
std::string cleanExtension(const std::string& ext, const std::string& fallback);
// Control characters removed, white space collapsed, at most 200 bytes of
// UTF-8 (never cutting a character); fallback when nothing is left.
std::string cleanTitle(const std::string& raw, const std::string& fallback);
// The last path segment, decoded, without its extension.
std::string titleFromPath(const std::string& path, const std::string& fallback);
// The file name of a Content-Disposition value (filename* preferred), without
// any folder part; empty when it names none.
std::string dispositionFileName(const std::string& headerValue);

// HTML.
bool sniffHtml(const std::string& body);
struct PageFacts {
    std::string title;                   // og:title, else <title>; entities decoded
    std::string baseHref;
    std::vector<std::string> candidates; // video addresses, most telling first
};
PageFacts scanHtml(const std::string& html);

// HLS.
bool startsWithPlaylistTag(const std::string& body);
struct Playlist {
    bool valid = false;        // starts with #EXTM3U
    bool isMaster = false;     // names variant playlists
    bool unsupported = false;  // encrypted, byte ranges or an init section
    std::string bestVariant;   // the variant of the highest bandwidth
    std::vector<std::string> segments;
};
Playlist parsePlaylist(const std::string& text);

} // namespace vp

#endif
