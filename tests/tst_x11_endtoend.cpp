// The whole program from outside, on an X display: the real bundle's
// executable, run from a copy of the bundle with a home folder of its own, is
// driven with the pointer and the keyboard (xdotool) and the clipboard of this
// test; what it does is read back from its list files and the downloaded files.
#include "testenv.h"

#include "mediafixtures.h"
#include "nginxserver.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {

// Where the controls are in the main window (window coordinates): the title
// band is 95 pixels high, the download tab bar under it 30 pixels, "Paste URL"
// is its first button (15 pixels in), the menu button sits 10 pixels from the
// top right corner, and the first task row (98 pixels high) starts right under
// the tab bar; it is pressed right of its progress bar, where nothing else
// takes the press.
const QPoint kPasteUrl(60, 110);
const int kMenuFromRight = 19;
const int kMenuY = 17;
const QPoint kFirstRow(650, 210);
// "Download Now" of the entry choice dialog (dialog coordinates).
const QPoint kDownloadNow(355, 431);

struct WindowInfo {
    QString id;
    QRect geometry;
    QString name;
};

} // namespace

class EndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void downloadQuitAndRestore();

private:
    bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr, int timeoutMs = 10000);
    bool xdo(const QStringList& args, QByteArray* out = nullptr);
    QList<WindowInfo> visibleWindows(QProcess* app);
    bool waitForMainWindow(QProcess* app, WindowInfo* main, int timeoutMs);
    bool waitForDialog(QProcess* app, const QString& mainId, WindowInfo* dialog, int timeoutMs);
    bool pasteAddress(const WindowInfo& main, const QString& address);
    bool confirmChoice(QProcess* app, const WindowInfo& main);
    bool quitThroughMenu(QProcess* app, const WindowInfo& main);
    void startApp(QProcess* app);

    QStringList listedFiles(const QString& list) const;
    QStringList storedTasks(QString* states = nullptr) const;

    QTemporaryDir m_dir;
    QString m_bundle;
    QString m_resources;
    QString m_home;
    QString m_downloads;
    NginxServer m_server;
    QProcess m_app;
    QProcess m_second;
};

bool EndToEndTest::run(const QString& program, const QStringList& args, QByteArray* out, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    // Keep serving this test's clipboard while the helper runs.
    QElapsedTimer clock;
    clock.start();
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

bool EndToEndTest::xdo(const QStringList& args, QByteArray* out)
{
    return run(QStringLiteral("xdotool"), args, out);
}

QList<WindowInfo> EndToEndTest::visibleWindows(QProcess* app)
{
    QList<WindowInfo> windows;
    QByteArray ids;
    xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
         QString::number(app->processId())},
        &ids);
    for (const QByteArray& raw : ids.split('\n')) {
        const QString id = QString::fromLatin1(raw.trimmed());
        if (id.isEmpty())
            continue;
        QByteArray shell;
        QByteArray name;
        if (!xdo({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), id}, &shell))
            continue;
        xdo({QStringLiteral("getwindowname"), id}, &name);
        QMap<QString, int> values;
        for (const QByteArray& line : shell.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                values.insert(QString::fromLatin1(line.left(eq)), line.mid(eq + 1).toInt());
        }
        windows.append({id, QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT")),
                        QString::fromUtf8(name.trimmed())});
    }
    return windows;
}

bool EndToEndTest::waitForMainWindow(QProcess* app, WindowInfo* main, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && app->state() == QProcess::Running) {
        for (const WindowInfo& w : visibleWindows(app)) {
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

bool EndToEndTest::waitForDialog(QProcess* app, const QString& mainId, WindowInfo* dialog, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs && app->state() == QProcess::Running) {
        for (const WindowInfo& w : visibleWindows(app)) {
            if (w.id != mainId && w.geometry.width() > 300 && w.geometry.height() > 300) {
                *dialog = w;
                QTest::qWait(300);
                return true;
            }
        }
        QTest::qWait(200);
    }
    return false;
}

bool EndToEndTest::pasteAddress(const WindowInfo& main, const QString& address)
{
    QApplication::clipboard()->setText(address);
    QTest::qWait(100);
    const QPoint at = main.geometry.topLeft() + kPasteUrl;
    return xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
                QStringLiteral("1")});
}

