// The analysis worker: analysis through the real site-analysis layer against
// nginx on loopback (with a site login answered on the GUI thread), and the
// retry rules and cancellation over a scripted plug-in table.
#include "VideoPlugins.h"
#include "downloadinganalythread.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "singlevideopluginshandle.h"
#include "firewaredownimpl.h"
#include "sitecredentials.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// A plug-in table whose analysis follows a script of (result, size) answers.
namespace Fake {
struct Step {
    int result;
    qint64 size;
    bool askLogin;
    bool nullRecord;
};
std::mutex lock;
std::vector<Step> script;
std::atomic<int> calls{0};
std::atomic<int> releases{0};
std::atomic<int> records{0};
QByteArray lastUser("unset");
QByteArray lastPassword("unset");

int analyze(VideoLoginCallback login, const char*, tagVideoInfo** info, void* context)
{
    const int n = calls++;
    Step step{-1, 0, false, false};
    {
        std::lock_guard<std::mutex> l(lock);
        if (!script.empty())
            step = script.at(size_t(std::min<int>(n, int(script.size()) - 1)));
    }
    *info = nullptr;
    if (!step.nullRecord) {
        *info = static_cast<tagVideoInfo*>(std::calloc(1, sizeof(tagVideoInfo)));
        (*info)->size = step.size;
        ++records;
    }
    if (step.askLogin) {
        char* user = nullptr;
        char* password = nullptr;
        login(&user, &password, context);
        std::lock_guard<std::mutex> l(lock);
        lastUser = user ? QByteArray(user) : QByteArray("null");
        lastPassword = password ? QByteArray(password) : QByteArray("null");
        std::free(user);
        std::free(password);
    }
    return step.result;
}
int mediaType(const char*) { return 0; }
int merge(const char*, const char*, const char*, int) { return -1; }
void release(tagVideoInfo** info)
{
    if (info && *info) {
        std::free(*info);
        *info = nullptr;
        ++releases;
    }
}
IVideoPlugins table{&analyze, &mediaType, &merge, &release};

void reset(std::vector<Step> steps)
{
    std::lock_guard<std::mutex> l(lock);
    script = std::move(steps);
    calls = 0;
    releases = 0;
    records = 0;
    lastUser = "unset";
    lastPassword = "unset";
}
} // namespace Fake

// The GUI side of the login: a plain object on the main thread.
class LoginDesk : public QObject
{
    Q_OBJECT
public:
    enum Mode { Answer, AnswerLater, Cancel, Ignore };
    LoginDesk(DownloadingAnalyThread* w, Mode m, Qt::ConnectionType type,
              const QString& user = QStringLiteral("user"), const QString& password = QStringLiteral("secret"))
        : worker(w), mode(m), user(user), password(password)
    {
        connect(w, &DownloadingAnalyThread::showLoginDlg, this, &LoginDesk::onPrompt, type);
    }
    DownloadingAnalyThread* worker;
    Mode mode;
    QString user;
    QString password;
    std::atomic<int> prompts{0};
    bool onMainThread = true;

public slots:
    void onPrompt()
    {
        ++prompts;
        onMainThread = onMainThread && QThread::currentThread() == QCoreApplication::instance()->thread();
        switch (mode) {
        case Answer:
            worker->setLoginInfo(user, password);
            break;
        case AnswerLater:
            QTimer::singleShot(200, this, [this] { worker->setLoginInfo(user, password); });
            break;
        case Cancel:
            worker->setLoginCancelled();
            break;
        case Ignore:
            break;
        }
    }
};

struct Result {
    VideoInfo* info = nullptr;
    int state = 0;
    QList<unsigned long> sizes;
};

Result resultOf(const QSignalSpy& spy)
{
    Result r;
    const QList<QVariant> args = spy.first();
    // The record travels as the registered type "VideoInfo*".
    if (args.at(0).userType() == QMetaType::type("VideoInfo*"))
        r.info = *static_cast<VideoInfo* const*>(args.at(0).constData());
    r.state = args.at(1).toInt();
    r.sizes = qvariant_cast<QList<unsigned long>>(args.at(2));
    return r;
}

} // namespace

Q_DECLARE_METATYPE(Qt::ConnectionType)
Q_DECLARE_METATYPE(LoginDesk::Mode)

class WorkerTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void loginThroughRealServer_data();
    void loginThroughRealServer();
    void retryRules_data();
    void retryRules();
    void emptyAddressReportsNothing();
    void loginCallbackWithoutContext();
    void cancelWhileLoginPending();
    void deleteWhileLoginPending();
    void stopMidAnalysis_data();
    void stopMidAnalysis();
    void restartSilencesThePreviousRun();
    void utilThreadWaitsWithALimit();

