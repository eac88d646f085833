// The download side as a new user, a damaged disk or an editor of its state
// files would meet it (issue 11): the user's state lives in the per-user data
// folder; a stored list is outside input; quitting during a join keeps the
// file; a stale lock does not stop the program; a server that keeps dropping
// the connection, one that refuses the transfer, and a restart's speed.
// Transfers run against real servers on loopback.
#include "apppaths.h"
#include "testenv.h"

#include "appsettings.h"
#include "downloading_support.h"
#include "downloadinganalythread.h"
#include "downloadingwidget.h"
#include "downloadtaskrecord.h"
#include "droppingserver.h"
#include "firewaredownimpl.h"
#include "httpdownloadimpl.h"
#include "listfilestore.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "preferences.h"
#include "qovanutil.h"
#include "shellstartup.h"
#include "singleinstance.h"
#include "singlevideopluginshandle.h"
#include "taskreaper.h"
#include "videoprogressbar.h"

#include <QDirIterator>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QLockFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>

namespace {

const qint64 kClipSize = 640 * 1024;

// Every file under folder with its bytes (links as "-> target").
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo fi(path);
        if (fi.isSymLink())
            files.insert(path, "-> " + fi.symLinkTarget().toUtf8());
        else if (fi.isFile())
            files.insert(path, TestEnv::readAll(path));
        else
            files.insert(path, "<dir>");
    }
    return files;
}

QList<tagDownloadTask> storedTasks()
{
    DownloadTaskRecord record(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
    QList<tagDownloadTask> tasks;
    for (int i = 0; i < record.GetDownloadTaskListCount(); ++i)
        tasks << record.GetDownloadTaskInfo(i);
    return tasks;
}

void writeTasks(const QList<tagDownloadTask>& tasks)
{
    DownloadTaskRecord record(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
    record.ReplaceAllTasks(tasks);
}

tagDownloadTask storedTask(const QString& url, const QString& local, const QStringList& pieceUrls,
                           const QStringList& pieceFiles, qint64 total)
{
    tagDownloadTask t;
    t.url = url;
    t.local = local;
    t.state = QStringLiteral("Download");
    t.totalSize = total;
    for (int i = 0; i < pieceUrls.size(); ++i) {
        tagDownloadSubItem s;
        s.url = pieceUrls.at(i);
        s.local = pieceFiles.at(i);
        s.ReciveSize = QFileInfo(pieceFiles.at(i)).size();
        t.subItems << s;
    }
    return t;
}

// The real site-analysis library with a join slowed down: a join that
// takes its time, as a long one does, so that the program can quit during it.
std::atomic<int> s_mergeDelayMs{0};
IVideoPlugins s_slowPlugins;

int slowMerge(const char* output, const char* first, const char* second, int mediaType)
{
    QThread::msleep(static_cast<unsigned long>(s_mergeDelayMs.load()));
    return SingleVideoPluginsHandle::getInstance()->VideoPlugins()->MergeFiles(output, first, second, mediaType);
}

// The environment of the built program run offscreen with home as its home
// folder, its settings, data, cache and runtime folders all below it.
QProcessEnvironment appEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + "/.config");
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + "/.local/share");
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home + "/.cache");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + "/runtime");
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

QString appBinary()
{
    return QStringLiteral(REELKIT_BINARY_DIR) + QStringLiteral("/Reelkit.app/Contents/MacOS/Reelkit");
}

} // namespace

class HardeningTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // 1. State belongs to the user.
    void dataFolderIsInTheTestHome();
    void listsLiveInTheDataFolder();
    void bundleListsMoveOnce();
    void writeFailureIsToldOnce();

    // 2. Stored files are outside input.
    void storedList_data();
    void storedList();
    void deepListIsSetAsideEverywhere();

    // 3. Quit during a join.
    void quitDuringJoin_data();
    void quitDuringJoin();

    // 4. A lock file that names nobody.
    void unreadableLockIsStale_data();
    void unreadableLockIsStale();
    void silentInstanceIsReported();

    // 5. Paste of any address: the page decides.
    void pageDecidesOnPastedText_data();
    void pageDecidesOnPastedText();

    // 7. A server that drops at the same byte and ignores ranges.
    void droppingServerFailsTheTask();
    // 8. Refused at the first transfer request.
    void refusedTransferLeavesNoFile();
    // 9. The speed after a restart.
    void speedCountsOnlyThisRun();

