// Playback without a window: PlaybackSession over the real media engine
// playing clips made by ffmpeg, sound to the engine's null sink, frames to a
// recording sink. States, seeking and the position it reports, completion,
// next and previous, volume and mute, snapshots of the picture shown, and the
// GUI thread staying free while a long-GOP 1080p file is dragged through.
#include "mediafixtures.h"
#include "testenv.h"

#include "MediaCore.h"
#include "playbacksession.h"
#include "playerrules.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the time and the centre pixel's luma of every frame.
struct RecordingSink : VideoFrameSink {
    std::mutex mutex;
    std::atomic<int> frames{0};
    qint64 lastTime = -1;
    int lastLuma = -1;
    int takeFrame(void* frame) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lastTime = Frame_GetTime(frame);
        const int w = Frame_GetVideoWidth(frame), h = Frame_GetVideoHeight(frame);
        if (Frame_GetVideoFormat(frame) == MEDIACORE_FORMAT_YUV420P && w > 0 && h > 0)
            lastLuma = Frame_GetVideoData0(frame)[(h / 2) * Frame_GetVideoStride0(frame) + w / 2];
        ++frames;
        return 1;
    }
    qint64 time()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastTime;
    }
};

// The longest gap between ticks of a 5 ms timer on this thread, beyond its interval.
struct StallWatch {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QTimer timer;
    StallWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = qMax(worst, now - last - 5);
            last = now;
        });
        clock.start();
        timer.start();
    }
};

const qint64 kSecond = 1000000;

} // namespace

class CorePlaybackTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void states_data();
    void states();
    void seekReportsItsTarget_data();
    void seekReportsItsTarget();
    void fastWithUnknownDurationStays();
    void completionFinishes();
    void openRunsOffTheCallerThread();
    void stepInList_data();
    void stepInList();
    void nextAndPreviousPlay();
    void muteKeepsTheVolume();
    void snapshotIsThePictureShown_data();
    void snapshotIsThePictureShown();
    void snapshotFailuresAreReported();
    void deletingTheSessionLetsABlockedSaveGo();
    void dragNeverStallsTheCallerThread_data();
    void dragNeverStallsTheCallerThread();

private:
    QString media(const QString& name) const { return m_media.filePath(name); }
    // Opens on the session's engine thread and waits for the end; its outcome.
    bool openNow(const QString& path);

    QTemporaryDir m_media;
    PlaybackSession* m_session = nullptr;
    RecordingSink* m_sink = nullptr;
};

void CorePlaybackTest::initTestCase()
{
    qputenv("REELKIT_MEDIACORE_SINK", "null");
    QVERIFY(m_media.isValid());
    QVERIFY(MediaFixtures::makeVideo(media("long.mp4"), 4.0));
    QVERIFY(MediaFixtures::makeVideo(media("short.mp4"), 1.0));
    QVERIFY(MediaFixtures::makeAudioOnly(media("sound.m4a"), 2.0));
    QVERIFY(TestEnv::writeAll(media("broken.mp4"), QByteArray("this is not a video file\n").repeated(100)));
    const QStringList lavfi{ "-f", "lavfi", "-i" };
    // A raw stream: no duration.
    QVERIFY(MediaFixtures::ffmpeg(lavfi + QStringList{ "testsrc=size=160x120:rate=25:duration=3", "-c:v", "libx264",
                                                       "-f", "h264", media("raw.h264") }));
    // Dark for 29 s, then bright for a second, with one key frame at the start.
    QVERIFY(MediaFixtures::ffmpeg(
        { "-filter_complex", "color=c=0x202020:s=320x180:d=29:r=25[a];color=c=0xe0e0e0:s=320x180:d=1:r=25[b];"
                             "[a][b]concat=n=2",
          "-c:v", "libx264", "-preset", "ultrafast", "-g", "1000", "-keyint_min", "1000", "-sc_threshold", "0",
          "-pix_fmt", "yuv420p", media("keygap.mp4") }));
    // 1080p with a key frame every 10 s.
    QVERIFY(MediaFixtures::ffmpeg(lavfi + QStringList{ "testsrc2=size=1920x1080:rate=30:duration=12", "-c:v",
                                                       "libx264", "-preset", "ultrafast", "-g", "300", "-keyint_min",
                                                       "300", "-sc_threshold", "0", "-pix_fmt", "yuv420p",
                                                       media("longgop.mp4") }));
}

