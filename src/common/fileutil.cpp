/*
 * Splits and tests paths, queries the file system, converts times and sizes to and from text, and
 * walks folders for files by extension. Narrow and wide variants of the text functions first turn
 * their pointer into a string, null becoming empty, and then run the same template, so both widths
 * follow one set of rules. File system questions go through qpath and Qt's file classes instead.
 * String2Ms builds on number and addProduct, which report overflow rather than wrap. No function
 * keeps state between calls.
 */
#include "fileutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <pwd.h>
#include <unistd.h>

namespace {

// Only these four characters are blanks; other Unicode spaces count as ordinary text in trimming,
// in number parsing and in ValidFileName.
template <typename Ch>
bool isBlank(Ch c)
{
    return c == Ch(' ') || c == Ch('\n') || c == Ch('\r') || c == Ch('\t');
}

// Both kinds count on every platform, so "a\b/c" has two separators.
template <typename Ch>
bool isSeparator(Ch c)
{
    return c == Ch('/') || c == Ch('\\');
}

template <typename Str>
Str trimmed(const Str& s)
{
    size_t begin = 0;
    size_t end = s.size();
    // The second loop stops at begin, so a text of blanks alone ends with begin equal to end and
    // gives an empty string.
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// The texts work on their own characters: separators, dots and colons are
// single characters in UTF-8 and in UCS-4, so nothing is converted (and an
// ill-formed UTF-8 text comes back byte for byte).
template <typename Str>
Str filePath(const Str& s)
{
    // The test compares i before lowering it, so the body sees size - 1 down to 0 and an empty
    // text skips the loop despite the unsigned index.
    for (size_t i = s.size(); i-- > 0;) {
        if (isSeparator(s[i]))
            return i == 0 ? Str() : s.substr(0, i + 1);
    }
    return Str();
}

// Searches from the end down to index 1 and never looks at index 0: "/movie" stays whole,
// "a/movie" gives "movie", and "a/" gives an empty name.
template <typename Str>
Str fileName(const Str& s)
{
    for (size_t i = s.size(); i-- > 1;) {
        if (isSeparator(s[i]))
            return s.substr(i + 1);
    }
    return s;
}

template <typename Str>
Str fileExt(const Str& s)
{
    // Whichever comes first from the end decides: "a.b/c" meets the separator before the dot and
    // has no extension. Index 0 is not examined, so ".profile" has none either, while "a/.profile"
    // gives ".profile".
    for (size_t i = s.size(); i-- > 1;) {
        if (s[i] == typename Str::value_type('.'))
            return s.substr(i);
        if (isSeparator(s[i]))
            return Str();
    }
    return Str();
}

std::string narrow(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::wstring wide(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

QString qpath(const char* text)
{
    return text ? QString::fromUtf8(text) : QString();
}

QString qpath(const wchar_t* text)
{
    return text ? QString::fromWCharArray(text) : QString();
}

std::string loginName()
{
    char buf[256];
    if (getlogin_r(buf, sizeof buf) == 0 && buf[0])
        return buf;
    // No controlling terminal (a desktop session or a service): the user of the process.
    struct passwd pw;
    struct passwd* found = nullptr;
    // Holds the characters that pw's pointers refer to, so it must live until the name has been
    // copied into the returned string.
    std::vector<char> store(16384);
    // A return of 0 alone is not enough: when the user has no entry the call also succeeds, but
    // leaves found null.
    if (getpwuid_r(geteuid(), &pw, store.data(), store.size(), &found) == 0 && found && found->pw_name)
        return found->pw_name;
    return std::string();
}

// A decimal number (blanks around it allowed), or 0 for a text that is none.
// A number beyond the 64-bit range sets *overflow.
qint64 number(const std::string& text, bool* overflow)
{
    const std::string t = trimmed(text);
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (!t.empty() && (t[0] == '-' || t[0] == '+'))
        i = 1;
    if (i >= t.size())
        return 0;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9')
            return 0;
        const int digit = t[i] - '0';
        // Digits of a negative number are subtracted as they arrive instead of negating at the
        // end, so the smallest 64-bit value, whose magnitude has no positive counterpart, can
        // still be read.
        if (__builtin_mul_overflow(v, qint64(10), &v)
            || __builtin_add_overflow(v, negative ? -digit : digit, &v)) {
            *overflow = true;
            return 0;
        }
    }
    return v;
}

// Adds factor * value to *sum and returns false if either step leaves the 64-bit range; the caller
// must then discard the sum.
bool addProduct(qint64* sum, qint64 factor, qint64 value)
{
    qint64 product = 0;
    if (__builtin_mul_overflow(factor, value, &product))
        return false;
    return !__builtin_add_overflow(*sum, product, sum);
}

} // namespace

std::string trim(const char* text)
{
    return trimmed(narrow(text));
}

std::wstring wcstrim(const wchar_t* text)
{
    return trimmed(wide(text));
}

bool CompareNoCase(std::string a, std::string b)
{
    // Whole strings are converted rather than single characters because upper-casing can change
    // the length: "straße" becomes "STRASSE" and equals it.
    return QString::fromStdString(a).toUpper() == QString::fromStdString(b).toUpper();
}

bool CompareNoCaseW(std::wstring a, std::wstring b)
{
    return QString::fromStdWString(a).toUpper() == QString::fromStdWString(b).toUpper();
}

std::string ExtractFilePathA(const char* path)
{
    return filePath(narrow(path));
}

std::wstring ExtractFilePathW(const wchar_t* path)
{
    return filePath(wide(path));
}

std::string ExtractFileNameA(const char* path)
{
    return fileName(narrow(path));
}

std::wstring ExtractFileNameW(const wchar_t* path)
{
    return fileName(wide(path));
}

std::string ExtractFileExtA(const char* path)
{
    return fileExt(narrow(path));
}

std::wstring ExtractFileExt(const wchar_t* path)
{
    return fileExt(wide(path));
}

std::wstring ExtractFileDrive(const wchar_t* path)
{
    const std::wstring s = wide(path);
    const size_t pos = s.find(L':');
    return pos == std::wstring::npos ? std::wstring() : s.substr(0, pos + 1);
}

bool FileExist(const char* path)
{
    const QString p = qpath(path);
    return !p.isEmpty() && QFileInfo::exists(p);
}

bool FileExistW(const wchar_t* path)
{
    const QString p = qpath(path);
    return !p.isEmpty() && QFileInfo::exists(p);
}

bool DirectoryExist(const wchar_t* path)
{
    const QString p = qpath(path);
    return !p.isEmpty() && QFileInfo(p).isDir();
}

bool FileReadable(const wchar_t* path)
{
    const QString p = qpath(path);
    // Only regular files: opening a pipe would wait for a writer.
    if (p.isEmpty() || !QFileInfo(p).isFile())
        return false;
    QFile f(p);
    const bool ok = f.open(QIODevice::ReadOnly);
    f.close();
    return ok;
}

bool FileWritable(const wchar_t* path)
{
    const QString p = qpath(path);
    // The regular-file test matters here too: opening a pipe for writing would wait for a reader.
    if (p.isEmpty() || !QFileInfo(p).isFile())
        return false;
    // Appending neither truncates nor creates; nothing is written.
    QFile f(p);
    const bool ok = f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly);
    f.close();
    return ok;
}

qint64 GetFileSize(const wchar_t* path)
{
    const QString p = qpath(path);
    if (p.isEmpty())
        return 0;
    const QFileInfo info(p);
    // A folder gives 0 just like a missing file, so 0 does not prove that an empty file exists.
    return info.isFile() ? info.size() : 0;
}

bool ValidFileName(const wchar_t* name)
{
    if (!name)
        return false;
    const std::wstring s(name);
    const size_t n = s.size();
    for (size_t i = 0; i < n; ++i) {
        const wchar_t c = s[i];
        switch (c) {
        case L'"': case L'*': case L'<': case L'>': case L'?': case L'|':
            return false;
        case L':':
            // Index 1 is the place of the colon in a drive prefix such as "C:/x". Separators
            // themselves are accepted, so whole paths pass as well as bare names.
            if (i != 1)
                return false;
            break;
        default:
            if (isBlank(c)) {
                // Rejecting blanks at both ends first also keeps s[i - 1] and s[i + 1] below
                // within the text.
                if (i == 0 || i == n - 1)
                    return false;
                if (isSeparator(s[i - 1]) || isSeparator(s[i + 1]))
                    return false;
            }
            break;
        }
    }
    return true;
}

void createPath(const wchar_t* path)
{
    const QString p = qpath(path);
    // The outcome of mkpath is dropped; a caller that depends on the folder has to check with
    // DirectoryExist.
    if (!p.isEmpty())
        QDir().mkpath(p);
}

void createPathA(const char* path)
{
    const QString p = qpath(path);
    if (!p.isEmpty())
        QDir().mkpath(p);
}

std::wstring GetAppCurPath()
{
    // Qt knows the folder only while an application object exists; earlier calls get an empty
    // text.
    if (!QCoreApplication::instance())
        return std::wstring();
    return QCoreApplication::applicationDirPath().toStdWString();
}

std::wstring ExpandFileName(const wchar_t* path)
{
    const QString p = qpath(path);
    if (p.isEmpty())
        return std::wstring();
    if (QDir::isAbsolutePath(p))
        return p.toStdWString();
    QString base = QString::fromStdWString(GetAppCurPath());
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // Plain joining: "../data/x" under "/opt/app" becomes "/opt/app/../data/x", with the dots left
    // for the file system to resolve.
    return (base + p).toStdWString();
}

std::wstring CollapseFileName(const wchar_t* path)
{
    const std::wstring p = wide(path);
    if (p.empty())
        return std::wstring();
    std::wstring base = GetAppCurPath();
    // CollapseFileNameTo counts separators to count folders, so the base needs its closing '/'. An
    // empty base stays empty and makes that function return the path unchanged.
    if (!base.empty() && base.back() != L'/')
        base += L'/';
    return CollapseFileNameTo(p, base);
}

std::wstring CollapseFileNameTo(const std::wstring& path, const std::wstring& baseFolder)
{
    if (path.empty())
        return std::wstring();
    if (baseFolder.empty())
        return path;
    std::wstring base = baseFolder;
    std::wstring x = path;
    // Separators are unified in copies, one character for one, so positions found in x are valid
    // in path too, and the result keeps the path's own characters.
    for (auto& c : base)
        if (c == L'\\')
            c = L'/';
    for (auto& c : x)
        if (c == L'\\')
            c = L'/';

    // Base "/opt/app/" and path "/opt/apple/x" agree on 8 characters, but the last slash among
    // them is at index 4: the common folder is "/opt/", not the half-matched name.
    size_t agree = 0;
    while (agree < base.size() && agree < x.size() && base[agree] == x[agree])
        ++agree;
    size_t lastSlash = 0;
    for (size_t i = 0; i < agree; ++i)
        if (base[i] == L'/')
            lastSlash = i;
    // Zero means that at most a leading slash is shared; such a path is returned as it came rather
    // than climbing to the root.
    if (lastSlash == 0)
        return path;
    // The path is the base folder without its closing slash. The general steps would turn
    // "/opt/app" against "/opt/app/" into "../app".
    if (x.size() + 1 == base.size() && base.compare(0, x.size(), x) == 0)
        return L".";

    std::wstring result;
    // Each slash left in the base after the agreement is one folder to climb out of: "/opt/app/"
    // against "/opt/data/x" has one, giving "../data/x".
    for (size_t i = agree; i < base.size(); ++i)
        if (base[i] == L'/')
            result += L"../";
    result += path.substr(lastSlash + 1);
    // Nothing is left when the path equals the base including its closing slash.
    return result.empty() ? std::wstring(L".") : result;
}

std::string GetAppDataPath()
{
    return "/Users/" + loginName() + "/Library/Application Support/MobileSync/Backup";
}

std::string Ms2String(qint64 t, bool withMs)
{
    if (t <= 0)
        return withMs ? "00:00:00.000" : "00:00:00";
    // Seconds in 64 bits: no wrap for long times.
    const long long s = t / 1000;
    const long long ms = t % 1000;
    char buf[96];
    if (withMs) {
        // Each figure is computed alone, and only the first may grow: 3723004 ms gives
        // "01:02:03.004", while 100 hours has 10 as its first value and gives "100:00:00".
        std::snprintf(buf, sizeof buf, "%lld%lld:%lld%lld:%lld%lld.%lld%lld%lld", s / 36000, (s / 3600) % 10,
                      (s % 3600) / 600, ((s % 3600) / 60) % 10, (s % 60) / 10, (s % 60) % 10, ms / 100,
                      (ms % 100) / 10, ms % 10);
    } else {
        std::snprintf(buf, sizeof buf, "%lld%lld:%lld%lld:%lld%lld", s / 36000, (s / 3600) % 10,
                      (s % 3600) / 600, ((s % 3600) / 60) % 10, (s % 60) / 10, (s % 60) % 10);
    }
    return buf;
}

qint64 String2Ms(const char* text)
{
    if (!text)
        return 0;
    const std::string x(text);
    const long long n = static_cast<long long>(x.size());
    // A separator at the very start of the text does not split, nor does one at or beyond the last
    // index of the whole text. The length n stays that of the full input even when the position is
    // within rest.
    auto inside = [n](size_t pos) {
        return pos != std::string::npos && static_cast<long long>(pos) > 0 && static_cast<long long>(pos) < n - 1;
    };

    std::string first, second, rest = x, fraction;
    bool hasSecond = false;
    const size_t p = x.find(':');
    if (inside(p)) {
        first = x.substr(0, p);
        rest = x.substr(p + 1);
    }
    // With only one colon the part before it means minutes, with two it means hours; hasSecond
    // remembers which. "1:30" gives 90000, and "1:2:3.5" gives 3600000 + 120000 + 3000 + 5 =
    // 3723005.
    const size_t q = rest.find(':');
    if (inside(q)) {
        second = rest.substr(0, q);
        rest = rest.substr(q + 1);
        hasSecond = true;
    }
    std::string seconds = rest;
    const size_t r = rest.find('.');
    if (inside(r)) {
        seconds = rest.substr(0, r);
        // The digits are not scaled by their place: ".5" adds 5 ms and ".500" adds 500.
        fraction = rest.substr(r + 1);
    }

    bool overflow = false;
    qint64 sum = 0;
    bool ok = addProduct(&sum, 1000, number(seconds, &overflow));
    if (hasSecond) {
        ok = ok && addProduct(&sum, 3600000, number(first, &overflow));
        ok = ok && addProduct(&sum, 60000, number(second, &overflow));
    } else {
        ok = ok && addProduct(&sum, 60000, number(first, &overflow));
    }
    ok = ok && addProduct(&sum, 1, number(fraction, &overflow));
    // One part out of range voids the whole result, so no partial sum gets out.
    return ok && !overflow ? sum : 0;
}

std::wstring AdjustFileSize(qint64 bytes)
{
    // Compared strictly: 1024 bytes still read "1024.00B", and 1536 read "1.50KB".
    const unsigned long long u = static_cast<unsigned long long>(bytes);
    const double v = static_cast<double>(bytes);
    QString text;
    if (u > 1073741824ULL)
        text = QString::asprintf("%.2fGB", v / 1073741824.0);
    else if (u > 1048576ULL)
        text = QString::asprintf("%.2fMB", v / 1048576.0);
    else if (u > 1024ULL)
        text = QString::asprintf("%.2fKB", v / 1024.0);
    else
        text = QString::asprintf("%.2fB", v);
    return text.toStdWString();
}

std::wstring RandomStr(int n)
{
    if (n <= 0)
        return std::wstring();
    static const wchar_t kAlphabet[] = L"0123456789_abcdefghijklmnopqrstuvwxyz";
    // The C library's generator with a state of our own, seeded with 1: the
    // sequence of srand(1)/rand() without touching the process-wide one.
    int32_t state[32] = {};
    // Must start zeroed, because initstate_r looks at the state pointer already in it.
    struct random_data data = {};
    initstate_r(1, reinterpret_cast<char*>(state), sizeof state, &data);
    std::wstring out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        int32_t r = 0;
        random_r(&data, &r);
        // 37 is the number of characters in the alphabet without its closing zero.
        out += kAlphabet[r % 37];
    }
    return out;
}

