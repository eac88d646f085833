// Single-address HTTP transfer against a real nginx on loopback.
#include "firewaredownimpl.h"
#include "sitecredentials.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include "curlglobal.h"

#include <atomic>
#include <cstring>
#include <functional>

// Drives FirewareDownImpl against a local nginx and judges it by its return codes, the bytes left
// on disk and, where the number or kind of requests matters, the server's access log. The test
// data is made once, written to the server's root and kept in memory, so what arrives can be
// compared byte for byte. startDownload blocks until the transfer ends, so tests that pause or
// stop it run it on a worker thread and call the control methods from the test thread. Backoff
// scale, slice limit, remembered logins and proxy variables are process-wide, so they are put back
// before the next test can see them.
class TransferTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Qt Test runs these slots in the order they are declared. A slot ending in _data is not run
    // as a test; it fills the table for the slot of the same name, which then runs once per row.
    void wholeFileArrivesIdentical();
    void loginOfTheAnalysisOpensTheFile_data();
    void loginOfTheAnalysisOpensTheFile();
    void stoppedTransferResumesFromDisk();
    void pauseAndResumeUnderRateLimit();
    void stopWhilePaused();
    void refusedAnswersNeverReachTheFile_data();
    void refusedAnswersNeverReachTheFile();
    void serverIgnoringRangeRestartsCleanly();
    void completeFileFinishesWithoutWriting();
    void slicesResumeWhereTheLastEnded();
    void noSlicesWhereRangesAreIgnored();
    void sizeRequests();
    void stopWhileSizeUnknown();
    void unopenableFileFailsAtOnce();
    void reachabilityTest();
    void systemProxy_data();
    void systemProxy();
    void transferGoesThroughSystemProxy();

private:
    QString localPath(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    QByteArray readAll(const QString& path) const;
    void writeLocal(const QString& name, const QByteArray& bytes) const;
    // nginx logs a request after its answer has gone out: wait for the lines.
    QStringList accessLogLines(const QString& needle, int atLeast = 1) const;
    // Runs body on a thread of its own (a transfer lives on its downloader's thread).
    static QThread* runOnThread(std::function<void()> body);

    NginxServer m_server;
    QTemporaryDir m_dir;
    QByteArray m_clip;   // 3 MiB
    QByteArray m_small;  // 1 MiB
};

void TransferTest::initTestCase()
{
    // A failed check in initTestCase makes Qt Test skip the test functions, so none of them has to
    // ask whether libcurl and the server are ready.
    QVERIFY(CurlGlobal::init());
    // Throttled and without byte ranges: nothing a slice could continue.
    QVERIFY2(m_server.start(QStringLiteral(
                 "location /slownorange/ { limit_rate 256k; max_ranges 0;"
                 " rewrite ^/slownorange/(.*)$ /$1 break; }\n"
                 // Addresses signed for GET only refuse HEAD.
                 "location /nohead/ { if ($request_method = HEAD) { return 403; }"
                 " rewrite ^/nohead/(.*)$ /$1 break; }\n")),
             qPrintable(m_server.errorText()));
    // The extra 17 bytes make the length 3145745, which is no multiple of 1024, so a copy made in
    // KiB-sized blocks ends with a short one.
    m_clip = MediaFixtures::patternBytes(3 * 1024 * 1024 + 17, 7);
    m_small = MediaFixtures::patternBytes(1024 * 1024, 9);
    QVERIFY(m_server.writeFile(QStringLiteral("clip.bin"), m_clip));
    QVERIFY(m_server.writeFile(QStringLiteral("small.bin"), m_small));
    // Over 4 GiB, without the disk space: a sparse file.
    QFile big(m_server.root() + QStringLiteral("/big.bin"));
    QVERIFY(big.open(QIODevice::WriteOnly));
    // The LL suffix makes the product 64 bits wide; in plain int it would overflow. The size is
    // 5368709243, and a size cut to 32 bits would read 1073741947 instead.
    QVERIFY(big.resize(5LL * 1024 * 1024 * 1024 + 123));
}

