// The usage-event log: events reach the log object in order with their
// identifiers, the shutdown drains the queue once and is bounded, a missing
// log object is harmless, and the SoftwareLogLib layer writes the usage file.
#include "SoftwareLogLib.h"
#include "csingleuserlog.h"
#include "processfigures.h"
#include "testenv.h"

#include <QMutex>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTextStream>
#include <QThread>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

struct Sent {
    int code, value;
    QByteArray text;
    int softId, languageId, siteId;
    QByteArray version, user;
    int reserved, versionId;
};

// A log object that records what it is given.
class FakeLog final : public ISoftwareLog
{
public:
    int SendUserLog(int code, int value, const char* text, int softId, int languageId, int siteId,
                    const char* version, const char* user, int reserved, int versionId) override
    {
        if (blockSends)
            gate.tryAcquire(1, 10000);
        QMutexLocker l(&mutex);
        if (destroyed)
            sentAfterDestroy = true;
        sent.append({code, value, QByteArray(text), softId, languageId, siteId, QByteArray(version), QByteArray(user),
                     reserved, versionId});
        return 0;
    }
    int QueryState(int* a, int* b) override
    {
        QMutexLocker l(&mutex);
        ++queries;
        *a = answer;
        *b = 0;
        return 0;
    }
    QList<int> codes()
    {
        QMutexLocker l(&mutex);
        QList<int> out;
        for (const Sent& s : sent)
            out << s.code;
        return out;
    }
    int sentCount()
    {
        QMutexLocker l(&mutex);
        return sent.size();
    }

    QMutex mutex;
    QList<Sent> sent;
    int queries = 0;
    int answer = 0;
    bool destroyed = false;
    bool sentAfterDestroy = false;
    bool blockSends = false;
    QSemaphore gate;
};

// Context switches of every thread of the process but the calling one: what
// the other threads woke for.
long long othersSwitches()
{
    return contextSwitches(long(syscall(SYS_gettid)));
}

FakeLog* s_fake = nullptr;
int s_destroyCalls = 0;

ISoftwareLog* createFake() { return s_fake; }
ISoftwareLog* createNone() { return nullptr; }
void destroyFake(ISoftwareLog* obj)
{
    ++s_destroyCalls;
    if (obj == s_fake) {
        QMutexLocker l(&s_fake->mutex);
        s_fake->destroyed = true;
    }
}

QList<int> withoutStart(const QList<int>& codes)
{
    QList<int> out;
    for (int c : codes)
        if (c != USER_LOG_APP_START)
            out << c;
    return out;
}

} // namespace

class UsageLogTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startEventAndIdentifiers();
    void burstInOrder();
    void text_data();
    void text();
    void languageForLaterEvents();
    void shutdownDrainsOnceThenDrops();
    void queryStopsAtFirstAnswer_data();
    void queryStopsAtFirstAnswer();
    void nullLogObjectIsHarmless();
    void shutdownIsBounded();
    void shutdownEndsTheIdlePauseAtOnce();
    void idleSenderSleeps();
    void layerWritesUsageFile();

private:
    void restart(int answer = 0)
    {
        s_fake = new FakeLog;
        s_fake->answer = answer;
        s_destroyCalls = 0;
        CSingleUserLog::restartForTesting(&createFake, &destroyFake);
    }
    CSingleUserLog* log() { return CSingleUserLog::getInstance(); }
    QList<FakeLog*> m_keep;
};

void UsageLogTest::init()
{
    restart();
}

void UsageLogTest::cleanup()
{
    CSingleUserLog::shutdown();
    // A fake whose sender was abandoned may still be used; it is kept.
    m_keep << s_fake;
}

void UsageLogTest::startEventAndIdentifiers()
{
    log()->AddUserLog(USER_LOG_APP_START, false, 0, nullptr);
    QVERIFY(CSingleUserLog::shutdown());
    // The start-up code's event and the sender's own.
    QCOMPARE(s_fake->codes(), (QList<int>{USER_LOG_APP_START, USER_LOG_APP_START}));
    for (const Sent& s : s_fake->sent) {
        QCOMPARE(s.value, 0);
        QCOMPARE(s.text, QByteArray(""));
        QCOMPARE(s.softId, 263);
        QCOMPARE(s.languageId, 1033);
        QCOMPARE(s.siteId, 113);
        QCOMPARE(s.version, QByteArray("1.0.1.0"));
        QCOMPARE(s.user, QByteArray(""));
        QCOMPARE(s.reserved, 0);
        QCOMPARE(s.versionId, 344);
    }
    QVERIFY(!s_fake->sentAfterDestroy);
    QCOMPARE(s_destroyCalls, 1);
}