char* strlwr(char* text)
{
    if (!text)
        return text;
    // Only the bytes A to Z change, so multi-byte UTF-8 characters stay intact; "MOVIE One"
    // becomes "movie One".
    for (char* c = text; *c && *c != ' '; ++c)
        if (*c >= 'A' && *c <= 'Z')
            *c = static_cast<char>(*c - 'A' + 'a');
    return text;
}

void OverReadFiles(const char* folder, std::vector<std::string>& files, const char* extension, bool)
{
    if (!folder || !extension)
        return;
    std::string root = trim(folder);
    // Without this return, a blank folder name would become "/" below and the whole file system
    // would be walked.
    if (root.empty())
        return;
    if (!isSeparator(root.back()))
        root += '/';

    const std::string ext(extension);
    const size_t extDot = ext.rfind('.');
    // "*.mp4" is cut to ".mp4". A text without a dot stays whole, and "mp4" then matches nothing,
    // since the tails compared below begin with '.' or, in a path without dots, with '/'.
    const std::string extTail = extDot == std::string::npos ? ext : ext.substr(extDot);

    // Depth first, in listing order, with a stack of our own instead of recursion.
    struct Level {
        QFileInfoList entries;
        // The position is kept per level so that the walk resumes in the parent once a subfolder
        // is used up and popped.
        int next = 0;
    };
    const QDir::Filters filters = QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot;
    std::vector<Level> stack;
    stack.push_back({QDir(QString::fromUtf8(root.c_str())).entryInfoList(filters, QDir::Unsorted), 0});
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next >= level.entries.size()) {
            stack.pop_back();
            continue;
        }
        // The entry is copied and the index advanced before anything is pushed: push_back may move
        // the stack's storage, after which level must not be used.
        const QFileInfo info = level.entries.at(level.next++);
        const QString abs = info.absoluteFilePath();
        if (info.isDir()) {
            // A linked folder can lead back up the tree: it is not entered.
            if (!info.isSymLink())
                stack.push_back({QDir(abs).entryInfoList(filters, QDir::Unsorted), 0});
            continue;
        }
        const std::string path = abs.toStdString();
        const size_t dot = path.rfind('.');
        // The last dot of the whole path is used, so "/a.b/file" has the tail ".b/file", which
        // does not equal a plain extension such as ".b".
        const std::string tail = dot == std::string::npos ? path : path.substr(dot);
        if (CompareNoCase(tail, extTail))
            files.push_back(path);
    }
}
