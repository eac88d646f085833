// The one way the work threads are run (src/README.md): the stop token ends
// waits at once, a thread's owner stops, waits with a limit and deletes, a
// result that arrives after the owner let go is dropped, the task reaper
// reacts to the ends of the threads it keeps (no timer), the list writer's
// thread stops through the token, and no wait runs an event loop.
#include "VideoPlugins.h"
#include "downloadinganalythread.h"
#include "downloadtaskrecord.h"
#include "helddownload.h"
#include "idownload.h"
#include "mediafixtures.h"
#include "mediaprobe.h"
#include "qutilthread.h"
#include "stoptoken.h"
#include "tasklistwriter.h"
#include "taskreaper.h"
#include "testenv.h"
#include "threadowner.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

// An analysis that lasts until the test lets it end.
std::atomic<bool> s_analysisRelease{false};
std::atomic<bool> s_analysisEntered{false};
int heldAnalyze(VideoLoginCallback, const char*, tagVideoInfo** info, void*)
{
    s_analysisEntered = true;
    while (!s_analysisRelease)
        QThread::msleep(5);
    *info = nullptr;
    return -1;
}
int noMediaType(const char*) { return 0; }
int noMerge(const char*, const char*, const char*, int) { return -1; }
void releaseInfo(tagVideoInfo** info)
{
    if (info && *info) {
        std::free(*info);
        *info = nullptr;
    }
}
IVideoPlugins s_heldPlugins{&heldAnalyze, &noMediaType, &noMerge, &releaseInfo};

// A worker of the owner's kind. work() either goes in steps and looks at the
// token between them, or is busy for busyMs without looking (a call into a
// library that cannot be cut short). Its end and its thread's end are told
// through flags the test holds.
class StepWorker : public QObject
{
    Q_OBJECT
public:
    StepWorker(std::shared_ptr<StopToken> stop, std::shared_ptr<std::atomic<int>> destroyedOn)
        : m_stop(std::move(stop))
        , m_destroyed(std::move(destroyedOn))
    {
    }
    ~StepWorker() override { m_destroyed->store(1); }

    std::atomic<bool> entered{false};
    std::atomic<bool> emitted{false};
    int busyMs = 0;

    void work()
    {
        entered = true;
        if (busyMs > 0) {
            QThread::msleep(static_cast<unsigned long>(busyMs));
            return;
        }
        while (m_stop->waitFor(10)) {
        }
    }
    void produce(int value)
    {
        emit result(value);
        emitted = true;
    }

signals:
    void result(int value);

private:
    std::shared_ptr<StopToken> m_stop;
    std::shared_ptr<std::atomic<int>> m_destroyed;
};

StepWorker* startWorker(ThreadOwner& owner, std::shared_ptr<std::atomic<int>> destroyed, int busyMs = 0)
{
    auto* w = new StepWorker(owner.token(), std::move(destroyed));
    w->busyMs = busyMs;
    owner.start(w);
    return w;
}

void callWork(StepWorker* w)
{
    QMetaObject::invokeMethod(w, [w]() { w->work(); }, Qt::QueuedConnection);
}

// Waits for a flag of another thread without running this thread's events.
bool spinUntil(const std::atomic<bool>& flag, int msec = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!flag.load()) {
        if (t.elapsed() > msec)
            return false;
        QThread::msleep(1);
    }
    return true;
}

// A POSIX run that is busy for a while.
class BusyRun : public QUtilThread
{
public:
    int busyMs = 150;
    ~BusyRun() override { Stop(10000); }

protected:
    void OnExecute() override { QThread::msleep(static_cast<unsigned long>(busyMs)); }
};

// Sets flag after msec on a thread of its own.
QThread* releaseLater(std::atomic<bool>& flag, int msec)
{
    QThread* t = QThread::create([&flag, msec]() {
        QThread::msleep(static_cast<unsigned long>(msec));
        flag = true;
    });
    t->start();
    return t;
}

} // namespace

enum class Wait { OwnerStop, UtilThreadStop, AnalysisRuns, Reaper, ListWriterFlush, ProbeIdle };
Q_DECLARE_METATYPE(Wait)