void UsageLogTest::burstInOrder()
{
    const QList<int> codes{USER_LOG_URL_COPY_PASTE, USER_LOG_PAUSE_DOWNLOAD, USER_LOG_RESUME_DOWNLOAD, USER_LOG_DELETE_DOWNLOAD,
                           USER_LOG_DELETE_VIDEO, USER_LOG_CONVERT, USER_LOG_PAUSE_CONVERT, USER_LOG_CONTINUE_CONVERT,
                           USER_LOG_CANCEL_CONVERT, USER_LOG_RENAME, USER_LOG_PLAY, USER_LOG_ONLINE};
    QList<int> expected;
    for (int round = 0; round < 20; ++round) {
        for (int c : codes) {
            QCOMPARE(log()->AddUserLog(c, false, 0, nullptr), 0);
            expected << c;
        }
    }
    // Sent while the program runs, without waiting for the shutdown.
    QTRY_COMPARE_WITH_TIMEOUT(withoutStart(s_fake->codes()).size(), expected.size(), 5000);
    QCOMPARE(withoutStart(s_fake->codes()), expected);
}

void UsageLogTest::text_data()
{
    QTest::addColumn<bool>("null");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("null text arrives empty") << true << QByteArray("");
    QTest::newRow("text as given") << false << QByteArray("abc");
    QTest::newRow("utf-8 text") << false << QByteArray("Grüße");
}

void UsageLogTest::text()
{
    QFETCH(bool, null);
    QFETCH(QByteArray, text);
    log()->AddUserLog(USER_LOG_PLAY, false, 7, null ? nullptr : text.constData());
    QVERIFY(CSingleUserLog::shutdown());
    bool found = false;
    for (const Sent& s : s_fake->sent) {
        if (s.code == USER_LOG_PLAY) {
            QCOMPARE(s.text, text);
            QCOMPARE(s.value, 7);
            found = true;
        }
    }
    QVERIFY(found);
}

void UsageLogTest::languageForLaterEvents()
{
    // Wait for the sender's own start event so that it is out of the way.
    QTRY_VERIFY_WITH_TIMEOUT(s_fake->sentCount() >= 1, 5000);
    log()->SetLanguageID(2052);
    log()->AddUserLog(USER_LOG_ONLINE, false, 0, nullptr);
    QVERIFY(CSingleUserLog::shutdown());
    QCOMPARE(s_fake->sent.last().code, int(USER_LOG_ONLINE));
    QCOMPARE(s_fake->sent.last().languageId, 2052);
    QCOMPARE(s_fake->sent.first().languageId, 1033);
}

void UsageLogTest::shutdownDrainsOnceThenDrops()
{
    for (int i = 0; i < 500; ++i)
        log()->AddUserLog(USER_LOG_RENAME, false, i, nullptr);
    QVERIFY(CSingleUserLog::shutdown());
    // Every queued event exactly once, in order, before the object went.
    QList<int> values;
    for (const Sent& s : s_fake->sent)
        if (s.code == USER_LOG_RENAME)
            values << s.value;
    QCOMPARE(values.size(), 500);
    for (int i = 0; i < 500; ++i)
        QCOMPARE(values.at(i), i);
    QVERIFY(s_fake->destroyed);
    QCOMPARE(s_destroyCalls, 1);
    // After the shutdown events are dropped, and a second shutdown is harmless.
    const int before = s_fake->sentCount();
    QCOMPARE(log()->AddUserLog(USER_LOG_PLAY, false, 0, nullptr), 0);
    QVERIFY(CSingleUserLog::shutdown());
    QCOMPARE(s_fake->sentCount(), before);
    QVERIFY(!s_fake->sentAfterDestroy);
    QCOMPARE(s_destroyCalls, 1);
}

void UsageLogTest::queryStopsAtFirstAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("calls");
    QTest::newRow("non-zero at once: once at start, once in the sender") << 1 << 2;
    QTest::newRow("always zero: three times each") << 0 << 6;
}

void UsageLogTest::queryStopsAtFirstAnswer()
{
    QFETCH(int, answer);
    QFETCH(int, calls);
    CSingleUserLog::shutdown();
    restart(answer);
    QTRY_VERIFY_WITH_TIMEOUT(s_fake->sentCount() >= 1, 5000); // the sender has started
    QVERIFY(CSingleUserLog::shutdown());
    QCOMPARE(s_fake->queries, calls);
}

