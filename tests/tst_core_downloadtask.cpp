// The download task without a window: the states it goes through as calls
// drive it and its questions are answered, over real analyses, transfers and
// joins against nginx on loopback.
#include "appsettings.h"
#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "downloadtask.h"
#include "mediafixtures.h"
#include "paddedvideo.h"
#include "nginxserver.h"
#include "preferences.h"
#include "sitecredentials.h"
#include "taskreaper.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaEnum>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

using State = DownloadTask::State;

QString nameOf(State state)
{
    return QLatin1String(QMetaEnum::fromType<State>().valueToKey(int(state)));
}

// The states a task went through, in order.
QStringList statesOf(const QSignalSpy& spy)
{
    QStringList names;
    for (const QList<QVariant>& args : spy)
        names << nameOf(args.at(0).value<State>());
    return names;
}

// How the user answers the login question.
enum class Login { NotAsked, Ok, WrongPassword, Cancel };
// How the user answers the choice of folder.
enum class Choice { Accept, Decline, Unwritable, PauseWhileChoosing };

// One control applied to a task, with what it must do.
struct Step {
    QString action;   // pause, resume, refresh, end, or show:<shown state>
    bool acted;       // what the call returned (show: always true)
    State after;
    bool busy;        // the downloader was asked on its running thread
};
using Steps = QList<Step>;

} // namespace

Q_DECLARE_METATYPE(Login)
Q_DECLARE_METATYPE(Choice)
Q_DECLARE_METATYPE(Steps)

class DownloadTaskTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void road_data();
    void road();
    void restoredRoad_data();
    void restoredRoad();
    void restoreTakesOnlyItsOwnBytes_data();
    void restoreTakesOnlyItsOwnBytes();
    void controls_data();
    void controls();

private:
    tagDownloadTask storedDownload(const QString& page, const QString& piece) const;

    NginxServer m_server;
    QByteArray m_clip;
    std::unique_ptr<QTemporaryDir> m_folder;
};

void DownloadTaskTest::initTestCase()
{
    // /headless/ answers GET but refuses HEAD: the analysis works, the size
    // request of the transfer never does.
    QVERIFY2(m_server.start(QStringLiteral("location /headless/ { if ($request_method = HEAD) { return 404; }"
                                           " rewrite ^/headless/(.*)$ /$1 break; }")),
             qPrintable(m_server.errorText()));
    m_clip = paddedVideo(234567, 3);
    QVERIFY(!m_clip.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), m_clip));
    // Pieces that the site offers but that cannot be joined.
    QVERIFY(m_server.writeFile(QStringLiteral("hls/list.m3u8"),
                               "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n"
                               "#EXTINF:1.0,\nseg1.ts\n#EXTINF:1.0,\nseg2.ts\n#EXT-X-ENDLIST\n"));
    QVERIFY(m_server.writeFile(QStringLiteral("hls/seg1.ts"), MediaFixtures::patternBytes(50000, 1)));
    QVERIFY(m_server.writeFile(QStringLiteral("hls/seg2.ts"), MediaFixtures::patternBytes(50000, 2)));
    DownloadingAnalyThread::registerMetaTypes();
    qRegisterMetaType<DownloadTask::State>();
    qRegisterMetaType<DownloadTask::Rejection>();
}

void DownloadTaskTest::init()
{
    TestEnv::freshResources();
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
    // Stored tasks resume only inside a download folder.
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, m_folder->path());
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("clip.mp4")));
    QFile::remove(m_server.root() + QStringLiteral("/later.mp4"));
    SiteCredentials::forgetAll();
}

void DownloadTaskTest::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
    QTRY_COMPARE_WITH_TIMEOUT(DownloadingAnalyThread::RunningJobs(), 0, 15000);
    // Every name a task held is free again once the tasks are gone.
    QVERIFY(OutputPathReservations::all().isEmpty());
    SiteCredentials::forgetAll();
}

tagDownloadTask DownloadTaskTest::storedDownload(const QString& page, const QString& piece) const
{
    tagDownloadTask task;
    task.url = m_server.url(page);
    task.local = m_folder->filePath(QStringLiteral("clip.mp4"));
    task.state = QStringLiteral("Download");
    task.totalSize = m_clip.size();
    tagDownloadSubItem sub;
    sub.url = m_server.url(piece);
    sub.local = task.local;
    task.subItems << sub;
    return task;
}

