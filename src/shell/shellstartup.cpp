/*
 * Prepares the process before the main window is used: web engine defaults, the first-run marker,
 * and the handlers through which ListFileStore reports trouble with the list files.
 * prepareUserState() ties most of it together, first bringing old files over, then removing the
 * icon store, then registering the handlers. Each handler builds its text only when a failure is
 * reported, with one of the message functions here, and shows it as a warning box. No state is
 * kept in this namespace; the marker belongs to the caller.
 */
#include "shellstartup.h"

#include "appsettings.h"
#include "apppaths.h"
#include "listfilestore.h"
#include "qmessagedlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>
#include <QWebSettings>

namespace ShellStartup {

// checkFirstRun() looks for this exact string in the marker, so changing it makes the next start
// count as a first run again.
const char* versionKey()
{
    return "1.0.1.0";
}

void applyWebSettings()
{
    QWebSettings* web = QWebSettings::globalSettings();
    web->setAttribute(QWebSettings::PluginsEnabled, false);
    web->setAttribute(QWebSettings::JavascriptEnabled, true);
    web->setAttribute(QWebSettings::AutoLoadImages, true);
    // No page-icon store: it would keep every address visited on disk.
    QWebSettings::setIconDatabasePath(QString());
}

bool checkFirstRun(QSettings& marker)
{
    const QString key = QLatin1String(versionKey());
    if (marker.contains(key))
        return false;
    // Stored and synced before the page opens, so a crash or a failing browser afterwards does not
    // bring the welcome page back at the next start.
    marker.setValue(key, true);
    marker.sync();
    const QString welcome = AppSettings::welcomePage();
    if (!welcome.isEmpty())
        QDesktopServices::openUrl(QUrl(welcome));
    return true;
}

// Names the folder, not the file: for "/data/lists/a.xml" the user reads "/data/lists", the place
// whose rights and free space need checking.
QString writeFailureMessage(const QString& path)
{
    return QCoreApplication::translate("ShellStartup",
                                       "Reelkit cannot save its lists in \"%1\". Changes made from now on will be lost "
                                       "when the program ends. Please check that the folder can be written and has "
                                       "free space.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

QString tooLargeMessage(const QString& path)
{
    return QCoreApplication::translate("ShellStartup",
                                       "The list \"%1\" would grow larger than Reelkit can read back, so the "
                                       "change was not saved. The list keeps its earlier content.")
        .arg(QDir::toNativeSeparators(path));
}

QString readProblemMessage(const QString& path, const QString& setAside)
{
    // An empty setAside means the file was not moved away, so this text must not promise a kept
    // copy or a fresh list.
    if (setAside.isEmpty()) {
        return QCoreApplication::translate("ShellStartup",
                                           "Reelkit cannot read its list \"%1\". The list is left as it is, and "
                                           "changes to it cannot be saved until it can be read.")
            .arg(QDir::toNativeSeparators(path));
    }
    // An exact string comparison: path must be spelled as AppPaths::dataFile() returns it, or the
    // general text below is used.
    if (path == AppPaths::dataFile(AppPaths::DataFile::UserFormats)) {
        // Not a list that starts empty: the formats delivered with the program take its place.
        return QCoreApplication::translate("ShellStartup",
                                           "Reelkit could not read its copy of the format list \"%1\" and has kept "
                                           "it as \"%2\". The formats delivered with the program are used instead.")
            .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(setAside));
    }
    return QCoreApplication::translate("ShellStartup",
                                       "Reelkit could not read its list \"%1\" and has kept it as \"%2\". "
                                       "The list starts empty.")
        .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(setAside));
}

QString iconStorePath()
{
    return AppPaths::dataPath(QStringLiteral("/webicons"));
}

bool removeIconStore()
{
    // Earlier builds let the web engine keep every page's icon, and with it
    // the addresses visited, in the data folder. Nothing reads it any more.
    const QString path = iconStorePath();
    const QFileInfo info(path);
    // The link test comes first because exists() and isDir() follow links: a link to a folder
    // would pass as a folder, and a dangling one as absent. QFile::remove() deletes the link
    // itself, not its target.
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        return QFile::remove(path);
    if (!info.exists())
        return true;
    // Links inside are removed as links; nothing outside the folder is touched.
    return QDir(path).removeRecursively();
}

void prepareUserState()
{
    AppPaths::migrateFromResources();
    // A store that stays behind is only logged; start-up goes on.
    if (!removeIconStore())
        qWarning("cannot remove the page-icon store %s", qPrintable(iconStorePath()));
    ListFileStore::setWriteFailureHandler([](const QString& path) {
        ShowMessage(writeFailureMessage(path), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
    });
    ListFileStore::setTooLargeHandler([](const QString& path) {
        ShowMessage(tooLargeMessage(path), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
    });
    ListFileStore::setReadProblemHandler([](const QString& path, const QString& setAside) {
        ShowMessage(readProblemMessage(path, setAside), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
    });
}

} // namespace ShellStartup