void UsageLogTest::nullLogObjectIsHarmless()
{
    CSingleUserLog::shutdown();
    s_destroyCalls = 0;
    CSingleUserLog::restartForTesting(&createNone, &destroyFake);
    for (int i = 0; i < 50; ++i)
        QCOMPARE(log()->AddUserLog(USER_LOG_PLAY, false, 0, "x"), 0);
    QVERIFY(CSingleUserLog::shutdown(2000));
    QCOMPARE(s_destroyCalls, 0);
}

void UsageLogTest::shutdownIsBounded()
{
    s_fake->blockSends = true;
    log()->AddUserLog(USER_LOG_PLAY, false, 1, nullptr);
    log()->AddUserLog(USER_LOG_PLAY, false, 2, nullptr);
    QElapsedTimer clock;
    clock.start();
    // The log object hangs: the shutdown gives up in time instead of hanging
    // the quit, and keeps the object alive for the sender stuck in it.
    QVERIFY(!CSingleUserLog::shutdown(300));
    QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(s_destroyCalls, 0);
    s_fake->gate.release(100);
    // The abandoned sender ends by itself once the object returns; a new start
    // works normally.
    restart();
    log()->AddUserLog(USER_LOG_CONVERT, false, 0, nullptr);
    QVERIFY(CSingleUserLog::shutdown());
    QCOMPARE(withoutStart(s_fake->codes()), QList<int>{USER_LOG_CONVERT});
}

void UsageLogTest::shutdownEndsTheIdlePauseAtOnce()
{
    // The sender has sent its own start event and pauses on the empty queue:
    // the shutdown does not sleep the pause out.
    QTRY_COMPARE_WITH_TIMEOUT(s_fake->codes().size(), 1, 5000);
    QTest::qWait(30);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(CSingleUserLog::shutdown(2000));
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(s_destroyCalls, 1);
}

void UsageLogTest::layerWritesUsageFile()
{
    CSingleUserLog::shutdown();
    CSingleUserLog::restartForTesting(nullptr, nullptr); // the SoftwareLogLib layer
    const QString path = QString::fromUtf8(SoftwareLogUsageFile());
    QVERIFY(path.startsWith(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)));
    QFile::remove(path);
    log()->AddUserLog(USER_LOG_URL_COPY_PASTE, false, 0, nullptr);
    log()->AddUserLog(USER_LOG_PAUSE_DOWNLOAD, false, 3, "line\nbreak\tand tab");
    QVERIFY(CSingleUserLog::shutdown());

    QFile f(path);
    QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
    QList<QList<QByteArray>> rows;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            rows << line.split('\t');
    QList<int> codes;
    for (const auto& r : rows) {
        // time, code, value, product, language, site, version, version id, text
        QCOMPARE(r.size(), 9);
        QVERIFY(QDateTime::fromString(QString::fromLatin1(r[0]), Qt::ISODateWithMs).isValid());
        QCOMPARE(r[3], QByteArray("263"));
        QCOMPARE(r[4], QByteArray("1033"));
        QCOMPARE(r[5], QByteArray("113"));
        QCOMPARE(r[6], QByteArray("1.0.1.0"));
        QCOMPARE(r[7], QByteArray("344"));
        codes << r[1].toInt();
    }
    QCOMPARE(withoutStart(codes), (QList<int>{USER_LOG_URL_COPY_PASTE, USER_LOG_PAUSE_DOWNLOAD}));
    // One line per event: the text's line break and tab are blanks.
    for (const auto& r : rows) {
        if (r[1].toInt() == USER_LOG_PAUSE_DOWNLOAD) {
            QCOMPARE(r[8], QByteArray("line break and tab"));
            QCOMPARE(r[2], QByteArray("3"));
        }
    }
}

void UsageLogTest::idleSenderSleeps()
{
    // With nothing queued the sender sleeps until there is: it does not wake
    // the idle program to look at an empty queue.
    QTRY_COMPARE_WITH_TIMEOUT(s_fake->codes().size(), 1, 5000);
    QThread::msleep(50);
    const long long before = othersSwitches();
    QThread::msleep(2000);
    const long long woken = othersSwitches() - before;
    QVERIFY2(woken <= 1, qPrintable(QStringLiteral("%1 wake-ups in 2 s").arg(woken)));
    // An event still goes out.
    log()->AddUserLog(USER_LOG_PLAY, false, 0, nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(s_fake->codes().size(), 2, 5000);
    QCOMPARE(s_fake->codes().last(), int(USER_LOG_PLAY));
}

REELKIT_TEST_MAIN_CORE(UsageLogTest)
#include "tst_core_usagelog.moc"