bool CorePlaybackTest::openNow(const QString& path)
{
    QSignalSpy done(m_session, &PlaybackSession::openFinished);
    if (!m_session->open(path) || !done.wait(10000))
        return false;
    return done.last().at(0).toString() == path && done.last().at(1).toBool();
}

void CorePlaybackTest::init()
{
    m_sink = new RecordingSink;
    m_session = new PlaybackSession;
    m_session->setFrameSink(m_sink);
}

void CorePlaybackTest::cleanup()
{
    delete m_session;
    m_session = nullptr;
    delete m_sink;
    m_sink = nullptr;
}

// Each step is "<call> <argument>" applied in order; the table gives what
// the last step returned and the state after it.
void CorePlaybackTest::states_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("lastResult");
    QTest::addColumn<int>("state");
    using S = PlaybackSession;
    QTest::newRow("fresh play fails") << QStringList{ "play" } << false << int(S::StatePlayFailed);
    QTest::newRow("open alone") << QStringList{ "open long.mp4" } << true << int(S::StateNone);
    QTest::newRow("open, play") << QStringList{ "open long.mp4", "play" } << true << int(S::StatePlaying);
    QTest::newRow("pause") << QStringList{ "open long.mp4", "play", "pause" } << true << int(S::StatePaused);
    QTest::newRow("resume") << QStringList{ "open long.mp4", "play", "pause", "play" } << true
                            << int(S::StatePlaying);
    QTest::newRow("stop") << QStringList{ "open long.mp4", "play", "stop" } << true << int(S::StateStopped);
    QTest::newRow("stop while paused") << QStringList{ "open long.mp4", "play", "pause", "stop" } << true
                                       << int(S::StateStopped);
    QTest::newRow("play after stop") << QStringList{ "open long.mp4", "play", "stop", "play" } << true
                                     << int(S::StatePlaying);
    QTest::newRow("broken file") << QStringList{ "open long.mp4", "play", "open broken.mp4" } << false
                                 << int(S::StateStopped);
    QTest::newRow("missing file") << QStringList{ "open nowhere.mp4" } << false << int(S::StateStopped);
    QTest::newRow("close ends as stopped") << QStringList{ "open long.mp4", "play", "close" } << true
                                           << int(S::StateStopped);
    QTest::newRow("play after close fails") << QStringList{ "open long.mp4", "play", "close", "play" } << false
                                            << int(S::StatePlayFailed);
    QTest::newRow("stop with nothing open") << QStringList{ "stop" } << false << int(S::StateNone);
    QTest::newRow("sound only plays") << QStringList{ "open sound.m4a", "play" } << true << int(S::StatePlaying);
    QTest::newRow("seek when stopped does nothing") << QStringList{ "open long.mp4", "play", "stop", "seek 2000000" }
                                                    << false << int(S::StateStopped);
}

void CorePlaybackTest::states()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, lastResult);
    QFETCH(int, state);
    QSignalSpy changes(m_session, &PlaybackSession::stateChanged);
    bool result = false;
    for (const QString& step : qAsConst(steps)) {
        const QString call = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (call == QLatin1String("open"))
            result = openNow(media(arg));
        else if (call == QLatin1String("play"))
            result = m_session->play();
        else if (call == QLatin1String("pause"))
            result = m_session->pause();
        else if (call == QLatin1String("stop"))
            result = m_session->stop();
        else if (call == QLatin1String("seek"))
            result = m_session->seek(arg.toLongLong());
        else if (call == QLatin1String("close"))
            (m_session->close(), result = true);
        else
            QFAIL(qPrintable(step));
    }
    QCOMPARE(result, lastResult);
    QCOMPARE(int(m_session->state()), state);
    if (!changes.isEmpty())
        QCOMPARE(changes.last().first().toInt(), state);
    // The poll runs exactly while playing.
    QCOMPARE(m_session->progressTimer()->isActive(), state == PlaybackSession::StatePlaying);
}