private:
    NginxServer m_server;
    qint64 m_clipSize = 0;
};

void WorkerTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    const QByteArray clip = MediaFixtures::patternBytes(123457);
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), clip));
    m_clipSize = clip.size();
    // A page that takes a minute to arrive (2 MiB at 32 KiB/s) before it names its video.
    QByteArray page = "<html><head><title>Slow</title></head><body>";
    page += QByteArray(2 << 20, 'x');
    page += "<video src=\"/clip.mp4\"></video></body></html>";
    QVERIFY(m_server.writeFile(QStringLiteral("pages/slow.html"), page));
}

void WorkerTest::cleanup()
{
    DownloadingAnalyThread::setPluginsForTesting(nullptr);
}

void WorkerTest::loginThroughRealServer_data()
{
    QTest::addColumn<LoginDesk::Mode>("mode");
    QTest::addColumn<Qt::ConnectionType>("connection");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("state");

    QTest::newRow("answered in the slot, blocking call") << LoginDesk::Answer << Qt::BlockingQueuedConnection << "secret" << 0;
    QTest::newRow("answered later, queued call") << LoginDesk::AnswerLater << Qt::AutoConnection << "secret" << 0;
    QTest::newRow("wrong password") << LoginDesk::Answer << Qt::BlockingQueuedConnection << "wrong" << -2;
    QTest::newRow("cancelled") << LoginDesk::Cancel << Qt::BlockingQueuedConnection << "" << -2;
}

void WorkerTest::loginThroughRealServer()
{
    QFETCH(LoginDesk::Mode, mode);
    QFETCH(Qt::ConnectionType, connection);
    QFETCH(QString, password);
    QFETCH(int, state);

    SiteCredentials::forgetAll();
    DownloadingAnalyThread worker;
    LoginDesk desk(&worker, mode, connection, QStringLiteral("user"), password);
    QSignalSpy result(&worker, &DownloadingAnalyThread::emitAnalysisOK);
    worker.setUrl(m_server.url(QStringLiteral("auth/clip.mp4")));
    QVERIFY(worker.Start());
    QVERIFY(result.wait(20000));
    QTRY_VERIFY(!worker.IsRunning());

    Result r = resultOf(result);
    QCOMPARE(r.state, state);
    QCOMPARE(desk.prompts.load(), 1); // a refused or cancelled login is not asked again
    QVERIFY(desk.onMainThread);
    QVERIFY(r.info);
    if (state == 0) {
        QCOMPARE(r.info->size, m_clipSize);
        QCOMPARE(r.sizes, QList<unsigned long>{static_cast<unsigned long>(m_clipSize)});
    } else {
        QVERIFY(r.sizes.isEmpty());
    }
    SingleVideoPluginsHandle::getInstance()->VideoPlugins()->ReleaseVideoInfo(&r.info);
    QCOMPARE(result.size(), 1);

    // The file behind the login downloads with the login the user typed, and
    // only a typed login is kept.
    std::string user, pass;
    const QByteArray fileUrl = m_server.url(QStringLiteral("auth/clip.mp4")).toUtf8();
    QCOMPARE(SiteCredentials::lookup(fileUrl, &user, &pass), mode != LoginDesk::Cancel);
    if (state == 0) {
        const QString local = TestEnv::home() + QStringLiteral("/login-download.mp4");
        QFile::remove(local);
        FirewareDownImpl transfer;
        QCOMPARE(transfer.startDownload(QString::fromUtf8(fileUrl), local), 0);
        QCOMPARE(QFileInfo(local).size(), m_clipSize);
    }
    SiteCredentials::forgetAll();
}

using Steps = std::vector<Fake::Step>;
Q_DECLARE_METATYPE(Steps)

void WorkerTest::retryRules_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("state");
    QTest::addColumn<QList<unsigned long>>("sizes");
    QTest::addColumn<bool>("hasRecord");

    QTest::newRow("failure five times") << Steps{{-1, 0, false, false}} << 5 << -1 << QList<unsigned long>{} << true;
    QTest::newRow("unusable five times") << Steps{{0, 0, false, false}} << 5 << 0 << QList<unsigned long>{0} << true;
    QTest::newRow("login refused at once") << Steps{{-2, 0, false, false}} << 1 << -2 << QList<unsigned long>{} << true;
    QTest::newRow("usable on the third call")
        << Steps{{-1, 0, false, false}, {-1, 0, false, false}, {0, 7, false, false}} << 3 << 0 << QList<unsigned long>{7} << true;
    QTest::newRow("size unknown") << Steps{{0, -1, false, false}} << 1 << 0 << QList<unsigned long>{0} << true;
    QTest::newRow("no record at all") << Steps{{0, 0, false, true}} << 5 << 0 << QList<unsigned long>{} << false;
    // The library reports a plain failure after the user cancelled the login:
    // the cancel still ends the tries.
    QTest::newRow("login cancelled, then failure") << Steps{{-1, 0, true, false}} << 1 << -1 << QList<unsigned long>{} << true;
}

