// The files the program makes for itself, for Qt callers: made new, known by
// identity, and moved into their final names without replacing anything.
// The rule itself is the platform layer fileownership.h, shared
// with the media layer's join.
#ifndef REELKIT_COMMON_OWNEDFILE_H
#define REELKIT_COMMON_OWNEDFILE_H

#include <QString>

#include <functional>

#include "fileownership.h"

namespace OwnedFile {

using Identity = ownedfile::Identity;

// The identity of what stands at path (a link itself, not followed); an
// unknown identity when nothing does.
Identity identityAt(const QString& path);
// Whether the name still holds the recorded file, the program's alone (see
// ownedfile::matches).
bool isStillOurs(const QString& path, const Identity& recorded, bool sizeAndTime = true);
// Removes the file only while it is the program's; true when it is gone.
bool removeIfOurs(const QString& path, const Identity& recorded);

// The one no-replace move. moveNoReplace: to exactly that name, false (errno
// EEXIST) when it is taken. moveToFreeName: to the wanted name or, when it is
// taken, the next free "<base>(n).<ext>" (or the caller's own candidates,
// candidate(0) being the wanted name); the name taken, or empty.
bool moveNoReplace(const QString& from, const QString& to);
// A copy into a file made new at to; the source stays (see ownedfile::copyIntoNew).
bool copyIntoNew(const QString& from, const QString& to);
QString moveToFreeName(const QString& from, const QString& to);
QString moveToFreeName(const QString& from, const std::function<QString(int)>& candidate);

// The identity as list attributes and back ("device", "inode", "mtime"; the
// size is kept by the caller).
QString deviceText(const Identity& id);
QString inodeText(const Identity& id);
QString mtimeText(const Identity& id);
Identity fromTexts(const QString& device, const QString& inode, qint64 size, const QString& mtime);

} // namespace OwnedFile

#endif
