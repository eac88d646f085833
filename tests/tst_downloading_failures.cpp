// What a task shows of itself: a failed task says why (a status, a refused or
// dropped connection, a full disk or a folder that cannot be written, no
// video, a file that is not media); a transfer that has gone quiet says so; a
// restored task shows what it has on disk before any transfer; a playlist is
// known by its content whatever type the server names; and the rows of a
// long stored list come after the window shows, with the count right at once.
// Against real servers on loopback.
#include "apppaths.h"
#include "testenv.h"

#include "appsettings.h"
#include "downloading_support.h"
#include "downloadingwidget.h"
#include "downloadtaskrecord.h"
#include "droppingserver.h"
#include "firewaredownimpl.h"
#include "httpdownloadimpl.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "preferences.h"
#include "qovanutil.h"
#include "taskreaper.h"
#include "videoprogressbar.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

namespace {

const qint64 kClipSize = 640 * 1024;

// A small file system of its own (tmpfs) mounted for one test, read-only or
// of a given size; unmounted when the object goes. Mounting needs the right
// to mount: without it, isMounted() is false and the test skips.
class SmallMount
{
public:
    SmallMount(const QString& folder, const QString& options)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        QProcess p;
        p.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"), options,
                                          QStringLiteral("tmpfs"), folder});
        m_mounted = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    ~SmallMount()
    {
        if (!m_mounted)
            return;
        QProcess p;
        p.start(QStringLiteral("umount"), {QStringLiteral("-l"), m_folder});
        p.waitForFinished(10000);
    }
    bool isMounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// A server that announces a file and then sends nothing: every request gets
// its headers and no body byte, and the connection stays open.
class SilentServer : public QObject
{
public:
    SilentServer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [s]() {
                    const QByteArray request = s->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: 1000000\r\n"
                             "Accept-Ranges: bytes\r\n\r\n");
                    s->flush();
                });
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path);
    }

private:
    QTcpServer m_server;
};

tagDownloadTask storedTask(const QString& url, const QString& output, const QString& pieceUrl, const QString& piece,
                           qint64 total, qint64 recorded)
{
    tagDownloadTask t;
    t.url = url;
    t.local = output;
    t.state = QStringLiteral("Download");
    t.totalSize = total;
    tagDownloadSubItem s;
    s.url = pieceUrl;
    s.local = piece;
    s.ReciveSize = recorded;
    t.subItems << s;
    return t;
}

void writeTasks(const QList<tagDownloadTask>& tasks)
{
    DownloadTaskRecord record(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
    record.ReplaceAllTasks(tasks);
}

} // namespace

class DownloadingFailuresTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedTaskSaysWhy_data();
    void failedTaskSaysWhy();
    void quietTransferSaysSo();
    void restoredTaskShowsWhatItHas_data();
    void restoredTaskShowsWhatItHas();
    void playlistKnownByContent();
    void pieceNamingLocalFilesIsNotJoined_data();
    void pieceNamingLocalFilesIsNotJoined();
    void storedRowsComeAfterTheWindow();

private:
    NginxServer m_server;
    QByteArray m_clip;
    QScopedPointer<QTemporaryDir> m_place;
    QString m_downloads;
};

void DownloadingFailuresTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    m_clip = paddedVideo(kClipSize, 5);
    QVERIFY(!m_clip.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), m_clip));
    // Bytes under a video's name and type that are no video.
    QVERIFY(m_server.writeFile(QStringLiteral("junk.mp4"), MediaFixtures::patternBytes(200 * 1024, 9)));
    QVERIFY(m_server.writeFile(QStringLiteral("page.html"),
                               "<html><head><title>Nothing here</title></head><body><p>text</p></body></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("deadlink.html"),
                               QStringLiteral("<html><head><meta property=\"og:video\" content=\"http://127.0.0.1:%1/v.mp4\">"
                                              "</head></html>").arg(NginxServer::deadPort()).toUtf8()));
    // Two real pieces and their playlist, served under a video's name (nginx
    // names .mp4 video/mp4).
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + QStringLiteral("/hls/seg1.ts"), 1.0));
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + QStringLiteral("/hls/seg2.ts"), 1.0));
    QVERIFY(m_server.writeFile(QStringLiteral("typed/show.mp4"),
                               "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:1\n#EXT-X-MEDIA-SEQUENCE:0\n"
                               "#EXTINF:1.0,\n/hls/seg1.ts\n#EXTINF:1.0,\n/hls/seg2.ts\n#EXT-X-ENDLIST\n"));
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("clip.mp4")));
    FirewareDownImpl::setBackoffScaleForTests(0.01);
    downloadSpace::HttpDownloadImpl::setRetryScaleForTests(0.01);
}