void TransferTest::cleanupTestCase()
{
    // Undoes initTestCase in reverse order.
    m_server.stop();
    CurlGlobal::cleanup();
}

void TransferTest::init()
{
    // Runs before each test function and each data row. The setting is static, so it reaches every
    // transfer object whichever test creates it; stopWhileSizeUnknown overrides it with 1.0.
    FirewareDownImpl::setBackoffScaleForTests(0.05);
}

void TransferTest::cleanup()
{
    // Qt Test calls cleanup after a failed check too, so a slice limit set inside one test cannot
    // cut up the transfers of the next.
    FirewareDownImpl::setSliceTimeLimitForTests(0);
    FirewareDownImpl::setBackoffScaleForTests(0);
}

QByteArray TransferTest::readAll(const QString& path) const
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file. Comparing with
    // the test data then fails as it should, but a test that cares about the difference has to ask
    // QFileInfo.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

void TransferTest::writeLocal(const QString& name, const QByteArray& bytes) const
{
    // The method returns void because QVERIFY and QCOMPARE leave the function with a bare return
    // when they fail. Truncate drops whatever an earlier row left under the same name.
    QFile f(localPath(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Polls the log, which lies next to the server's root folder, until enough lines contain the
// needle or five seconds have passed. On a timeout it returns what it has found, possibly nothing,
// so callers check the count themselves. It returns as soon as atLeast is met, so a caller that
// expects several lines has to pass their number.
QStringList TransferTest::accessLogLines(const QString& needle, int atLeast) const
{
    QStringList lines;
    QElapsedTimer waited;
    waited.start();
    do {
        // Each round reads the whole log again, so lines from the round before must go or they
        // would be counted twice.
        lines.clear();
        QFile log(QFileInfo(m_server.root()).path() + QStringLiteral("/access.log"));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                if (line.contains(needle.toUtf8()))
                    lines.append(QString::fromUtf8(line));
            }
        }
        if (lines.size() >= atLeast)
            break;
        QThread::msleep(20);
    } while (waited.elapsed() < 5000);
    return lines;
}

// The caller owns the thread and must wait for it to end before deleting it, because destroying a
// running QThread aborts the process. The body runs without an event loop, so isRunning() stays
// true exactly as long as the transfer call has not returned. The bodies capture the test's locals
// by reference, so those must outlive the thread.
QThread* TransferTest::runOnThread(std::function<void()> body)
{
    QThread* t = QThread::create(std::move(body));
    t->start();
    return t;
}

void TransferTest::wholeFileArrivesIdentical()
{
    FirewareDownImpl t;
    QSignalSpy done(&t, &FirewareDownImpl::downloadComplete);
    QCOMPARE(t.startDownload(m_server.url(QStringLiteral("clip.bin")), localPath(QStringLiteral("whole.bin"))), 0);
    // No event loop runs between the call and this check, so the signal has to be emitted before
    // startDownload returns.
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), true);
    QVERIFY(readAll(localPath(QStringLiteral("whole.bin"))) == m_clip);
}

void TransferTest::loginOfTheAnalysisOpensTheFile_data()
{
    // An empty site stands for a page on the test server and the word none for remembering no
    // login at all. The last row has the right password but port 1, so a login must match the port
    // as well as the host to be used.
    QTest::addColumn<QString>("site");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<bool>("arrives");
    QTest::newRow("login for this site") << QString() << QByteArray("secret") << true;
    QTest::newRow("no login") << QStringLiteral("none") << QByteArray() << false;
    QTest::newRow("wrong password") << QString() << QByteArray("guess") << false;
    QTest::newRow("login for another port") << QStringLiteral("http://127.0.0.1:1/") << QByteArray("secret") << false;
}

