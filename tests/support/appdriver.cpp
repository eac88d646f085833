/*
 * Drives the built program from outside, as a user would, and reads back what it stored. prepare()
 * must come first: it lays out a private bundle and home folder, which start() then runs the
 * program in. Input and window lookup go through xdotool, each call a separate process started by
 * run(); clicks use fixed offsets added to a window's current corner. Waiting is done by polling
 * while the test's own event loop keeps running. Results are read from the XML lists in the data
 * folder, from screen pixels or from /proc.
 */
#include "appdriver.h"

#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <sys/types.h>

// Offsets from the top left corner of the main window; kDownloadNow counts from the corner of the
// dialog that confirmChoice() waits for. A change in either layout must be followed here.
const QPoint AppDriver::kPasteUrl(60, 110);
const QPoint AppDriver::kDownloadedTab(380, 110);
const QPoint AppDriver::kConvertedTab(545, 110);
const QPoint AppDriver::kDownloadNow(355, 431);

namespace {
// A row of the Downloaded or Converted page, pressed in its empty lower right part.
QPoint rowSpot(int row)
{
    return QPoint(600, AppDriver::kFirstRowTop + row * AppDriver::kRowHeight + 85);
}
// The format chooser (chooser coordinates): the search button at the right of
// its category bar, the search field it shows under the bar, the first tile of
// what the search finds, and OK (24 pixels above the chooser's bottom edge).
const QPoint kChooserSearch(292, 17);
const QPoint kSearchField(155, 48);
const QPoint kFirstFound(52, 130);
const int kChooserOkX = 172;
const int kChooserOkFromBottom = 24;
} // namespace

// Needs a fresh folder: mkpath() accepts folders that exist, but copy() and link() fail when their
// target is already there. On failure the reason goes to error, if given, and what was made so far
// stays.
bool AppDriver::prepare(const QString& folder, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return fail(QStringLiteral("xdotool is missing: run scripts/install-deps"));
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return fail(QStringLiteral("needs an X display (run under Xvfb)"));
    const QString real = QStringLiteral(REELKIT_BINARY_DIR) + QStringLiteral("/Reelkit.app");
    if (!QFile::exists(real + "/Contents/MacOS/Reelkit"))
        return fail(QStringLiteral("no bundle at %1").arg(real));
    m_bundle = folder + QStringLiteral("/Reelkit.app");
    const QString resources = m_bundle + QStringLiteral("/Contents/Resources");
    if (!QDir().mkpath(m_bundle + "/Contents/MacOS") || !QDir().mkpath(resources))
        return fail(QStringLiteral("cannot make the bundle copy"));
    if (!QFile::copy(real + "/Contents/MacOS/Reelkit", executable()))
        return fail(QStringLiteral("cannot copy the executable"));
    if (!QFile::link(real + "/Contents/Frameworks", m_bundle + "/Contents/Frameworks"))
        return fail(QStringLiteral("cannot link the libraries"));
    // A resource folder absent from the build is skipped; one that is present but cannot be linked
    // is an error.
    for (const char* name : {"image", "pic", "ffconver"}) {
        const QString from = real + "/Contents/Resources/" + QLatin1String(name);
        if (QFileInfo::exists(from) && !QFile::link(from, resources + QLatin1Char('/') + QLatin1String(name)))
            return fail(QStringLiteral("cannot link %1").arg(from));
    }
    // The program may rewrite its catalogue: it gets a copy.
    if (QFile::exists(real + "/Contents/Resources/format.xml")
        && !QFile::copy(real + "/Contents/Resources/format.xml", resources + "/format.xml"))
        return fail(QStringLiteral("cannot copy the catalogue"));

    m_home = folder + QStringLiteral("/home");
    if (!QDir().mkpath(m_home + "/runtime") || !QDir().mkpath(dataFolder()))
        return fail(QStringLiteral("cannot make the home folder"));
    // A runtime folder is expected to be open to its owner alone. The program's single-instance
    // lock and socket go there, so a test run does not meet an instance started with the user's
    // own runtime folder.
    QFile::setPermissions(m_home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

// Returns without waiting for the process to come up; startAndWait() does that.
void AppDriver::start(QProcess* app) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + "/.config");
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + "/.local/share");
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + "/.cache");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + "/runtime");
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // No sound device here: the player's engine paces itself by the clock.
    env.insert(QStringLiteral("REELKIT_MEDIACORE_SINK"), QStringLiteral("null"));
    // Inserted last, so a test's own variables win over those set above.
    env.insert(m_extraEnv);
    app->setProcessEnvironment(env);
    // Warnings on standard error then also appear in the readAll() of startAndWait().
    app->setProcessChannelMode(QProcess::MergedChannels);
    app->start(executable(), QStringList());
}