void DownloadingFailuresTest::init()
{
    TestEnv::freshResources();
    m_place.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/place-XXXXXX")));
    m_downloads = m_place->path() + QStringLiteral("/Downloads");
    QVERIFY(QDir().mkpath(m_downloads));
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, m_downloads);
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, false);
    DownloadingWidget::setExitWaitForTesting(0);
    QFile::remove(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
}

void DownloadingFailuresTest::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
}

void DownloadingFailuresTest::failedTaskSaysWhy_data()
{
    QTest::addColumn<QString>("source");   // a path on the server, or a special source
    QTest::addColumn<int>("kind");         // DownloadFailure::Kind
    QTest::addColumn<QString>("words");    // found in the failed state's tooltip

    QTest::newRow("404") << "status/404" << int(DownloadFailure::HttpStatus) << "HTTP 404";
    QTest::newRow("503") << "status/503" << int(DownloadFailure::HttpStatus) << "HTTP 503";
    QTest::newRow("connection refused") << "@refused" << int(DownloadFailure::ConnectionRefused) << "refused the connection";
    QTest::newRow("connection dropped") << "@dropping" << int(DownloadFailure::ConnectionDropped) << "broke off";
    QTest::newRow("no video on the page") << "deadlink.html" << int(DownloadFailure::NoVideo) << "No video";
    QTest::newRow("not media") << "junk.mp4" << int(DownloadFailure::NotMedia) << "not a video";
    QTest::newRow("full disk") << "@full" << int(DownloadFailure::DiskFull) << "disk is full";
    QTest::newRow("folder not writable") << "@readonly" << int(DownloadFailure::FolderNotWritable) << "cannot be written";
}

