#include "apppaths.h"

#include "qovanutil.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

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

} // namespace AppPaths
