#include "shellstartup.h"

#include "appsettings.h"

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

} // namespace ShellStartup