void DownloadingFailuresTest::failedTaskSaysWhy()
{
    QFETCH(QString, source);
    QFETCH(int, kind);
    QFETCH(QString, words);

    QScopedPointer<DroppingServer> dropping;
    QScopedPointer<SmallMount> mount;
    QString address = m_server.url(source);
    ModalAnswerer answerer;
    if (source == QLatin1String("@refused")) {
        address = QStringLiteral("http://127.0.0.1:%1/clip.mp4").arg(NginxServer::deadPort());
    } else if (source == QLatin1String("@dropping")) {
        // Drops at the same byte every time, ranges ignored.
        dropping.reset(new DroppingServer(m_clip.left(300 * 1024), 100 * 1024));
        QVERIFY(dropping->isListening());
        address = dropping->url(QStringLiteral("dropped.mp4"));
    } else if (source == QLatin1String("@full") || source == QLatin1String("@readonly")) {
        const QString folder = m_place->path() + QStringLiteral("/small");
        mount.reset(new SmallMount(folder, source == QLatin1String("@full") ? QStringLiteral("size=256k")
                                                                            : QStringLiteral("ro,size=1m")));
        if (!mount->isMounted())
            QSKIP("no right to mount a small file system here");
        answerer.folder = folder;
        address = m_server.url(QStringLiteral("clip.mp4"));
    }

    {
        QWidget centre;
        DownloadingWidget page(&centre);
        centre.show();
        QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
        page.AddDowningBar(address);
        QCOMPARE(page.barCount(), 1);
        VideoProgressBar* bar = page.bars().first();
        QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 90000);
        // The task keeps its reason, and the failed state tells it in words.
        DownloadTask* task = bar->findChild<DownloadTask*>();
        QVERIFY(task);
        QCOMPARE(int(task->failure().kind), kind);
        QVERIFY2(bar->failureText().contains(words), qPrintable(bar->failureText()));
        QCOMPARE(bar->findChild<QWidget*>(QStringLiteral("m_labFail"))->toolTip(), bar->failureText());
        // The reason lasts: stored with the list, a restarted page shows it again.
        page.saveTaskList();
        QVERIFY(page.flushTaskList(5000));
        {
            QWidget other;
            DownloadingWidget restarted(&other);
            other.show();
            restarted.InitDownloadTask();
            QCOMPARE(restarted.barCount(), 1);
            VideoProgressBar* back = restarted.bars().first();
            QCOMPARE(back->getProgressState(), PROGRESS_FAILED);
            QCOMPARE(int(back->findChild<DownloadTask*>()->failure().kind), kind);
            QCOMPARE(back->findChild<QWidget*>(QStringLiteral("m_labFail"))->toolTip(), bar->failureText());
            QVERIFY(restarted.MainWindowExit());
        }
        // Never listed as downloaded.
        QTest::qWait(200);
        QCOMPARE(finished.count(), 0);
        // Trying again starts afresh: no old reason on a running task.
        if (bar->analysisFailed() || bar->downloadFailed()) {
            bar->findChild<QPushButton*>(QStringLiteral("m_btnRefresh"))->click();
            QVERIFY(bar->getProgressState() != PROGRESS_FAILED);
            QVERIFY(!task->failure().isSet());
        }
        QVERIFY(QMetaObject::invokeMethod(&page, "ActionDeleteALL"));
        QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
    }
    if (source == QLatin1String("@full")) {
        // The task's piece went with the task; nothing of it is left.
        QCOMPARE(QDir(answerer.folder).entryList(QDir::Files).size(), 0);
    }
}

// A transfer whose server sends nothing: after 30 s without a byte the row
// says so instead of a speed.
void DownloadingFailuresTest::quietTransferSaysSo()
{
    SilentServer server;
    const QString output = m_downloads + QStringLiteral("/quiet.mp4");
    IDownload* d = CreateDownloadObject(QStringList{server.url(QStringLiteral("quiet.mp4"))},
                                        QStringList{m_downloads + QStringLiteral("/quiet_1.mp4")});
    QWidget centre;
    VideoProgressBar bar(&centre);
    centre.show();
    bar.adoptDownloaderForTesting(d);
    bar.setProgressState(PROGRESS_DOWNLOAD_PAUSED);
    bar.setStart();
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOADING);
    QTest::qWait(5000);
    QVERIFY2(!bar.downInfoText().contains(QLatin1String("no data")), qPrintable(bar.downInfoText()));
    QTRY_VERIFY2_WITH_TIMEOUT(bar.downInfoText().contains(QLatin1String("no data for")), qPrintable(bar.downInfoText()),
                              40000);
    QVERIFY(!bar.downInfoText().contains(QLatin1String("/s")));
    DownloadTask* task = bar.findChild<DownloadTask*>();
    QVERIFY(task->secondsWithoutData() >= DownloadFailure::kStallSeconds);
    Q_UNUSED(output);
    bar.endTask();
}

void DownloadingFailuresTest::restoredTaskShowsWhatItHas_data()
{
    QTest::addColumn<bool>("sizeKnown");
    QTest::newRow("size known") << true;
    QTest::newRow("size unknown") << false;
}

