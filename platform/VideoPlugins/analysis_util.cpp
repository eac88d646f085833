/*
 * Turns page addresses, header values and response bodies into media addresses, titles and file
 * extensions. The URL helpers split an address textually, while resolveUrl leaves joining to
 * libcurl's URL parser and makes no transfer. scanHtml walks a page tag by tag through parseTag
 * and gathers ranked candidates as the page wrote them; parsePlaylist does the like for HLS text,
 * so relative addresses still need resolving against their base. Functions share only constant
 * tables, and those returning strings mostly use an empty one for "nothing found".
 */
#include "analysis_util.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace vp {

namespace {

bool isSchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Only s is lowered, so prefix must be given in lower case. A string too short to hold the prefix
// at that position simply doesn't match.
bool startsWithNoCase(const std::string& s, std::size_t at, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (s.size() < at + n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i])
            return false;
    }
    return true;
}

// The part between "scheme://" and the path.
std::string authorityOf(const std::string& url)
{
    const std::size_t sep = url.find("://");
    if (sep == std::string::npos)
        return std::string();
    const std::size_t start = sep + 3;
    const std::size_t end = url.find_first_of("/?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void appendUtf8(std::string* out, unsigned long cp)
{
    // Zero, surrogates and values past the Unicode range have no usable UTF-8 form here and become
    // the replacement character U+FFFD. Numeric entities from a page can hold any of them.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = 0xFFFD;
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // Two bytes carry 5 + 6 bits: 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// Cuts s to at most maxBytes without splitting a UTF-8 sequence.
std::string capUtf8(const std::string& s, std::size_t maxBytes)
{
    if (s.size() <= maxBytes)
        return s;
    // s[cut] is the first byte dropped. While it is a continuation byte the cut lies inside a
    // character, so it moves back to that character's lead byte. The bytes 61 C3 A9 capped at 2
    // start with cut at A9, step back to C3 and leave just 61.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

} // namespace

std::string lowerAscii(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The unsigned char cast above is needed because tolower is undefined for negative values
    // other than EOF. The length never changes, which dispositionFileName relies on.
    return s;
}

std::string trim(const std::string& s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Returns the scheme in lower case without its colon, or an empty string for a relative address.
// resolveUrl takes that empty result to mean "join with the base".
std::string schemeOf(const std::string& url)
{
    const std::string u = trim(url);
    const std::size_t colon = u.find(':');
    if (colon == std::string::npos || colon == 0)
        return std::string();
    if (!std::isalpha(static_cast<unsigned char>(u[0])))
        return std::string();
    // A colon further along, as in "dir/a:b", is part of a path: the slash before it is no scheme
    // character, so the text counts as relative.
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(u[i]))
            return std::string();
    }
    // "host:8080/path" names a port, not a scheme.
    if (u.compare(colon, 3, "://") != 0 && colon + 1 < u.size()
        && std::isdigit(static_cast<unsigned char>(u[colon + 1])))
        return std::string();
    return lowerAscii(u.substr(0, colon));
}

std::string hostOf(const std::string& url)
{
    std::string a = authorityOf(url);
    const std::size_t at = a.rfind('@');
    if (at != std::string::npos)
        a = a.substr(at + 1);
    // An IPv6 literal has colons of its own, so it is cut at the bracket before the port search:
    // "[::1]:8080" gives "[::1]".
    if (!a.empty() && a[0] == '[') {
        const std::size_t close = a.find(']');
        return lowerAscii(close == std::string::npos ? a : a.substr(0, close + 1));
    }
    const std::size_t colon = a.find(':');
    if (colon != std::string::npos)
        a.resize(colon);
    return lowerAscii(a);
}

std::string pathOf(const std::string& url)
{
    const std::size_t sep = url.find("://");
    if (sep == std::string::npos)
        return std::string();
    const std::size_t start = url.find_first_of("/?#", sep + 3);
    if (start == std::string::npos || url[start] != '/')
        return std::string();
    const std::size_t end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool isHttpUrl(const std::string& url)
{
    const std::string s = schemeOf(url);
    // The scheme alone isn't enough: "http:foo" passes schemeOf but has no "://" and therefore no
    // host.
    return (s == "http" || s == "https") && !hostOf(url).empty();
}

bool isRtmpUrl(const std::string& url)
{
    return schemeOf(url) == "rtmp" && !hostOf(url).empty();
}

// Makes an address found in a page or playlist absolute. An empty result means it was blank, had a
// scheme other than http, https or rtmp, or couldn't be parsed. RTMP addresses come back trimmed
// but otherwise unchanged, without going through libcurl.
std::string resolveUrl(const std::string& base, const std::string& relative)
{
    const std::string rel = trim(relative);
    if (rel.empty())
        return std::string();
    const std::string relScheme = schemeOf(rel);
    if (relScheme == "rtmp")
        return rel;
    if (!relScheme.empty() && relScheme != "http" && relScheme != "https")
        return std::string(); // javascript:, data:, mailto:, file: ...
    CURLU* h = curl_url();
    if (!h)
        return std::string();
    std::string result;
    // The order matters: libcurl resolves a relative URL against what the handle already holds, so
    // the base must be set first. CURLU_URLENCODE lets addresses with raw spaces through by
    // encoding them.
    if (curl_url_set(h, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
        && curl_url_set(h, CURLUPART_URL, rel.c_str(), CURLU_URLENCODE) == CURLUE_OK) {
        // The fragment never reaches the server.
        curl_url_set(h, CURLUPART_FRAGMENT, nullptr, 0);
        char* out = nullptr;
        if (curl_url_get(h, CURLUPART_URL, &out, 0) == CURLUE_OK && out) {
            result = out;
            curl_free(out);
        }
    }
    curl_url_cleanup(h);
    return result;
}

std::string percentDecode(const std::string& s)
{
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A percent sign without two hex digits after it is kept as it is, so "100%" survives and
        // "%41b" becomes "Ab". A plus sign is not turned into a space.
        if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out.push_back(static_cast<char>(std::strtol(s.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

// Decodes in a single pass, so its own output is never decoded again: "&amp;lt;" becomes "&lt;",
// not "<". Entity names are matched with case, and unknown ones stay in the text.
std::string decodeEntities(const std::string& s)
{
    static const struct {
        const char* name;
        unsigned long cp;
    } named[] = {{"amp", '&'},   {"lt", '<'},     {"gt", '>'},     {"quot", '"'},
                 {"apos", '\''}, {"nbsp", 0xA0},  {"ndash", 0x2013}, {"mdash", 0x2014},
                 {"hellip", 0x2026}, {"laquo", 0xAB}, {"raquo", 0xBB}, {"copy", 0xA9}};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '&') {
            out.push_back(s[i]);
            continue;
        }
        const std::size_t semi = s.find(';', i + 1);
        // A semicolon more than 12 characters away belongs to later text, so this ampersand is
        // taken literally. That leaves at most 11 characters for the entity itself.
        if (semi == std::string::npos || semi - i > 12) {
            out.push_back('&');
            continue;
        }
        const std::string ent = s.substr(i + 1, semi - i - 1);
        bool done = false;
        if (!ent.empty() && ent[0] == '#') {
            const bool hex = ent.size() > 1 && (ent[1] == 'x' || ent[1] == 'X');
            const std::string digits = ent.substr(hex ? 2 : 1);
            // Seven digits at most keep strtoul far from overflow, even in hex; appendUtf8 then
            // replaces values that are no valid code point.
            if (!digits.empty()
                && digits.find_first_not_of(hex ? "0123456789abcdefABCDEF" : "0123456789") == std::string::npos
                && digits.size() <= 7) {
                appendUtf8(&out, std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10));
                done = true;
            }
        } else {
            for (const auto& n : named) {
                if (ent == n.name) {
                    appendUtf8(&out, n.cp);
                    done = true;
                    break;
                }
            }
        }
        // On success the loop goes on after the semicolon. Otherwise just the ampersand is
        // written, and the following characters are copied by the next rounds.
        if (done)
            i = semi;
        else
            out.push_back('&');
    }
    return out;
}

std::string extensionOf(const std::string& pathOrName)
{
    const std::size_t slash = pathOrName.find_last_of("/\\");
    // Folders are cut off first, so the dot in "v1.2/clip" isn't taken for an extension. A query
    // isn't removed here; callers pass a bare path or name.
    const std::string name = slash == std::string::npos ? pathOrName : pathOrName.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= name.size())
        return std::string();
    return lowerAscii(name.substr(dot + 1));
}

std::string stripExtension(const std::string& name)
{
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    // A leading dot or one inside a folder name doesn't start an extension, so ".mp4" and
    // "v1.2/clip" come back whole.
    if (dot == std::string::npos || dot == 0 || (slash != std::string::npos && dot < slash))
        return name;
    return name.substr(0, dot);
}

// Takes the extension without its dot, in any case. Playlists ("m3u8") are not in the list, so
// scanHtml tests for them separately.
bool isMediaExtension(const std::string& ext)
{
    static const char* const known[] = {"mp4", "m4v", "webm", "flv", "f4v", "mkv", "mov", "avi",
                                        "wmv", "ts",  "mpg",  "mpeg", "3gp", "ogv", "m4a", "mp3",
                                        "aac", "ogg", "oga",  "opus", "wav", "flac"};
    const std::string e = lowerAscii(ext);
    for (const char* k : known) {
        if (e == k)
            return true;
    }
    return false;
}

// Compares the whole string exactly, so the type has to arrive in lower case and without
// parameters such as "; charset=utf-8". The same holds for the two functions that follow.
bool isPlaylistType(const std::string& contentType)
{
    return contentType == "application/vnd.apple.mpegurl" || contentType == "application/x-mpegurl"
           || contentType == "audio/mpegurl" || contentType == "audio/x-mpegurl";
}

bool isMediaType(const std::string& contentType)
{
    // Must come first: "audio/mpegurl" would otherwise pass the "audio/" test below and be treated
    // as a media file instead of a list.
    if (isPlaylistType(contentType))
        return false;
    return contentType.compare(0, 6, "video/") == 0 || contentType.compare(0, 6, "audio/") == 0
           || contentType == "application/mp4" || contentType == "application/ogg";
}

std::string extensionForType(const std::string& contentType)
{
    static const struct {
        const char* type;
        const char* ext;
    } map[] = {{"video/mp4", "mp4"},        {"video/webm", "webm"},      {"video/x-flv", "flv"},
               {"video/mp2t", "ts"},        {"video/quicktime", "mov"},  {"video/x-matroska", "mkv"},
               {"video/ogg", "ogv"},        {"video/mpeg", "mpg"},       {"video/3gpp", "3gp"},
               {"video/x-msvideo", "avi"},  {"video/x-ms-wmv", "wmv"},   {"application/mp4", "mp4"},
               {"audio/mp4", "m4a"},        {"audio/mpeg", "mp3"},       {"audio/aac", "aac"},
               {"audio/ogg", "ogg"},        {"application/ogg", "ogg"},  {"audio/webm", "webm"},
               {"audio/wav", "wav"},        {"audio/x-wav", "wav"},      {"audio/flac", "flac"}};
    for (const auto& m : map) {
        if (contentType == m.type)
            return m.ext;
    }
    return std::string();
}

std::string cleanExtension(const std::string& ext, const std::string& fallback)
{
    std::string out;
    for (char c : lowerAscii(ext)) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            out.push_back(c);
        // Stops after eight kept characters; dropped ones don't count. ".MP4" gives "mp4", while
        // "..." leaves nothing and gives the fallback.
        if (out.size() == 8)
            break;
    }
    return out.empty() ? fallback : out;
}

std::string cleanTitle(const std::string& raw, const std::string& fallback)
{
    std::string out;
    bool space = false;
    for (char c : raw) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == ' ') {
            // A run of blanks and control characters is only remembered, and written as one space
            // when another character follows. Leading and trailing runs thus vanish: "  a \n b "
            // becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space) {
            out.push_back(' ');
            space = false;
        }
        out.push_back(c);
    }
    // Non-breaking spaces around the title are white space too.
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\xC2\xA0") == 0)
        out.resize(out.size() - 2);
    while (out.size() >= 2 && out.compare(0, 2, "\xC2\xA0") == 0)
        out.erase(0, 2);
    // The limit is 200 bytes, not characters. Trimming comes after the cut because the cut may
    // leave a space at the end.
    out = trim(capUtf8(out, 200));
    return out.empty() ? fallback : out;
}

// Trailing slashes are dropped so that the last real segment is used: "/v/My%20Clip.mp4/" gives
// "My Clip". The path is split before decoding, so an encoded slash doesn't start a new segment.
std::string titleFromPath(const std::string& path, const std::string& fallback)
{
    std::string p = path;
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    const std::size_t slash = p.rfind('/');
    const std::string last = slash == std::string::npos ? p : p.substr(slash + 1);
    return cleanTitle(stripExtension(percentDecode(last)), fallback.empty() ? std::string("video") : fallback);
}

std::string dispositionFileName(const std::string& headerValue)
{
    std::string name;
    // Searched in a lowered copy but cut from the original: both have the same length, so
    // positions match and the name keeps its case.
    const std::string lower = lowerAscii(headerValue);
    std::size_t pos = lower.find("filename*=");
    if (pos != std::string::npos) {
        std::string v = headerValue.substr(pos + 10);
        const std::size_t semi = v.find(';');
        if (semi != std::string::npos)
            v.resize(semi);
        v = trim(v);
        // The extended form puts charset and language before the name: "UTF-8''a%20b.mp4" is cut
        // after the two quotes and decoded to "a b.mp4". The charset isn't used; the decoded bytes
        // are kept as they are.
        const std::size_t quotes = v.find("''");
        if (quotes != std::string::npos)
            v = v.substr(quotes + 2);
        name = percentDecode(v);
    } else if ((pos = lower.find("filename=")) != std::string::npos) {
        std::string v = trim(headerValue.substr(pos + 9));
        if (!v.empty() && v[0] == '"') {
            const std::size_t close = v.find('"', 1);
            // Inside quotes a semicolon is part of the name, so only the closing quote ends it.
            // Without one, the rest of the value is taken.
            v = v.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        } else {
            const std::size_t semi = v.find(';');
            if (semi != std::string::npos)
                v.resize(semi);
            v = trim(v);
        }
        name = v;
    }
    // Done last, after percent-decoding, so that folders written as "%2F" are removed as well and
    // only the final name component is left.
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    return name;
}

// ---------------------------------------------------------------------------
// HTML

bool sniffHtml(const std::string& body)
{
    std::size_t i = 0;
    // A UTF-8 byte order mark isn't white space to isspace, so it has to be stepped over
    // separately. A body shorter than three bytes just compares unequal.
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
        ++i;
    return startsWithNoCase(body, i, "<!doctype html") || startsWithNoCase(body, i, "<html")
           || startsWithNoCase(body, i, "<head") || startsWithNoCase(body, i, "<!--");
}

namespace {

struct Tag {
    std::string name; // lower case
    std::vector<std::pair<std::string, std::string>> attrs;
    // The first attribute of a name wins when it is repeated. A missing one and an empty one look
    // the same to the caller. Keys are stored in lower case, so key must be too.
    std::string attr(const char* key) const
    {
        for (const auto& a : attrs) {
            if (a.first == key)
                return a.second;
        }
        return std::string();
    }
};

// Parses the tag starting at html[pos] == '<'; returns the position after it.
std::size_t parseTag(const std::string& html, std::size_t pos, Tag* tag, bool* closing)
{
    std::size_t i = pos + 1;
    *closing = false;
    if (i < html.size() && html[i] == '/') {
        *closing = true;
        ++i;
    }
    const std::size_t nameStart = i;
    // The name stays empty for a '<' that begins no tag, as in "a < b"; scanHtml sees that and
    // moves on by one character.
    while (i < html.size() && (std::isalnum(static_cast<unsigned char>(html[i])) || html[i] == '-'))
        ++i;
    tag->name = lowerAscii(html.substr(nameStart, i - nameStart));
    tag->attrs.clear();
    while (i < html.size()) {
        while (i < html.size() && (std::isspace(static_cast<unsigned char>(html[i])) || html[i] == '/'))
            ++i;
        if (i >= html.size())
            break;
        if (html[i] == '>')
            return i + 1;
        const std::size_t keyStart = i;
        while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '='
               && html[i] != '>' && html[i] != '/')
            ++i;
        std::string key = lowerAscii(html.substr(keyStart, i - keyStart));
        while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i])))
            ++i;
        std::string value;
        if (i < html.size() && html[i] == '=') {
            ++i;
            while (i < html.size() && std::isspace(static_cast<unsigned char>(html[i])))
                ++i;
            // A quoted value runs to the matching quote, so a '>' inside it doesn't end the tag.
            // If the quote is never closed, the value takes the rest of the page.
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const char q = html[i];
                const std::size_t close = html.find(q, i + 1);
                const std::size_t end = close == std::string::npos ? html.size() : close;
                value = html.substr(i + 1, end - i - 1);
                i = close == std::string::npos ? html.size() : close + 1;
            } else {
                const std::size_t vs = i;
                // A slash doesn't end an unquoted value, unlike a key, so src=/v/a.mp4 is read
                // whole.
                while (i < html.size() && !std::isspace(static_cast<unsigned char>(html[i])) && html[i] != '>')
                    ++i;
                value = html.substr(vs, i - vs);
            }
        }
        if (key.empty()) {
            ++i; // a stray character: skip it
            continue;
        }
        // Entities are decoded here, so addresses written with "&amp;" in the page reach the
        // callers with a plain ampersand.
        tag->attrs.emplace_back(key, decodeEntities(value));
    }
    // The tag was never closed. Returning the end of the text makes scanHtml finish after this
    // tag, with the attributes read so far.
    return html.size();
}

