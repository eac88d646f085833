#ifndef LISTFILESTORE_H
#define LISTFILESTORE_H

#include <QFileDevice>
#include <QString>

class QDomDocument;

// How the program's list files reach the disk: whole, atomically, and never
// lost when they cannot be read.
namespace ListFileStore {

// Writes the document anew (UTF-8, indentation 4) through a temporary file
// that replaces the list only once it is complete. With permissions set, the
// new file gets them. False, with the list left as it was, when the write fails.
bool save(const QString& path, const QDomDocument& doc, QFileDevice::Permissions permissions = {});

// Renames an unreadable list to the first free "<path>.bad", "<path>.bad.1", ...
// so that neither it nor an older one is lost. The new name, or empty when the
// rename failed.
QString moveAside(const QString& path);

} // namespace ListFileStore

#endif