// A task stored before the program was killed: its list says 0 bytes, the
// disk holds a quarter of the file. The row shows the quarter before any
// transfer, and the first Start resumes from it.
void DownloadingFailuresTest::restoredTaskShowsWhatItHas()
{
    QFETCH(bool, sizeKnown);
    const QString output = m_downloads + QStringLiteral("/clip.mp4");
    const QString piece = m_downloads + QStringLiteral("/clip_1.mp4");
    const qint64 had = m_clip.size() / 4;
    // The list knows the piece by identity from when it was made, empty.
    QVERIFY(TestEnv::writeAll(piece, QByteArray()));
    OwnedFile::Identity made = OwnedFile::identityAt(piece);
    {
        QFile grown(piece);
        QVERIFY(grown.open(QIODevice::Append));
        QCOMPARE(grown.write(m_clip.left(had)), had);
    }
    tagDownloadTask stored = storedTask(m_server.url(QStringLiteral("clip.mp4?page")), output,
                                        m_server.url(QStringLiteral("clip.mp4")), piece, sizeKnown ? m_clip.size() : 0, 0);
    made.size = 0;
    stored.subItems[0].identity = made;
    writeTasks({stored});

    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.InitDownloadTask();
    QCOMPARE(page.barCount(), 1);
    VideoProgressBar* bar = page.bars().first();
    QCOMPARE(bar->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    QVERIFY(bar->findChild<QWidget*>(QStringLiteral("m_labDownInfo"))->isVisibleTo(bar));
    const QString had2 = QOvanUtil::size2String(static_cast<unsigned long long>(had));
    if (sizeKnown) {
        QVERIFY2(qAbs(bar->progressValue() - 25.0f) < 0.5f, qPrintable(QString::number(bar->progressValue())));
        QVERIFY2(bar->downInfoText().startsWith(
                     had2 + QLatin1Char('/') + QOvanUtil::size2String(static_cast<unsigned long long>(m_clip.size()))),
                 qPrintable(bar->downInfoText()));
    } else {
        QVERIFY2(bar->downInfoText().startsWith(had2 + QLatin1Char('/')), qPrintable(bar->downInfoText()));
    }
    bar->setStart();
    QVERIFY(finished.wait(30000) || finished.count() == 1);
    QCOMPARE(readAll(output), m_clip);
    QVERIFY(!QFile::exists(piece));
    QVERIFY(page.MainWindowExit());
}

// A playlist served as video/mp4 is analysed as the playlist it is: its
// pieces are downloaded and joined into a real video.
void DownloadingFailuresTest::playlistKnownByContent()
{
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.AddDowningBar(m_server.url(QStringLiteral("typed/show.mp4")));
    QVERIFY(finished.wait(60000) || finished.count() == 1);
    const QString output = finished.first().at(0).toString();
    QVERIFY2(QFileInfo(output).size() > 1000, qPrintable(output));
    QVERIFY(MediaFixtures::probeDuration(output) > 1.5);
    QVERIFY(page.MainWindowExit());
}

void DownloadingFailuresTest::pieceNamingLocalFilesIsNotJoined_data()
{
    QTest::addColumn<QString>("inner"); // what the crafted piece says
    QTest::newRow("playlist, absolute file path")
        << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\nfile:%1\n#EXT-X-ENDLIST\n";
    QTest::newRow("playlist, plain absolute path")
        << "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:1.0,\n%1\n#EXT-X-ENDLIST\n";
    QTest::newRow("join list") << "ffconcat version 1.0\nfile '%1'\n";
}

// A site's playlist whose first piece is itself a playlist (or a join list)
// naming a file of the user's: the join never reads that file; the task
// fails its join and nothing is listed.
void DownloadingFailuresTest::pieceNamingLocalFilesIsNotJoined()
{
    QFETCH(QString, inner);
    const QString secret = m_place->path() + QStringLiteral("/Documents/private.ts");
    QVERIFY(QDir().mkpath(QFileInfo(secret).path()));
    QVERIFY(MediaFixtures::makeVideo(secret, 2.0));
    QVERIFY(m_server.writeFile(QStringLiteral("crafted/piece1.ts"), inner.arg(secret).toUtf8()));
    QVERIFY(m_server.writeFile(QStringLiteral("crafted/list.m3u8"),
                               "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\npiece1.ts\n"
                               "#EXTINF:1.0,\n/hls/seg2.ts\n#EXT-X-ENDLIST\n"));
    // Reading a file moves its access time forward (the folder is ours, so
    // strictatime is not needed: the time starts far in the past).
    const QDateTime past = QDateTime::currentDateTime().addDays(-30);
    {
        QFile f(secret);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(past, QFileDevice::FileAccessTime));
    }

    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.AddDowningBar(m_server.url(QStringLiteral("crafted/list.m3u8")));
    VideoProgressBar* bar = page.bars().first();
    QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 30000);
    QVERIFY(bar->joinFailed());
    QVERIFY2(bar->failureText().contains(QLatin1String("could not be joined")), qPrintable(bar->failureText()));
    QCOMPARE(finished.count(), 0);
    QVERIFY(!QFile::exists(bar->outputPath()));
    QCOMPARE(QFileInfo(secret).lastRead().toSecsSinceEpoch(), past.toSecsSinceEpoch());
    QVERIFY(page.MainWindowExit());
}