void WorkerTest::retryRules()
{
    QFETCH(Steps, steps);
    QFETCH(int, calls);
    QFETCH(int, state);
    QFETCH(QList<unsigned long>, sizes);
    QFETCH(bool, hasRecord);

    Fake::reset(steps);
    DownloadingAnalyThread::setPluginsForTesting(&Fake::table);
    DownloadingAnalyThread worker;
    LoginDesk desk(&worker, LoginDesk::Cancel, Qt::BlockingQueuedConnection);
    QSignalSpy result(&worker, &DownloadingAnalyThread::emitAnalysisOK);
    worker.setUrl(QStringLiteral("https://video.example/watch"));
    QVERIFY(worker.Start());
    QVERIFY(result.wait(5000));
    QTRY_VERIFY(!worker.IsRunning());

    Result r = resultOf(result);
    QCOMPARE(Fake::calls.load(), calls);
    QCOMPARE(r.state, state);
    QCOMPARE(r.sizes, sizes);
    QCOMPARE(r.info != nullptr, hasRecord);
    // Every record but the one reported was given back.
    QCOMPARE(Fake::releases.load(), Fake::records.load() - (hasRecord ? 1 : 0));
    if (steps.front().askLogin) {
        QCOMPARE(desk.prompts.load(), 1);
        QCOMPARE(Fake::lastUser, QByteArray(""));   // a cancel hands over two empty strings
        QCOMPARE(Fake::lastPassword, QByteArray(""));
    }
    Fake::release(&r.info);
}

void WorkerTest::emptyAddressReportsNothing()
{
    Fake::reset({{0, 5, false, false}});
    DownloadingAnalyThread::setPluginsForTesting(&Fake::table);
    DownloadingAnalyThread worker;
    QSignalSpy result(&worker, &DownloadingAnalyThread::emitAnalysisOK);
    QVERIFY(worker.Start());
    QTRY_VERIFY(!worker.IsRunning());
    QVERIFY(!result.wait(300));
    QCOMPARE(Fake::calls.load(), 0);
}

void WorkerTest::loginCallbackWithoutContext()
{
    char untouched[] = "untouched";
    char* user = untouched;
    char* password = untouched;
    QCOMPARE(DownloadingAnalyThread::LoginCallback(&user, &password, nullptr), -1);
    QVERIFY(user == untouched);
    QVERIFY(password == untouched);
}

void WorkerTest::cancelWhileLoginPending()
{
    // Through the real layer: the page wants a login nobody answers.
    DownloadingAnalyThread worker;
    LoginDesk desk(&worker, LoginDesk::Ignore, Qt::AutoConnection);
    QSignalSpy result(&worker, &DownloadingAnalyThread::emitAnalysisOK);
    worker.setUrl(m_server.url(QStringLiteral("auth/clip.mp4")));
    QVERIFY(worker.Start());
    QTRY_COMPARE_WITH_TIMEOUT(desk.prompts.load(), 1, 10000);
    QVERIFY(worker.IsRunning());

    worker.Cancel();
    // The run ends by itself, without reporting and without further prompts.
    QTRY_VERIFY_WITH_TIMEOUT(!worker.IsRunning(), 5000);
    QVERIFY(!result.wait(500));
    QCOMPARE(desk.prompts.load(), 1);
    QVERIFY(worker.Stop(100));
}

void WorkerTest::deleteWhileLoginPending()
{
    Fake::reset({{-1, 0, true, false}});
    DownloadingAnalyThread::setPluginsForTesting(&Fake::table);
    auto* worker = new DownloadingAnalyThread;
    LoginDesk desk(worker, LoginDesk::Ignore, Qt::BlockingQueuedConnection);
    worker->setUrl(QStringLiteral("https://video.example/watch"));
    QVERIFY(worker->Start());
    QTRY_COMPARE_WITH_TIMEOUT(desk.prompts.load(), 1, 5000);

    // Deleting the worker does not wait for the run: the run is left to end by
    // itself and gives back the record it can no longer report.
    QElapsedTimer timer;
    timer.start();
    delete worker;
    QVERIFY(timer.elapsed() < 1000);
    // Shutdown can still wait for the run that no worker holds any more.
    QVERIFY(DownloadingAnalyThread::WaitForAllJobs(5000));
    QCOMPARE(DownloadingAnalyThread::RunningJobs(), 0);
    QCOMPARE(Fake::releases.load(), 1);
    QCOMPARE(Fake::calls.load(), 1);
    QCOMPARE(Fake::records.load(), 1);
}