// After a failed wait the process may still be running; the caller ends it with stop().
bool AppDriver::startAndWait(QProcess* app, Window* main) const
{
    start(app);
    if (!app->waitForStarted(10000))
        return false;
    if (!waitForMainWindow(app, main, 40000)) {
        qWarning("the main window did not come: %s", app->readAll().constData());
        return false;
    }
    return true;
}

// True only for a normal exit with code 0. After a timeout out is left untouched, but a non-zero
// exit still fills it.
bool AppDriver::run(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    QElapsedTimer clock;
    clock.start();
    // Waits in small steps with the event loop running, not in waitForFinished(). The test owns
    // the clipboard under X and must answer the program's request for its text while xdotool
    // works.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs)
        QTest::qWait(10);
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool AppDriver::xdo(const QStringList& args, QByteArray* out)
{
    return run(QStringLiteral("xdotool"), args, out);
}

QList<AppDriver::Window> AppDriver::visibleWindows(const QProcess* app)
{
    QList<Window> windows;
    QByteArray ids;
    // The result is ignored: xdotool also reports failure when no window matches, and the empty
    // output then gives an empty list.
    xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
         QString::number(app->processId())},
        &ids);
    for (const QByteArray& raw : ids.split('\n')) {
        const QString id = QString::fromLatin1(raw.trimmed());
        if (id.isEmpty())
            continue;
        QByteArray shell;
        QByteArray name;
        // A window that closed since the search has no geometry any more and is left out.
        if (!xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &shell))
            continue;
        xdo({QStringLiteral("getwindowname"), id}, &name);
        QMap<QString, int> values;
        for (const QByteArray& line : shell.split('\n')) {
            // Splits "WIDTH=835" at index 5 into the key WIDTH and the value 835. Lines without a
            // key are dropped, and a missing key later reads as 0.
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toInt());
        }
        windows.append({id, QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")),
                        QString::fromUtf8(name.trimmed())});
    }
    return windows;
}

bool AppDriver::waitForMainWindow(const QProcess* app, Window* main, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // Stops early when the program ends. The state is kept current by the event loop that qWait()
    // runs.
    while (clock.elapsed() < timeoutMs && app->state() == QProcess::Running) {
        for (const Window& w : visibleWindows(app)) {
            // The splash has no title; the main window is titled and at least its minimum size.
            if (w.name == QLatin1String("Reelkit") && w.geometry.width() >= 835 && w.geometry.height() >= 647) {
                *main = w;
                QTest::qWait(500); // let it settle after being shown
                return true;
            }
        }
        QTest::qWait(200);
    }
    return false;
}

bool AppDriver::waitForDialog(const QProcess* app, const QString& mainId, Window* dialog, int timeoutMs,
                              const QSize& minSize)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && app->state() == QProcess::Running) {
        for (const Window& w : visibleWindows(app)) {
            // Both sizes must be exceeded, not just reached: with a minimum of 300 by 400, a
            // window 300 wide does not count. The first match is taken, so small popups need a
            // minimum that rules them out.
            if (w.id != mainId && w.geometry.width() > minSize.width() && w.geometry.height() > minSize.height()) {
                *dialog = w;
                QTest::qWait(300);
                return true;
            }
        }
        QTest::qWait(200);
    }
    return false;
}

