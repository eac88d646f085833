// The whole program from outside, on an X display: the real bundle's
// executable, run from a copy of the bundle with a home folder of its own, is
// driven with the pointer and the keyboard (xdotool) and the clipboard of this
// test; what it does is read back from its list files and the downloaded files.
#include "testenv.h"

#include "appdriver.h"
#include "mediafixtures.h"
#include "paddedvideo.h"
#include "nginxserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

namespace {
// The first task row, pressed right of its progress bar, where nothing else takes the press.
const QPoint kFirstRow(650, 210);
}

class EndToEndTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void downloadQuitAndRestore();

private:
    QTemporaryDir m_dir;
    AppDriver m_driver;
    NginxServer m_server;
    QByteArray m_longVideo;
    QProcess m_app;
    QProcess m_second;
};

void EndToEndTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_driver.prepare(m_dir.path(), &error), qPrintable(error));

    // The finished download, and a long one served slowly until "fast.flag" exists.
    QVERIFY(m_server.start(QStringLiteral("    location /throttled/ { set $limit_rate 4k;\n"
                                          "        if (-f $document_root/fast.flag) { set $limit_rate 0; } }\n")));
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + "/clip.mp4", 1.0));
    // Downloads are checked to be media: the long file is a real video.
    m_longVideo = paddedVideo(400 * 1024, 7);
    QVERIFY(!m_longVideo.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("throttled/long.mp4"), m_longVideo));
}

void EndToEndTest::cleanup()
{
    for (QProcess* p : {&m_second, &m_app})
        AppDriver::stop(p);
}

void EndToEndTest::downloadQuitAndRestore()
{
    const QString clipUrl = m_server.url(QStringLiteral("clip.mp4"));
    const QString longUrl = m_server.url(QStringLiteral("throttled/long.mp4"));
    const QString downloads = m_driver.downloads();
    const QString downloadedList = QStringLiteral("downlaodedlist.xml");

    // First run: a download to the end, and one left unfinished.
    m_driver.start(&m_app);
    QVERIFY(m_app.waitForStarted(10000));
    AppDriver::Window main;
    QVERIFY2(AppDriver::waitForMainWindow(&m_app, &main, 40000), m_app.readAll().constData());

    // A second start only brings the running program forward.
    m_driver.start(&m_second);
    QVERIFY(m_second.waitForFinished(20000));
    QCOMPARE(m_second.exitCode(), 0);
    QCOMPARE(m_app.state(), QProcess::Running);

    QVERIFY(AppDriver::pasteAddress(main, clipUrl));
    QVERIFY2(AppDriver::confirmChoice(&m_app, main), "the entry choice dialog did not come or go");
    const QString clipFile = downloads + "/clip.mp4";
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.listedFiles(downloadedList).contains(clipFile), 60000);
    QCOMPARE(TestEnv::readAll(clipFile), TestEnv::readAll(m_server.root() + "/clip.mp4"));

    QVERIFY(AppDriver::pasteAddress(main, longUrl));
    QVERIFY2(AppDriver::confirmChoice(&m_app, main), "the entry choice dialog did not come or go");
    // Some of it has arrived.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&]() {
            for (const QFileInfo& f : QDir(downloads).entryInfoList({QStringLiteral("long*")}, QDir::Files))
                if (f.size() > 0)
                    return true;
            return false;
        }(),
        30000);

    QVERIFY2(AppDriver::quitThroughMenu(&m_app, main), "the program did not end through its menu");
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QString states;
    QCOMPARE(m_driver.storedTasks(&states), QStringList{longUrl});
    QCOMPARE(states.trimmed(), QStringLiteral("Download"));
    QCOMPARE(m_driver.listedFiles(downloadedList), QStringList{clipFile});

    // Second run: the lists come back; the unfinished task waits paused and,
    // resumed from its context menu, finishes where it left off.
    QVERIFY(m_server.writeFile(QStringLiteral("fast.flag"), "1"));
    m_driver.start(&m_app);
    QVERIFY(m_app.waitForStarted(10000));
    QVERIFY2(AppDriver::waitForMainWindow(&m_app, &main, 40000), m_app.readAll().constData());
    QVERIFY(AppDriver::contextClick(main.geometry.topLeft() + kFirstRow));
    // "Resume" is the menu's first entry, the only live one of the pair on a paused task.
    QVERIFY(AppDriver::keys({QStringLiteral("Down"), QStringLiteral("Return")}));
    const QString longFile = downloads + "/long.mp4";
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.listedFiles(downloadedList).contains(longFile), 60000);
    QCOMPARE(m_driver.listedFiles(downloadedList), QStringList({clipFile, longFile}));
    QCOMPARE(TestEnv::readAll(longFile), m_longVideo);

    QVERIFY2(AppDriver::quitThroughMenu(&m_app, main), "the program did not end through its menu");
    QCOMPARE(m_app.exitCode(), 0);
    QVERIFY(m_driver.storedTasks().isEmpty());
    QCOMPARE(m_driver.listedFiles(downloadedList), QStringList({clipFile, longFile}));

    // Third run: the system ends the program while a message box is up (the
    // paste of something that is no address): it ends cleanly, keeping its lists.
    m_driver.start(&m_app);
    QVERIFY(m_app.waitForStarted(10000));
    QVERIFY2(AppDriver::waitForMainWindow(&m_app, &main, 40000), m_app.readAll().constData());
    QVERIFY(AppDriver::pasteAddress(main, QStringLiteral("no address at all")));
    AppDriver::Window box;
    QVERIFY(AppDriver::waitForDialog(&m_app, main.id, &box, 10000, QSize(200, 100)));
    ::kill(pid_t(m_app.processId()), SIGTERM);
    QVERIFY(m_app.waitForFinished(20000));
    QCOMPARE(m_app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_app.exitCode(), 0);
    QVERIFY(m_driver.storedTasks().isEmpty());
    QCOMPARE(m_driver.listedFiles(downloadedList), QStringList({clipFile, longFile}));
}

REELKIT_TEST_MAIN(EndToEndTest)
#include "tst_x11_endtoend.moc"