void WorkerTest::stopMidAnalysis_data()
{
    QTest::addColumn<bool>("deleteWorker");
    QTest::newRow("cancelled") << false;
    QTest::newRow("deleted") << true;
}

void WorkerTest::stopMidAnalysis()
{
    // Through the real layer, while the page is still arriving: the run ends by
    // itself within a few seconds (not at the transfer's time limit) and reports
    // nothing.
    QFETCH(bool, deleteWorker);
    auto* worker = new DownloadingAnalyThread;
    QSignalSpy result(worker, &DownloadingAnalyThread::emitAnalysisOK);
    worker->setUrl(m_server.url(QStringLiteral("veryslow/pages/slow.html")));
    QVERIFY(worker->Start());
    QTest::qWait(500);
    QVERIFY(worker->IsRunning());

    QElapsedTimer timer;
    timer.start();
    if (deleteWorker) {
        delete worker;
        worker = nullptr;
        QVERIFY(timer.elapsed() < 1000);
    } else {
        worker->Cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!worker->IsRunning(), 5000);
    }
    QVERIFY(DownloadingAnalyThread::WaitForAllJobs(5000));
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(DownloadingAnalyThread::RunningJobs(), 0);
    if (worker) {
        QVERIFY(!result.wait(300));
        QVERIFY(worker->Stop(100));
        delete worker;
    }
}

void WorkerTest::restartSilencesThePreviousRun()
{
    // A run whose login is pending is replaced by a new run: only the new one reports.
    Fake::reset({{-1, 0, true, false}, {0, 9, false, false}});
    DownloadingAnalyThread::setPluginsForTesting(&Fake::table);
    DownloadingAnalyThread worker;
    LoginDesk desk(&worker, LoginDesk::Ignore, Qt::AutoConnection);
    QSignalSpy result(&worker, &DownloadingAnalyThread::emitAnalysisOK);
    worker.setUrl(QStringLiteral("https://video.example/watch"));
    QVERIFY(worker.Start());
    QTRY_COMPARE_WITH_TIMEOUT(desk.prompts.load(), 1, 5000);
    QVERIFY(worker.Start());
    QVERIFY(result.wait(5000));
    QVERIFY(!result.wait(300));
    QCOMPARE(result.size(), 1);
    Result r = resultOf(result);
    QCOMPARE(r.state, 0);
    QCOMPARE(r.sizes, QList<unsigned long>{9});
    Fake::release(&r.info);
    QVERIFY(DownloadingAnalyThread::WaitForAllJobs(5000));
    QCOMPARE(Fake::releases.load(), Fake::records.load());
}

namespace {
// A run that asks the main thread something (blocking) and then works a while.
class AskingThread : public QUtilThread
{
public:
    QObject* desk = nullptr;
    int workMs = 0;
    std::atomic<bool> answered{false};
    ~AskingThread() override { Stop(10000); }

protected:
    void OnExecute() override
    {
        QMetaObject::invokeMethod(desk, [this] { answered = true; }, Qt::BlockingQueuedConnection);
        QThread::msleep(static_cast<unsigned long>(workMs));
    }
};
} // namespace

void WorkerTest::utilThreadWaitsWithALimit()
{
    QObject desk;
    AskingThread t;
    t.desk = &desk;
    t.workMs = 600;
    QVERIFY(t.Start());
    const pthread_t first = t.ThreadId();
    // The wait gives up at its limit. It runs no event loop, so the run's
    // blocking question to this thread is not answered during it: the run
    // goes on once this thread is back in its event loop.
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!t.Stop(100));
    QVERIFY(timer.elapsed() < 400);
    QVERIFY(!t.answered.load());
    QVERIFY(t.IsRunning());
    QTRY_VERIFY(t.answered.load());
    QVERIFY(t.Stop(5000));
    QVERIFY(!t.IsRunning());
    QVERIFY(pthread_equal(t.ThreadId(), first)); // still readable after the end

    // A new start waits for nothing when the last run has ended.
    t.workMs = 0;
    t.answered = false;
    QVERIFY(t.Start());
    QTRY_VERIFY(t.answered.load());
    QVERIFY(t.Stop(5000));
}

REELKIT_TEST_MAIN_CORE(WorkerTest)
#include "tst_core_worker.moc"