private:
    NginxServer m_server;
    QByteArray m_clip;
    QScopedPointer<QTemporaryDir> m_place;
    QString m_downloads; // the download folder
    QString m_outside;   // files of the user's outside it
};

void HardeningTest::initTestCase()
{
    QVERIFY2(m_server.start(QStringLiteral(
                 "    location /headonly/ { if ($request_method = GET) { return 403; }\n"
                 "        rewrite ^/headonly/(.*)$ /$1 break; }\n")),
             qPrintable(m_server.errorText()));
    m_clip = paddedVideo(kClipSize, 11);
    QVERIFY(!m_clip.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), m_clip));
    QVERIFY(m_server.writeFile(QStringLiteral("big.bin"), MediaFixtures::patternBytes(4 * 1024 * 1024, 12)));
    // Two real pieces of one video, listed as an HLS playlist.
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + QStringLiteral("/hls/seg1.ts"), 1.0));
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + QStringLiteral("/hls/seg2.ts"), 1.0));
    QVERIFY(m_server.writeFile(QStringLiteral("hls/list.m3u8"),
                               "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                               "#EXTINF:1.0,\nseg1.ts\n#EXTINF:1.0,\nseg2.ts\n#EXT-X-ENDLIST\n"));
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("clip.mp4")));
    FirewareDownImpl::setBackoffScaleForTests(0.01);
    downloadSpace::HttpDownloadImpl::setRetryScaleForTests(0.01);
    IVideoPlugins* real = SingleVideoPluginsHandle::getInstance()->VideoPlugins();
    QVERIFY(real);
    s_slowPlugins = *real;
    s_slowPlugins.MergeFiles = &slowMerge;
}

void HardeningTest::init()
{
    TestEnv::freshResources();
    m_place.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/place-XXXXXX")));
    m_downloads = m_place->path() + QStringLiteral("/Downloads");
    m_outside = m_place->path() + QStringLiteral("/Documents");
    QVERIFY(QDir().mkpath(m_downloads));
    QVERIFY(QDir().mkpath(m_outside));
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, m_downloads);
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, false);
    DownloadingWidget::setExitWaitForTesting(0);
    DownloadingAnalyThread::setPluginsForTesting(nullptr);
    s_mergeDelayMs = 0;
}

void HardeningTest::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(DownloadingAnalyThread::RunningJobs(), 0, 15000);
    DownloadingAnalyThread::setPluginsForTesting(nullptr);
    DownloadingWidget::setExitWaitForTesting(0);
}

// ---------------------------------------------------------------------------
// 1. State belongs to the user

void HardeningTest::dataFolderIsInTheTestHome()
{
    // Tests write their lists inside their temporary home, never the real one
    // or the bundle; the program's own default is the user's data location.
    QVERIFY2(AppPaths::dataDir().startsWith(TestEnv::home() + QLatin1Char('/')), qPrintable(AppPaths::dataDir()));
    QVERIFY(QFileInfo(AppPaths::dataDir()).isDir());
    const QString generic = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QVERIFY2(generic.startsWith(TestEnv::home() + QLatin1Char('/')), qPrintable(generic));
    for (AppPaths::DataFile f : AppPaths::movableDataFiles())
        QVERIFY(!AppPaths::dataFile(f).startsWith(QOvanUtil::getResourcePath()));
}

void HardeningTest::listsLiveInTheDataFolder()
{
    ModalAnswerer answerer;
    {
        QWidget centre;
        DownloadingWidget page(&centre);
        centre.show();
        page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
        QVERIFY(page.flushTaskList(5000));
        QVERIFY(page.MainWindowExit());
    }
    QVERIFY(QFileInfo::exists(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList)));
    // Nothing is written into the bundle's resources folder.
    QVERIFY(!QFileInfo::exists(QOvanUtil::getResourcePath() + QStringLiteral("/downloadTaskList.xml")));
    QCOMPARE(DownloadTaskRecord::defaultPath(), AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
}

