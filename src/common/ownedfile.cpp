/*
 * Carries Qt paths to the platform layer's ownedfile functions and brings their results back as Qt
 * types. Paths pass through local() on the way in, so a name is encoded the same way for
 * recording, checking and moving. The text functions at the end turn an identity into attributes,
 * and fromTexts() rebuilds it from them.
 */
#include "ownedfile.h"

#include <QFile>

namespace OwnedFile {

namespace {

std::string local(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

Identity identityAt(const QString& path)
{
    Identity id;
    // On failure a fresh Identity goes back, not id, which the call may have touched.
    if (path.isEmpty() || !ownedfile::identityAt(local(path), &id))
        return Identity();
    return id;
}

bool isStillOurs(const QString& path, const Identity& recorded, bool sizeAndTime)
{
    return !path.isEmpty() && ownedfile::isStillOurs(local(path), recorded, sizeAndTime);
}

bool removeIfOurs(const QString& path, const Identity& recorded)
{
    // An empty path counts as already gone, so the answer is true, while isStillOurs() says false
    // for it.
    return path.isEmpty() || ownedfile::removeIfOurs(local(path), recorded);
}

bool moveNoReplace(const QString& from, const QString& to)
{
    return ownedfile::moveNoReplace(local(from), local(to));
}

bool copyIntoNew(const QString& from, const QString& to)
{
    return ownedfile::copyIntoNew(local(from), local(to));
}

QString moveToFreeName(const QString& from, const QString& to)
{
    const std::string taken = ownedfile::moveToFreeName(local(from), local(to));
    return taken.empty() ? QString() : QFile::decodeName(taken.c_str());
}

QString moveToFreeName(const QString& from, const std::function<QString(int)>& candidate)
{
    const std::string taken
        = ownedfile::moveToFreeName(local(from), [&candidate](int n) { return local(candidate(n)); });
    return taken.empty() ? QString() : QFile::decodeName(taken.c_str());
}

QString deviceText(const Identity& id)
{
    // An unknown identity gives an empty text, which fromTexts() fails to convert and so reads
    // back as unknown.
    return id.known() ? QString::number(id.device) : QString();
}

QString inodeText(const Identity& id)
{
    return id.known() ? QString::number(id.inode) : QString();
}

QString mtimeText(const Identity& id)
{
    return id.known() ? QString::number(id.mtimeNs) : QString();
}

Identity fromTexts(const QString& device, const QString& inode, qint64 size, const QString& mtime)
{
    Identity id;
    bool okDevice = false, okInode = false, okTime = false;
    const quint64 dev = device.toULongLong(&okDevice);
    const quint64 ino = inode.toULongLong(&okInode);
    const qint64 ns = mtime.toLongLong(&okTime);
    // One bad field voids the whole identity: with "2049", "77", size 10 and an empty mtime the
    // result is unknown. Device 0 is accepted, inode 0 is not.
    if (!okDevice || !okInode || !okTime || ino == 0 || size < 0)
        return Identity();
    id.device = dev;
    id.inode = ino;
    id.size = size;
    id.mtimeNs = ns;
    return id;
}

} // namespace OwnedFile
