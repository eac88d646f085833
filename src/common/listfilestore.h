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
    Unparsable,  // not well-formed XML, or no document element
    NotRegular   // a FIFO, a device, a folder or a socket stands at the path
};

// Whether a result means the file is to be set aside (".bad"). Something that
// is not a regular file is set aside too: the list is written anew beside it.
inline bool isDamaged(ReadResult r)
{
    return r == ReadResult::TooLarge || r == ReadResult::TooDeep || r == ReadResult::Unparsable
        || r == ReadResult::NotRegular;
}

// Text from outside (page titles, addresses, names) as XML 1.0 can carry it:
// every character outside XML 1.0's Char production (most C0 controls, lone
// surrogates, U+FFFE and U+FFFF) is dropped; tab, line feed and carriage
// return stay. Titles pass through this before they are listed.
QString xmlText(const QString& text);
// Whether the text passes xmlText() unchanged. A path that does not is
// refused by the lists rather than changed (it would name another file).
bool isXmlText(const QString& text);

// Parses a list document from bytes, refusing a too large or too deep one
// before the (recursive) parser sees it.
ReadResult parse(const QByteArray& content, QDomDocument* doc, QString* error = nullptr);

// Reads and parses the list file at path (see parse()). Only a regular file
// is read: the path is opened without blocking and looked at through the open
// descriptor, so a FIFO or a device never holds the start up (NotRegular).
// The size is checked before anything is read. An unreadable file, or one
// that is not a regular file, is reported (see setReadProblemHandler).
ReadResult read(const QString& path, QDomDocument* doc, QString* error = nullptr);

// Writes the document anew (UTF-8, indentation 4) through a temporary file
// that replaces the list only once it is complete. With permissions set, the
// new file gets them. Every attribute value and text of the document passes
// through xmlText() on the way, so whatever a writer was given, the list can
// be read back. A document that would make a file larger than kMaxBytes is
// not written at all (its reader would refuse it): false, the list left as it
// was, and it is reported (see setTooLargeHandler). False, with the list left
// as it was, when the write fails; the failure is also reported (see
// setWriteFailureHandler).
bool save(const QString& path, const QDomDocument& doc, QFileDevice::Permissions permissions = {});

// Renames an unreadable list to the first free "<path>.bad", "<path>.bad.1", ...
// so that neither it nor an older one is lost. The new name, or empty when the
// rename failed. A list set aside is reported (see setReadProblemHandler).
QString moveAside(const QString& path);

// The user is told when a list cannot be read (setAside empty) or was set
// aside (setAside names where it went): once per list and run, on the
// application's main thread, after the reader has finished (a list found
// unreadable and then set aside in one go is told as set aside). Without a
// handler only the log says it.
void setReadProblemHandler(std::function<void(const QString& path, const QString& setAside)> handler);
void reportReadProblem(const QString& path, const QString& setAside = QString());
// Tests: every list is told again.
void resetReadProblemReportsForTesting();

// The user is told once per run when a state file cannot be written. The
// handler runs on the application's main thread, at most once per run (until
// resetWriteFailureReportForTesting), with the path that failed. Without a
// handler only the log says it. Any thread may report.
void setWriteFailureHandler(std::function<void(const QString& path)> handler);
void reportWriteFailure(const QString& path);
// Tests: the next failure is reported again.
void resetWriteFailureReportForTesting();

// The user is told when a change to a list was not saved because the list
// would have grown past kMaxBytes: once per list and run, on the
// application's main thread. Without a handler only the log says it.
void setTooLargeHandler(std::function<void(const QString& path)> handler);
void reportTooLarge(const QString& path);
// Tests: every list is told again.
void resetTooLargeReportsForTesting();

} // namespace ListFileStore

#endif