void HardeningTest::bundleListsMoveOnce()
{
    const QString res = QOvanUtil::getResourcePath();
    const QString data = AppPaths::dataDir();
    QVERIFY(TestEnv::writeAll(res + "/downloadTaskList.xml", "<List><item url=\"http://a.invalid/\"/></List>"));
    QVERIFY(TestEnv::writeAll(res + "/downlaodedlist.xml", "<List>old downloaded</List>"));
    QVERIFY(TestEnv::writeAll(res + "/convertedlist.xml", "<List>old converted</List>"));
    QVERIFY(TestEnv::writeAll(res + "/Log.txt", "old log"));
    // The user's newer list is there already: it is never replaced.
    QVERIFY(TestEnv::writeAll(data + "/convertedlist.xml", "<List>newer converted</List>"));
    // A link at a list's name, leading nowhere: it is not followed, nor replaced.
    QVERIFY(TestEnv::writeAll(res + "/bookmark.xml", "<List>old sites</List>"));
    const QString outside = m_place->path() + "/outside-bookmarks.xml";
    QVERIFY(QFile::link(outside, data + "/bookmark.xml"));
    const QByteArray shippedFormats = TestEnv::readAll(res + "/format.xml");

    const QStringList moved = AppPaths::migrateFromResources();
    QCOMPARE(moved, (QStringList{"downloadTaskList.xml", "downlaodedlist.xml", "Log.txt"}));
    QCOMPARE(TestEnv::readAll(data + "/downloadTaskList.xml"), QByteArray("<List><item url=\"http://a.invalid/\"/></List>"));
    QVERIFY(!QFileInfo::exists(res + "/downloadTaskList.xml"));
    QCOMPARE(TestEnv::readAll(data + "/downlaodedlist.xml"), QByteArray("<List>old downloaded</List>"));
    QCOMPARE(TestEnv::readAll(data + "/Log.txt"), QByteArray("old log"));
    QCOMPARE(TestEnv::readAll(data + "/convertedlist.xml"), QByteArray("<List>newer converted</List>"));
    QCOMPARE(TestEnv::readAll(res + "/convertedlist.xml"), QByteArray("<List>old converted</List>"));
    QVERIFY(!QFileInfo::exists(outside));
    QCOMPARE(QFileInfo(data + "/bookmark.xml").symLinkTarget(), outside);
    QCOMPARE(TestEnv::readAll(res + "/bookmark.xml"), QByteArray("<List>old sites</List>"));
    // The shipped catalogue is an asset of the bundle: it stays.
    QCOMPARE(TestEnv::readAll(res + "/format.xml"), shippedFormats);
    QVERIFY(!QFileInfo::exists(data + "/format.xml"));

    // A second start moves nothing and changes nothing.
    QVERIFY(TestEnv::writeAll(res + "/downloadTaskList.xml", "<List/>"));
    QVERIFY(AppPaths::migrateFromResources().isEmpty());
    QCOMPARE(TestEnv::readAll(data + "/downloadTaskList.xml"), QByteArray("<List><item url=\"http://a.invalid/\"/></List>"));
}

void HardeningTest::writeFailureIsToldOnce()
{
    // A data folder that cannot be made: where a folder should be, a file.
    QVERIFY(TestEnv::writeAll(m_place->path() + "/blocked", "a file"));
    AppPaths::setDataDirForTesting(m_place->path() + "/blocked/data");
    ListFileStore::resetWriteFailureReportForTesting();
    ShellStartup::prepareUserState();
    ModalAnswerer answerer;
    {
        QWidget centre;
        DownloadingWidget page(&centre);
        centre.show();
        page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
        page.flushTaskList(5000);
        page.AddDowningBar(m_server.url(QStringLiteral("status/403")));
        page.flushTaskList(5000);
        const QString expected = ShellStartup::writeFailureMessage(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
        QTRY_VERIFY_WITH_TIMEOUT(answerer.messages.contains(expected), 5000);
        QTest::qWait(300);
        QCOMPARE(answerer.messages.count(expected), 1);
        // Another list that cannot be written is not told a second time.
        QDomDocument doc;
        doc.appendChild(doc.createElement(QStringLiteral("List")));
        QVERIFY(!ListFileStore::save(AppPaths::dataFile(AppPaths::DataFile::DownloadedList), doc));
        QTest::qWait(300);
        QCOMPARE(answerer.messages.count(expected), 1);
        QCOMPARE(answerer.messages.size(), 1);
        QVERIFY(page.MainWindowExit());
    }
    ListFileStore::setWriteFailureHandler(nullptr);
    ListFileStore::setReadProblemHandler(nullptr);
    ListFileStore::resetWriteFailureReportForTesting();
}

// ---------------------------------------------------------------------------
// 2. Stored files are outside input

void HardeningTest::storedList_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");        // rows restored
    QTest::addColumn<int>("resumable");   // of them, paused downloads that finish on Resume All
    QTest::addColumn<bool>("setAside");   // the list was refused and kept as .bad

    QTest::newRow("nested") << "nested" << 0 << 0 << true;
    QTest::newRow("huge") << "huge" << 0 << 0 << true;
    QTest::newRow("output outside the download folder") << "outsideOutput" << 1 << 0 << false;
    QTest::newRow("piece outside the download folder") << "outsidePiece" << 1 << 0 << false;
    QTest::newRow("piece path climbing out") << "climbingPiece" << 1 << 0 << false;
    QTest::newRow("output through a linked folder") << "linkedFolder" << 1 << 0 << false;
    QTest::newRow("symlinked piece path") << "linkedPiece" << 1 << 0 << false;
    QTest::newRow("duplicate entries") << "duplicates" << 1 << 1 << false;
    QTest::newRow("one output, two addresses") << "sharedOutput" << 2 << 1 << false;
    QTest::newRow("plain piece name") << "plainName" << 1 << 1 << false;
    // A single piece written straight into the output, where a file the task
    // did not write stands (its size is not the one the task recorded): the
    // user's file is never appended to, cut, listed or deleted.
    QTest::newRow("piece = output, a user's file larger than the download") << "userLarger" << 1 << 0 << false;
    QTest::newRow("piece = output, a user's file smaller than the download") << "userSmaller" << 1 << 0 << false;
    QTest::newRow("piece = output, a user's file as large as the download") << "userEqual" << 1 << 0 << false;
    // The task's own bytes, as it recorded them: resumed.
    QTest::newRow("piece = output, the task's own bytes") << "ownOutput" << 1 << 1 << false;
}

