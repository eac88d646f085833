/*
 * Supplies the bundle's resources folder, worked out once and kept in static members, and turns
 * byte counts into text. One shared instance remembers the folder last used for opening files, for
 * this run only.
 */
#include "qovanutil.h"

#include <QCoreApplication>
#include <QStandardPaths>

QString QOvanUtil::s_resourcePath;
bool QOvanUtil::s_resourcePathSet = false;

QOvanUtil::QOvanUtil()
    : m_lastOpenPath(QString())
{
}

// Cuts the five letters of MacOS and keeps the slash before them: /X.app/Contents/MacOS gives
// /X.app/Contents/Resources.
QString QOvanUtil::resourcePathFor(const QString& exeDir)
{
    // The executable lies in Contents/MacOS; its sibling Contents/Resources holds
    // the pictures, the catalogue and the list files.
    return exeDir.left(qMax(0, exeDir.size() - 5)) + QStringLiteral("Resources");
}

QString QOvanUtil::getResourcePath()
{
    // A separate flag marks the path as set, so even an empty path given by a test is kept.
    if (!s_resourcePathSet) {
        s_resourcePath = resourcePathFor(QCoreApplication::applicationDirPath());
        s_resourcePathSet = true;
    }
    return s_resourcePath;
}

void QOvanUtil::setResourcePathForTesting(const QString& path)
{
    s_resourcePath = path;
    s_resourcePathSet = true;
}

QString QOvanUtil::Update()
{
    return QString();
}

// The comparisons are strict: 1024 gives "1024.00 B" and 1536 gives "1.50 KB".
QString QOvanUtil::size2String(unsigned long long size)
{
    const unsigned long long kb = 1024ULL;
    const unsigned long long mb = kb * 1024ULL;
    const unsigned long long gb = mb * 1024ULL;
    const double value = static_cast<double>(size);
    if (size > gb)
        return QString::asprintf("%.2f GB", value / 1024.0 / 1024.0 / 1024.0);
    if (size > mb)
        return QString::asprintf("%.2f MB", value / 1024.0 / 1024.0);
    if (size > kb)
        return QString::asprintf("%.2f KB", value / 1024.0);
    return QString::asprintf("%.2f B", value);
}

QOvanUtil* QOvanUtil::getInstance()
{
    static QOvanUtil instance; // thread-safe initialisation
    return &instance;
}

// Falls back to the first desktop folder, or an empty string when there is none.
QString QOvanUtil::LastOpenPath() const
{
    if (!m_lastOpenPath.isEmpty())
        return m_lastOpenPath;
    const QStringList desktops = QStandardPaths::standardLocations(QStandardPaths::DesktopLocation);
    return desktops.isEmpty() ? QString() : desktops.first();
}

void QOvanUtil::UpdateLastOpenPath(QString path)
{
    m_lastOpenPath = path;
}
