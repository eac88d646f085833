// Downloads as a user makes them, with the real program on an X display
// against loopback servers: a stream address and a playlist page pasted and
// fetched to a playable file, and a download that survives the program being
// killed under it.
#include "testenv.h"

#include "appdriver.h"
#include "mediafixtures.h"
#include "paddedvideo.h"
#include "nginxserver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {
const QString kDownloadedList = QStringLiteral("downlaodedlist.xml");
// The first task row of the Downloading page, pressed right of its progress bar.
const QPoint kFirstTaskRow(650, AppDriver::kFirstRowTop + 85);
}

class JourneyDownloadsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void pastedAddressBecomesAPlayableFile_data();
    void pastedAddressBecomesAPlayableFile();
    void killedDuringDownloadResumesToExactFile();

private:
    // The program, running with its main window shown (started when it is not).
    bool ensureRunning();
    qint64 partialSize(const QString& prefix) const;

    QTemporaryDir m_dir;
    AppDriver m_driver;
    NginxServer m_server{true};
    QByteArray m_longVideo;
    QProcess m_app;
    AppDriver::Window m_main;
};

void JourneyDownloadsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_driver.prepare(m_dir.path(), &error), qPrintable(error));

    QVERIFY2(m_server.start(QStringLiteral("    location /throttled/ { set $limit_rate 8k;\n"
                                           "        if (-f $document_root/fast.flag) { set $limit_rate 0; } }\n")),
             qPrintable(m_server.errorText()));
    // A stream, played by the server's RTMP application.
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + "/stream.flv", 2.0));
    // A page whose video is a playlist of two pieces of one second each.
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + "/hls/seg0.ts", 1.0));
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + "/hls/seg1.ts", 1.0));
    QVERIFY(m_server.writeFile(QStringLiteral("hls/list.m3u8"),
                               "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                               "#EXTINF:1.0,\nseg0.ts\n#EXTINF:1.0,\nseg1.ts\n#EXT-X-ENDLIST\n"));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/show.html"),
                               "<html><head><title>Evening show</title></head>"
                               "<body><video src=\"/hls/list.m3u8\"></video></body></html>"));
    // A long file, served slowly until "fast.flag" exists.
    // Downloads are checked to be media: the long file is a real video.
    m_longVideo = paddedVideo(600 * 1024, 11);
    QVERIFY(!m_longVideo.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("throttled/long.mp4"), m_longVideo));
}

void JourneyDownloadsTest::cleanupTestCase()
{
    AppDriver::stop(&m_app);
}

bool JourneyDownloadsTest::ensureRunning()
{
    return m_app.state() == QProcess::Running || m_driver.startAndWait(&m_app, &m_main);
}

qint64 JourneyDownloadsTest::partialSize(const QString& prefix) const
{
    qint64 size = 0;
    for (const QFileInfo& f : QDir(m_driver.downloads()).entryInfoList({prefix + QLatin1Char('*')}, QDir::Files))
        size = qMax(size, f.size());
    return size;
}

void JourneyDownloadsTest::pastedAddressBecomesAPlayableFile_data()
{
    QTest::addColumn<bool>("rtmp");
    QTest::addColumn<QString>("path");
    QTest::addColumn<double>("seconds");
    QTest::newRow("stream address") << true << "vod/stream.flv" << 2.0;
    // The page's playlist is fetched piece by piece and joined into one file.
    QTest::newRow("playlist page") << false << "pages/show.html" << 2.0;
}

void JourneyDownloadsTest::pastedAddressBecomesAPlayableFile()
{
    QFETCH(bool, rtmp);
    QFETCH(QString, path);
    QFETCH(double, seconds);
    QVERIFY(ensureRunning());
    const QStringList before = m_driver.listedFiles(kDownloadedList);

    QVERIFY(AppDriver::pasteAddress(m_main, rtmp ? m_server.rtmpUrl(path) : m_server.url(path)));
    QVERIFY2(AppDriver::confirmChoice(&m_app, m_main), "the entry choice dialog did not come or go");
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.listedFiles(kDownloadedList).size() == before.size() + 1, 60000);
    const QString file = m_driver.listedFiles(kDownloadedList).last();
    QCOMPARE(QFileInfo(file).absolutePath(), m_driver.downloads());
    QVERIFY2(QFileInfo(file).size() > 0, qPrintable(file));
    const double duration = MediaFixtures::probeDuration(file);
    QVERIFY2(duration > seconds - 0.5 && duration < seconds + 0.6, qPrintable(QString::number(duration)));
    QCOMPARE(MediaFixtures::probeStreams(file).contains(QStringLiteral("video")), true);
    QCOMPARE(MediaFixtures::probeStreams(file).contains(QStringLiteral("audio")), true);
    // No task is left behind, and no piece of the playlist beside the file.
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.storedTasks().isEmpty(), 10000);
    QCOMPARE(QDir(m_driver.downloads()).entryList(QDir::Files).size(), before.size() + 1);
}

// The program dies (SIGKILL) in the middle of a download: nothing it had
// listed is lost, and on the next start the task, resumed, ends in a file equal
// to the server's byte for byte.
void JourneyDownloadsTest::killedDuringDownloadResumesToExactFile()
{
    QVERIFY(ensureRunning());
    const QStringList finished = m_driver.listedFiles(kDownloadedList);
    const QString address = m_server.url(QStringLiteral("throttled/long.mp4"));
    QVERIFY(AppDriver::pasteAddress(m_main, address));
    QVERIFY2(AppDriver::confirmChoice(&m_app, m_main), "the entry choice dialog did not come or go");
    // Some of it is on disk, and the task is in the stored list.
    QTRY_VERIFY_WITH_TIMEOUT(partialSize(QStringLiteral("long")) > 16 * 1024, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.storedTasks().contains(address), 10000);

    QVERIFY(AppDriver::killHard(&m_app));
    const qint64 kept = partialSize(QStringLiteral("long"));
    QVERIFY(kept > 0);
    QCOMPARE(m_driver.storedTasks(), QStringList{address});
    QCOMPARE(m_driver.listedFiles(kDownloadedList), finished);

    // The next start (the dead one's single-instance lock is no obstacle)
    // shows the task; resumed from its menu, it finishes.
    QVERIFY(m_server.writeFile(QStringLiteral("fast.flag"), "1"));
    QVERIFY(ensureRunning());
    QCOMPARE(m_driver.storedTasks(), QStringList{address});
    QVERIFY(partialSize(QStringLiteral("long")) >= kept);
    QVERIFY(AppDriver::contextClick(m_main.geometry.topLeft() + kFirstTaskRow));
    // "Resume" is the menu's first entry, the only live one of the pair on a paused task.
    QVERIFY(AppDriver::keys({QStringLiteral("Down"), QStringLiteral("Return")}));
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.listedFiles(kDownloadedList).size() == finished.size() + 1, 60000);
    const QString file = m_driver.listedFiles(kDownloadedList).last();
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("long.mp4"));
    QCOMPARE(TestEnv::readAll(file), m_longVideo);
    QCOMPARE(m_driver.listedFiles(kDownloadedList).mid(0, finished.size()), finished);
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.storedTasks().isEmpty(), 10000);

    QVERIFY2(AppDriver::quitThroughMenu(&m_app, m_main), "the program did not end through its menu");
    QCOMPARE(m_app.exitCode(), 0);
}

REELKIT_TEST_MAIN(JourneyDownloadsTest)
#include "tst_x11_journey_downloads.moc"