// Back, Fast and the slider, paused or playing: the position reported right
// after each is its target, and the frame at the target reaches the sink.
void CorePlaybackTest::seekReportsItsTarget_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << true;
    QTest::newRow("playing") << false;
}

void CorePlaybackTest::seekReportsItsTarget()
{
    QFETCH(bool, paused);
    QVERIFY(openNow(media("long.mp4")));
    QVERIFY(m_session->play());
    QTRY_VERIFY(m_sink->frames.load() > 2);
    if (paused)
        QVERIFY(m_session->pause());
    QSignalSpy positions(m_session, &PlaybackSession::positionChanged);
    const qint64 d = m_session->duration();

    QVERIFY(m_session->seekToFraction(0.5));
    QCOMPARE(positions.count(), 1);
    QCOMPARE(positions.last().at(0).toLongLong(), qint64(PlayerRules::sliderTarget(0.5, quint64(d))));
    QCOMPARE(positions.last().at(1).toLongLong(), d);
    if (paused) {
        QTRY_VERIFY(qAbs(m_sink->time() - d / 2) <= 40000);
        QTest::qWait(200);
        QCOMPARE(m_session->position(), qint64(PlayerRules::sliderTarget(0.5, quint64(d))));
    }

    const qint64 before = m_session->position();
    QVERIFY(m_session->back());
    QCOMPARE(positions.last().at(0).toLongLong(), qint64(PlayerRules::backTarget(quint64(before))));
    QVERIFY(positions.last().at(0).toLongLong() < 100000);

    QVERIFY(m_session->fast());
    QCOMPARE(positions.last().at(0).toLongLong(), d - kSecond);
    if (paused)
        QTRY_VERIFY(qAbs(m_sink->time() - (d - kSecond)) <= 40000);

    // The slider's fraction beyond the file is held to it.
    QVERIFY(m_session->seekToFraction(7.0));
    QCOMPARE(positions.last().at(0).toLongLong(), d);
}

void CorePlaybackTest::fastWithUnknownDurationStays()
{
    QVERIFY(openNow(media("raw.h264")));
    QCOMPARE(m_session->duration(), qint64(0));
    QVERIFY(m_session->play());
    QTRY_VERIFY(m_session->position() > 500000);
    QVERIFY(m_session->pause());
    const qint64 at = m_session->position();
    QSignalSpy positions(m_session, &PlaybackSession::positionChanged);
    QVERIFY(!m_session->fast());
    QVERIFY(!m_session->seekToFraction(0.5));
    QCOMPARE(positions.count(), 0);
    QCOMPARE(m_session->position(), at);
}

void CorePlaybackTest::completionFinishes()
{
    QSignalSpy finished(m_session, &PlaybackSession::finished);
    QVERIFY(openNow(media("short.mp4")));
    QVERIFY(m_session->play());
    QVERIFY(finished.wait(8000));
    QCOMPARE(int(m_session->state()), int(PlaybackSession::StateFinished));
    QVERIFY(!m_session->progressTimer()->isActive());
    QVERIFY(qAbs(m_session->position() - m_session->duration()) < 100000);
    // Stop after the end does nothing; play starts again from the start.
    QVERIFY(!m_session->stop());
    QVERIFY(m_session->play());
    QVERIFY(m_session->position() < 500000);
}