bool AppDriver::waitForWindowGone(const QProcess* app, const QString& id, int timeoutMs)
{
    return waitUntil(
        [&]() {
            for (const Window& w : visibleWindows(app))
                if (w.id == id)
                    return false;
            return true;
        },
        timeoutMs);
}

// Takes screen coordinates. Move and click share one xdotool run, so no other command of the test
// comes between them.
bool AppDriver::click(const QPoint& at, int button)
{
    return xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QString::number(button)});
}

bool AppDriver::contextClick(const QPoint& at)
{
    // Holds the button for 0.3 seconds, so that the menu can open on the press before the release
    // arrives.
    const bool ok = xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                         QStringLiteral("mousedown"), QStringLiteral("3"), QStringLiteral("sleep"),
                         QStringLiteral("0.3"), QStringLiteral("mouseup"), QStringLiteral("3")});
    QTest::qWait(500);
    return ok;
}

bool AppDriver::keys(const QStringList& keys)
{
    return xdo(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("60")} + keys);
}

bool AppDriver::type(const QString& text)
{
    return xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), text});
}

// Leaves the address on the clipboard, which the program reads after the click; the test must keep
// its event loop running until then.
bool AppDriver::pasteAddress(const Window& main, const QString& address)
{
    QGuiApplication::clipboard()->setText(address);
    QTest::qWait(100);
    return click(main.geometry.topLeft() + kPasteUrl);
}

// Waits up to 30 seconds for the dialog, then counts as done only once that same window has
// disappeared.
bool AppDriver::confirmChoice(const QProcess* app, const Window& main)
{
    Window dialog;
    if (!waitForDialog(app, main.id, &dialog, 30000))
        return false;
    if (!click(dialog.geometry.topLeft() + kDownloadNow))
        return false;
    return waitForWindowGone(app, dialog.id, 10000);
}

// True once the process has ended, whatever its exit code; a test that cares must check that
// itself.
bool AppDriver::quitThroughMenu(QProcess* app, const Window& main)
{
    const QPoint at(main.geometry.right() - kMenuFromRight, main.geometry.top() + kMenuY);
    if (!click(at))
        return false;
    QTest::qWait(500);
    // "Quit" is the menu's last entry.
    if (!xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")}))
        return false;
    return waitUntil([app]() { return app->state() == QProcess::NotRunning; }, 30000);
}

// Rows count from 0 and entries from 1: entry 2 sends Down, Down, Return. The right click must
// come first, since the keys go to the open menu.
bool AppDriver::rowMenu(const Window& main, int row, int entry)
{
    if (!contextClick(main.geometry.topLeft() + rowSpot(row)))
        return false;
    QStringList down;
    for (int i = 0; i < entry; ++i)
        down << QStringLiteral("Down");
    return keys(down << QStringLiteral("Return"));
}

bool AppDriver::convertFirstRow(const QProcess* app, const Window& main, const QString& search)
{
    // "Convert" is the second entry of a Downloaded row's menu.
    if (!rowMenu(main, 0, 2))
        return false;
    Window chooser;
    // The minimum size keeps smaller windows, such as a menu still closing, from being taken for
    // the chooser.
    if (!waitForDialog(app, main.id, &chooser, 10000, QSize(300, 400)))
        return false;
    const QPoint at = chooser.geometry.topLeft();
    if (!click(at + kChooserSearch))
        return false;
    QTest::qWait(300);
    // The chooser keeps what was searched for last time.
    if (!click(at + kSearchField) || !keys({QStringLiteral("ctrl+a")}) || !type(search))
        return false;
    QTest::qWait(500);
    if (!click(at + kFirstFound))
        return false;
    QTest::qWait(300);
    snapshot(QStringLiteral("chooser-") + search);
    // OK is measured from the bottom edge, so it is found at any height: in a chooser 500 high it
    // lies at y 476.
    if (!click(at + QPoint(kChooserOkX, chooser.geometry.height() - kChooserOkFromBottom)))
        return false;
    return waitForWindowGone(app, chooser.id, 10000);
}

// False if the program had already ended. The CrashExit check proves that the kill ended it, not a
// normal exit that came just before.
bool AppDriver::killHard(QProcess* app)
{
    if (app->state() == QProcess::NotRunning)
        return false;
    ::kill(pid_t(app->processId()), SIGKILL);
    return app->waitForFinished(10000) && app->exitStatus() == QProcess::CrashExit;
}

void AppDriver::stop(QProcess* app)
{
    if (app->state() != QProcess::NotRunning) {
        app->kill();
        app->waitForFinished(5000);
    }
}

QStringList AppDriver::listedFiles(const QString& list) const
{
    return listedValues(list, QStringLiteral("filepath"));
}

// Gives one value per item, empty where the field is missing, so positions match between calls for
// different fields. A file that cannot be opened or parsed gives an empty list, just like a list
// without items.
QStringList AppDriver::listedValues(const QString& list, const QString& field) const
{
    QFile file(dataFolder() + QLatin1Char('/') + list);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return {};
    QStringList values;
    const QDomNodeList items = doc.documentElement().elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement item = items.at(i).toElement();
        QString value = item.attribute(field);
        // The field may be stored as an attribute or as a child element; the attribute wins unless
        // it is empty.
        if (value.isEmpty())
            value = item.firstChildElement(field).text();
        values << value;
    }
    return values;
}

