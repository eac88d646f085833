#include "apppaths.h"

#include "ownedfile.h"
#include "qovanutil.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <cerrno>

namespace {

QMutex g_mutex;
QString g_dataDir;
bool g_dataDirSet = false;

QString withLeadingSeparator(const QString& relative)
{
    if (relative.isEmpty() || relative.startsWith(QLatin1Char('/')))
        return relative;
    return QLatin1Char('/') + relative;
}

} // namespace

namespace AppPaths {

QString dataFileName(DataFile file)
{
    switch (file) {
    case DataFile::DownloadTaskList: return QStringLiteral("downloadTaskList.xml");
    case DataFile::DownloadedList: return QStringLiteral("downlaodedlist.xml");
    case DataFile::ConvertedList: return QStringLiteral("convertedlist.xml");
    case DataFile::Bookmarks: return QStringLiteral("bookmark.xml");
    case DataFile::UserFormats: return QStringLiteral("format.xml");
    case DataFile::StartupLog: return QStringLiteral("Log.txt");
    }
    return QString();
}

QString dataDir()
{
    QMutexLocker lock(&g_mutex);
    if (!g_dataDirSet) {
        // Spelt out rather than AppDataLocation so that tests and tools, whose
        // application objects carry other names, agree with the program.
        const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        g_dataDir = QDir::cleanPath(generic + QStringLiteral("/Lumenforge/Reelkit"));
        g_dataDirSet = true;
    }
    QDir().mkpath(g_dataDir);
    return g_dataDir;
}

QString dataFile(DataFile file)
{
    return dataDir() + QLatin1Char('/') + dataFileName(file);
}

QString dataPath(const QString& relative)
{
    return dataDir() + withLeadingSeparator(relative);
}

QString resource(const QString& relative)
{
    return QOvanUtil::getResourcePath() + withLeadingSeparator(relative);
}

void setDataDirForTesting(const QString& dir)
{
    QMutexLocker lock(&g_mutex);
    g_dataDir = QDir::cleanPath(dir);
    g_dataDirSet = true;
}

QList<DataFile> movableDataFiles()
{
    return {DataFile::DownloadTaskList, DataFile::DownloadedList, DataFile::ConvertedList, DataFile::Bookmarks,
            DataFile::StartupLog};
}

QStringList migrateFromResources(const QString& resourcesDir)
{
    const QString from = resourcesDir.isEmpty() ? QOvanUtil::getResourcePath() : resourcesDir;
    QStringList moved;
    if (QDir(from).canonicalPath() == QDir(dataDir()).canonicalPath())
        return moved;
    for (DataFile file : movableDataFiles()) {
        const QString name = dataFileName(file);
        const QString source = from + QLatin1Char('/') + name;
        const QFileInfo info(source);
        if (info.isSymLink() || !info.isFile())
            continue;
        const QString target = dataFile(file);
        // The user's own file (or a link) at the name is never replaced nor
        // written through.
        bool ok = OwnedFile::moveNoReplace(source, target);
        if (!ok && (errno == EACCES || errno == EPERM || errno == EROFS)) {
            // A bundle that cannot be changed (across file systems the move
            // has copied already): a copy into a file made new, then the old
            // one taken away when that is allowed.
            ok = OwnedFile::copyIntoNew(source, target);
            if (ok)
                QFile::remove(source);
        }
        if (!ok && errno == EEXIST)
            continue;
        if (ok)
            moved << name;
        else
            qWarning().noquote() << "cannot move" << source << "to the data folder" << dataDir();
    }
    return moved;
}

} // namespace AppPaths