void HardeningTest::storedList()
{
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(int, resumable);
    QFETCH(bool, setAside);

    const QString clipUrl = m_server.url(QStringLiteral("clip.mp4"));
    const QString page1 = m_server.url(QStringLiteral("clip.mp4?page=1"));
    const QString page2 = m_server.url(QStringLiteral("clip.mp4?page=2"));
    const QString victim = m_outside + QStringLiteral("/victim.mp4");
    QVERIFY(TestEnv::writeAll(victim, "the user's own file, not a download"));
    const QString output = m_downloads + QStringLiteral("/clip.mp4");
    const QString piece = m_downloads + QStringLiteral("/clip_1.mp4");
    const QString list = AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList);
    // A user's file inside the download folder that must come out untouched.
    QByteArray userBytes;

    if (kind == QLatin1String("nested")) {
        QByteArray doc = "<?xml version=\"1.0\"?>\n<List>";
        for (int i = 0; i < 100000; ++i)
            doc += "<item>";
        QVERIFY(TestEnv::writeAll(list, doc));
    } else if (kind == QLatin1String("huge")) {
        QByteArray doc = "<?xml version=\"1.0\"?>\n<List><item url=\"" + clipUrl.toUtf8() + "\" state=\"Analysis\"/>";
        doc += "<!--" + QByteArray(9 * 1024 * 1024, 'x') + "--></List>";
        QVERIFY(TestEnv::writeAll(list, doc));
    } else if (kind == QLatin1String("outsideOutput")) {
        writeTasks({storedTask(page1, victim, {clipUrl}, {victim}, kClipSize)});
    } else if (kind == QLatin1String("outsidePiece")) {
        writeTasks({storedTask(page1, output, {clipUrl}, {victim}, kClipSize)});
    } else if (kind == QLatin1String("climbingPiece")) {
        writeTasks({storedTask(page1, output, {clipUrl}, {m_downloads + "/../Documents/victim.mp4"}, kClipSize)});
    } else if (kind == QLatin1String("linkedFolder")) {
        QVERIFY(QFile::link(m_outside, m_downloads + "/shortcut"));
        const QString through = m_downloads + "/shortcut/victim.mp4";
        writeTasks({storedTask(page1, through, {clipUrl}, {through}, kClipSize)});
    } else if (kind == QLatin1String("linkedPiece")) {
        QVERIFY(QFile::link(victim, piece));
        writeTasks({storedTask(page1, output, {clipUrl}, {piece}, kClipSize)});
    } else if (kind == QLatin1String("duplicates")) {
        QVERIFY(TestEnv::writeAll(piece, m_clip.left(1000)));
        const tagDownloadTask t = storedTask(page1, output, {clipUrl}, {piece}, kClipSize);
        writeTasks({t, t});
    } else if (kind == QLatin1String("sharedOutput")) {
        QVERIFY(TestEnv::writeAll(piece, m_clip.left(1000)));
        writeTasks({storedTask(page1, output, {clipUrl}, {piece}, kClipSize),
                    storedTask(page2, output, {clipUrl}, {piece}, kClipSize)});
    } else if (kind.startsWith(QLatin1String("user"))) {
        const qint64 size = kind == QLatin1String("userLarger")    ? kClipSize + 4096
                            : kind == QLatin1String("userSmaller") ? 5000
                                                                   : kClipSize;
        userBytes = MediaFixtures::patternBytes(size, 99);
        QVERIFY(TestEnv::writeAll(output, userBytes));
        tagDownloadTask t = storedTask(page1, output, {clipUrl}, {output}, kClipSize);
        t.subItems[0].ReciveSize = 1000; // what the list says the task wrote
        writeTasks({t});
    } else if (kind == QLatin1String("ownOutput")) {
        QVERIFY(TestEnv::writeAll(output, m_clip.left(1000)));
        writeTasks({storedTask(page1, output, {clipUrl}, {output}, kClipSize)});
    } else if (kind == QLatin1String("plainName")) {
        QVERIFY(TestEnv::writeAll(piece, m_clip.left(1000)));
        tagDownloadTask t = storedTask(page1, output, {clipUrl}, {piece}, kClipSize);
        t.subItems[0].local = QStringLiteral("clip_1.mp4");
        writeTasks({t});
    }
    const QMap<QString, QByteArray> outsideBefore = snapshot(m_outside);

    ModalAnswerer answerer;
    {
        QWidget centre;
        DownloadingWidget page(&centre);
        centre.show();
        QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
        page.InitDownloadTask();
        QCOMPARE(page.barCount(), rows);
        int paused = 0;
        for (VideoProgressBar* bar : page.bars()) {
            if (bar->getProgressState() == PROGRESS_DOWNLOAD_PAUSED) {
                ++paused;
            } else {
                // Not trusted: analysed again, as for a task without a path.
                QCOMPARE(bar->getProgressState(), PROGRESS_FAILED);
                QVERIFY(bar->analysisFailed());
                QVERIFY(!bar->downloader());
            }
        }
        QCOMPARE(paused, resumable);
        QCOMPARE(QFileInfo::exists(list + QStringLiteral(".bad")), setAside);

        // The user resumes everything, then deletes everything.
        page.findChild<QPushButton*>(QStringLiteral("m_btnResumeAll"))->click();
        if (resumable) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), resumable, 30000);
            QCOMPARE(finished.first().at(0).toString(), output);
            QCOMPARE(TestEnv::readAll(output), m_clip);
        } else {
            QTest::qWait(500);
            QCOMPARE(finished.count(), 0);
        }
        if (!userBytes.isEmpty()) {
            QCOMPARE(TestEnv::readAll(output), userBytes);
            // Refresh analyses it again: the download comes into a fresh
            // name beside the user's file.
            VideoProgressBar* bar = page.bars().first();
            bar->findChild<QPushButton*>(QStringLiteral("m_btnRefresh"))->click();
            QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
            const QString fresh = finished.first().at(0).toString();
            QVERIFY2(fresh != output && QFileInfo(fresh).absolutePath() == m_downloads, qPrintable(fresh));
            QCOMPARE(TestEnv::readAll(fresh), m_clip);
            QCOMPARE(TestEnv::readAll(output), userBytes);
        }
        QVERIFY(QMetaObject::invokeMethod(&page, "ActionDeleteALL"));
        QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 10000);
        if (!userBytes.isEmpty())
            QCOMPARE(TestEnv::readAll(output), userBytes);
        // The program goes on: a new task is taken as usual.
        page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
        QCOMPARE(page.barCount(), 1);
        QVERIFY(page.MainWindowExit());
    }
    // Nothing outside the download folder changed.
    QCOMPARE(snapshot(m_outside), outsideBefore);
    QCOMPARE(TestEnv::readAll(victim), QByteArray("the user's own file, not a download"));
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 10000);
}