// A new page address from its analysis to the end of its road, the user
// answering the task's questions as they come.
void DownloadTaskTest::road_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<Login>("login");
    QTest::addColumn<Choice>("choice");
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<bool>("rejected");

    const QStringList whole{"Analysing", "Downloading", "Joining", "Finished"};
    QTest::newRow("direct address") << "clip.mp4" << Login::NotAsked << Choice::Accept << whole << false;
    QTest::newRow("behind a login") << "auth/clip.mp4" << Login::Ok << Choice::Accept << whole << false;
    // A refused login is not retried: the task asks to be removed.
    QTest::newRow("login refused") << "auth/clip.mp4" << Login::WrongPassword << Choice::Accept
                                   << QStringList{"Analysing", "AnalysisFailed"} << true;
    // A cancel is a cancel, not a refused login: the task waits for a retry.
    QTest::newRow("login cancelled") << "auth/clip.mp4" << Login::Cancel << Choice::Accept
                                     << QStringList{"Analysing", "AnalysisFailed"} << false;
    QTest::newRow("dead address") << "status/404" << Login::NotAsked << Choice::Accept
                                  << QStringList{"Analysing", "AnalysisFailed"} << false;
    QTest::newRow("choice declined") << "clip.mp4" << Login::NotAsked << Choice::Decline
                                     << QStringList{"Analysing", "AnalysisFailed"} << false;
    QTest::newRow("folder not writable") << "clip.mp4" << Login::NotAsked << Choice::Unwritable
                                         << QStringList{"Analysing", "AnalysisFailed"} << false;
    // Paused while the user chose: the download waits for the user's start.
    QTest::newRow("paused while choosing")
        << "clip.mp4" << Login::NotAsked << Choice::PauseWhileChoosing
        << QStringList{"Analysing", "AnalysisPaused", "DownloadPaused", "Downloading", "Joining", "Finished"} << false;
    // The pieces arrive but do not join: the task keeps them for a retry.
    QTest::newRow("pieces that do not join") << "hls/list.m3u8" << Login::NotAsked << Choice::Accept
                                             << QStringList{"Analysing", "Downloading", "Joining", "JoinFailed"} << false;
}