QStringList AppDriver::storedTasks(QString* states) const
{
    QFile file(dataFolder() + QStringLiteral("/downloadTaskList.xml"));
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return {};
    QStringList urls;
    const QDomNodeList items = doc.documentElement().elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement item = items.at(i).toElement();
        urls << item.attribute(QStringLiteral("url"));
        // Appends without clearing: items with states "a" and "b" add "a b " to what the caller's
        // string already held.
        if (states)
            *states += item.attribute(QStringLiteral("state")) + QLatin1Char(' ');
    }
    return urls;
}

QImage AppDriver::grab(const QRect& area)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return QImage();
    // Window 0 is the whole screen, so area is in screen coordinates, as in Window::geometry.
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

// Does nothing unless the environment variable names a folder, which must exist because save()
// does not create it.
void AppDriver::snapshot(const QString& name)
{
    const QString folder = qEnvironmentVariable("REELKIT_E2E_SHOTS");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (folder.isEmpty() || !screen)
        return;
    screen->grabWindow(0).save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Samples every second pixel both ways, so 100 by 100 pixels give 2500 samples and a detail one
// pixel wide can be missed. A null image gives 0.
int AppDriver::colourCount(const QImage& image)
{
    QSet<QRgb> colours;
    // Dropping the alpha channel keeps equal colours with different alpha from counting twice.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); y += 2)
        for (int x = 0; x < rgb.width(); x += 2)
            colours.insert(rgb.pixel(x, y));
    return colours.size();
}

QList<qint64> AppDriver::processesMentioning(const QString& text)
{
    QList<qint64> pids;
    const QByteArray needle = text.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // Arguments are separated by zero bytes here, so text spanning two arguments is not found.
        // A process that ended since the listing cannot be opened and is skipped.
        if (cmdline.open(QIODevice::ReadOnly) && cmdline.readAll().contains(needle))
            pids << pid;
    }
    return pids;
}

bool AppDriver::waitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so it runs at least once even with a timeout of 0,
    // and once more after the last pause. Its own running time counts towards the timeout.
    while (!cond()) {
        if (clock.elapsed() >= timeoutMs)
            return false;
        QTest::qWait(50);
    }
    return true;
}