void TransferTest::loginOfTheAnalysisOpensTheFile()
{
    QFETCH(QString, site);
    QFETCH(QByteArray, password);
    QFETCH(bool, arrives);
    // The logins are process-wide, so each row starts from an empty store. They are forgotten
    // again right after the transfer, before a failing check can leave the function.
    SiteCredentials::forgetAll();
    // The login is remembered for pages/page.html while the transfer asks for auth/clip.bin, so it
    // has to apply to the whole site and not just to the address it was given for.
    if (site.isEmpty())
        site = m_server.url(QStringLiteral("pages/page.html"));
    if (site != QLatin1String("none"))
        SiteCredentials::remember(site, "user", password);
    // Each row writes a file of its own, for example login-wrong-password.bin, so a file that
    // arrived in one row cannot influence the next.
    const QString path = localPath(QStringLiteral("login-%1.bin").arg(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')));
    FirewareDownImpl t;
    const int rc = t.startDownload(m_server.url(QStringLiteral("auth/clip.bin")), path);
    SiteCredentials::forgetAll();
    QCOMPARE(rc == 0, arrives);
    // A refused transfer may leave no file or an empty one; both are accepted, but a single byte
    // of the refusal page is not.
    if (arrives)
        QVERIFY(readAll(path) == m_clip);
    else
        QVERIFY(!QFileInfo(path).exists() || QFileInfo(path).size() == 0);
}

void TransferTest::stoppedTransferResumesFromDisk()
{
    const QString path = localPath(QStringLiteral("resume.bin"));
    FirewareDownImpl first;
    std::atomic<int> firstResult{12345};
    QThread* worker = runOnThread([&] {
        firstResult = first.startDownload(m_server.url(QStringLiteral("slow/clip.bin")), path);
    });
    // At the limited rate the 3 MiB file takes many seconds, so stopping once 200 KiB are on disk
    // lands in the middle of the transfer.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 200 * 1024, 10000);
    first.stopDownload();
    QVERIFY(worker->wait(3000));
    delete worker;
    QVERIFY(firstResult != 0);
    // Measured only after the worker has ended, since the file could still grow before that. The
    // number is used again below to work out how much the second transfer should fetch.
    const qint64 partial = QFileInfo(path).size();
    QVERIFY(partial > 0 && partial < m_clip.size());
    // Resuming adds to the end of the file, so what is there must be an exact beginning of the
    // original; one stray byte would spoil the finished file.
    QVERIFY(readAll(path) == m_clip.left(int(partial)));

    // The second transfer continues the file the first one made.
    FirewareDownImpl second;
    // Hands over the identity of the file the first object made. Tests that write the beginning of
    // a file by hand take it from OwnedFile::identityAt instead.
    second.setOwnedFile(first.ownedFile());
    // The query does not change which file nginx serves, but it sets this request apart from those
    // of other tests in the log. The GET in the search text below also leaves out any HEAD request
    // for the size.
    QCOMPARE(second.startDownload(m_server.url(QStringLiteral("clip.bin?second")), path), 0);
    QVERIFY(readAll(path) == m_clip);
    // Only the rest crossed the network.
    const QStringList lines = accessLogLines(QStringLiteral("GET /clip.bin?second"));
    QCOMPARE(lines.size(), 1);
    // The text matches the end of the quoted request, the status and the number of bytes sent.
    // With 300000 bytes on disk it would be 206 followed by 2845745.
    QVERIFY2(lines.first().contains(QStringLiteral("\" 206 %1 ").arg(m_clip.size() - partial)), qPrintable(lines.first()));
}

void TransferTest::pauseAndResumeUnderRateLimit()
{
    const QString path = localPath(QStringLiteral("paused.bin"));
    FirewareDownImpl t;
    // Starts with a value other than 0, so a result that was never stored cannot pass for success.
    std::atomic<int> result{12345};
    QThread* worker = runOnThread([&] {
        result = t.startDownload(m_server.url(QStringLiteral("slow/small.bin")), path);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 100 * 1024, 10000);
    t.pauseDownload();
    QThread::msleep(300); // blocks already on their way may still land
    // The baseline is taken after the short wait, so that blocks in transit when the pause began
    // do not count as growth during it.
    const qint64 atPause = QFileInfo(path).size();
    QThread::msleep(1500); // 375 KiB would arrive at full rate
    const qint64 afterWait = QFileInfo(path).size();
    QVERIFY2(afterWait - atPause < 64 * 1024, qPrintable(QStringLiteral("%1 -> %2").arg(atPause).arg(afterWait)));
    // Pausing holds the transfer inside startDownload; it must not make the call return.
    QVERIFY(worker->isRunning());
    // resetDownload is the call that resumes a paused transfer: the same startDownload then goes
    // on to the end and returns 0.
    t.resetDownload();
    QVERIFY(worker->wait(20000));
    delete worker;
    QCOMPARE(int(result), 0);
    QVERIFY(readAll(path) == m_small);
}

void TransferTest::stopWhilePaused()
{
    const QString path = localPath(QStringLiteral("pausedstop.bin"));
    FirewareDownImpl t;
    std::atomic<int> result{12345};
    QThread* worker = runOnThread([&] {
        result = t.startDownload(m_server.url(QStringLiteral("slow/small.bin")), path);
    });
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 50 * 1024, 10000);
    t.pauseDownload();
    QThread::msleep(500);
    // The clock starts just before the stop, because the question is how fast a paused transfer,
    // to which no data comes, notices it. The wait of 3 s only guards against a hang; the limit of
    // 1.5 s below is the actual demand.
    QElapsedTimer timer;
    timer.start();
    t.stopDownload();
    QVERIFY(worker->wait(3000));
    delete worker;
    QVERIFY2(timer.elapsed() < 1500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(int(result), int(FirewareDownImpl::ResultStopped));
    QVERIFY(readAll(path) == m_small.left(int(QFileInfo(path).size())));
}

void TransferTest::refusedAnswersNeverReachTheFile_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("withSizeRequest");
    // Piece rows go through startDownload and slice rows call download directly, so both entry
    // points must report a refusal in the same way.
    QTest::newRow("404 piece") << QStringLiteral("status/404") << 404 << true;
    QTest::newRow("403 piece") << QStringLiteral("status/403") << 403 << true;
    QTest::newRow("404 slice") << QStringLiteral("status/404") << 404 << false;
    QTest::newRow("403 slice") << QStringLiteral("status/403") << 403 << false;
}

void TransferTest::refusedAnswersNeverReachTheFile()
{
    QFETCH(QString, address);
    QFETCH(int, status);
    QFETCH(bool, withSizeRequest);
    // The 5000 bytes stand for a transfer already begun. If the body of the error page were
    // appended or the file truncated, the comparison with them at the end would show it.
    const QByteArray before = m_clip.left(5000);
    writeLocal(QStringLiteral("refused.bin"), before);
    FirewareDownImpl t;
    t.setOwnedFile(OwnedFile::identityAt(localPath(QStringLiteral("refused.bin"))));
    QSignalSpy done(&t, &FirewareDownImpl::downloadComplete);
    QElapsedTimer timer;
    timer.start();
    const int r = withSizeRequest ? t.startDownload(m_server.url(address), localPath(QStringLiteral("refused.bin")))
                                  : t.download(m_server.url(address), localPath(QStringLiteral("refused.bin")));
    // The HTTP status is carried in the result as an offset from a base, so a caller can get 404
    // back by subtracting ResultHttpStatusBase.
    QCOMPARE(r, FirewareDownImpl::ResultHttpStatusBase + status);
    QVERIFY(timer.elapsed() < 3000); // a refusal is not retried
    QVERIFY(readAll(localPath(QStringLiteral("refused.bin"))) == before);
    if (withSizeRequest) {
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
    }
}

void TransferTest::serverIgnoringRangeRestartsCleanly()
{
    const QString path = localPath(QStringLiteral("norange.bin"));
    // The server answers the request for the rest with the whole file from byte 0. Appending that
    // to the 100000 bytes here would give 3245745 bytes instead of 3145745, so the transfer has to
    // start the file over.
    writeLocal(QStringLiteral("norange.bin"), m_clip.left(100000));
    FirewareDownImpl t;
    t.setOwnedFile(OwnedFile::identityAt(path));
    QCOMPARE(t.startDownload(m_server.url(QStringLiteral("norange/clip.bin")), path), 0);
    QCOMPARE(QFileInfo(path).size(), qint64(m_clip.size()));
    QVERIFY(readAll(path) == m_clip);
}

void TransferTest::completeFileFinishesWithoutWriting()
{
    const QString path = localPath(QStringLiteral("complete.bin"));
    writeLocal(QStringLiteral("complete.bin"), m_small);
    // Read before the transfer, so that an unchanged time afterwards shows that the file was not
    // written, even with identical bytes.
    const QDateTime modified = QFileInfo(path).lastModified();
    FirewareDownImpl t;
    t.setOwnedFile(OwnedFile::identityAt(path));
    QCOMPARE(t.startDownload(m_server.url(QStringLiteral("small.bin?complete")), path), 0);
    QVERIFY(readAll(path) == m_small);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
    const QStringList lines = accessLogLines(QStringLiteral("GET /small.bin?complete"));
    QCOMPARE(lines.size(), 1);
    // The file holds 1048576 bytes, so its continuation would begin one past the last byte,
    // 1048575. nginx answers such a range with 416, which has to count as finished here and not as
    // a refusal.
    QVERIFY2(lines.first().contains(QStringLiteral("\" 416 ")), qPrintable(lines.first()));
}

void TransferTest::slicesResumeWhereTheLastEnded()
{
    // 1 MiB at 256 KiB/s takes about 4 s: with 1.2 s slices, several requests.
    FirewareDownImpl::setSliceTimeLimitForTests(1200);
    const QString path = localPath(QStringLiteral("sliced.bin"));
    FirewareDownImpl t;
    QCOMPARE(t.startDownload(m_server.url(QStringLiteral("slow/small.bin?sliced")), path), 0);
    QVERIFY(readAll(path) == m_small);
    // Asks for three lines, because the default of one would return before the later requests are
    // in the log. At 256 KiB/s a slice of 1.2 s brings about 307 KiB, so 1 MiB needs about four.
    const QStringList lines = accessLogLines(QStringLiteral("GET /slow/small.bin?sliced"), 3);
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join(QLatin1Char('\n'))));
    // The first request begins with no file on disk, so its status is left open. Each later one
    // must be answered with 206, which shows that it continued from an offset.
    for (int i = 1; i < lines.size(); ++i)
        QVERIFY2(lines.at(i).contains(QStringLiteral("\" 206 ")), qPrintable(lines.at(i)));
}

