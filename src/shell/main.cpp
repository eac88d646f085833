// Start-up and shutdown of the program: the process-wide settings, the
// first-run marker, the main window built hidden, the splash, then the event
// loop until the main window's close flow has finished.
#include "bootwidget.h"
#include "csingleuserlog.h"
#include "mainwindow.h"
#include "mediaconverterthread.h"
#include "preferences.h"
#include "shellstartup.h"
#include "singleinstance.h"
#include "unixsignalwatcher.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkProxyFactory>
#include <QScreen>
#include <QSettings>

#include <curl/curl.h>

#include <cstdio>
#include <malloc.h>

namespace {

// The frameless window moves and resizes itself, which a Wayland compositor
// does not allow; under a Wayland session it runs through X11 when it can.
void preferX11OnWayland()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void centreOnScreen(QWidget* window)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

int run(int argc, char* argv[])
{
    // The widgets paint into plain raster windows (the player's picture has
    // a GL window of its own). Otherwise the first window made, the splash,
    // would load the desktop's whole OpenGL stack before it could show.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumenforge"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelkit"));
    // The program ends only through its exit flow, which saves the lists.
    app.setQuitOnLastWindowClosed(false);
    QGuiApplication::setFallbackSessionManagementEnabled(false);

    SingleInstance instance(SingleInstance::defaultKey());
    if (!instance.start()) {
        if (instance.outcome() == SingleInstance::Outcome::OtherAnswered)
            return 0;
        // Not silently: the user started the program and sees nothing.
        std::fprintf(stderr,
                     "Reelkit is already running for this user (lock %s), but it does not answer. "
                     "If it is no longer running, remove that file and start again.\n",
                     qPrintable(instance.lockPath()));
        return 1;
    }
    // Lists an older build kept in the bundle move to the user's data folder
    // (by the one running instance); a list that cannot be saved is told to
    // the user once.
    ShellStartup::prepareUserState();
    // Temporary outputs of conversions a killed run left behind.
    MediaConverterThread::removeLeftovers(QDir(Preferences::Instance()->GetUserPreferences(KEY_CONVERTER_PATH).toString()).absolutePath());

    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_APP_START, false, 0, nullptr);
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    ShellStartup::applyWebSettings();

    QSettings marker(QStringLiteral("Lumenforge"), QStringLiteral("Reelkit"));
    ShellStartup::checkFirstRun(marker);

    MainWindow window;
    // Ends every event loop, a dialog's nested one included.
    QObject::connect(&window, &MainWindow::emitQuit, &app, &QCoreApplication::quit);
    UnixSignalWatcher termination;
    QObject::connect(&termination, &UnixSignalWatcher::terminationRequested, &window, &MainWindow::endSession);

    BootWidget splash;
    // The rest of the window's start-up runs while the splash shows, once it
    // is on screen.
    QObject::connect(&splash, &BootWidget::firstPainted, &window, &MainWindow::finishStartup, Qt::QueuedConnection);
    splash.exec();
    // Ended (by a signal) while the splash was up.
    if (window.hasFinished() || window.isEndingSession()) {
        window.WebViewCLoseOK();
        return 0;
    }

    // The splash may have ended before it was painted (Escape).
    window.finishStartup();
    window.setAttribute(Qt::WA_NoSystemBackground);
    centreOnScreen(&window);
    window.show();
    QObject::connect(&instance, &SingleInstance::activationRequested, &window, &MainWindow::bringToFront);
    const int rc = app.exec();
    // A session end tears the pages down only now, with no dialog's event
    // loop left inside one of them.
    window.WebViewCLoseOK();
    return rc;
}

} // namespace

int main(int argc, char* argv[])
{
    preferX11OnWayland();
    // Each media file played starts a few decoding threads; with glibc's
    // default of one memory arena per thread, memory they freed stays with
    // the process, file after file. A few shared arenas keep it flat.
    mallopt(M_ARENA_MAX, 4);
    curl_global_init(CURL_GLOBAL_ALL);
    const int rc = run(argc, argv);
    // Queued usage events are handed over while everything they need still exists.
    CSingleUserLog::shutdown();
    curl_global_cleanup();
    return rc;
}
