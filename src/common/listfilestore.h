#ifndef LISTFILESTORE_H
#define LISTFILESTORE_H

#include <QFileDevice>
#include <QString>

#include <functional>

class QByteArray;
class QDomDocument;

// How the program's list files reach the disk: whole, atomically, and never
// lost when they cannot be read. What a list file holds is outside input: it
// may be damaged by a crash or a full disk, or edited by anyone, so it is
// checked for size and depth before it is parsed.
namespace ListFileStore {

// A list file larger than this is not read (ours stay far below it).
constexpr qint64 kMaxBytes = 8 * 1024 * 1024;
// Elements nested deeper than this are refused before parsing (ours use 3).
constexpr int kMaxDepth = 32;

enum class ReadResult {
    Missing,     // no file
    Blank,       // nothing but white space
    Parsed,      // doc holds the document
    Unreadable,  // the file cannot be opened or read
    TooLarge,    // larger than kMaxBytes
    TooDeep,     // nested deeper than kMaxDepth
    Unparsable   // not well-formed XML, or no document element
};

// Whether a result means the file is to be set aside (".bad").
inline bool isDamaged(ReadResult r)
{
    return r == ReadResult::TooLarge || r == ReadResult::TooDeep || r == ReadResult::Unparsable;
}

// Parses a list document from bytes, refusing a too large or too deep one
// before the (recursive) parser sees it.
ReadResult parse(const QByteArray& content, QDomDocument* doc, QString* error = nullptr);

// Reads and parses the list file at path (see parse()). The size is checked
// before anything is read.
ReadResult read(const QString& path, QDomDocument* doc, QString* error = nullptr);

// Writes the document anew (UTF-8, indentation 4) through a temporary file
// that replaces the list only once it is complete. With permissions set, the
// new file gets them. False, with the list left as it was, when the write
// fails; the failure is also reported (see setWriteFailureHandler).
bool save(const QString& path, const QDomDocument& doc, QFileDevice::Permissions permissions = {});

// Renames an unreadable list to the first free "<path>.bad", "<path>.bad.1", ...
// so that neither it nor an older one is lost. The new name, or empty when the
// rename failed.
QString moveAside(const QString& path);

// The user is told once per run when a state file cannot be written. The
// handler runs on the application's main thread, at most once per run (until
// resetWriteFailureReportForTesting), with the path that failed. Without a
// handler only the log says it. Any thread may report.
void setWriteFailureHandler(std::function<void(const QString& path)> handler);
void reportWriteFailure(const QString& path);
// Tests: the next failure is reported again.
void resetWriteFailureReportForTesting();

} // namespace ListFileStore

#endif