void TransferTest::noSlicesWhereRangesAreIgnored()
{
    // Each slice would start the file again and never reach its end.
    FirewareDownImpl::setSliceTimeLimitForTests(1200);
    const QString path = localPath(QStringLiteral("unsliced.bin"));
    writeLocal(QStringLiteral("unsliced.bin"), m_small.left(100000));
    FirewareDownImpl t;
    t.setOwnedFile(OwnedFile::identityAt(path));
    std::atomic<int> result{12345};
    QThread* worker = runOnThread([&] {
        result = t.startDownload(m_server.url(QStringLiteral("slownorange/small.bin?unsliced")), path);
    });
    // The outcome is kept instead of checked at once, because a transfer that goes round forever
    // must first be stopped and its thread joined and deleted; a failing check here would leave
    // the function before that.
    const bool ended = worker->wait(20000);
    if (!ended) {
        t.stopDownload();
        worker->wait();
    }
    delete worker;
    QVERIFY2(ended, "the transfer kept starting over");
    QCOMPARE(int(result), 0);
    QVERIFY(readAll(path) == m_small);
    // One GET alone proves that the 1.2 s limit was not applied, since the full 1 MiB takes about
    // 4 s at this rate.
    QCOMPARE(accessLogLines(QStringLiteral("GET /slownorange/small.bin?unsliced")).size(), 1);
}