class ThreadsTest : public QObject
{
    Q_OBJECT
private slots:
    void stopTokenEndsAWaitAtOnce();
    void stopTokenWaitsItsTimeOtherwise();
    void reaperReactsToADownloaderEnd();
    void reaperReactsToAWorkerRunEnd();
    void listWriterStopsThroughTheToken();
    void ownerStopEndsWorkPromptly();
    void ownerDestructionWaitsAndLeavesNoThread_data();
    void ownerDestructionWaitsAndLeavesNoThread();
    void ownerLetsGoAtItsLimit();
    void resultAfterOwnerLetGoIsDropped_data();
    void resultAfterOwnerLetGoIsDropped();
    void ownerStartsAnewWithAFreshToken();
    void probeResultsReachOnlyLiveReceivers();
    void waitsRunNoEventLoop_data();
    void waitsRunNoEventLoop();
};

void ThreadsTest::stopTokenEndsAWaitAtOnce()
{
    StopToken token;
    QThread* other = QThread::create([&token]() {
        QThread::msleep(50);
        token.requestStop();
    });
    QElapsedTimer clock;
    clock.start();
    other->start();
    QVERIFY(!token.waitFor(10000)); // stopped, not timed out
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(token.stopRequested());
    QVERIFY(static_cast<bool>(token));
    // A wait after the request does not wait at all.
    clock.restart();
    QVERIFY(!token.waitFor(10000));
    QVERIFY(clock.elapsed() < 100);
    QVERIFY(other->wait(5000));
    delete other;
}

void ThreadsTest::stopTokenWaitsItsTimeOtherwise()
{
    StopToken token;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(token.waitFor(120));
    QVERIFY(clock.elapsed() >= 110);
    token.requestStop();
    token.reset();
    QVERIFY(!token.stopRequested());
    QVERIFY(token.waitFor(1));
}

void ThreadsTest::reaperReactsToADownloaderEnd()
{
    TaskReaper* reaper = TaskReaper::instance();
    // It keeps no timer of its own: it reacts to the threads' ends.
    QVERIFY(reaper->findChildren<QTimer*>().isEmpty());
    QTemporaryDir dir;
    const QString left = dir.filePath(QStringLiteral("piece_1.mp4"));
    QVERIFY(TestEnv::writeAll(left, "bytes"));
    auto* d = new HeldDownload;
    d->files = QStringList{left};
    d->identities = {OwnedFile::identityAt(left)};
    QPointer<HeldDownload> watch(d);
    d->start();
    reaper->retire(d, nullptr, QString(), true);
    QCOMPARE(reaper->pending(), 1);
    QTest::qWait(100);
    QCOMPARE(reaper->pending(), 1);
    QVERIFY(QFileInfo::exists(left)); // not while the thread runs
    QSignalSpy done(reaper, &TaskReaper::allDone);
    d->release = true;
    QVERIFY(done.wait(5000));
    QCOMPARE(reaper->pending(), 0);
    QVERIFY(watch.isNull());
    QVERIFY(!QFileInfo::exists(left));
}

void ThreadsTest::reaperReactsToAWorkerRunEnd()
{
    s_analysisRelease = false;
    DownloadingAnalyThread::setPluginsForTesting(&s_heldPlugins);
    auto* worker = new DownloadingAnalyThread;
    worker->setUrl(QStringLiteral("http://127.0.0.1:9/page"));
    s_analysisEntered = false;
    QVERIFY(worker->Start());
    // The run is inside the (held) analysis: a cancel cannot end it early.
    QTRY_VERIFY(s_analysisEntered.load());
    TaskReaper* reaper = TaskReaper::instance();
    QPointer<DownloadingAnalyThread> watch(worker);
    reaper->retire(nullptr, worker, QString());
    QCOMPARE(reaper->pending(), 1);
    QTest::qWait(100);
    QCOMPARE(reaper->pending(), 1);
    QSignalSpy done(reaper, &TaskReaper::allDone);
    s_analysisRelease = true;
    QVERIFY(done.wait(5000));
    QCOMPARE(reaper->pending(), 0);
    QCOMPARE(DownloadingAnalyThread::RunningJobs(), 0);
    QVERIFY(watch.isNull());
    DownloadingAnalyThread::setPluginsForTesting(nullptr);
}