// The open returns before the file is read; meanwhile the calls that would
// wait for it do nothing; a newer open replaces one on its way, a close
// drops it, and only the newest open's end is reported.
void CorePlaybackTest::openRunsOffTheCallerThread()
{
    QVERIFY(openNow(media("long.mp4")));
    QVERIFY(m_session->play());
    QTRY_VERIFY(m_sink->frames.load() > 0);
    QSignalSpy done(m_session, &PlaybackSession::openFinished);
    QSignalSpy changes(m_session, &PlaybackSession::stateChanged);

    QVERIFY(m_session->open(media("short.mp4")));
    QVERIFY(m_session->isOpening());
    QVERIFY(!m_session->progressTimer()->isActive());
    // Nothing waits for the engine thread, and nothing changes.
    QVERIFY(!m_session->pause());
    QVERIFY(!m_session->play());
    QVERIFY(!m_session->stop());
    QVERIFY(!m_session->seek(1000000));
    QCOMPARE(changes.count(), 0);
    // A newer open replaces it.
    QVERIFY(m_session->open(media("keygap.mp4")));
    QVERIFY(done.wait(10000));
    QTest::qWait(200);
    QCOMPARE(done.count(), 1);
    QCOMPARE(done.first().at(0).toString(), media("keygap.mp4"));
    QVERIFY(done.first().at(1).toBool());
    QVERIFY(!m_session->isOpening());
    QCOMPARE(m_session->currentFile(), media("keygap.mp4"));
    QCOMPARE(m_session->videoSize(), QSize(320, 180));

    // A close drops an open on its way: it ends nothing and opens nothing.
    QVERIFY(m_session->play());
    QVERIFY(m_session->open(media("long.mp4")));
    m_session->close();
    QCOMPARE(int(m_session->state()), int(PlaybackSession::StateStopped));
    QVERIFY(!m_session->isOpening());
    QTest::qWait(500);
    QCOMPARE(done.count(), 1);
    QVERIFY(!m_session->hasVideo());
    QVERIFY(!m_session->play());
    QCOMPARE(m_session->currentFile(), media("keygap.mp4"));
}

void CorePlaybackTest::stepInList_data()
{
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("expected");
    const QStringList abc{ "a", "b", "c" };
    QTest::newRow("next") << abc << "a" << 1 << "b";
    QTest::newRow("next wraps") << abc << "c" << 1 << "a";
    QTest::newRow("previous") << abc << "b" << -1 << "a";
    QTest::newRow("previous wraps") << abc << "a" << -1 << "c";
    QTest::newRow("not listed: the first") << abc << "x" << -1 << "a";
    QTest::newRow("nothing current: the first") << abc << "" << 1 << "a";
    QTest::newRow("one file") << QStringList{ "a" } << "a" << 1 << "a";
    QTest::newRow("empty list") << QStringList() << "a" << 1 << "";
}

void CorePlaybackTest::stepInList()
{
    QFETCH(QStringList, list);
    QFETCH(QString, current);
    QFETCH(int, step);
    QFETCH(QString, expected);
    QCOMPARE(PlaybackSession::stepInList(list, current, step), expected);
}

void CorePlaybackTest::nextAndPreviousPlay()
{
    const QStringList list{ media("long.mp4"), media("short.mp4"), media("sound.m4a") };
    QSignalSpy done(m_session, &PlaybackSession::openFinished);
    QVERIFY(m_session->next(list));
    QVERIFY(done.wait(10000));
    QCOMPARE(m_session->currentFile(), list.at(0));
    QCOMPARE(int(m_session->state()), int(PlaybackSession::StatePlaying));
    QVERIFY(m_session->previous(list));
    QVERIFY(done.wait(10000));
    QCOMPARE(m_session->currentFile(), list.at(2));
    QCOMPARE(int(m_session->state()), int(PlaybackSession::StatePlaying));
    QVERIFY(m_session->pause());
    QVERIFY(m_session->next(list));
    QVERIFY(done.wait(10000));
    QCOMPARE(m_session->currentFile(), list.at(0));
    QCOMPARE(int(m_session->state()), int(PlaybackSession::StatePlaying));
    QVERIFY(!m_session->next(QStringList()));
}

void CorePlaybackTest::muteKeepsTheVolume()
{
    const int h = m_session->handle();
    QVERIFY(openNow(media("long.mp4")));
    QVERIFY(m_session->play());
    QTRY_VERIFY_WITH_TIMEOUT(MediaCoreTest_GetSinkLevel(h) > 0, 3000);
    const int half = MediaCoreTest_GetSinkLevel(h);
    m_session->setMuted(true);
    QTRY_COMPARE_WITH_TIMEOUT(MediaCoreTest_GetSinkLevel(h), 0, 2000);
    // A volume change while muted stays silent, and is kept.
    m_session->setVolume(100);
    QCOMPARE(m_session->volume(), 100);
    QTest::qWait(300);
    QCOMPARE(MediaCoreTest_GetSinkLevel(h), 0);
    m_session->setMuted(false);
    QTRY_VERIFY_WITH_TIMEOUT(MediaCoreTest_GetSinkLevel(h) > half, 2000);
    // Out of range is held to 0..100.
    m_session->setVolume(250);
    QCOMPARE(m_session->volume(), 100);
    m_session->setVolume(-3);
    QCOMPARE(m_session->volume(), 0);
}