// Every list file is refused before parsing when it nests too deep; the
// program starts with an empty list and keeps the file aside.
void HardeningTest::deepListIsSetAsideEverywhere()
{
    QByteArray deep = "<?xml version=\"1.0\"?>\n<List>";
    for (int i = 0; i < 100000; ++i)
        deep += "<item>";
    QDomDocument doc;
    QString why;
    QCOMPARE(ListFileStore::parse(deep, &doc, &why), ListFileStore::ReadResult::TooDeep);
    QCOMPARE(ListFileStore::parse(QByteArray(ListFileStore::kMaxBytes + 1, ' '), &doc, &why),
             ListFileStore::ReadResult::TooLarge);
    QCOMPARE(ListFileStore::parse("<!DOCTYPE List [<!ENTITY a \"b\">]><List>&a;</List>", &doc, &why),
             ListFileStore::ReadResult::Unparsable);
    QCOMPARE(ListFileStore::parse("<List><item url=\"x\"/></List>", &doc, &why), ListFileStore::ReadResult::Parsed);

    // The real program, with every list nested deep, starts and runs.
    for (AppPaths::DataFile f : {AppPaths::DataFile::DownloadTaskList, AppPaths::DataFile::DownloadedList,
                                 AppPaths::DataFile::ConvertedList})
        QVERIFY(TestEnv::writeAll(AppPaths::dataFile(f), deep));
    const QString home = m_place->path() + QStringLiteral("/home");
    const QString data = home + QStringLiteral("/.local/share/Lumenforge/Reelkit");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(home + "/runtime"));
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (AppPaths::DataFile f : {AppPaths::DataFile::DownloadTaskList, AppPaths::DataFile::DownloadedList,
                                 AppPaths::DataFile::ConvertedList})
        QVERIFY(QFile::copy(AppPaths::dataFile(f), data + QLatin1Char('/') + AppPaths::dataFileName(f)));
    // Every data file is there already, so that the program's one-time move
    // takes nothing out of the build's bundle.
    QVERIFY(TestEnv::writeAll(data + "/bookmark.xml", "<?xml version=\"1.0\"?>\n<List/>\n"));
    QVERIFY(TestEnv::writeAll(data + "/Log.txt", ""));
    QProcess app;
    app.setProcessEnvironment(appEnvironment(home));
    app.setProcessChannelMode(QProcess::MergedChannels);
    app.start(appBinary(), QStringList());
    QVERIFY(app.waitForStarted(10000));
    // Each list is kept aside once read; the program is still running.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data + "/downloadTaskList.xml.bad")
                                 && QFileInfo::exists(data + "/downlaodedlist.xml.bad")
                                 && QFileInfo::exists(data + "/convertedlist.xml.bad"),
                             20000);
    QTest::qWait(500);
    QCOMPARE(app.state(), QProcess::Running);
    app.kill();
    app.waitForFinished(5000);
}