void DownloadTaskTest::road()
{
    QFETCH(QString, path);
    QFETCH(Login, login);
    QFETCH(Choice, choice);
    QFETCH(QStringList, states);
    QFETCH(bool, rejected);

    DownloadTask task;
    QSignalSpy changes(&task, &DownloadTask::stateChanged);
    QSignalSpy rejections(&task, &DownloadTask::rejected);
    QSignalSpy joins(&task, &DownloadTask::joinEnded);
    int logins = 0;
    int choices = 0;
    bool chosenInFolder = true;
    // The answers come from a fresh call of the event loop, as a dialog's do.
    connect(&task, &DownloadTask::loginWanted, this, [&]() {
        ++logins;
        QVERIFY(task.loginPending());
        QTimer::singleShot(0, this, [&]() {
            task.answerLogin(login != Login::Cancel, QStringLiteral("user"),
                             login == Login::WrongPassword ? QStringLiteral("wrong") : QStringLiteral("secret"));
            QVERIFY(!task.loginPending());
        });
    });
    connect(&task, &DownloadTask::choiceWanted, this, [&](const QString&, const QString&, qint64 size) {
        ++choices;
        QVERIFY(size != 0);
        QVERIFY(task.choicePending());
        QTimer::singleShot(0, this, [&]() {
            switch (choice) {
            case Choice::Accept:
                chosenInFolder = task.acceptChoice(m_folder->path());
                break;
            case Choice::Decline:
                task.declineChoice();
                break;
            case Choice::Unwritable:
                chosenInFolder = task.acceptChoice(QStringLiteral("/proc/reelkit-nowhere"));
                break;
            case Choice::PauseWhileChoosing:
                QVERIFY(task.pause());
                chosenInFolder = task.acceptChoice(m_folder->path());
                QVERIFY(task.downloader() && !task.downloader()->isRunning());
                QVERIFY(task.resume());
                break;
            }
            QVERIFY(!task.choicePending());
        });
    });

    task.setURL(m_server.url(path));
    QCOMPARE(task.getURL(), m_server.url(path));
    QTRY_COMPARE_WITH_TIMEOUT(statesOf(changes), states, 30000);
    // Nothing more follows by itself.
    QTest::qWait(200);
    QCOMPARE(statesOf(changes), states);
    QCOMPARE(logins, login == Login::NotAsked ? 0 : 1);
    QCOMPARE(rejections.size(), rejected ? 1 : 0);
    QCOMPARE(chosenInFolder, choice != Choice::Unwritable);
    const bool analysed = states.size() > 2 || choice != Choice::Accept;
    QCOMPARE(choices, analysed ? 1 : 0);

    if (task.state() == State::Finished) {
        QVERIFY(task.isOver());
        QCOMPARE(joins.size(), 1);
        QCOMPARE(joins.first().at(0).toBool(), true);
        QVERIFY2(task.outputPath().startsWith(m_folder->path() + QLatin1Char('/')), qPrintable(task.outputPath()));
        QCOMPARE(TestEnv::readAll(task.outputPath()), m_clip);
        // A finished task lets go of everything: no control acts any more.
        QVERIFY(!task.downloader());
        QVERIFY(!task.pause() && !task.resume() && !task.refresh());
        QVERIFY(!OutputPathReservations::contains(task.outputPath()));
    } else if (task.state() == State::JoinFailed) {
        QVERIFY(task.joinFailed());
        QCOMPARE(joins.size(), 1);
        QCOMPARE(joins.first().at(0).toBool(), false);
        const QStringList pieces = task.downloader()->GetFileList();
        QCOMPARE(pieces.size(), 2);
        QVERIFY(!QFile::exists(task.outputPath()));
        // Whole pieces now, written into the task's own files: refresh joins
        // them without fetching them again.
        for (const QString& p : pieces) {
            QVERIFY2(QFile::exists(p), qPrintable(p));
            QVERIFY(MediaFixtures::rewriteAsVideo(p, 1.0));
        }
        QVERIFY(task.refresh());
        QTRY_COMPARE_WITH_TIMEOUT(task.state(), State::Finished, 30000);
        QVERIFY(MediaFixtures::probeDuration(task.outputPath()) > 1.5);
    } else {
        QVERIFY(task.analysisFailed());
        QVERIFY(!task.downloader());
        QVERIFY(task.outputPath().isEmpty());
        // Saved, it comes back as a task to analyse again.
        QCOMPARE(task.GetTaskStruct().state, QStringLiteral("Analysis"));
        task.endTask();
        QCOMPARE(task.state(), State::Ended);
    }
}

// A stored download from its restoring to the end of its road: a piece that
// cannot be fetched fails the task until refresh; stale addresses send it back
// to analysis, which keeps its output path and asks nothing, but not for ever.
void DownloadTaskTest::restoredRoad_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("piece");
    QTest::addColumn<bool>("networkUp");
    QTest::addColumn<QStringList>("states");

    QTest::newRow("resumed") << "clip.mp4" << "clip.mp4" << true
                             << QStringList{"DownloadPaused", "Downloading", "Joining", "Finished"};
    QTest::newRow("piece missing, network down, then refresh")
        << "clip.mp4" << "later.mp4" << false
        << QStringList{"DownloadPaused", "Downloading", "DownloadFailed", "Downloading", "Joining", "Finished"};
    QTest::newRow("stale piece address") << "clip.mp4" << "status/404" << true
                                         << QStringList{"DownloadPaused", "Downloading", "Analysing", "Downloading",
                                                        "Joining", "Finished"};
    QStringList looping{"DownloadPaused", "Downloading"};
    for (int i = 0; i < DownloadTask::kMaxReanalyse; ++i)
        looping << "Analysing" << "Downloading";
    looping << "AnalysisFailed";
    QTest::newRow("sent back to analysis again and again") << "headless/clip.mp4" << "headless/clip.mp4" << true << looping;
}