// 200 stored tasks: the count is right as soon as the list is read, the rows
// come once the window shows, and anything needing all rows gets them.
void DownloadingFailuresTest::storedRowsComeAfterTheWindow()
{
    const int kTasks = 200;
    QList<tagDownloadTask> tasks;
    for (int i = 0; i < kTasks; ++i) {
        const QString output = m_downloads + QStringLiteral("/clip%1.mp4").arg(i);
        const QString piece = m_downloads + QStringLiteral("/clip%1_1.mp4").arg(i);
        QVERIFY(TestEnv::writeAll(piece, m_clip.left(1000 + i)));
        tasks << storedTask(m_server.url(QStringLiteral("clip.mp4?task=%1").arg(i)), output,
                            m_server.url(QStringLiteral("clip.mp4")), piece, m_clip.size(), 1000 + i);
    }
    writeTasks(tasks);

    QWidget window;
    DownloadingWidget page(&window);
    QSignalSpy counts(&page, &DownloadingWidget::emitDowningCount);
    QElapsedTimer clock;
    clock.start();
    page.InitDownloadTask();
    const qint64 readMs = clock.elapsed();
    QCOMPARE(counts.count(), 1);
    QCOMPARE(counts.last().at(0).toInt(), kTasks);
    // Nothing is made while the window is not on screen.
    QTest::qWait(100);
    QCOMPARE(page.pendingRowCount(), kTasks);

    clock.restart();
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(page.pendingRowCount(), 0, 30000);
    const qint64 fillMs = clock.elapsed();
    qInfo("200 stored tasks: list read in %lld ms before the window, rows made in %lld ms after it", readMs, fillMs);
    QCOMPARE(page.barCount(), kTasks);
    for (int i = 0; i < kTasks; ++i)
        QCOMPARE(page.bars().at(i)->getURL(), tasks.at(i).url);
    QCOMPARE(page.bars().first()->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);

    // A list saved while rows are still to be made keeps every task.
    {
        QWidget other;
        DownloadingWidget second(&other);
        second.InitDownloadTask();
        QCOMPARE(second.pendingRowCount(), kTasks);
        second.saveTaskList();
        QVERIFY(second.flushTaskList(5000));
        DownloadTaskRecord record(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
        QCOMPARE(record.GetDownloadTaskListCount(), kTasks);
        QCOMPARE(record.GetDownloadTaskInfo(kTasks - 1).url, tasks.last().url);
        // A new task makes the rest first: an address already listed is refused.
        ModalAnswerer answerer;
        second.AddDowningBar(tasks.first().url);
        QCOMPARE(second.pendingRowCount(), 0);
        QCOMPARE(second.barCount(), kTasks);
        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY(second.MainWindowExit());
    }
    QVERIFY(page.MainWindowExit());
}

REELKIT_TEST_MAIN(DownloadingFailuresTest)
#include "tst_downloading_failures.moc"