// ---------------------------------------------------------------------------
// 3. Quit during a join

void HardeningTest::quitDuringJoin_data()
{
    QTest::addColumn<int>("mergeDelayMs"); // how long the real join is held up
    QTest::addColumn<int>("exitWaitMs");   // how long quitting waits for it
    QTest::addColumn<bool>("finishes");    // the join ends within the wait
    QTest::newRow("join ends while quitting waits") << 1500 << 8000 << true;
    QTest::newRow("join outlasts the wait") << 3000 << 300 << false;
}

void HardeningTest::quitDuringJoin()
{
    QFETCH(int, mergeDelayMs);
    QFETCH(int, exitWaitMs);
    QFETCH(bool, finishes);
    const QString address = m_server.url(QStringLiteral("hls/list.m3u8"));

    s_mergeDelayMs = mergeDelayMs;
    DownloadingAnalyThread::setPluginsForTesting(&s_slowPlugins);
    DownloadingWidget::setExitWaitForTesting(exitWaitMs);
    ModalAnswerer answerer;
    QString output;
    QStringList pieces;
    {
        QWidget centre;
        DownloadingWidget page(&centre);
        centre.show();
        QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
        page.AddDowningBar(address);
        VideoProgressBar* bar = page.bars().first();
        QTRY_VERIFY_WITH_TIMEOUT(bar->isJoining(), 30000);
        output = bar->outputPath();
        pieces = bar->downloader()->GetFileList();
        QCOMPARE(pieces.size(), 2);

        // The user quits while the pieces are being joined. Quitting waits
        // for the join without running an event loop (nothing queued before
        // it runs inside it) and no longer than its limit.
        bool eventLoopRan = false;
        QTimer::singleShot(0, &page, [&eventLoopRan]() { eventLoopRan = true; });
        QElapsedTimer quitting;
        quitting.start();
        QVERIFY(page.MainWindowExit());
        QVERIFY2(quitting.elapsed() < exitWaitMs + 2000, qPrintable(QString::number(quitting.elapsed())));
        QVERIFY(!eventLoopRan);
        if (finishes) {
            // Recorded as finished: listed as downloaded, not stored again.
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.first().at(0).toString(), output);
            QCOMPARE(finished.first().at(1).toString(), address);
            QCOMPARE(page.barCount(), 0);
        } else {
            QCOMPARE(finished.count(), 0);
        }
    }
    // The join's thread ends in its own time.
    QTRY_COMPARE_WITH_TIMEOUT(DownloadingAnalyThread::RunningJobs(), 0, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 20000);
    DownloadingAnalyThread::setPluginsForTesting(nullptr);

    const QList<tagDownloadTask> stored = storedTasks();
    if (finishes) {
        QVERIFY(stored.isEmpty());
        QVERIFY(MediaFixtures::probeDuration(output) > 1.5);
        for (const QString& p : pieces)
            QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
        return;
    }
    // Never both gone: the pieces stay whole, no output was left, and the
    // task is stored to finish at the next start.
    QVERIFY(!QFileInfo::exists(output));
    for (const QString& p : pieces)
        QVERIFY2(QFileInfo(p).size() > 0, qPrintable(p));
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().state, QStringLiteral("Download"));
    QCOMPARE(stored.first().subItems.size(), 2);
    for (const tagDownloadSubItem& s : stored.first().subItems)
        QCOMPARE(s.ReciveSize, QFileInfo(s.local).size());

    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.InitDownloadTask();
    QCOMPARE(page.barCount(), 1);
    QCOMPARE(page.bars().first()->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    page.bars().first()->setStart();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().at(0).toString(), output);
    QVERIFY(MediaFixtures::probeDuration(output) > 1.5);
    QVERIFY(page.MainWindowExit());
}