void TransferTest::sizeRequests()
{
    FirewareDownImpl t;
    // Over 4 GiB, exact (a sparse file: nothing is transferred).
    QCOMPARE(t.getDownloadFileSize(m_server.url(QStringLiteral("big.bin"))), 5LL * 1024 * 1024 * 1024 + 123);
    // The size must be that of the file the redirect leads to, not that of the redirect's own
    // answer.
    QCOMPARE(t.getDownloadFileSize(m_server.url(QStringLiteral("redirect/small.bin"))), qint64(m_small.size()));
    QCOMPARE(t.getDownloadFileSize(m_server.url(QStringLiteral("status/404"))), qint64(0));
    // Has to directly follow the request it asks about, as the object is used again for the next
    // one.
    QCOMPARE(t.lastHttpStatus(), 404L);
    // A redirect that never ends must come back as size 0, like an error status, and not hang.
    QCOMPARE(t.getDownloadFileSize(m_server.url(QStringLiteral("loop"))), qint64(0));
    // HEAD refused: the first byte of a GET tells the size.
    QCOMPARE(t.getDownloadFileSize(m_server.url(QStringLiteral("nohead/small.bin"))), qint64(m_small.size()));
    // A whole transfer asks for the size first, so it has to get past the refused HEAD too.
    FirewareDownImpl whole;
    QCOMPARE(whole.startDownload(m_server.url(QStringLiteral("nohead/small.bin")), localPath(QStringLiteral("nohead.bin"))), 0);
    QVERIFY(readAll(localPath(QStringLiteral("nohead.bin"))) == m_small);
}