bool EndToEndTest::confirmChoice(QProcess* app, const WindowInfo& main)
{
    WindowInfo dialog;
    if (!waitForDialog(app, main.id, &dialog, 30000))
        return false;
    const QPoint at = dialog.geometry.topLeft() + kDownloadNow;
    if (!xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
              QStringLiteral("1")}))
        return false;
    // The dialog goes away.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        bool open = false;
        for (const WindowInfo& w : visibleWindows(app))
            open = open || w.id == dialog.id;
        if (!open)
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool EndToEndTest::quitThroughMenu(QProcess* app, const WindowInfo& main)
{
    const QPoint at(main.geometry.right() - kMenuFromRight, main.geometry.top() + kMenuY);
    if (!xdo({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
              QStringLiteral("1")}))
        return false;
    QTest::qWait(500);
    // "Quit" is the menu's last entry.
    if (!xdo({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")}))
        return false;
    QElapsedTimer clock;
    clock.start();
    while (app->state() != QProcess::NotRunning && clock.elapsed() < 30000)
        QTest::qWait(100);
    return app->state() == QProcess::NotRunning;
}

void EndToEndTest::startApp(QProcess* app)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + "/.config");
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_home + "/.local/share");
    env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home + "/.cache");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home + "/runtime");
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    app->setProcessEnvironment(env);
    app->setProcessChannelMode(QProcess::MergedChannels);
    app->start(m_bundle + "/Contents/MacOS/Reelkit", QStringList());
}

QStringList EndToEndTest::listedFiles(const QString& list) const
{
    QFile file(m_resources + QLatin1Char('/') + list);
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return {};
    QStringList files;
    const QDomNodeList items = doc.documentElement().elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement item = items.at(i).toElement();
        QString path = item.attribute(QStringLiteral("filepath"));
        if (path.isEmpty())
            path = item.firstChildElement(QStringLiteral("filepath")).text();
        files << path;
    }
    return files;
}

QStringList EndToEndTest::storedTasks(QString* states) const
{
    QFile file(m_resources + QStringLiteral("/downloadTaskList.xml"));
    QDomDocument doc;
    if (!file.open(QIODevice::ReadOnly) || !doc.setContent(&file))
        return {};
    QStringList urls;
    const QDomNodeList items = doc.documentElement().elementsByTagName(QStringLiteral("item"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement item = items.at(i).toElement();
        urls << item.attribute(QStringLiteral("url"));
        if (states)
            *states += item.attribute(QStringLiteral("state")) + QLatin1Char(' ');
    }
    return urls;
}

void EndToEndTest::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing: run scripts/install-deps");
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"), "needs an X display (run under xvfb-run)");
    QVERIFY(m_dir.isValid());

    // A copy of the bundle, so that the program's list files land in a
    // resources folder of this test and never in the build's bundle.
    const QString real = QStringLiteral(REELKIT_BINARY_DIR) + QStringLiteral("/Reelkit.app");
    QVERIFY2(QFile::exists(real + "/Contents/MacOS/Reelkit"), qPrintable(real));
    m_bundle = m_dir.path() + QStringLiteral("/Reelkit.app");
    m_resources = m_bundle + QStringLiteral("/Contents/Resources");
    QVERIFY(QDir().mkpath(m_bundle + "/Contents/MacOS"));
    QVERIFY(QDir().mkpath(m_resources));
    QVERIFY(QFile::copy(real + "/Contents/MacOS/Reelkit", m_bundle + "/Contents/MacOS/Reelkit"));
    QVERIFY(QFile::link(real + "/Contents/Frameworks", m_bundle + "/Contents/Frameworks"));
    for (const char* name : {"image", "pic", "ffconver"}) {
        const QString from = real + "/Contents/Resources/" + QLatin1String(name);
        if (QFileInfo::exists(from))
            QVERIFY(QFile::link(from, m_resources + QLatin1Char('/') + QLatin1String(name)));
    }
    if (QFile::exists(real + "/Contents/Resources/format.xml"))
        QVERIFY(QFile::copy(real + "/Contents/Resources/format.xml", m_resources + "/format.xml"));

    m_home = m_dir.path() + QStringLiteral("/home");
    QVERIFY(QDir().mkpath(m_home + "/runtime"));
    QFile::setPermissions(m_home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_downloads = m_home + QStringLiteral("/Downloads/Lumenforge/Reelkit_Download");

    // The finished download, and a long one served slowly until "fast.flag" exists.
    QVERIFY(m_server.start(QStringLiteral("    location /throttled/ { set $limit_rate 4k;\n"
                                          "        if (-f $document_root/fast.flag) { set $limit_rate 0; } }\n")));
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + "/clip.mp4", 1.0));
    QVERIFY(m_server.writeFile(QStringLiteral("throttled/long.mp4"), MediaFixtures::patternBytes(400 * 1024, 7)));
}

void EndToEndTest::cleanup()
{
    for (QProcess* p : {&m_second, &m_app}) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
}

