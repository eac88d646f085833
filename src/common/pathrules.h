// Rules for file names made from outside text (video titles, extensions, page
// addresses): whatever the text holds, the name stays one plain entry of the
// chosen folder that the file system accepts.
#ifndef REELKIT_PATHRULES_H
#define REELKIT_PATHRULES_H

#include <QString>

namespace PathRules {

// Longest name of one folder entry, in bytes.
constexpr int kMaxEntryBytes = 255;
// Room kept after a base name for what the pipeline appends: a counter
// "(9999)", a piece number "_99999" and the join list's ".tmp".
constexpr int kSuffixReserveBytes = 16;
// Longest extension kept.
constexpr int kMaxExtensionChars = 16;

// An extension (without the dot): letters and digits only, at most
// kMaxExtensionChars; fallback when nothing is left.
QString cleanExtension(const QString& text, const QString& fallback = QString());

// A base name: no path separators, no control or format characters, not "." or
// "..", no leading dots (no hidden files), white space collapsed and trimmed;
// fallback when nothing is left. Capped so that name + suffix reserve + "." +
// extension fit into kMaxEntryBytes bytes of UTF-8.
QString cleanBaseName(const QString& text, const QString& extension = QString(),
                      const QString& fallback = QStringLiteral("video"));

// The text cut to at most maxBytes of UTF-8, never inside a character.
QString truncateUtf8(const QString& text, int maxBytes);

// True when name is one plain folder entry: not empty, not "." or "..", no
// separator or control character, and at most kMaxEntryBytes bytes.
bool isPlainEntry(const QString& name);

} // namespace PathRules

#endif