// The snapshot is the picture shown: after a paused seek 29.5 s into a file
// whose only key frame is at 0, the bright last second, never a dark frame
// from before it.
void CorePlaybackTest::snapshotIsThePictureShown_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("png") << "png";
    QTest::newRow("jpg") << "jpg";
    QTest::newRow("bmp") << "bmp";
}

void CorePlaybackTest::snapshotIsThePictureShown()
{
    QFETCH(QString, format);
    const QString folder = QDir(TestEnv::home()).filePath(QStringLiteral("shots/") + format);
    QVERIFY(openNow(media("keygap.mp4")));
    QVERIFY(m_session->play());
    QTRY_VERIFY(m_sink->frames.load() > 0);
    QVERIFY(m_session->pause());
    QVERIFY(m_session->seek(29500000));
    QTRY_VERIFY_WITH_TIMEOUT(m_sink->time() >= 29400000, 15000);
    QVERIFY(m_sink->lastLuma > 180);

    QSignalSpy saved(m_session, &PlaybackSession::snapshotSaved);
    QSignalSpy failed(m_session, &PlaybackSession::snapshotFailed);
    QElapsedTimer t;
    t.start();
    QVERIFY(m_session->takeSnapshot(folder, format));
    QVERIFY2(t.elapsed() < 50, "the snapshot was made on the caller's thread");
    QVERIFY(saved.wait(5000));
    QCOMPARE(failed.count(), 0);
    const QString path = saved.first().first().toString();
    QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    QVERIFY(path.endsWith(QLatin1Char('.') + format));
    const QImage shot(path);
    QCOMPARE(shot.size(), QSize(320, 180));
    QVERIFY2(qGray(shot.pixel(160, 90)) > 180, qPrintable(QString::number(qGray(shot.pixel(160, 90)))));
}

void CorePlaybackTest::snapshotFailuresAreReported()
{
    QSignalSpy saved(m_session, &PlaybackSession::snapshotSaved);
    QSignalSpy failed(m_session, &PlaybackSession::snapshotFailed);
    // Nothing shown.
    QVERIFY(!m_session->takeSnapshot(TestEnv::home(), QStringLiteral("png")));
    QCOMPARE(failed.count(), 1);
    // A folder that cannot be made (a file is in the way).
    const QString blocker = QDir(TestEnv::home()).filePath(QStringLiteral("blocker"));
    QVERIFY(TestEnv::writeAll(blocker, "x"));
    QVERIFY(openNow(media("long.mp4")));
    QVERIFY(m_session->play());
    QTRY_VERIFY(m_sink->frames.load() > 0);
    QVERIFY(m_session->pause());
    QVERIFY(m_session->takeSnapshot(blocker + QStringLiteral("/inside"), QStringLiteral("png")));
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.count(), 2);
    QVERIFY(failed.last().first().toString().contains(QStringLiteral("inside")));
    QCOMPARE(saved.count(), 0);
    // Stopped: no picture is shown any more.
    QVERIFY(m_session->stop());
    QVERIFY(!m_session->takeSnapshot(TestEnv::home(), QStringLiteral("png")));
    QCOMPARE(failed.count(), 3);
}

