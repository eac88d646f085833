// One task through the whole road a user sees, on a real nginx on loopback:
// address, "Analyzing", login when the site asks, the choice of entry and
// folder, the download, pause, resume, the join and the finished file.
#include "apppaths.h"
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
    void pausedTaskThroughResults_data();
    void pausedTaskThroughResults();
    void endsBeforeDownload_data();
    void endsBeforeDownload();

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
    m_clip = paddedVideo(kClipSize, 7);
    QVERIFY(!m_clip.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), m_clip));
    QVERIFY(m_server.writeFile(QStringLiteral("plain.html"),
                               "<html><head><title>Nothing to see</title></head><body>text</body></html>"));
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
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("clip.mp4")));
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
    QTRY_VERIFY_WITH_TIMEOUT(sizeOf(output) > 0
                                 || (!bar->downloader()->GetFileList().isEmpty()
                                     && sizeOf(bar->downloader()->GetFileList().first()) > 0),
                             10000);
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
    DownloadTaskRecord record(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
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
    // The address's last answer says why.
    QVERIFY2(bar->failureText().contains(QLatin1String("HTTP 404")), qPrintable(bar->failureText()));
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

    // Whole pieces now, written into the task's own files: Refresh joins them.
    for (const QString& p : pieces)
        QVERIFY(MediaFixtures::rewriteAsVideo(p, 1.0));
    bar->findChild<QPushButton*>(QStringLiteral("m_btnRefresh"))->click();
    QVERIFY(finished.wait(30000));
    const QString output = finished.first().at(0).toString();
    QVERIFY(MediaFixtures::probeDuration(output) > 1.5);
}

void DownloadingRoadTest::pausedTaskThroughResults_data()
{
    QTest::addColumn<QString>("piece");        // where the stored piece is fetched from
    QTest::addColumn<int>("pausedAs");         // the state the result leaves the paused task in
    // The stored address no longer answers (HEAD refused): the site sends the
    // task back to analysis, which finds the clip again.
    QTest::newRow("sent back to analysis") << "headless/clip.mp4" << int(PROGRESS_DOWNLOAD_PAUSED);
    // The piece is missing and the network seems down: the task fails; the
    // file appears and Refresh fetches it.
    QTest::newRow("failed, then Refresh") << "slow/later.mp4" << int(PROGRESS_FAILED);
}

// A task paused while its transfer is still finding its sizes: the result that
// comes afterwards never undoes the user's pause, and the task ends whole.
void DownloadingRoadTest::pausedTaskThroughResults()
{
    QFETCH(QString, piece);
    QFETCH(int, pausedAs);
    const bool fails = pausedAs == PROGRESS_FAILED;
    if (fails)
        AppSettings::setReachabilityTestPage(QStringLiteral("http://127.0.0.1:%1/").arg(NginxServer::deadPort()));
    ModalAnswerer answerer;
    tagDownloadTask task;
    task.url = m_server.url(QStringLiteral("slow/clip.mp4"));
    task.local = m_folder->filePath(QStringLiteral("clip.mp4"));
    task.state = QStringLiteral("Download");
    task.totalSize = kClipSize;
    tagDownloadSubItem sub;
    sub.url = m_server.url(piece);
    sub.local = task.local;
    task.subItems << sub;

    VideoProgressBar bar;
    QSignalSpy finished(&bar, &VideoProgressBar::emitDowningOK);
    bar.InitTaskStruct(task);
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    bar.setStart();
    bar.setPause();
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOAD_PAUSED);

    if (fails) {
        QTRY_COMPARE_WITH_TIMEOUT(bar.getProgressState(), PROGRESS_FAILED, 20000);
        QVERIFY(bar.downloadFailed());
        QVERIFY(m_server.writeFile(QStringLiteral("later.mp4"), m_clip));
        bar.findChild<QPushButton*>(QStringLiteral("m_btnRefresh"))->click();
    } else {
        // The new analysis gives a new downloader, which waits for the user.
        const QStringList fresh{m_server.url(QStringLiteral("slow/clip.mp4"))};
        QTRY_VERIFY_WITH_TIMEOUT(bar.downloader() && bar.downloader()->GetUrlList() == fresh, 20000);
        QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
        QTest::qWait(700);
        QVERIFY(!bar.downloader()->isRunning());
        QVERIFY(!QFile::exists(task.local) || sizeOf(task.local) == 0);
        QCOMPARE(answerer.count("VideoResourceDialog"), 0);
        bar.setStart();
    }
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOADING);
    QVERIFY(finished.wait(30000) || finished.size() == 1);
    QCOMPARE(finished.first().at(0).toString(), task.local);
    QCOMPARE(readAll(task.local), m_clip);
}

