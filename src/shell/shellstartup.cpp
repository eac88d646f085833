#include "shellstartup.h"

#include "appsettings.h"
#include "apppaths.h"
#include "listfilestore.h"
#include "qmessagedlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <QDesktopServices>
#include <QSettings>
#include <QUrl>
#include <QWebSettings>

namespace ShellStartup {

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
}

bool checkFirstRun(QSettings& marker)
{
    const QString key = QLatin1String(versionKey());
    if (marker.contains(key))
        return false;
    marker.setValue(key, true);
    marker.sync();
    const QString welcome = AppSettings::welcomePage();
    if (!welcome.isEmpty())
        QDesktopServices::openUrl(QUrl(welcome));
    return true;
}

QString writeFailureMessage(const QString& path)
{
    return QCoreApplication::translate("ShellStartup",
                                       "Reelkit cannot save its lists in \"%1\". Changes made from now on will be lost "
                                       "when the program ends. Please check that the folder can be written and has "
                                       "free space.")
        .arg(QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
}

void prepareUserState()
{
    AppPaths::migrateFromResources();
    ListFileStore::setWriteFailureHandler([](const QString& path) {
        ShowMessage(writeFailureMessage(path), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
    });
}

} // namespace ShellStartup