void TransferTest::stopWhileSizeUnknown()
{
    // Replaces the 0.05 from init, which makes the waits between attempts twenty times longer. The
    // transfer is thus still trying for the size when the stop comes, and has to react within such
    // a wait.
    FirewareDownImpl::setBackoffScaleForTests(1.0);
    const QString dead = QStringLiteral("http://127.0.0.1:%1/clip.bin").arg(NginxServer::deadPort());
    FirewareDownImpl t;
    QSignalSpy done(&t, &FirewareDownImpl::downloadComplete);
    std::atomic<int> result{12345};
    QElapsedTimer timer;
    QThread* worker = runOnThread([&] { result = t.startDownload(dead, localPath(QStringLiteral("dead.bin"))); });
    QThread::msleep(300);
    timer.start();
    t.stopDownload();
    // The result and the spy are read only after this, when the worker can no longer change them.
    QVERIFY(worker->wait(2000));
    delete worker;
    QVERIFY(timer.elapsed() < 1200);
    QCOMPARE(int(result), int(FirewareDownImpl::ResultStoppedBeforeSize));
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.at(0).at(0).toBool(), false);
    // The file may be created only once the size is known, so a transfer stopped before that
    // leaves nothing behind.
    QVERIFY(!QFileInfo::exists(localPath(QStringLiteral("dead.bin"))));
}

void TransferTest::unopenableFileFailsAtOnce()
{
    FirewareDownImpl t;
    QElapsedTimer timer;
    timer.start();
    // The missing folders are not created for the caller; the call reports the failure without
    // spending time on retries.
    QCOMPARE(t.startDownload(m_server.url(QStringLiteral("small.bin")), localPath(QStringLiteral("no/such/folder/x.bin"))),
             int(FirewareDownImpl::ResultFileNotOpenable));
    QVERIFY(timer.elapsed() < 3000);
    // A folder in place of the file is not the transfer's file: left alone.
    QVERIFY(QDir().mkpath(localPath(QStringLiteral("adir"))));
    QCOMPARE(t.download(m_server.url(QStringLiteral("small.bin")), localPath(QStringLiteral("adir"))),
             int(FirewareDownImpl::ResultNotOwned));
}

void TransferTest::reachabilityTest()
{
    QCOMPARE(FirewareDownImpl::isNetworkConnect(m_server.url(QStringLiteral("small.bin"))), 0);
    // Any answer means the network is there, an error status included.
    QCOMPARE(FirewareDownImpl::isNetworkConnect(m_server.url(QStringLiteral("status/503"))), 0);
    QCOMPARE(FirewareDownImpl::isNetworkConnect(QStringLiteral("http://127.0.0.1:%1/").arg(NginxServer::deadPort())), -1);
    // An empty address counts as unreachable.
    QCOMPARE(FirewareDownImpl::isNetworkConnect(QString()), -1);
}

