// One task through the whole road a user sees, on a real nginx on loopback:
// address, "Analyzing", login when the site asks, the choice of entry and
// folder, the download, pause, resume, the join and the finished file.
#include "testenv.h"

#include "appsettings.h"
#include "downloading_support.h"
#include "downloadingwidget.h"
#include "downloadnaming.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "preferences.h"
#include "taskreaper.h"
#include "videoprogressbar.h"
#include "downloadtaskrecord.h"
#include "qovanutil.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {
const qint64 kClipSize = 640 * 1024;  // about 2.5 s at the fixture's /slow/ rate

void deleteAll(DownloadingWidget& page)
{
    QVERIFY(QMetaObject::invokeMethod(&page, "ActionDeleteALL"));
}
}

class DownloadingRoadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void road_data();
    void road();
    void outputNamesNeverShared();
    void reanalyseIsCapped();
    void failedJoinIsRetried();

private:
    static QPushButton* button(VideoProgressBar* bar, const char* name)
    {
        return bar->findChild<QPushButton*>(QLatin1String(name));
    }
    static qint64 sizeOf(const QString& path) { return QFileInfo(path).size(); }

    NginxServer m_server;
    QByteArray m_clip;
    QScopedPointer<QTemporaryDir> m_folder;
};

void DownloadingRoadTest::initTestCase()
{
    // /headless/ answers GET but refuses HEAD: analysis works, the size request
    // of the download never does.
    QVERIFY2(m_server.start(QStringLiteral("location /headless/ { if ($request_method = HEAD) { return 404; }"
                                           " rewrite ^/headless/(.*)$ /$1 break; }")),
             qPrintable(m_server.errorText()));
    m_clip = MediaFixtures::patternBytes(kClipSize, 7);
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), m_clip));
    QVERIFY(m_server.writeFile(QStringLiteral("page.html"),
                               "<html><head><title>Holiday clip</title>"
                               "<meta property=\"og:video\" content=\"/slow/clip.mp4\"></head><body></body></html>"));
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("clip.mp4")));
}

void DownloadingRoadTest::init()
{
    TestEnv::freshResources();
    m_folder.reset(new QTemporaryDir);
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, m_folder->path());
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, false);
    QFile::remove(m_server.root() + QStringLiteral("/later.mp4"));
}

void DownloadingRoadTest::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 10000);
    // Every name a task held is free again once the tasks are gone.
    QTRY_VERIFY_WITH_TIMEOUT(OutputPathReservations::all().isEmpty(), 5000);
}

void DownloadingRoadTest::road_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("login");          // ModalAnswerer::LoginAnswer, or -1: no login expected
    QTest::addColumn<bool>("failsFirst");    // the first analysis fails; Refresh tries again
    QTest::newRow("direct address") << "slow/clip.mp4" << -1 << false;
    QTest::newRow("page behind a login") << "auth/page.html" << int(ModalAnswerer::LoginOk) << false;
    QTest::newRow("login cancelled") << "auth/page.html" << int(ModalAnswerer::LoginCancel) << true;
    QTest::newRow("login dialog closed") << "auth/page.html" << int(ModalAnswerer::LoginClose) << true;
    QTest::newRow("dead address") << "slow/later.mp4" << -1 << true;
}

void DownloadingRoadTest::road()
{
    QFETCH(QString, path);
    QFETCH(int, login);
    QFETCH(bool, failsFirst);
    const QString address = m_server.url(path);

    ModalAnswerer answerer;
    if (login >= 0)
        answerer.login = ModalAnswerer::LoginAnswer(login);
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    QSignalSpy counts(&page, &DownloadingWidget::emitDowningCount);

    page.AddDowningBar(address);
    QCOMPARE(page.barCount(), 1);
    QCOMPARE(counts.last().at(0).toInt(), 1);
    VideoProgressBar* bar = page.bars().first();
    QCOMPARE(bar->getProgressState(), PROGRESS_ANALYSING);
    QVERIFY(bar->findChild<QLabel*>(QStringLiteral("m_labAnlyzing"))->isVisibleTo(bar));

    if (failsFirst) {
        QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 20000);
        QVERIFY(bar->analysisFailed());
        QVERIFY(button(bar, "m_btnRefresh")->isVisibleTo(bar));
        // A cancelled login is a cancel: no "login failed" message, the row stays.
        QVERIFY2(answerer.messages.isEmpty(), qPrintable(answerer.messages.join('|')));
        QCOMPARE(page.barCount(), 1);
        if (login >= 0)
            QCOMPARE(answerer.count("LoginYouTuBeDialog"), 1);
        // The user puts things right and asks again.
        answerer.login = ModalAnswerer::LoginOk;
        if (path.endsWith(QLatin1String("later.mp4")))
            QVERIFY(m_server.writeFile(QStringLiteral("later.mp4"), m_clip));
        button(bar, "m_btnRefresh")->click();
        QCOMPARE(bar->getProgressState(), PROGRESS_ANALYSING);
    }

    QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_DOWNLOADING, 20000);
    QCOMPARE(answerer.count("VideoResourceDialog"), 1);
    if (login >= 0)
        QCOMPARE(answerer.count("LoginYouTuBeDialog"), failsFirst ? 2 : 1);
    const QString output = bar->outputPath();
    QCOMPARE(QFileInfo(output).absolutePath(), m_folder->path());

    // Pause once bytes flow: the file stops growing and the start button stays
    // disabled for a moment; the window never waits.
    QTRY_VERIFY_WITH_TIMEOUT(sizeOf(output) > 0 || !bar->downloader()->GetFileList().isEmpty() && sizeOf(bar->downloader()->GetFileList().first()) > 0, 10000);
    QElapsedTimer clock;
    clock.start();
    button(bar, "m_btnPause")->click();
    QVERIFY(clock.elapsed() < 500);
    QCOMPARE(bar->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    QVERIFY(bar->IsPause());
    QVERIFY(!button(bar, "m_btnStart")->isEnabled());
    QVERIFY(!bar->downInfoText().contains(QLatin1String("/s")));
    const QString piece = bar->downloader()->GetFileList().first();
    QTest::qWait(600);
    const qint64 pausedAt = sizeOf(piece);
    QTest::qWait(800);
    QCOMPARE(sizeOf(piece), pausedAt);
    QVERIFY(pausedAt < kClipSize);
    QTRY_VERIFY_WITH_TIMEOUT(button(bar, "m_btnStart")->isEnabled(), 3000);

    button(bar, "m_btnStart")->click();
    QCOMPARE(bar->getProgressState(), PROGRESS_DOWNLOADING);
    QVERIFY(finished.wait(30000) || finished.size() == 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().at(0).toString(), output);
    QCOMPARE(finished.first().at(1).toString(), address);
    QCOMPARE(readAll(output), m_clip);
    // The finished task leaves the page and the list file.
    QCOMPARE(page.barCount(), 0);
    QCOMPARE(counts.last().at(0).toInt(), 0);
    QVERIFY(page.flushTaskList(5000));
    DownloadTaskRecord record(QOvanUtil::getResourcePath() + QStringLiteral("/downloadTaskList.xml"));
    QCOMPARE(record.GetDownloadTaskListCount(), 0);
}