void DownloadTaskTest::restoredRoad()
{
    QFETCH(QString, page);
    QFETCH(QString, piece);
    QFETCH(bool, networkUp);
    QFETCH(QStringList, states);
    if (!networkUp)
        AppSettings::setReachabilityTestPage(QStringLiteral("http://127.0.0.1:%1/").arg(NginxServer::deadPort()));

    const tagDownloadTask stored = storedDownload(page, piece);
    DownloadTask task;
    QSignalSpy changes(&task, &DownloadTask::stateChanged);
    QSignalSpy choices(&task, &DownloadTask::choiceWanted);
    qint64 received = -1;
    QVERIFY(task.InitTaskStruct(stored, &received));
    QCOMPARE(received, qint64(0));
    QCOMPARE(task.outputPath(), stored.local);
    QVERIFY(OutputPathReservations::contains(stored.local));
    QVERIFY(task.downloader() && !task.downloader()->isRunning());
    QVERIFY(task.resume());

    if (!networkUp) {
        QTRY_COMPARE_WITH_TIMEOUT(task.state(), State::DownloadFailed, 20000);
        QVERIFY(task.downloadFailed());
        QVERIFY(m_server.writeFile(QStringLiteral("later.mp4"), m_clip));
        QVERIFY(task.refresh());
    }
    QTRY_COMPARE_WITH_TIMEOUT(statesOf(changes), states, 40000);
    QCOMPARE(choices.size(), 0);
    if (task.state() == State::Finished) {
        QCOMPARE(task.outputPath(), stored.local);
        QCOMPARE(TestEnv::readAll(stored.local), m_clip);
    } else {
        QVERIFY(task.analysisFailed());
    }
}

// What a stored single-piece task finds on disk decides whether it resumes:
// its own piece file, known by identity, with whatever it holds (a killed
// program recorded its size before the last bytes came), or, in a list of the
// older form (no identity), a file only when it holds exactly the bytes
// recorded. A restored task tells the bytes on disk.
void DownloadTaskTest::restoreTakesOnlyItsOwnBytes_data()
{
    QTest::addColumn<bool>("intoOutput");  // the stored piece is the output itself
    QTest::addColumn<bool>("known");       // the list knows the file by identity (made with the recorded bytes)
    QTest::addColumn<qint64>("onDisk");    // bytes at the piece path (-1: nothing)
    QTest::addColumn<qint64>("recorded");  // bytes the list says the task wrote
    QTest::addColumn<bool>("resumed");

    QTest::newRow("piece file, nothing yet") << false << false << qint64(-1) << qint64(0) << true;
    QTest::newRow("piece file, more than recorded") << false << true << qint64(5000) << qint64(1000) << true;
    QTest::newRow("piece file, more than recorded, older list") << false << false << qint64(5000) << qint64(1000) << false;
    QTest::newRow("piece file, the bytes recorded, older list") << false << false << qint64(1000) << qint64(1000) << true;
    QTest::newRow("output, nothing there") << true << false << qint64(-1) << qint64(0) << true;
    QTest::newRow("output, the bytes recorded") << true << false << qint64(1000) << qint64(1000) << true;
    QTest::newRow("output, more than recorded") << true << false << qint64(5000) << qint64(1000) << false;
    QTest::newRow("output, fewer than recorded") << true << false << qint64(500) << qint64(1000) << false;
    QTest::newRow("output, recorded empty") << true << false << qint64(5000) << qint64(0) << false;
}

void DownloadTaskTest::restoreTakesOnlyItsOwnBytes()
{
    QFETCH(bool, intoOutput);
    QFETCH(bool, known);
    QFETCH(qint64, onDisk);
    QFETCH(qint64, recorded);
    QFETCH(bool, resumed);

    tagDownloadTask stored = storedDownload(QStringLiteral("clip.mp4?restore"), QStringLiteral("clip.mp4"));
    if (!intoOutput)
        stored.subItems[0].local = m_folder->filePath(QStringLiteral("clip_1.mp4"));
    stored.subItems[0].ReciveSize = recorded;
    const QString piece = stored.subItems.first().local;
    QFile::remove(stored.local);
    QFile::remove(piece);
    if (onDisk >= 0) {
        QVERIFY(TestEnv::writeAll(piece, m_clip.left(int(known ? recorded : onDisk))));
        if (known) {
            stored.subItems[0].identity = OwnedFile::identityAt(piece);
            QVERIFY(TestEnv::writeAll(piece, m_clip.left(int(onDisk)))); // the same file, grown
        }
    }
    const QByteArray before = TestEnv::readAll(piece);

    DownloadTask task;
    qint64 received = -1;
    QCOMPARE(task.InitTaskStruct(stored, &received), resumed);
    if (resumed) {
        QCOMPARE(task.state(), State::DownloadPaused);
        QCOMPARE(received, qMax<qint64>(onDisk, 0));
        QCOMPARE(task.downloader()->GetFileList(), QStringList{piece});
    } else {
        // Analysed again, into a name of its own: nothing of the stored
        // paths is kept, and the file there stays as it was. The failed task
        // says why.
        QVERIFY(task.analysisFailed());
        QCOMPARE(task.failure().kind, DownloadFailure::NotOurs);
        QVERIFY(!task.downloader());
        QVERIFY(task.GetTaskStruct().local.isEmpty());
        task.endTask();
        QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 5000);
        QCOMPARE(TestEnv::readAll(piece), before);
    }
}