void ThreadsTest::listWriterStopsThroughTheToken()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("downloadTaskList.xml"));
    QElapsedTimer clock;
    clock.start();
    {
        TaskListWriter writer(path);
        tagDownloadTask task;
        task.url = QStringLiteral("http://a.invalid/");
        writer.submit({task});
        QVERIFY(writer.flush(5000));
        QCOMPARE(DownloadTaskRecord(path).GetDownloadTaskListCount(), 1);
        writer.removeFile();
        QVERIFY(writer.flush(5000));
        QVERIFY(!QFileInfo::exists(path));
        writer.submit({task, task});
    } // what was submitted last is written, then the thread ends
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(DownloadTaskRecord(path).GetDownloadTaskListCount(), 2);
}

void ThreadsTest::ownerStopEndsWorkPromptly()
{
    auto destroyed = std::make_shared<std::atomic<int>>(0);
    ThreadOwner owner(QStringLiteral("step"));
    StepWorker* w = startWorker(owner, destroyed);
    QThread* thread = w->thread();
    QVERIFY(thread != QThread::currentThread());
    bool threadDeleted = false;
    connect(thread, &QObject::destroyed, [&threadDeleted]() { threadDeleted = true; });
    callWork(w);
    QVERIFY(spinUntil(w->entered));
    QVERIFY(owner.isRunning());

    QElapsedTimer clock;
    clock.start();
    QVERIFY(owner.stop(5000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // Gone when stop() returns: the worker on its thread, then the thread.
    QCOMPARE(destroyed->load(), 1);
    QVERIFY(threadDeleted);
    QVERIFY(!owner.isRunning());
    QVERIFY(!owner.worker());
}

void ThreadsTest::ownerDestructionWaitsAndLeavesNoThread_data()
{
    QTest::addColumn<int>("busyMs");
    QTest::newRow("worker looks at the token") << 0;
    QTest::newRow("worker busy without looking") << 400;
}

void ThreadsTest::ownerDestructionWaitsAndLeavesNoThread()
{
    QFETCH(int, busyMs);
    auto destroyed = std::make_shared<std::atomic<int>>(0);
    bool threadDeleted = false;
    QElapsedTimer clock;
    {
        ThreadOwner owner;
        StepWorker* w = startWorker(owner, destroyed, busyMs);
        connect(w->thread(), &QObject::destroyed, [&threadDeleted]() { threadDeleted = true; });
        callWork(w);
        QVERIFY(spinUntil(w->entered));
        clock.start();
    }
    // The owner waited for the end (within its limit) and deleted both.
    QVERIFY2(clock.elapsed() < ThreadOwner::kDefaultWaitMs, qPrintable(QString::number(clock.elapsed())));
    if (busyMs > 0)
        QVERIFY2(clock.elapsed() >= busyMs - 100, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(destroyed->load(), 1);
    QVERIFY(threadDeleted);
}

void ThreadsTest::ownerLetsGoAtItsLimit()
{
    auto destroyed = std::make_shared<std::atomic<int>>(0);
    ThreadOwner owner;
    StepWorker* w = startWorker(owner, destroyed, 700);
    QPointer<QThread> thread(w->thread());
    callWork(w);
    QVERIFY(spinUntil(w->entered));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!owner.stop(100));
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    // The owner holds nothing any more; the thread ends by itself and takes
    // its worker and itself away.
    QVERIFY(!owner.worker());
    QVERIFY(!owner.isRunning());
    QCOMPARE(destroyed->load(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(destroyed->load(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(thread.isNull(), 5000);
}

void ThreadsTest::resultAfterOwnerLetGoIsDropped_data()
{
    QTest::addColumn<int>("afterResult"); // 0 keep the owner, 1 stop it, 2 delete it
    QTest::addColumn<bool>("delivered");
    QTest::newRow("owner still holds the worker") << 0 << true;
    QTest::newRow("owner stopped") << 1 << false;
    QTest::newRow("owner deleted") << 2 << false;
}

void ThreadsTest::resultAfterOwnerLetGoIsDropped()
{
    QFETCH(int, afterResult);
    QFETCH(bool, delivered);
    auto destroyed = std::make_shared<std::atomic<int>>(0);
    auto owner = std::make_unique<ThreadOwner>();
    StepWorker* w = startWorker(*owner, destroyed);
    QList<int> received;
    owner->connectResult(w, &StepWorker::result, [&received](int v) { received.append(v); });
    // The result is emitted and queued before the owner lets go.
    QMetaObject::invokeMethod(w, [w]() { w->produce(7); }, Qt::QueuedConnection);
    QVERIFY(spinUntil(w->emitted));
    if (afterResult == 1)
        QVERIFY(owner->stop());
    else if (afterResult == 2)
        owner.reset();
    QTest::qWait(100);
    QCOMPARE(received, delivered ? QList<int>{7} : QList<int>{});
}

void ThreadsTest::ownerStartsAnewWithAFreshToken()
{
    auto first = std::make_shared<std::atomic<int>>(0);
    auto second = std::make_shared<std::atomic<int>>(0);
    ThreadOwner owner;
    std::shared_ptr<StopToken> oldToken = owner.token();
    StepWorker* a = startWorker(owner, first);
    callWork(a);
    QVERIFY(spinUntil(a->entered));
    // A new worker replaces the old one: the old one is stopped and gone first.
    StepWorker* b = startWorker(owner, second);
    QCOMPARE(first->load(), 1);
    QVERIFY(oldToken->stopRequested());
    QVERIFY(!owner.token()->stopRequested());
    QCOMPARE(owner.worker<StepWorker>(), b);
    callWork(b);
    QVERIFY(spinUntil(b->entered));
    QTest::qWait(50);
    QCOMPARE(second->load(), 0); // a fresh token: the new worker keeps working
    QVERIFY(owner.stop());
    QCOMPARE(second->load(), 1);
}

void ThreadsTest::probeResultsReachOnlyLiveReceivers()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(MediaFixtures::makeVideo(clip, 1.0));
    MediaProbe* prober = MediaProbe::instance();
    QObject kept;
    auto* gone = new QObject;
    QList<MediaProbeResult> keptResults;
    int goneResults = 0;
    for (int i = 0; i < 3; ++i) {
        prober->request(clip, QSize(64, 64), &kept, [&keptResults](const MediaProbeResult& r) { keptResults << r; });
        prober->request(clip, QSize(64, 64), gone, [&goneResults](const MediaProbeResult&) { ++goneResults; });
    }
    delete gone;
    QVERIFY(prober->waitForIdle(20000));
    QCOMPARE(goneResults, 0);
    QCOMPARE(keptResults.size(), 3);
    for (const MediaProbeResult& r : qAsConst(keptResults)) {
        QCOMPARE(r.path, clip);
        QVERIFY(r.opened);
        QCOMPARE(r.width, 160);
        QCOMPARE(r.height, 120);
        QVERIFY(!r.thumbnail.isNull());
        QVERIFY(r.thumbnail.width() <= 64 && r.thumbnail.height() <= 64);
    }
    // Nothing is delivered twice when the queued delivery comes later.
    QTest::qWait(100);
    QCOMPARE(keptResults.size(), 3);
}

void ThreadsTest::waitsRunNoEventLoop_data()
{
    QTest::addColumn<Wait>("wait");
    QTest::newRow("thread owner stop") << Wait::OwnerStop;
    QTest::newRow("POSIX run stop") << Wait::UtilThreadStop;
    QTest::newRow("analysis runs at shutdown") << Wait::AnalysisRuns;
    QTest::newRow("task reaper at shutdown") << Wait::Reaper;
    QTest::newRow("list writer flush") << Wait::ListWriterFlush;
    QTest::newRow("media probe idle") << Wait::ProbeIdle;
}

void ThreadsTest::waitsRunNoEventLoop()
{
    QFETCH(Wait, wait);
    // Something the waiting thread would run if the wait ran its events: a
    // posted call and a timer that is due at once.
    QObject context;
    bool posted = false;
    bool timer = false;
    auto arm = [&]() {
        QMetaObject::invokeMethod(&context, [&posted]() { posted = true; }, Qt::QueuedConnection);
        QTimer::singleShot(1, &context, [&timer]() { timer = true; });
    };

    switch (wait) {
    case Wait::OwnerStop: {
        auto destroyed = std::make_shared<std::atomic<int>>(0);
        ThreadOwner owner;
        StepWorker* w = startWorker(owner, destroyed, 150);
        callWork(w);
        QVERIFY(spinUntil(w->entered));
        arm();
        QVERIFY(owner.stop(5000));
        break;
    }
    case Wait::UtilThreadStop: {
        BusyRun run;
        QVERIFY(run.Start());
        arm();
        QVERIFY(run.Stop(5000));
        QVERIFY(!run.IsRunning());
        break;
    }
    case Wait::AnalysisRuns: {
        s_analysisRelease = false;
        s_analysisEntered = false;
        DownloadingAnalyThread::setPluginsForTesting(&s_heldPlugins);
        auto* worker = new DownloadingAnalyThread;
        worker->setUrl(QStringLiteral("http://127.0.0.1:9/page"));
        QVERIFY(worker->Start());
        QVERIFY(spinUntil(s_analysisEntered));
        delete worker; // the run goes on without it
        QThread* releaser = releaseLater(s_analysisRelease, 150);
        arm();
        QVERIFY(DownloadingAnalyThread::WaitForAllJobs(5000));
        QCOMPARE(DownloadingAnalyThread::RunningJobs(), 0);
        DownloadingAnalyThread::setPluginsForTesting(nullptr);
        QVERIFY(releaser->wait(5000));
        delete releaser;
        break;
    }
    case Wait::Reaper: {
        TaskReaper* reaper = TaskReaper::instance();
        auto* d = new HeldDownload;
        QPointer<HeldDownload> watch(d);
        d->start();
        reaper->retire(d, nullptr, QString());
        QThread* releaser = releaseLater(d->release, 150);
        arm();
        QVERIFY(reaper->waitAll(5000));
        QCOMPARE(reaper->pending(), 0);
        QVERIFY(watch.isNull()); // reaped inside the wait
        QVERIFY(releaser->wait(5000));
        delete releaser;
        break;
    }
    case Wait::ListWriterFlush: {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("downloadTaskList.xml"));
        TaskListWriter writer(path);
        QList<tagDownloadTask> tasks;
        for (int i = 0; i < 200; ++i) {
            tagDownloadTask task;
            task.url = QStringLiteral("http://a.invalid/%1").arg(i);
            tasks.append(task);
        }
        arm();
        writer.submit(tasks);
        QVERIFY(writer.flush(5000));
        QCOMPARE(DownloadTaskRecord(path).GetDownloadTaskListCount(), 200);
        break;
    }
    case Wait::ProbeIdle: {
        QTemporaryDir dir;
        QObject receiver;
        int results = 0;
        for (int i = 0; i < 4; ++i)
            MediaProbe::instance()->request(dir.filePath(QStringLiteral("missing%1.mp4").arg(i)), QSize(64, 64),
                                            &receiver, [&results](const MediaProbeResult& r) {
                                                if (!r.opened)
                                                    ++results;
                                            });
        arm();
        QVERIFY(MediaProbe::instance()->waitForIdle(5000));
        QCOMPARE(results, 4); // handed over by the wait itself
        break;
    }
    }
    QVERIFY2(!posted, "a posted call ran inside the wait");
    QVERIFY2(!timer, "a timer fired inside the wait");
    // They do run once this thread is back in its event loop.
    QTRY_VERIFY(posted && timer);
}

REELKIT_TEST_MAIN_CORE(ThreadsTest)
#include "tst_core_threads.moc"