// ---------------------------------------------------------------------------
// 4. Lock files

void HardeningTest::unreadableLockIsStale_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("cut short") << QByteArray("12");
    QTest::newRow("garbage") << QByteArray("\xff\xfe not a lock \n\n\n");
}

void HardeningTest::unreadableLockIsStale()
{
    QFETCH(QByteArray, content);
    SingleInstance::setAnswerWaitForTesting(300);
    const QString key = m_place->path() + QStringLiteral("/data-a");
    {
        SingleInstance probe(key);
        QVERIFY(TestEnv::writeAll(probe.lockPath(), content));
    }
    SingleInstance first(key);
    QVERIFY(first.start());
    QCOMPARE(first.outcome(), SingleInstance::Outcome::Running);
    // It is a real instance now: a second start reaches it.
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    {
        SingleInstance second(key);
        QVERIFY(!second.start());
        QCOMPARE(second.outcome(), SingleInstance::Outcome::OtherAnswered);
    }
    QVERIFY(asked.wait(5000));
    SingleInstance::setAnswerWaitForTesting(0);
}

void HardeningTest::silentInstanceIsReported()
{
    // A lock held by a live process that does not answer (a hung program).
    QProcess holder;
    holder.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    QVERIFY(holder.waitForStarted(5000));
    // The lock names the holder as QLockFile does: pid, program name, host.
    const QByteArray lock = QByteArray::number(holder.processId()) + "\nsleep\n"
        + QSysInfo::machineHostName().toUtf8() + "\n";

    // In process: the start gives up and says why.
    SingleInstance::setAnswerWaitForTesting(300);
    {
        const QString key = m_place->path() + QStringLiteral("/data-b");
        SingleInstance probe(key);
        QVERIFY(TestEnv::writeAll(probe.lockPath(), lock));
        SingleInstance second(key);
        QVERIFY(!second.start());
        QCOMPARE(second.outcome(), SingleInstance::Outcome::OtherSilent);
        QVERIFY(QFileInfo::exists(probe.lockPath())); // a live owner's lock is left alone
    }
    SingleInstance::setAnswerWaitForTesting(0);

    // The real program says so on the terminal and ends with a failure.
    const QString home = m_place->path() + QStringLiteral("/home");
    const QString data = home + QStringLiteral("/.local/share/Lumenforge/Reelkit");
    QVERIFY(QDir().mkpath(data));
    QVERIFY(QDir().mkpath(home + "/runtime"));
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", (home + "/runtime").toUtf8());
    const QString key = SingleInstance::keyFor(data);
    const QString lockPath = SingleInstance(key).lockPath();
    qputenv("XDG_RUNTIME_DIR", runtime);
    QVERIFY(lockPath.startsWith(home + "/runtime/"));
    QVERIFY(TestEnv::writeAll(lockPath, lock));

    QProcess app;
    app.setProcessEnvironment(appEnvironment(home));
    app.start(appBinary(), QStringList());
    QVERIFY(app.waitForFinished(30000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 1);
    const QByteArray said = app.readAllStandardError();
    QVERIFY2(said.contains("already running") && said.contains("does not answer"), said.constData());
    holder.kill();
    holder.waitForFinished(5000);
}

// ---------------------------------------------------------------------------
// 5. The page decides on pasted text

void HardeningTest::pageDecidesOnPastedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::newRow("stream") << "rtmp://127.0.0.1:1/vod/x.flv" << true;
    QTest::newRow("web page") << "http://127.0.0.1:1/watch?v=1" << true;
    QTest::newRow("two lines") << "http://a.invalid/1\nhttp://b.invalid/2" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
}

