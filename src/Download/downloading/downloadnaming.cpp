#include "downloadnaming.h"

#include "pathrules.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

namespace {

QHash<QString, int>& reservations()
{
    static QHash<QString, int> s_paths;
    return s_paths;
}

struct NameParts {
    QString dir;
    QString base;
    QString ext;
};

NameParts split(const QString& path)
{
    const QFileInfo fi(path);
    return {QDir::cleanPath(fi.absolutePath()), fi.completeBaseName(), fi.suffix()};
}

bool isPieceBase(const QString& base, const QString& ofBase)
{
    if (!base.startsWith(ofBase + QLatin1Char('_')))
        return false;
    const QString tail = base.mid(ofBase.size() + 1);
    if (tail.isEmpty())
        return false;
    for (const QChar c : tail)
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    return true;
}

bool piecesOnDisk(const NameParts& p)
{
    const QDir dir(p.dir);
    const QStringList found = dir.entryList({p.base + QStringLiteral("_*.") + p.ext},
                                            QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : found) {
        const QFileInfo fi(name);
        if (fi.suffix() == p.ext && isPieceBase(fi.completeBaseName(), p.base))
            return true;
    }
    return false;
}

bool taken(const QString& candidate, const QSet<QString>& reserved)
{
    const QFileInfo fi(candidate);
    if (fi.exists() || fi.isSymLink())
        return true;
    const NameParts c = split(candidate);
    if (piecesOnDisk(c))
        return true;
    for (const QString& r : reserved) {
        const NameParts o = split(r);
        if (o.dir != c.dir || o.ext != c.ext)
            continue;
        if (o.base == c.base || isPieceBase(c.base, o.base) || isPieceBase(o.base, c.base))
            return true;
    }
    return false;
}

} // namespace

namespace DownloadNaming {

QString cleanTitle(const QString& title, const QString& extension)
{
    QString t = title;
    static const QRegularExpression refused(QStringLiteral("[/:*\"<>|]"));
    while (t.contains(refused))
        t.remove(refused);
    t.remove(QLatin1Char('\\'));
    return PathRules::cleanBaseName(t, extension);
}

QString cleanExtension(const QString& extension)
{
    return PathRules::cleanExtension(extension, QStringLiteral("mp4"));
}

QString uniqueOutputPath(const QString& folder, const QString& title, const QString& extension,
                         const QSet<QString>& reserved)
{
    if (folder.isEmpty())
        return QString();
    const QString dir = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const int extBytes = extension.toUtf8().size() + 1;
    const QString base = PathRules::truncateUtf8(title, PathRules::kMaxEntryBytes - PathRules::kSuffixReserveBytes - extBytes);
    QSet<QString> cleanReserved;
    for (const QString& r : reserved)
        cleanReserved.insert(QDir::cleanPath(QFileInfo(r).absoluteFilePath()));
    const QString sep = QDir::separator();
    QString path = QStringLiteral("%1%2%3.%4").arg(dir, sep, base, extension);
    for (int n = 1; taken(path, cleanReserved); ++n)
        path = QStringLiteral("%1%2%3(%4).%5").arg(dir, sep, base).arg(n).arg(extension);
    return path;
}

bool isPieceFileOf(const QString& path, const QString& output)
{
    const NameParts p = split(path);
    const NameParts o = split(output);
    return p.dir == o.dir && p.ext == o.ext && isPieceBase(p.base, o.base);
}

} // namespace DownloadNaming

void OutputPathReservations::reserve(const QString& path)
{
    if (!path.isEmpty())
        ++reservations()[QDir::cleanPath(QFileInfo(path).absoluteFilePath())];
}

void OutputPathReservations::release(const QString& path)
{
    if (path.isEmpty())
        return;
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    auto it = reservations().find(key);
    if (it == reservations().end())
        return;
    if (--it.value() <= 0)
        reservations().erase(it);
}

bool OutputPathReservations::contains(const QString& path)
{
    return reservations().contains(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
}

QSet<QString> OutputPathReservations::all()
{
    QSet<QString> out;
    for (auto it = reservations().cbegin(); it != reservations().cend(); ++it)
        out.insert(it.key());
    return out;
}