// A save that blocks (a folder that stalls, here a FIFO nobody reads at the
// snapshot's name) when the session is deleted: the session waits a bounded
// while, lets the save go and is gone; the save ends later without reaching
// it, and the process lives on.
void CorePlaybackTest::deletingTheSessionLetsABlockedSaveGo()
{
    const QString folder = QDir(TestEnv::home()).filePath(QStringLiteral("stalled"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(openNow(media("long.mp4")));
    QVERIFY(m_session->play());
    QTRY_VERIFY(m_sink->frames.load() > 0);
    QVERIFY(m_session->pause());
    // The name carries the time in milliseconds: a FIFO waits at every name
    // of the next ten seconds.
    const QDateTime from = QDateTime::currentDateTime();
    auto nameAt = [&](qint64 ms) {
        return QFile::encodeName(
            QDir(folder).filePath(PlayerRules::snapshotFileName(from.addMSecs(ms), QStringLiteral("bmp"))));
    };
    for (qint64 ms = 0; ms < 10000; ++ms)
        QVERIFY(::mkfifo(nameAt(ms).constData(), 0600) == 0);
    const qint64 first = from.msecsTo(QDateTime::currentDateTime());
    QSignalSpy saved(m_session, &PlaybackSession::snapshotSaved);
    QSignalSpy failed(m_session, &PlaybackSession::snapshotFailed);
    QVERIFY(m_session->takeSnapshot(folder, QStringLiteral("bmp")));
    const qint64 last = from.msecsTo(QDateTime::currentDateTime());
    QVERIFY2(last < 10000, "the machine is too slow for the prepared names");
    QTest::qWait(300);
    QCOMPARE(saved.count() + failed.count(), 0);

    QElapsedTimer t;
    t.start();
    delete m_session;
    m_session = nullptr;
    QVERIFY2(t.elapsed() < 8000, qPrintable(QStringLiteral("the delete waited %1 ms").arg(t.elapsed())));

    // Now the reader comes: the save goes through after all, to nobody.
    QList<int> fds;
    for (qint64 ms = first; ms <= last; ++ms) {
        const int fd = ::open(nameAt(ms).constData(), O_RDONLY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        fds.append(fd);
    }
    qint64 bytes = 0;
    int writtenTo = -1;
    bool ended = false;
    QElapsedTimer drain;
    drain.start();
    while (!ended && drain.elapsed() < 10000) {
        QVector<pollfd> polls;
        for (int fd : qAsConst(fds))
            polls.append(pollfd{ fd, POLLIN, 0 });
        ::poll(polls.data(), nfds_t(polls.size()), 50);
        for (int fd : qAsConst(fds)) {
            char buf[65536];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                bytes += n;
                writtenTo = fd;
            } else if (n == 0 && fd == writtenTo) {
                // The writer has closed its end after writing.
                ended = true;
            }
        }
    }
    for (int fd : qAsConst(fds))
        ::close(fd);
    QVERIFY(bytes > 54);
    QVERIFY(ended);
    // The let-go thread deletes itself once its event loop ends.
    QTest::qWait(200);
}

// Twenty slider steps 60 ms apart over a 1080p file with a 10 s key-frame gap.
void CorePlaybackTest::dragNeverStallsTheCallerThread_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << true;
    QTest::newRow("playing") << false;
}

void CorePlaybackTest::dragNeverStallsTheCallerThread()
{
    QFETCH(bool, paused);
    QVERIFY(openNow(media("longgop.mp4")));
    QVERIFY(m_session->play());
    QTRY_VERIFY(m_sink->frames.load() > 2);
    if (paused)
        QVERIFY(m_session->pause());
    QSignalSpy positions(m_session, &PlaybackSession::positionChanged);
    StallWatch watch;
    for (int i = 0; i < 20; ++i) {
        const double fraction = 0.05 + 0.95 * i / 19.0;
        QVERIFY(m_session->seekToFraction(fraction));
        QCOMPARE(positions.last().at(0).toLongLong(),
                 qint64(PlayerRules::sliderTarget(fraction, quint64(m_session->duration()))));
        QTest::qWait(60);
    }
    // The end's picture comes.
    QTRY_VERIFY_WITH_TIMEOUT(m_sink->time() >= m_session->duration() - 100000, 15000);
    QVERIFY2(watch.worst < 50, qPrintable(QStringLiteral("stalled %1 ms").arg(watch.worst)));
}

REELKIT_TEST_MAIN_CORE(CorePlaybackTest)
#include "tst_core_playback.moc"