void EndToEndTest::downloadQuitAndRestore()
{
    const QString clipUrl = m_server.url(QStringLiteral("clip.mp4"));
    const QString longUrl = m_server.url(QStringLiteral("throttled/long.mp4"));

    // First run: a download to the end, and one left unfinished.
    startApp(&m_app);
    QVERIFY(m_app.waitForStarted(10000));
    WindowInfo main;
    QVERIFY2(waitForMainWindow(&m_app, &main, 40000), m_app.readAll().constData());

    // A second start only brings the running program forward.
    startApp(&m_second);
    QVERIFY(m_second.waitForFinished(20000));
    QCOMPARE(m_second.exitCode(), 0);
    QCOMPARE(m_app.state(), QProcess::Running);

    QVERIFY(pasteAddress(main, clipUrl));
    QVERIFY2(confirmChoice(&m_app, main), "the entry choice dialog did not come or go");
    const QString clipFile = m_downloads + "/clip.mp4";
    QTRY_VERIFY_WITH_TIMEOUT(listedFiles(QStringLiteral("downlaodedlist.xml")).contains(clipFile), 60000);
    QFile source(m_server.root() + "/clip.mp4");
    QFile downloaded(clipFile);
    QVERIFY(source.open(QIODevice::ReadOnly));
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QCOMPARE(downloaded.readAll(), source.readAll());

    QVERIFY(pasteAddress(main, longUrl));
    QVERIFY2(confirmChoice(&m_app, main), "the entry choice dialog did not come or go");
    // Some of it has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            for (const QFileInfo& f : QDir(m_downloads).entryInfoList({QStringLiteral("long*")}, QDir::Files))
                if (f.size() > 0)
                    return true;
            return false;
        }(),
        30000);

    QVERIFY2(quitThroughMenu(&m_app, main), "the program did not end through its menu");
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QString states;
    QCOMPARE(storedTasks(&states), QStringList{longUrl});
    QCOMPARE(states.trimmed(), QStringLiteral("Download"));
    QCOMPARE(listedFiles(QStringLiteral("downlaodedlist.xml")), QStringList{clipFile});

    // Second run: the lists come back; the unfinished task waits paused and,
    // resumed from its context menu, finishes where it left off.
    QVERIFY(m_server.writeFile(QStringLiteral("fast.flag"), "1"));
    startApp(&m_app);
    QVERIFY(m_app.waitForStarted(10000));
    QVERIFY2(waitForMainWindow(&m_app, &main, 40000), m_app.readAll().constData());
    const QPoint row = main.geometry.topLeft() + kFirstRow;
    // A right press opens the task's menu; the release follows a moment later, as a hand would.
    QVERIFY(xdo({QStringLiteral("mousemove"), QString::number(row.x()), QString::number(row.y()),
                 QStringLiteral("mousedown"), QStringLiteral("3"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                 QStringLiteral("mouseup"), QStringLiteral("3")}));
    QTest::qWait(500);
    // "Resume" is the menu's first entry, the only live one of the pair on a paused task.
    QVERIFY(xdo({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}));
    const QString longFile = m_downloads + "/long.mp4";
    QTRY_VERIFY_WITH_TIMEOUT(listedFiles(QStringLiteral("downlaodedlist.xml")).contains(longFile), 60000);
    QCOMPARE(listedFiles(QStringLiteral("downlaodedlist.xml")), QStringList({clipFile, longFile}));
    QFile longDownloaded(longFile);
    QVERIFY(longDownloaded.open(QIODevice::ReadOnly));
    QCOMPARE(longDownloaded.readAll(), MediaFixtures::patternBytes(400 * 1024, 7));

    QVERIFY2(quitThroughMenu(&m_app, main), "the program did not end through its menu");
    QCOMPARE(m_app.exitCode(), 0);
    QVERIFY(storedTasks().isEmpty());
    QCOMPARE(listedFiles(QStringLiteral("downlaodedlist.xml")), QStringList({clipFile, longFile}));

    // Third run: the system ends the program while a message box is up (the
    // paste of something that is no address): it ends cleanly, keeping its lists.
    startApp(&m_app);
    QVERIFY(m_app.waitForStarted(10000));
    QVERIFY2(waitForMainWindow(&m_app, &main, 40000), m_app.readAll().constData());
    QVERIFY(pasteAddress(main, QStringLiteral("no address at all")));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            for (const WindowInfo& w : visibleWindows(&m_app))
                if (w.id != main.id && w.geometry.width() > 200 && w.geometry.height() > 100)
                    return true;
            return false;
        }(),
        10000);
    ::kill(pid_t(m_app.processId()), SIGTERM);
    QVERIFY(m_app.waitForFinished(20000));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QVERIFY(storedTasks().isEmpty());
    QCOMPARE(listedFiles(QStringLiteral("downlaodedlist.xml")), QStringList({clipFile, longFile}));
}

REELKIT_TEST_MAIN(EndToEndTest)
#include "tst_x11_endtoend.moc"
