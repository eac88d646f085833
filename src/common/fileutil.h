#ifndef FILEUTIL_H
#define FILEUTIL_H

// Free functions for paths, files, texts and times.
//
// Narrow functions take UTF-8 texts and return std::string; wide ones take
// texts of 32-bit characters and return std::wstring. A null pointer counts as
// an empty text. Nothing throws and nothing is reported: questions answer false
// or 0 and texts come back empty.

#include <QtGlobal>

#include <string>
#include <vector>

// The text without leading and trailing spaces, line feeds, carriage returns and tabs.
std::string trim(const char* text);
std::wstring wcstrim(const wchar_t* text);

// Equal after turning both to upper case (Unicode rules).
bool CompareNoCase(std::string a, std::string b);
bool CompareNoCaseW(std::wstring a, std::wstring b);

// The path up to and including its last '/' or '\\'; empty when there is none
// or when that separator is the first character.
std::string ExtractFilePathA(const char* path);
std::wstring ExtractFilePathW(const wchar_t* path);

// The part after the last '/' or '\\' (a separator in the first position does
// not count); the whole path when there is none.
std::string ExtractFileNameA(const char* path);
std::wstring ExtractFileNameW(const wchar_t* path);

// The extension with its dot ("movie.tar.gz" gives ".gz"); empty when the last
// name has none. A dot in the first position does not count.
std::string ExtractFileExtA(const char* path);
std::wstring ExtractFileExt(const wchar_t* path);

// The beginning of the path up to and including its first ':'.
std::wstring ExtractFileDrive(const wchar_t* path);

// Whether a file or folder of that name exists.
bool FileExist(const char* path);
bool FileExistW(const wchar_t* path);
bool DirectoryExist(const wchar_t* path);
// Whether the regular file exists and opens for reading / for writing. Neither
// test changes the file: the writing test opens it for appending and writes nothing.
bool FileReadable(const wchar_t* path);
bool FileWritable(const wchar_t* path);
// Size in bytes of an existing file, else 0.
qint64 GetFileSize(const wchar_t* path);

// Whether the text may name a file: none of " * < > ? |, ':' only as the second
// character, and no blank at either end or next to a '/' or '\\'. The empty
// text is valid, a null one is not.
bool ValidFileName(const wchar_t* name);

// Creates the folder and every missing parent.
void createPath(const wchar_t* path);
void createPathA(const char* path);

// The application's folder (without a separator at its end).
std::wstring GetAppCurPath();
// A relative path appended to the application's folder; an absolute one as it is.
std::wstring ExpandFileName(const wchar_t* path);
// The path relative to the application's folder, so that
// ExpandFileName(CollapseFileName(p)) leads back to p.
std::wstring CollapseFileName(const wchar_t* path);
// CollapseFileName against the given base folder, which ends with '/'.
std::wstring CollapseFileNameTo(const std::wstring& path, const std::wstring& base);

// "/Users/<login name>/Library/Application Support/MobileSync/Backup".
std::string GetAppDataPath();

// "hh:mm:ss.zzz" (or "hh:mm:ss") of a time in milliseconds; the hours take
// more than two figures from 100 hours on.
std::string Ms2String(qint64 ms, bool withMilliseconds);
// Milliseconds of "h:m:s.f", "m:s.f" or "s.f"; the fraction counts as a whole
// number of milliseconds. A part that is no number reads as 0; a result beyond
// the 64-bit range gives 0.
qint64 String2Ms(const char* text);

// "%.2fGB", "%.2fMB", "%.2fKB" or "%.2fB" in units of 1024; a unit is used only
// above its own size. Negative sizes compare without sign and so read as GB.
std::wstring AdjustFileSize(qint64 bytes);

// n characters of "0123456789_abcdefghijklmnopqrstuvwxyz" from a generator
// seeded with 1 on every call: equal lengths give equal texts. The process's
// own rand() sequence is left alone.
std::wstring RandomStr(int n);

// Lowercases (ASCII) in place up to the first space or the end; returns its argument.
char* strlwr(char* text);

// Appends to files the absolute path (UTF-8) of every file below folder whose
// tail from its last '.' matches the tail of extension, case-insensitively
// (".mp4", "*.mp4" and "x.MP4" all find *.mp4). Hidden entries are left out and
// folders reached through a symbolic link are not entered. The list is never cleared.
void OverReadFiles(const char* folder, std::vector<std::string>& files, const char* extension, bool unused);

#endif