// The controls, each in the states it belongs to, as a table of steps on a
// restored download whose transfer is slow enough to be still running.
void DownloadTaskTest::controls_data()
{
    QTest::addColumn<bool>("restoredAsDownload");
    QTest::addColumn<Steps>("steps");

    QTest::newRow("pause and resume a download")
        << true
        << Steps{{"pause", false, State::DownloadPaused, false},
                 {"refresh", false, State::DownloadPaused, false},
                 // The first start starts the transfer's thread.
                 {"resume", true, State::Downloading, false},
                 {"resume", false, State::Downloading, false},
                 {"pause", true, State::DownloadPaused, true},
                 {"resume", true, State::Downloading, true},
                 {"end", true, State::Ended, false},
                 {"resume", false, State::Ended, false},
                 {"refresh", false, State::Ended, false}};
    // A task to analyse again waits for refresh; pausing its analysis does not
    // hold the analysis back.
    QTest::newRow("restored for analysis")
        << false
        << Steps{{"pause", false, State::AnalysisFailed, false},
                 {"resume", false, State::AnalysisFailed, false},
                 {"refresh", true, State::Analysing, false},
                 {"refresh", false, State::Analysing, false},
                 {"pause", true, State::AnalysisPaused, false},
                 {"resume", true, State::Analysing, false},
                 {"end", true, State::Ended, false}};
    // A state set from outside keeps the task's step of the road; failed so,
    // the task has nothing to retry.
    QTest::newRow("states set as shown")
        << true
        << Steps{{"show:4", true, State::Downloading, false},
                 {"show:4", true, State::Downloading, false},
                 {"show:5", true, State::DownloadPaused, false},
                 {"show:6", true, State::DownloadPaused, false},
                 {"show:0", true, State::Failed, false},
                 {"refresh", false, State::Failed, false},
                 {"pause", false, State::Failed, false},
                 {"show:1", true, State::Waiting, false},
                 {"end", true, State::Ended, false},
                 {"show:2", true, State::Ended, false}};
}

void DownloadTaskTest::controls()
{
    QFETCH(bool, restoredAsDownload);
    QFETCH(Steps, steps);

    tagDownloadTask stored = storedDownload(QStringLiteral("veryslow/clip.mp4"), QStringLiteral("veryslow/clip.mp4"));
    if (!restoredAsDownload)
        stored.state = QStringLiteral("Analysis");
    DownloadTask task;
    QSignalSpy busy(&task, &DownloadTask::downloaderBusy);
    QCOMPARE(task.InitTaskStruct(stored), restoredAsDownload);
    QCOMPARE(task.state(), restoredAsDownload ? State::DownloadPaused : State::AnalysisFailed);
    IDownload* downloader = task.downloader();
    QCOMPARE(downloader != nullptr, restoredAsDownload);

    for (const Step& step : steps) {
        const QByteArray what = step.action.toUtf8();
        busy.clear();
        bool acted = true;
        if (step.action == QLatin1String("pause"))
            acted = task.pause();
        else if (step.action == QLatin1String("resume"))
            acted = task.resume();
        else if (step.action == QLatin1String("refresh"))
            acted = task.refresh();
        else if (step.action == QLatin1String("end"))
            task.endTask();
        else if (step.action.startsWith(QLatin1String("show:")))
            task.setProgressState(tagProgressState(step.action.mid(5).toInt()));
        else
            QFAIL(what.constData());
        QVERIFY2(acted == step.acted, what.constData());
        QVERIFY2(task.state() == step.after, qPrintable(step.action + QLatin1String(": ") + nameOf(task.state())));
        QVERIFY2(busy.isEmpty() != step.busy, what.constData());
    }

    // An ended task has let go of its threads; the files it made go with it.
    QVERIFY(task.isOver());
    QVERIFY(!task.downloader());
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
    QVERIFY(!QFile::exists(stored.local));
}

REELKIT_TEST_MAIN_CORE(DownloadTaskTest)
#include "tst_core_downloadtask.moc"