void HardeningTest::pageDecidesOnPastedText()
{
    QFETCH(QString, text);
    QFETCH(bool, taken);
    ModalAnswerer answerer;
    answerer.acceptChoice = false;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(text);
    QCOMPARE(page.barCount(), taken ? 1 : 0);
    if (!taken)
        QTRY_COMPARE(answerer.messages.size(), 1);
    QVERIFY(QMetaObject::invokeMethod(&page, "ActionDeleteALL"));
}

// ---------------------------------------------------------------------------
// 7, 8, 9. Transfers

void HardeningTest::droppingServerFailsTheTask()
{
    const QByteArray content = MediaFixtures::patternBytes(300 * 1024, 21);
    DroppingServer server(content, 100 * 1024);
    QVERIFY(server.isListening());
    const QString file = m_downloads + QStringLiteral("/dropped.mp4");
    IDownload* d = CreateDownloadObject(QStringList{server.url(QStringLiteral("dropped.mp4"))}, QStringList{file});
    QVERIFY(d);
    QSignalSpy result(d, &IDownload::DownloadFinish);
    d->start();
    // Bytes already had are no progress: after a bounded number of tries the
    // task fails (and its row offers Refresh) instead of fetching for ever.
    QVERIFY2(result.wait(60000) || result.count() == 1, "the transfer did not end");
    QCOMPARE(result.count(), 1);
    QCOMPARE(result.first().first().value<tagDownloadResult>(), DOWNLOAD_RESULT_FAILED);
    QVERIFY2(server.getRequests() <= 40, qPrintable(QString::number(server.getRequests())));
    QVERIFY(d->wait(5000));
    // What arrived is kept for a later try, and it is the file's beginning.
    QCOMPARE(TestEnv::readAll(file), content.left(100 * 1024));
    delete d;
}

void HardeningTest::refusedTransferLeavesNoFile()
{
    // The size request (HEAD) succeeds; the transfer itself is refused.
    const QString url = m_server.url(QStringLiteral("headonly/clip.mp4"));
    const QString file = m_downloads + QStringLiteral("/refused.mp4");
    {
        FirewareDownImpl transfer;
        const int rc = transfer.startDownload(url, file);
        QCOMPARE(rc, int(FirewareDownImpl::ResultHttpStatusBase) + 403);
        QVERIFY(!QFileInfo::exists(file));
    }
    IDownload* d = CreateDownloadObject(QStringList{url}, QStringList{file});
    QSignalSpy result(d, &IDownload::DownloadFinish);
    d->start();
    QVERIFY(result.wait(30000));
    QCOMPARE(result.first().first().value<tagDownloadResult>(), DOWNLOAD_RESULT_REANALYSE);
    QVERIFY(d->wait(5000));
    QVERIFY(!QFileInfo::exists(file));
    delete d;
}

void HardeningTest::speedCountsOnlyThisRun()
{
    // A restarted task with 1.5 MiB on disk, fetched at about 256 KiB/s.
    const QByteArray big = TestEnv::readAll(m_server.root() + QStringLiteral("/big.bin"));
    const QString file = m_downloads + QStringLiteral("/big_1.bin");
    QVERIFY(TestEnv::writeAll(file, big.left(1536 * 1024)));
    IDownload* d = CreateDownloadObject(QStringList{m_server.url(QStringLiteral("slow/big.bin"))}, QStringList{file},
                                        {OwnedFile::identityAt(file)});
    d->start();
    int highest = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3500) {
        QTest::qWait(50);
        highest = qMax(highest, d->Speed());
    }
    // Progress counts what is on disk; the speed only what arrived now.
    QVERIFY(d->Progress() > 1536 * 1024);
    QVERIFY2(highest > 0, "no speed was shown");
    QVERIFY2(highest < 768 * 1024, qPrintable(QString::number(highest)));
    d->Stop();
    QVERIFY(d->wait(10000));
    delete d;
}

REELKIT_TEST_MAIN(HardeningTest)
#include "tst_downloading_hardening.moc"