void TransferTest::systemProxy_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("expected");
    // The expected value is host and port without scheme or trailing slash.
    QTest::newRow("http") << QByteArray("http_proxy") << QByteArray("http://proxy.lan:3128/")
                          << QByteArray("http://site.example/v.mp4") << QByteArray("proxy.lan:3128");
    QTest::newRow("upper case") << QByteArray("HTTP_PROXY") << QByteArray("proxy.lan:8080")
                                << QByteArray("http://site.example/v.mp4") << QByteArray("proxy.lan:8080");
    QTest::newRow("https") << QByteArray("https_proxy") << QByteArray("secure.lan:443")
                           << QByteArray("https://site.example/v.mp4") << QByteArray("secure.lan:443");
    // The only https in this address is in its query, and still the https proxy is expected.
    QTest::newRow("https in the query") << QByteArray("https_proxy") << QByteArray("secure.lan:443")
                                        << QByteArray("http://site.example/v?next=https") << QByteArray("secure.lan:443");
    // http_proxy does not stand in for a missing https_proxy.
    QTest::newRow("http only set, https address") << QByteArray("http_proxy") << QByteArray("proxy.lan:3128")
                                                  << QByteArray("https://site.example/") << QByteArray("");
    QTest::newRow("ftp") << QByteArray("ftp_proxy") << QByteArray("ftp.lan:21")
                         << QByteArray("ftp://files.example/a") << QByteArray("ftp.lan:21");
    // A proxy given without a port is reported with port 0, not with a default one.
    QTest::newRow("no port") << QByteArray("http_proxy") << QByteArray("proxy.lan")
                             << QByteArray("http://site.example/") << QByteArray("proxy.lan:0");
    // An empty answer is expected for a proxy with a login, as for a socks proxy below, so that
    // libcurl reads the variable itself.
    QTest::newRow("credentials left to libcurl") << QByteArray("http_proxy") << QByteArray("http://me:pw@proxy.lan:3128")
                                                 << QByteArray("http://site.example/") << QByteArray("");
    QTest::newRow("socks left to libcurl") << QByteArray("http_proxy") << QByteArray("socks5://proxy.lan:1080")
                                           << QByteArray("http://site.example/") << QByteArray("");
    QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray("http://site.example/") << QByteArray("");
}

void TransferTest::systemProxy()
{
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, expected);
    if (!variable.isEmpty())
        qputenv(variable.constData(), value);
    char buffer[500];
    // Filled with a visible character so that a buffer left untouched is noticed: an empty
    // expected value only matches if a terminator was written to the first byte.
    std::memset(buffer, 'x', sizeof buffer);
    FirewareDownImpl::GetSystemProxy(buffer, sizeof buffer, address.constData());
    // Unset before the comparison, because a failing QCOMPARE returns and would leave the variable
    // to the rows that follow.
    if (!variable.isEmpty())
        qunsetenv(variable.constData());
    QCOMPARE(QByteArray(buffer), expected);
}

void TransferTest::transferGoesThroughSystemProxy()
{
    // nginx answers absolute-form requests for any host name: as a proxy it
    // serves a name that does not exist anywhere.
    qputenv("http_proxy", QStringLiteral("127.0.0.1:%1").arg(m_server.httpPort()).toUtf8());
    FirewareDownImpl t;
    const int r = t.startDownload(QStringLiteral("http://video.invalid/small.bin"), localPath(QStringLiteral("proxied.bin")));
    // Also comes before the checks; otherwise a failure would send the transfers of later tests
    // through this proxy.
    qunsetenv("http_proxy");
    QCOMPARE(r, 0);
    QVERIFY(readAll(localPath(QStringLiteral("proxied.bin"))) == m_small);
}

// The moc include after this line is needed because the class with Q_OBJECT is defined in a source
// file; without it the meta-object code would be missing at link time.
REELKIT_TEST_MAIN_CORE(TransferTest)
#include "tst_core_transfer.moc"
