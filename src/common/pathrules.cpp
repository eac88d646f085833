/*
 * Turns arbitrary text into file name parts by filtering its characters and then cutting by UTF-8
 * bytes, since the limit counts bytes while QString counts UTF-16 units. cleanBaseName() filters
 * with isUnwanted() and leaves the cut to truncateUtf8(). isPlainEntry() only judges a finished
 * name and changes nothing.
 */
#include "pathrules.h"

namespace PathRules {

namespace {

// Judges a single UTF-16 unit. Surrogate halves are not caught here; cleanBaseName() deals with
// them before it asks.
bool isUnwanted(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:      // C0, DEL, C1
    case QChar::Other_Format:       // bidi overrides, zero-width marks
    case QChar::Other_NotAssigned:
    case QChar::Other_PrivateUse:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

} // namespace

QString truncateUtf8(const QString& text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    if (text.toUtf8().size() <= maxBytes)
        return text;
    QString out;
    int bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        int len = 1;
        int step = 1;
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            // A pair is one character of four bytes but two units here, so it is taken or left
            // whole.
            len = 4;
            step = 2;
        } else if (c.unicode() >= 0x800) {
            len = 3;
        } else if (c.unicode() >= 0x80) {
            len = 2;
        }
        // The first character that does not fit ends the text: "aé" cut to 2 bytes gives "a", as
        // "é" needs two more.
        if (bytes + len > maxBytes)
            break;
        out += text.mid(i, step);
        bytes += len;
        i += step - 1;
    }
    return out;
}

QString cleanExtension(const QString& text, const QString& fallback)
{
    QString out;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Plain ASCII ranges, so letters of other scripts are dropped too: "mp4?x=1" becomes
        // "mp4x1".
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9'))
            out += c;
        if (out.size() == kMaxExtensionChars)
            break;
    }
    return out.isEmpty() ? fallback : out;
}

QString cleanBaseName(const QString& text, const QString& extension, const QString& fallback)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (int i = 0; i < text.size(); ++i) {
        QChar c = text.at(i);
        if (c.isHighSurrogate() || c.isLowSurrogate()) {
            // Keep whole pairs; a lone half cannot be written as UTF-8.
            if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
                if (pendingSpace && !out.isEmpty())
                    out += QLatin1Char(' ');
                pendingSpace = false;
                out += c;
                out += text.at(++i);
            }
            continue;
        }
        // Replaced rather than dropped, so the parts stay apart: "a/b" becomes "a_b".
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            c = QLatin1Char('_');
        if (c.isSpace() || isUnwanted(c)) {
            // A run of blanks and unwanted characters is only remembered here; it becomes one
            // space when a kept character follows, so none is left at either end.
            pendingSpace = true;
            continue;
        }
        if (pendingSpace && !out.isEmpty())
            out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    // No hidden files, and never "." or "..".
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char(' ')))
        out.remove(0, 1);

    const int extBytes = extension.isEmpty() ? 0 : 1 + extension.toUtf8().size();
    // With extension "mp4" this is 255 - 16 - 4 = 235 bytes.
    const int room = kMaxEntryBytes - kSuffixReserveBytes - extBytes;
    // Trimmed after the cut, which may end just behind a space.
    out = truncateUtf8(out, room).trimmed();
    // The fallback is cut but not filtered, so the caller must pass a name that is already plain.
    if (out.isEmpty())
        out = truncateUtf8(fallback, room);
    return out;
}

bool isPlainEntry(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.toUtf8().size() > kMaxEntryBytes)
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

} // namespace PathRules