void DownloadingRoadTest::endsBeforeDownload_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accept");        // the choice dialog is answered "Download Now"
    QTest::addColumn<QString>("folder");     // the folder offered; empty: one not made yet
    QTest::addColumn<bool>("tip");           // the delete question is asked
    QTest::addColumn<QString>("message");    // the one message shown, if any
    QTest::addColumn<int>("choices");        // choice dialogs shown
    QTest::addColumn<bool>("kept");          // the row stays, failed
    const QString noVideo = QStringLiteral("Cannot paste the video URL, please copy it again.");
    const QString denied = QStringLiteral("/proc/reelkit-denied");
    QTest::newRow("page without a video") << "plain.html" << true << QString() << false << noVideo << 0 << false;
    QTest::newRow("choice declined") << "clip.mp4" << false << QString() << false << QString() << 1 << false;
    QTest::newRow("choice declined, task kept") << "clip.mp4" << false << QString() << true << QString() << 1 << true;
    QTest::newRow("folder cannot be made")
        << "clip.mp4" << true << denied << false
        << QStringLiteral("The folder \"%1\" cannot be created or written.").arg(denied) << 1 << true;
}

// Tasks that end before anything is downloaded leave no folder, file or
// stored entry behind, unless the task stays (failed) for another try.
void DownloadingRoadTest::endsBeforeDownload()
{
    QFETCH(QString, path);
    QFETCH(bool, accept);
    QFETCH(QString, folder);
    QFETCH(bool, tip);
    QFETCH(QString, message);
    QFETCH(int, choices);
    QFETCH(bool, kept);
    if (folder.isEmpty())
        folder = m_folder->filePath(QStringLiteral("not/yet"));
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, folder);
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, tip);
    ModalAnswerer answerer;
    answerer.acceptChoice = accept;
    answerer.deleteYes = false;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(path));
    QPointer<VideoProgressBar> bar = page.bars().first();
    if (kept) {
        QTRY_COMPARE_WITH_TIMEOUT(answerer.count("VideoResourceDialog"), 1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 5000);
        QVERIFY(bar->analysisFailed());
        QCOMPARE(answerer.count("DeleteTipDialog"), tip ? 1 : 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(page.barCount(), 0, 20000);
    }
    QCOMPARE(answerer.count("VideoResourceDialog"), choices);
    QTRY_COMPARE_WITH_TIMEOUT(answerer.messages, message.isEmpty() ? QStringList() : QStringList{message}, 2000);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(page.flushTaskList(5000));
    DownloadTaskRecord record(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
    QCOMPARE(record.GetDownloadTaskListCount(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(record.GetDownloadTaskInfo(0).state, QStringLiteral("Analysis"));
        // Refresh asks again, and the task downloads into the folder chosen now.
        answerer.acceptChoice = true;
        answerer.folder = m_folder->filePath(QStringLiteral("then"));
        QSignalSpy done(&page, &DownloadingWidget::emitOkBarInfo);
        bar->findChild<QPushButton*>(QStringLiteral("m_btnRefresh"))->click();
        QVERIFY(done.wait(20000));
        QCOMPARE(answerer.count("VideoResourceDialog"), 2);
        QCOMPARE(readAll(answerer.folder + QStringLiteral("/clip.mp4")), m_clip);
    }
}

REELKIT_TEST_MAIN(DownloadingRoadTest)
#include "tst_downloading_road.moc"