std::size_t findNoCase(const std::string& s, const char* needle, std::size_t from)
{
    const std::size_t n = std::strlen(needle);
    for (std::size_t i = from; i + n <= s.size(); ++i) {
        if (startsWithNoCase(s, i, needle))
            return i;
    }
    return std::string::npos;
}

} // namespace

// Collects candidates in one list per kind and joins the lists only at the end, so a telling meta
// tag late in the page still comes before an early plain link. Duplicates are kept, and addresses
// stay unresolved; baseHref is handed back for that.
PageFacts scanHtml(const std::string& html)
{
    // Candidates by how telling they are, each in document order.
    enum { OgSecure, OgUrl, Og, Twitter, VideoSrc, SourceSrc, Link, Ranks };
    std::vector<std::string> ranked[Ranks];
    std::string ogTitle;
    std::string titleText;
    PageFacts facts;

    std::size_t pos = 0;
    while ((pos = html.find('<', pos)) != std::string::npos) {
        // Comments are skipped whole, so markup that has been commented out yields no candidates.
        if (html.compare(pos, 4, "<!--") == 0) {
            const std::size_t end = html.find("-->", pos + 4);
            pos = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        if (pos + 1 < html.size() && (html[pos + 1] == '!' || html[pos + 1] == '?')) {
            const std::size_t end = html.find('>', pos);
            pos = end == std::string::npos ? html.size() : end + 1;
            continue;
        }
        Tag tag;
        bool closing = false;
        const std::size_t next = parseTag(html, pos, &tag, &closing);
        if (tag.name.empty()) {
            pos += 1;
            continue;
        }
        pos = next;
        if (closing)
            continue;
        if (tag.name == "script" || tag.name == "style") {
            // Script and style text may contain '<' that is no markup, so the scan jumps to the
            // end tag. It stops in front of that tag, which the next round reads as a closing one
            // and ignores.
            const std::size_t end = findNoCase(html, tag.name == "script" ? "</script" : "</style", pos);
            pos = end == std::string::npos ? html.size() : end;
        } else if (tag.name == "title") {
            const std::size_t end = findNoCase(html, "</title", pos);
            // Keeps the first title that isn't empty; later ones, such as those inside inline SVG
            // pictures, don't replace it.
            if (titleText.empty())
                titleText = decodeEntities(html.substr(pos, (end == std::string::npos ? html.size() : end) - pos));
            pos = end == std::string::npos ? html.size() : end;
        } else if (tag.name == "meta") {
            std::string key = lowerAscii(tag.attr("property"));
            // Some pages put these keys in "name" instead of "property", so it is tried second.
            if (key.empty())
                key = lowerAscii(tag.attr("name"));
            const std::string content = trim(tag.attr("content"));
            if (content.empty())
                continue;
            if (key == "og:video:secure_url")
                ranked[OgSecure].push_back(content);
            else if (key == "og:video:url")
                ranked[OgUrl].push_back(content);
            else if (key == "og:video")
                ranked[Og].push_back(content);
            else if (key == "twitter:player:stream")
                ranked[Twitter].push_back(content);
            else if (key == "og:title" && ogTitle.empty())
                ogTitle = content;
        } else if (tag.name == "video") {
            const std::string src = trim(tag.attr("src"));
            if (!src.empty())
                ranked[VideoSrc].push_back(src);
        } else if (tag.name == "source") {
            const std::string src = trim(tag.attr("src"));
            if (!src.empty())
                ranked[SourceSrc].push_back(src);
        } else if (tag.name == "a") {
            const std::string href = trim(tag.attr("href"));
            const std::string ext = extensionOf(pathOf("http://x/" + href.substr(0, href.find_first_of("?#"))));
            if (!href.empty() && (isMediaExtension(ext) || ext == "m3u8"))
                ranked[Link].push_back(href);
        } else if (tag.name == "base" && facts.baseHref.empty()) {
            facts.baseHref = trim(tag.attr("href"));
        }
    }
    // The order of the enum is the order of preference, so moving an entry there changes which
    // candidate comes first.
    for (const auto& list : ranked)
        facts.candidates.insert(facts.candidates.end(), list.begin(), list.end());
    facts.title = ogTitle.empty() ? trim(titleText) : ogTitle;
    return facts;
}

// ---------------------------------------------------------------------------
// HLS

bool startsWithPlaylistTag(const std::string& body)
{
    std::size_t i = 0;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        i = 3;
    while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
        ++i;
    return body.compare(i, 7, "#EXTM3U") == 0;
}

// Reads either kind of HLS list: a master list sets isMaster and bestVariant, a media list fills
// segments. Text without the opening tag returns with valid unset. Unsupported features are only
// flagged, and reading goes on, so callers have to check that flag themselves.
Playlist parsePlaylist(const std::string& text)
{
    Playlist pl;
    if (!startsWithPlaylistTag(text))
        return pl;
    pl.valid = true;
    bool variantNext = false;
    double pendingBandwidth = 0;
    // Below any real bandwidth, so a variant that states none, counted as 0, can still be chosen
    // when nothing better follows.
    double bestBandwidth = -1;
    // A byte order mark before the first tag is no address.
    std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    // A last line without a newline is still read: eol is then the text size, pos becomes size + 1
    // and the loop ends. Trimming also removes the '\r' of CRLF files.
    while (pos <= text.size()) {
        std::size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        const std::string line = trim(text.substr(pos, eol - pos));
        pos = eol + 1;
        if (line.empty())
            continue;
        if (line[0] == '#') {
            if (line.compare(0, 18, "#EXT-X-STREAM-INF:") == 0) {
                pl.isMaster = true;
                variantNext = true;
                const std::size_t bw = line.find("BANDWIDTH=");
                pendingBandwidth = bw == std::string::npos ? 0 : std::strtod(line.c_str() + bw + 10, nullptr);
            } else if (line.compare(0, 11, "#EXT-X-KEY:") == 0) {
                // METHOD=NONE means the pieces are not encrypted; a key line with another method
                // marks the list as unsupported.
                if (line.find("METHOD=NONE") == std::string::npos)
                    pl.unsupported = true;
            } else if (line.compare(0, 10, "#EXT-X-MAP") == 0
                       || line.compare(0, 16, "#EXT-X-BYTERANGE") == 0) {
                pl.unsupported = true;
            }
            continue;
        }
        if (variantNext) {
            // The address of the variant the last #EXT-X-STREAM-INF described.
            if (pendingBandwidth > bestBandwidth) {
                // The highest bandwidth wins, and the earlier variant on a tie: of 800000, 2500000
                // and 1200000 the second is kept.
                bestBandwidth = pendingBandwidth;
                pl.bestVariant = line;
            }
            variantNext = false;
        } else if (!pl.isMaster) {
            // Reached only while no variant has been announced; in a master list, address lines
            // that don't follow a variant tag are ignored.
            pl.segments.push_back(line);
        }
    }
    return pl;
}

} // namespace vp
