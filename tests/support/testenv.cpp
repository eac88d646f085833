/*
 * Gives a test process a temporary home and hands out uniquely named resources and data folders
 * inside it. prepareProcess() has to come before the application object, because Qt picks its
 * platform from the environment when that object is built; prepareApplication() follows and makes
 * the first pair of folders. The shared state is s_home, on which home() and the folder functions
 * rest until it is deleted at exit.
 */
#include "testenv.h"

#include "apppaths.h"
#include "qovanutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUuid>

#include <cstdlib>

namespace {
// Set by prepareProcess() and deleted by removeHome(); while it is null, home() answers with the
// system's temporary folder.
QTemporaryDir* s_home = nullptr;

void linkInto(const QString& from, const QString& to)
{
    // exists() follows links, so isSymLink() adds the case of a link whose target is gone. A
    // source that is absent is skipped without an error.
    if (QFileInfo::exists(from) || QFileInfo(from).isSymLink())
        QFile::link(from, to);
}
}

namespace TestEnv {

void removeHome()
{
    delete s_home; // removes the folder and everything the test left in it
    s_home = nullptr;
}

void prepareProcess()
{
    s_home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/reelkit-test-XXXXXX"));
    // When main() returns, its local objects are destroyed before exit handlers run, so the folder
    // outlives the application and the test object.
    std::atexit(removeHome);
    const QByteArray h = s_home->path().toUtf8();
    qputenv("HOME", h);
    qputenv("XDG_CONFIG_HOME", h + "/.config");
    qputenv("XDG_DATA_HOME", h + "/.local/share");
    qputenv("XDG_CACHE_HOME", h + "/.cache");
    qputenv("XDG_RUNTIME_DIR", h + "/runtime");
    QDir().mkpath(s_home->path() + QStringLiteral("/runtime"));
    // The XDG rules want the runtime folder open to its owner alone, and Qt checks its
    // permissions.
    QFile::setPermissions(s_home->path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An explicit platform or an X display wins; the offscreen platform is the fallback for a
    // machine with neither.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never reach outside the machine through a proxy.
    for (const char* v : {"http_proxy", "https_proxy", "ftp_proxy", "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(v);
}

void prepareApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("ReelkitTests"));
    QStandardPaths::setTestModeEnabled(true);
    freshResources();
}

QString home()
{
    return s_home ? s_home->path() : QDir::tempPath();
}

QString bundleResources()
{
    return QStringLiteral(REELKIT_BUNDLE_RESOURCES);
}

QString sourceDir()
{
    return QStringLiteral(REELKIT_SOURCE_DIR);
}

QString freshResources()
{
    // The random part of the name keeps two calls in one process from sharing a folder, so a test
    // never meets files left by the one before.
    const QString dir = home() + QStringLiteral("/Resources-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    const QDir bundle(bundleResources());
    for (const QString& name : {QStringLiteral("image"), QStringLiteral("pic"), QStringLiteral("ffconver")})
        linkInto(bundle.filePath(name), dir + QLatin1Char('/') + name);
    // The catalogue is rewritten by the application, so it gets a copy.
    if (bundle.exists(QStringLiteral("format.xml")))
        QFile::copy(bundle.filePath(QStringLiteral("format.xml")), dir + QStringLiteral("/format.xml"));
    QOvanUtil::setResourcePathForTesting(dir);
    freshDataDir();
    return dir;
}

QString freshDataDir()
{
    const QString dir = home() + QStringLiteral("/Data-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QDir().mkpath(dir);
    AppPaths::setDataDirForTesting(dir);
    return dir;
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // An empty file and an unreadable one give the same result; a caller that must tell them apart
    // has to check for the file itself.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

} // namespace TestEnv