// Two tasks of the same title at once, and a file of that name already in the
// folder: three different files, each whole.
void DownloadingRoadTest::outputNamesNeverShared()
{
    QVERIFY(m_server.writeFile(QStringLiteral("other/clip.mp4"), m_clip));
    QFile existing(m_folder->filePath(QStringLiteral("clip.mp4")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("already here");
    existing.close();

    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.AddDowningBar(m_server.url(QStringLiteral("slow/clip.mp4")));
    page.AddDowningBar(m_server.url(QStringLiteral("slow/other/clip.mp4")));
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 2, 30000);
    QStringList outputs{finished.at(0).at(0).toString(), finished.at(1).at(0).toString()};
    outputs.sort();
    QCOMPARE(outputs, (QStringList{m_folder->filePath(QStringLiteral("clip(1).mp4")),
                                   m_folder->filePath(QStringLiteral("clip(2).mp4"))}));
    QCOMPARE(readAll(outputs.at(0)), m_clip);
    QCOMPARE(readAll(outputs.at(1)), m_clip);
    QCOMPARE(readAll(m_folder->filePath(QStringLiteral("clip.mp4"))), QByteArray("already here"));
}

// A site that keeps sending the task back to analysis: after a few rounds the
// task fails (it does not loop for ever), without asking the user again.
void DownloadingRoadTest::reanalyseIsCapped()
{
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(QStringLiteral("headless/clip.mp4")));
    VideoProgressBar* bar = page.bars().first();
    QTRY_COMPARE_WITH_TIMEOUT(answerer.count("VideoResourceDialog"), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 30000);
    QVERIFY(bar->analysisFailed());
    QCOMPARE(answerer.count("VideoResourceDialog"), 1);
    QCOMPARE(page.barCount(), 1);
    deleteAll(page);
}

// Pieces that cannot be joined: the row fails (it does not stay "downloading"),
// keeps the pieces, and Refresh joins again.
void DownloadingRoadTest::failedJoinIsRetried()
{
    QVERIFY(m_server.writeFile(QStringLiteral("hls/list.m3u8"),
                               "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                               "#EXTINF:1.0,\nseg1.ts\n#EXTINF:1.0,\nseg2.ts\n#EXT-X-ENDLIST\n"));
    QVERIFY(m_server.writeFile(QStringLiteral("hls/seg1.ts"), MediaFixtures::patternBytes(50000, 1)));
    QVERIFY(m_server.writeFile(QStringLiteral("hls/seg2.ts"), MediaFixtures::patternBytes(50000, 2)));
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.AddDowningBar(m_server.url(QStringLiteral("hls/list.m3u8")));
    VideoProgressBar* bar = page.bars().first();
    QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 30000);
    QVERIFY(bar->joinFailed());
    const QStringList pieces = bar->downloader()->GetFileList();
    QCOMPARE(pieces.size(), 2);
    for (const QString& p : pieces)
        QVERIFY2(QFile::exists(p), qPrintable(p));
    QVERIFY(!QFile::exists(bar->outputPath()));
    QVERIFY(finished.isEmpty());

    // Whole pieces now: Refresh joins them.
    for (const QString& p : pieces) {
        QFile::remove(p);
        QVERIFY(MediaFixtures::makeVideo(p, 1.0));
    }
    bar->findChild<QPushButton*>(QStringLiteral("m_btnRefresh"))->click();
    QVERIFY(finished.wait(30000));
    const QString output = finished.first().at(0).toString();
    QVERIFY(MediaFixtures::probeDuration(output) > 1.5);
}

REELKIT_TEST_MAIN(DownloadingRoadTest)
#include "tst_downloading_road.moc"
