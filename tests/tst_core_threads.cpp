// The one way the work threads are run (src/README.md): the stop token ends
// waits at once, the task reaper reacts to the ends of the threads it keeps
// (no timer), and the list writer's thread stops through the token.
#include "VideoPlugins.h"
#include "downloadinganalythread.h"
#include "downloadtaskrecord.h"
#include "helddownload.h"
#include "idownload.h"
#include "stoptoken.h"
#include "tasklistwriter.h"
#include "taskreaper.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>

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

} // namespace

class ThreadsTest : public QObject
{
    Q_OBJECT
private slots:
    void stopTokenEndsAWaitAtOnce();
    void stopTokenWaitsItsTimeOtherwise();
    void reaperReactsToADownloaderEnd();
    void reaperReactsToAWorkerRunEnd();
    void listWriterStopsThroughTheToken();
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
    QPointer<HeldDownload> watch(d);
    d->start();
    reaper->retire(d, nullptr, {left}, QString());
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
    reaper->retire(nullptr, worker, {}, QString());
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

REELKIT_TEST_MAIN_CORE(ThreadsTest)
#include "tst_core_threads.moc"
