// The media engine: media information, playback against the null sound sink, and
// files that must fail quickly, over real media made by the ffmpeg program.
#include "MediaCore.h"
#include "mediafixtures.h"
#include "processfigures.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QtEndian>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

// What the frame callback saw.
struct FrameRecorder {
    std::mutex mutex;
    std::atomic<int> calls{0};
    std::atomic<int> callsOnCaller{0};
    std::thread::id callerThread = std::this_thread::get_id();
    std::vector<int64_t> times;
    QStringList faults;
    int width = 0;
    int height = 0;
    int centreY = -1;
    int centreU = -1;
    int centreV = -1;
    int64_t lastTime = -1;

    static int callback(void* user, void* frame)
    {
        auto* self = static_cast<FrameRecorder*>(user);
        self->record(frame);
        return 1;
    }

    void record(void* frame)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::this_thread::get_id() == callerThread)
            ++callsOnCaller;
        const int format = Frame_GetVideoFormat(frame);
        const int w = Frame_GetVideoWidth(frame);
        const int h = Frame_GetVideoHeight(frame);
        const int s0 = Frame_GetVideoStride0(frame), s1 = Frame_GetVideoStride1(frame),
                  s2 = Frame_GetVideoStride2(frame);
        if (format != MEDIACORE_FORMAT_YUV420P)
            faults << QStringLiteral("format %1").arg(format);
        if (s0 < w || s1 < w / 2 || s2 < w / 2 || s0 % 4 || s1 % 4 || s2 % 4)
            faults << QStringLiteral("strides %1 %2 %3 for width %4").arg(s0).arg(s1).arg(s2).arg(w);
        unsigned char* y = Frame_GetVideoData0(frame);
        unsigned char* u = Frame_GetVideoData1(frame);
        unsigned char* v = Frame_GetVideoData2(frame);
        if (!y || !u || !v || w <= 0 || h <= 0) {
            faults << QStringLiteral("no planes");
        } else {
            // Touch the last byte of every plane: a short plane shows under ASan.
            volatile unsigned char sink = y[(h - 1) * s0 + w - 1] ^ u[(h / 2 - 1) * s1 + w / 2 - 1]
                                          ^ v[(h / 2 - 1) * s2 + w / 2 - 1];
            (void)sink;
            centreY = y[(h / 2) * s0 + w / 2];
            centreU = u[(h / 4) * s1 + w / 4];
            centreV = v[(h / 4) * s2 + w / 4];
        }
        width = w;
        height = h;
        lastTime = MediaCoreTest_GetFrameTime(frame);
        times.push_back(lastTime);
        ++calls;
    }

    int64_t last()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return lastTime;
    }
};

// Runs an open on a thread of its own; false when it did not return in time (the
// thread is then left behind, blocked, and the test fails instead of hanging).
bool returnsWithin(int ms, std::function<int()> open, int* result)
{
    auto done = std::make_shared<std::promise<int>>();
    std::future<int> f = done->get_future();
    std::thread([done, open] { done->set_value(open()); }).detach();
    if (f.wait_for(std::chrono::milliseconds(ms)) != std::future_status::ready)
        return false;
    *result = f.get();
    return true;
}

bool near(int a, int b, int tolerance)
{
    return std::abs(a - b) <= tolerance;
}

// 0xRRGGBB of a pixel of an engine picture (54-byte header, then B, G, R, X rows).
int pixelAt(const unsigned char* image, int width, int x, int y)
{
    const unsigned char* p = image + 54 + (size_t(y) * width + x) * 4;
    return (p[2] << 16) | (p[1] << 8) | p[0];
}

bool sameColour(int a, int b, int tolerance = 6)
{
    return near(a >> 16, b >> 16, tolerance) && near((a >> 8) & 0xff, (b >> 8) & 0xff, tolerance)
           && near(a & 0xff, b & 0xff, tolerance);
}

QString colourName(int c)
{
    return QStringLiteral("#%1").arg(c, 6, 16, QLatin1Char('0'));
}

const int64_t kSecond = 1000000;
// The fixtures' mono tone is at 1/8 of full scale (4096) and reaches each of the two
// output channels at -3 dB.
const int kFullLevel = 2896;

} // namespace

class MediaCoreTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void information_data();
    void information();
    void picturesFitTheAskedSize_data();
    void picturesFitTheAskedSize();
    void snapshotIsAccurateThumbnailIsKeyFrame();
    void imagesStayValidUntilClose();
    void informationFromSeveralThreads();
    void badFilesFailQuickly_data();
    void badFilesFailQuickly();
    void framesArriveOffTheCallerThread();
    void clockPauseSeekStopAndCompletion();
    void seeksNeverWait_data();
    void seeksNeverWait();
    void pausedEngineSleeps();
    void closeEndsCallbacks();
    void openWithoutCloseReplacesTheFile();
    void fullRangeFramesComeLimited();
    void volumeScalesTheSinkLevel_data();
    void volumeScalesTheSinkLevel();
    void volumeChangeIsHeardQuickly();
    void audioOnlyPlaysToTheEnd();
    void alsaDeviceIsUsedWhenThere();
    void noHandleDoesNothing();

private:
    QString fixture(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    static QStringList lavfi(const QString& graph) { return { "-f", "lavfi", "-i", graph }; }

    QTemporaryDir m_dir;
};

void MediaCoreTest::initTestCase()
{
    qputenv("REELKIT_MEDIACORE_SINK", "null");
    QVERIFY(m_dir.isValid());
    using MediaFixtures::ffmpeg;
    QVERIFY(MediaFixtures::makeVideo(fixture("av.mp4"), 2.0));             // 50 frames at 25/s
    QVERIFY(MediaFixtures::makeVideo(fixture("long.mp4"), 4.0));
    QVERIFY(MediaFixtures::makeAudioOnly(fixture("audio.m4a"), 1.0));
    // Sound with a picture attached as cover art.
    QVERIFY(ffmpeg(lavfi("sine=frequency=440:duration=1") + lavfi("color=c=red:s=64x64:d=0.04")
                   + QStringList{ "-map", "0", "-map", "1", "-frames:v", "1", "-c:a", "libmp3lame", "-c:v", "png",
                                  "-disposition:v", "attached_pic", fixture("cover.mp3") }));
    // Red over blue, plain and with 2:1 pixels.
    const QString split = "color=c=red:s=160x60:d=1[a];color=c=blue:s=160x60:d=1[b];[a][b]vstack";
    QVERIFY(ffmpeg({ "-filter_complex", split, "-c:v", "libx264", "-pix_fmt", "yuv420p", fixture("colours.mp4") }));
    QVERIFY(ffmpeg({ "-filter_complex", split + ",setsar=2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
                     fixture("anamorphic.mp4") }));
    // Full-range dark grey.
    QVERIFY(ffmpeg(lavfi("color=c=0x282828:s=160x120:d=1")
                   + QStringList{ "-c:v", "libx264", "-pix_fmt", "yuvj420p", fixture("fullrange.mp4") }));
    // Red for a second, then green, with a single key frame and reordered frames.
    QVERIFY(ffmpeg({ "-filter_complex", "color=c=red:s=160x120:d=1:r=25[a];color=c=green:s=160x120:d=1:r=25[b];"
                                        "[a][b]concat=n=2",
                     "-c:v", "libx264", "-g", "1000", "-bf", "2", "-pix_fmt", "yuv420p", fixture("redgreen.mp4") }));

    // 1080p with a key frame every 10 s: a seek decodes up to 300 frames.
    QVERIFY(ffmpeg(lavfi("testsrc2=size=1920x1080:rate=30:duration=12") + lavfi("sine=frequency=440:duration=12")
                   + QStringList{ "-c:v", "libx264", "-preset", "ultrafast", "-g", "300", "-keyint_min", "300",
                                  "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest",
                                  fixture("longgop.mp4") }));

    // Odd sizes: red over blue at 321x241, and a strip 100 times wider than high.
    QVERIFY(ffmpeg({ "-filter_complex", "color=c=red:s=321x121:d=1[a];color=c=blue:s=321x120:d=1[b];[a][b]vstack",
                     "-c:v", "libx264", "-pix_fmt", "yuv444p", fixture("odd.mp4") }));
    QVERIFY(ffmpeg(lavfi("color=c=red:s=1600x16:d=1")
                   + QStringList{ "-c:v", "libx264", "-pix_fmt", "yuv420p", fixture("strip.mp4") }));

    QVERIFY(TestEnv::writeAll(fixture("text.mp4"), "This is a text file and not a film.\n"));
    QVERIFY(TestEnv::writeAll(fixture("noise.bin"), MediaFixtures::patternBytes(64)));
    const QByteArray whole = TestEnv::readAll(fixture("long.mp4"));
    QVERIFY(whole.size() > 4000);
    QVERIFY(TestEnv::writeAll(fixture("truncated.mp4"), whole.left(whole.size() / 2)));
    QVERIFY(TestEnv::writeAll(fixture("list.m3u8"),
                              "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nav.mp4\n#EXT-X-ENDLIST\n"));
    QVERIFY(TestEnv::writeAll(fixture("list.ffconcat"), "ffconcat version 1.0\nfile av.mp4\n"));
    QCOMPARE(mkfifo(fixture("fifo.mp4").toUtf8().constData(), 0600), 0);
    QVERIFY(QFile::link(fixture("fifo.mp4"), fixture("fifo-link.mp4")));
    QVERIFY(QFile::copy(fixture("colours.mp4"), fixture(QString::fromUtf8("vidéo 視頻 #1.mp4"))));
}

void MediaCoreTest::information_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("durationMs");     // -1: 0 expected
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("canSeek");
    QTest::addColumn<int>("top");            // 0xRRGGBB, -1: not checked
    QTest::addColumn<int>("bottom");

    const int none = -1;
    QTest::newRow("video and sound") << fixture("av.mp4") << 2000 << 160 << 120 << true << none << none;
    QTest::newRow("sound only") << fixture("audio.m4a") << 1000 << 0 << 0 << true << none << none;
    QTest::newRow("sound with cover art") << fixture("cover.mp3") << 1000 << 0 << 0 << true << none << none;
    QTest::newRow("colours") << fixture("colours.mp4") << 1000 << 160 << 120 << true << 0xff0000 << 0x0000ff;
    QTest::newRow("UTF-8 name") << fixture(QString::fromUtf8("vidéo 視頻 #1.mp4")) << 1000 << 160 << 120 << true
                                << 0xff0000 << 0x0000ff;
    QTest::newRow("anamorphic") << fixture("anamorphic.mp4") << 1000 << 320 << 120 << true << 0xff0000
                                << 0x0000ff;
    QTest::newRow("full range") << fixture("fullrange.mp4") << 1000 << 160 << 120 << true << 0x282828 << 0x282828;
    QTest::newRow("missing file") << fixture("missing.mp4") << -1 << 0 << 0 << false << none << none;
    QTest::newRow("text named mp4") << fixture("text.mp4") << -1 << 0 << 0 << false << none << none;
    QTest::newRow("concat: path") << "concat:" + fixture("av.mp4") + "|" + fixture("av.mp4") << -1 << 0 << 0 << false
                                  << none << none;
    QTest::newRow("http: path") << "http://127.0.0.1:9/av.mp4" << -1 << 0 << 0 << false << none << none;
    QTest::newRow("unopened handle") << QString() << -1 << 0 << 0 << false << none << none;
    QTest::newRow("handle 0") << "<handle 0>" << -1 << 0 << 0 << false << none << none;
}

void MediaCoreTest::information()
{
    QFETCH(QString, path);
    QFETCH(int, durationMs);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, canSeek);
    QFETCH(int, top);
    QFETCH(int, bottom);

    const int h = path == "<handle 0>" ? 0 : Info_Create(3);
    if (path != "<handle 0>")
        QVERIFY(h > 0);
    if (!path.isEmpty() && h)
        QCOMPARE(Info_Open(h, path.toUtf8().constData()) != 0, durationMs > 0);

    const int64_t duration = Info_GetDuration(h);
    if (durationMs < 0)
        QCOMPARE(duration, int64_t(0));
    else
        QVERIFY2(std::abs(duration / 1000 - durationMs) <= 100, qPrintable(QString::number(duration)));
    QCOMPARE(Info_GetVideoWidth(h), width);
    QCOMPARE(Info_GetVideoHeight(h), height);
    QCOMPARE(Info_CanSeek(h) != 0, canSeek);
    QCOMPARE(Info_GetFormatName(h) != nullptr, durationMs > 0);

    for (int mode : { 1, 0 }) {
        const unsigned char* image = Info_GetVideoImage(h, duration / 2, mode, 0, 0);
        QCOMPARE(image != nullptr, width > 0);
        if (!image)
            continue;
        // The header says how long the buffer is: 54 + W*H*4, rows top first.
        const auto le32 = [&](int at) { return qFromLittleEndian<qint32>(image + at); };
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(image), 2), QByteArray("BM"));
        QCOMPARE(le32(2), 54 + width * height * 4);
        QCOMPARE(le32(10), 54);
        QCOMPARE(le32(18), width);
        QCOMPARE(le32(22), -height);
        // Every pixel read in place, as the callers do (a short buffer shows under
        // ASan); the fourth byte is always 0xff.
        int opaque = 0;
        for (int i = 0; i < width * height; ++i)
            opaque += image[54 + i * 4 + 3] == 0xff;
        QCOMPARE(opaque, width * height);
        if (top < 0)
            continue;
        const int gotTop = pixelAt(image, width, width / 2, height / 8);
        const int gotBottom = pixelAt(image, width, width / 2, height * 7 / 8);
        QVERIFY2(sameColour(gotTop, top), qPrintable(QStringLiteral("mode %1 top %2").arg(mode).arg(colourName(gotTop))));
        QVERIFY2(sameColour(gotBottom, bottom),
                 qPrintable(QStringLiteral("mode %1 bottom %2").arg(mode).arg(colourName(gotBottom))));
    }
    Info_Close(h);
    QCOMPARE(Info_GetDuration(h), int64_t(0));
    QCOMPARE(Info_GetVideoImage(h, 0, 1, 0, 0), static_cast<const unsigned char*>(nullptr));
    Info_Release(h);
    QCOMPARE(Info_Open(h, fixture("av.mp4").toUtf8().constData()), 0);
}

void MediaCoreTest::picturesFitTheAskedSize_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<int>("maxHeight");
    QTest::addColumn<int>("width");       // the picture's, 0: none
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("top");         // 0xRRGGBB, -1: not checked
    QTest::addColumn<int>("bottom");

    const int red = 0xff0000, blue = 0x0000ff;
    const QString colours = fixture("colours.mp4");   // 160x120
    QTest::newRow("no limit") << colours << 0 << 0 << 160 << 120 << red << blue;
    QTest::newRow("one limit only") << colours << 80 << 0 << 160 << 120 << red << blue;
    QTest::newRow("fits already") << colours << 178 << 138 << 160 << 120 << red << blue;
    QTest::newRow("exactly the limit") << colours << 160 << 120 << 160 << 120 << red << blue;
    QTest::newRow("narrower frame") << colours << 80 << 80 << 80 << 60 << red << blue;
    QTest::newRow("flatter frame") << colours << 200 << 30 << 40 << 30 << red << blue;
    QTest::newRow("one pixel") << colours << 1 << 1 << 1 << 1 << -1 << -1;
    QTest::newRow("anamorphic, display size fitted") << fixture("anamorphic.mp4") << 178 << 138 << 178 << 66 << red
                                                     << blue;
    QTest::newRow("odd size fitted") << fixture("odd.mp4") << 100 << 100 << 100 << 75 << red << blue;
    QTest::newRow("odd size kept") << fixture("odd.mp4") << 400 << 400 << 321 << 241 << red << blue;
    QTest::newRow("strip: one row high") << fixture("strip.mp4") << 178 << 138 << 178 << 1 << red << red;
    QTest::newRow("sound only") << fixture("audio.m4a") << 178 << 138 << 0 << 0 << -1 << -1;
    QTest::newRow("not media") << fixture("text.mp4") << 178 << 138 << 0 << 0 << -1 << -1;
}

void MediaCoreTest::picturesFitTheAskedSize()
{
    QFETCH(QString, path);
    QFETCH(int, maxWidth);
    QFETCH(int, maxHeight);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, top);
    QFETCH(int, bottom);

    const int h = Info_Create(-1);
    QCOMPARE(Info_Open(h, path.toUtf8().constData()) != 0, path != fixture("text.mp4"));
    for (int mode : { 1, 0 }) {
        const unsigned char* image = Info_GetVideoImage(h, Info_GetDuration(h) / 3, mode, maxWidth, maxHeight);
        QCOMPARE(image != nullptr, width > 0);
        if (!image)
            continue;
        // The header gives the fitted size and the buffer's length.
        const auto le32 = [&](int at) { return qFromLittleEndian<qint32>(image + at); };
        QCOMPARE(le32(2), 54 + width * height * 4);
        QCOMPARE(le32(18), width);
        QCOMPARE(le32(22), -height);
        // Every pixel read in place (a short buffer shows under ASan), all opaque.
        int opaque = 0;
        for (int i = 0; i < width * height; ++i)
            opaque += image[54 + i * 4 + 3] == 0xff;
        QCOMPARE(opaque, width * height);
        if (top < 0)
            continue;
        // Scaling keeps what is where: red on top, blue below, to the edges.
        for (int x : { 0, width / 2, width - 1 }) {
            const int gotTop = pixelAt(image, width, x, height / 8);
            const int gotBottom = pixelAt(image, width, x, height * 7 / 8);
            QVERIFY2(sameColour(gotTop, top, 12), qPrintable(QStringLiteral("mode %1 x %2 top %3")
                                                                .arg(mode).arg(x).arg(colourName(gotTop))));
            QVERIFY2(sameColour(gotBottom, bottom, 12), qPrintable(QStringLiteral("mode %1 x %2 bottom %3")
                                                                      .arg(mode).arg(x).arg(colourName(gotBottom))));
        }
    }
    Info_Close(h);
    Info_Release(h);
}

void MediaCoreTest::snapshotIsAccurateThumbnailIsKeyFrame()
{
    // One key frame at the start: a thumbnail at 1.5 s is that red key frame,
    // a snapshot the green frame on screen at 1.5 s.
    const int h = Info_Create(3);
    QVERIFY(Info_Open(h, fixture("redgreen.mp4").toUtf8().constData()));
    const auto colourAt = [&](int64_t t, int mode) {
        const unsigned char* image = Info_GetVideoImage(h, t, mode, 0, 0);
        return image ? pixelAt(image, 160, 80, 60) : -1;
    };
    const int thumb = colourAt(1500000, 1);
    const int snap = colourAt(1500000, 0);
    const int early = colourAt(900000, 0);
    QVERIFY2(sameColour(thumb, 0xff0000, 20), qPrintable(colourName(thumb)));
    QVERIFY2(sameColour(snap, 0x008000, 20), qPrintable(colourName(snap)));
    QVERIFY2(sameColour(early, 0xff0000, 20), qPrintable(colourName(early)));
    Info_Close(h);
    Info_Release(h);
}

void MediaCoreTest::imagesStayValidUntilClose()
{
    const int h = Info_Create(-1);
    QVERIFY(Info_Open(h, fixture("redgreen.mp4").toUtf8().constData()));
    const unsigned char* first = Info_GetVideoImage(h, 0, 0, 0, 0);
    QVERIFY(first);
    const QByteArray copy(reinterpret_cast<const char*>(first), 54 + 160 * 120 * 4);
    QVERIFY(Info_GetVideoImage(h, 1500000, 0, 0, 0));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(first), copy.size()), copy);
    Info_Close(h);
    Info_Release(h);
}

void MediaCoreTest::informationFromSeveralThreads()
{
    // Rows probe on worker threads too: handles of their own, at the same time.
    const QByteArray path = fixture("anamorphic.mp4").toUtf8();
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 10; ++i) {
                const int h = Info_Create(-1);
                Info_Open(h, path.constData());
                const unsigned char* image = Info_GetVideoImage(h, Info_GetDuration(h) / 3, i % 2, 0, 0);
                if (image && Info_GetVideoWidth(h) == 320 && sameColour(pixelAt(image, 320, 160, 10), 0xff0000))
                    ++good;
                Info_Close(h);
                Info_Release(h);
            }
        });
    }
    for (std::thread& t : workers)
        t.join();
    QCOMPARE(good.load(), 40);
}

void MediaCoreTest::badFilesFailQuickly_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("tiny non-media file") << fixture("noise.bin");
    QTest::newRow("FIFO") << fixture("fifo.mp4");
    QTest::newRow("link to a FIFO") << fixture("fifo-link.mp4");
    QTest::newRow("truncated mp4") << fixture("truncated.mp4");
    QTest::newRow("text named mp4") << fixture("text.mp4");
    QTest::newRow("playlist naming a local file") << fixture("list.m3u8");
    QTest::newRow("join list naming a local file") << fixture("list.ffconcat");
    QTest::newRow("concat: path") << "concat:" + fixture("av.mp4");
    QTest::newRow("folder") << m_dir.path();
    QTest::newRow("empty path") << QString();
}

void MediaCoreTest::badFilesFailQuickly()
{
    QFETCH(QString, path);
    const QByteArray utf8 = path.toUtf8();
    const int player = Player_Create(27);
    const int info = Info_Create(3);
    int result = -1;
    QElapsedTimer timer;
    timer.start();
    QVERIFY2(returnsWithin(5000, [=] { return Player_Open(player, utf8.constData()); }, &result), "Player_Open hangs");
    QCOMPARE(result, 0);
    QVERIFY2(returnsWithin(5000, [=] { return Info_Open(info, utf8.constData()); }, &result), "Info_Open hangs");
    QCOMPARE(result, 0);
    QVERIFY(timer.elapsed() < 3000);
    QCOMPARE(Player_Play(player), 0);
    QCOMPARE(Player_HasVideo(player) + Player_HasAudio(player), 0);
    QCOMPARE(Info_GetDuration(info), int64_t(0));
    QCOMPARE(Info_GetVideoImage(info, 0, 1, 0, 0), static_cast<const unsigned char*>(nullptr));
    Player_Close(player);
    Player_Release(player);
    Info_Release(info);
}

void MediaCoreTest::framesArriveOffTheCallerThread()
{
    FrameRecorder rec;
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("av.mp4").toUtf8().constData()));
    QVERIFY(Player_HasVideo(h));
    QVERIFY(Player_HasAudio(h));
    QCOMPARE(MediaCoreTest_GetSinkKind(h), 2);
    QCOMPARE(Player_GetVideoWidth(h), 160);
    QCOMPARE(Player_GetVideoHeight(h), 120);
    QCOMPARE(Player_EnableVideoCropBorder(h, 0), 0);
    Player_SetVideoFrameHandle(h, &FrameRecorder::callback, &rec);
    QTest::qWait(100);
    QCOMPARE(rec.calls.load(), 0);   // nothing before Play
    QVERIFY(Player_Play(h));
    QTRY_VERIFY_WITH_TIMEOUT(Player_IsCompleted(h), 10000);

    MediaCoreStats stats;
    QVERIFY(MediaCoreTest_GetStats(h, &stats));
    QCOMPARE(stats.framesDecoded, int64_t(50));
    QCOMPARE(stats.framesShown + stats.framesDropped, int64_t(50));
    QVERIFY2(stats.framesShown >= 45, qPrintable(QString::number(stats.framesShown)));
    QCOMPARE(rec.calls.load(), int(stats.framesShown));
    QCOMPARE(rec.callsOnCaller.load(), 0);
    QVERIFY2(rec.faults.isEmpty(), qPrintable(rec.faults.join("; ")));
    QCOMPARE(rec.width, 160);
    QCOMPARE(rec.height, 120);
    QVERIFY(std::is_sorted(rec.times.begin(), rec.times.end()));
    // In sync: a clock that ignored the sink's 100 ms of buffered sound would be off
    // by about that much (bench/run-playback measures the figure at 1080p).
    QVERIFY2(stats.maxAvOffsetUs < 75000, qPrintable(QString::number(stats.maxAvOffsetUs)));
    QVERIFY(std::abs(Player_GetPlayTime(h) - Player_GetDuration(h)) < 100000);

    // Asked for again on the caller's own thread.
    QCOMPARE(Player_ShowVideoFrame(h), 1);
    QCOMPARE(rec.callsOnCaller.load(), 1);
    Player_Close(h);
    Player_Release(h);
}

void MediaCoreTest::clockPauseSeekStopAndCompletion()
{
    FrameRecorder rec;
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("long.mp4").toUtf8().constData()));
    Player_SetVideoFrameHandle(h, &FrameRecorder::callback, &rec);
    const int64_t duration = Player_GetDuration(h);
    QVERIFY(std::abs(duration - 4 * kSecond) < 100000);
    QCOMPARE(Player_GetPlayTime(h), int64_t(0));

    QVERIFY(Player_Play(h));
    QTest::qWait(600);
    const int64_t running = Player_GetPlayTime(h);
    QVERIFY2(running > 300000 && running < 1200000, qPrintable(QString::number(running)));

    // Pause freezes the clock at once.
    QVERIFY(Player_Pause(h));
    const int64_t frozen = Player_GetPlayTime(h);
    QTest::qWait(300);
    QCOMPARE(Player_GetPlayTime(h), frozen);

    // Seek while paused: the time jumps at once, and the frame at the target
    // reaches the callback when it is decoded; ShowVideoFrame shows it again.
    QVERIFY(Player_Seek(h, 2500000));
    QCOMPARE(Player_GetPlayTime(h), int64_t(2500000));
    QTRY_VERIFY2(std::abs(rec.last() - 2500000) <= 40000, qPrintable(QString::number(rec.last())));
    QVERIFY(Player_ShowVideoFrame(h));
    QVERIFY2(std::abs(rec.last() - 2500000) <= 40000, qPrintable(QString::number(rec.last())));
    QTest::qWait(200);
    QCOMPARE(Player_GetPlayTime(h), int64_t(2500000));

    // Resume from the target.
    QVERIFY(Player_Play(h));
    QTest::qWait(300);
    const int64_t resumed = Player_GetPlayTime(h);
    QVERIFY2(resumed > 2600000 && resumed < 3200000, qPrintable(QString::number(resumed)));

    // Stop returns to 0 with the file open; Play starts from 0.
    QVERIFY(Player_Stop(h));
    QCOMPARE(Player_GetPlayTime(h), int64_t(0));
    QVERIFY(Player_HasVideo(h));
    QVERIFY(!Player_IsCompleted(h));
    QVERIFY(Player_Play(h));
    QTest::qWait(200);
    QVERIFY(Player_GetPlayTime(h) < 1000000);

    // Completion only at the end; then Play starts from 0.
    QVERIFY(Player_Seek(h, 3500000));
    QVERIFY(!Player_IsCompleted(h));
    QTRY_VERIFY_WITH_TIMEOUT(Player_IsCompleted(h), 3000);
    QVERIFY(std::abs(Player_GetPlayTime(h) - duration) < 100000);
    QVERIFY(std::abs(rec.last() - (duration - 40000)) <= 40000);   // the last frame was shown
    QVERIFY(Player_Play(h));
    QVERIFY(!Player_IsCompleted(h));
    QTest::qWait(200);
    QVERIFY(Player_GetPlayTime(h) < 1000000);

    // Seeks are clamped to the file; a wrapped (negative) time is beyond the end.
    QVERIFY(Player_Seek(h, 10 * duration));
    QCOMPARE(Player_GetPlayTime(h), duration);
    QVERIFY(Player_Seek(h, -5));
    QCOMPARE(Player_GetPlayTime(h), duration);
    QTRY_VERIFY_WITH_TIMEOUT(Player_IsCompleted(h), 3000);

    Player_Close(h);
    QCOMPARE(Player_GetPlayTime(h), int64_t(0));
    QCOMPARE(Player_Play(h), 0);
    Player_Release(h);
}

void MediaCoreTest::seeksNeverWait_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << true;
    QTest::newRow("playing") << false;
}

// A seek returns at once however far the frame at its target is from a key
// frame; the frame comes through the callback; during a drag only the newest
// target is decoded, and a target past the last frame shows the last frame.
void MediaCoreTest::seeksNeverWait()
{
    QFETCH(bool, paused);
    FrameRecorder rec;
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("longgop.mp4").toUtf8().constData()));
    Player_SetVideoFrameHandle(h, &FrameRecorder::callback, &rec);
    const int64_t duration = Player_GetDuration(h);
    QVERIFY(Player_Play(h));
    QTRY_VERIFY(rec.calls.load() > 2);
    if (paused)
        QVERIFY(Player_Pause(h));

    QElapsedTimer t;
    qint64 longest = 0;
    auto timedSeek = [&](int64_t target) {
        t.start();
        const int ok = Player_Seek(h, target);
        longest = std::max(longest, t.elapsed());
        return ok;
    };

    // Far past the key frame at 0 and just before the one at 10 s.
    QVERIFY(timedSeek(9500000));
    QCOMPARE(Player_GetPlayTime(h), int64_t(9500000));
    QTRY_VERIFY_WITH_TIMEOUT(rec.last() >= 9500000 - 34000, 15000);
    if (paused) {
        QVERIFY2(rec.last() <= 9500000, qPrintable(QString::number(rec.last())));
        QTest::qWait(200);
        QCOMPARE(Player_GetPlayTime(h), int64_t(9500000));
    }

    // A drag: twenty targets 60 ms apart; each returns at once, the clock
    // reports the newest, and fewer restarts than targets are decoded.
    const int before = rec.calls.load();
    for (int i = 0; i < 20; ++i) {
        const int64_t target = 500000 + i * 450000;
        QVERIFY(timedSeek(target));
        QCOMPARE(Player_GetPlayTime(h), target);
        QTest::qWait(60);
    }
    const int64_t newest = 500000 + 19 * 450000;
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(rec.last() - newest) <= 100000 || (!paused && rec.last() > newest), 15000);
    if (paused) {
        const int shown = rec.calls.load() - before;
        QVERIFY2(shown >= 1 && shown < 20, qPrintable(QString::number(shown)));
    }

    // Past the last frame: the last frame.
    QVERIFY(timedSeek(duration));
    QTRY_VERIFY_WITH_TIMEOUT(rec.last() >= duration - 100000, 15000);
    QVERIFY2(longest < 50, qPrintable(QStringLiteral("a seek took %1 ms").arg(longest)));
    if (paused)
        QVERIFY(!Player_IsCompleted(h));
    else
        QTRY_VERIFY_WITH_TIMEOUT(Player_IsCompleted(h), 5000);
    Player_Release(h);
}

// Paused, the engine's threads wait for a change without a time limit.
void MediaCoreTest::pausedEngineSleeps()
{
    FrameRecorder rec;
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("long.mp4").toUtf8().constData()));
    Player_SetVideoFrameHandle(h, &FrameRecorder::callback, &rec);
    QVERIFY(Player_Play(h));
    QTRY_VERIFY(rec.calls.load() > 3);
    QVERIFY(Player_Pause(h));
    QVERIFY(Player_Seek(h, 2000000));
    QTRY_VERIFY(std::abs(rec.last() - 2000000) <= 40000);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The quietest of up to three 2 s windows: on a loaded machine (or under
    // a sanitizer) the seek's last work can spill into the first, while a
    // thread that polls wakes in every one of them.
    long long woken = -1;
    for (int window = 0; window < 3 && (woken < 0 || woken > 4); ++window) {
        const long long before = contextSwitches();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long long now = contextSwitches() - before;
        woken = woken < 0 ? now : std::min(woken, now);
    }
    // The sleeping test thread itself accounts for one or two.
    QVERIFY2(woken <= 4, qPrintable(QStringLiteral("%1 wake-ups in 2 s").arg(woken)));
    // And it still resumes.
    QVERIFY(Player_Play(h));
    QTRY_VERIFY(rec.last() > 2200000);
    Player_Release(h);
}

void MediaCoreTest::closeEndsCallbacks()
{
    FrameRecorder rec;
    const int h = Player_Create(27);
    // Stop, Close and Release each end the callbacks before they return.
    for (int ending = 0; ending < 3; ++ending) {
        QVERIFY(Player_Open(h, fixture("long.mp4").toUtf8().constData()));
        Player_SetVideoFrameHandle(h, &FrameRecorder::callback, &rec);
        QVERIFY(Player_Play(h));
        QTRY_VERIFY(rec.calls.load() > 3);
        if (ending == 0)
            QVERIFY(Player_Stop(h));
        else if (ending == 1)
            QVERIFY(Player_Close(h));
        else
            Player_Release(h);
        const int seen = rec.calls.load();
        QTest::qWait(300);
        QCOMPARE(rec.calls.load(), seen);
        QCOMPARE(Player_ShowVideoFrame(h), 0);
        if (ending >= 1) {
            QCOMPARE(Player_HasVideo(h), 0);
            QCOMPARE(Player_HasAudio(h), 0);
            QCOMPARE(Player_IsCompleted(h), 0);
        }
    }
}

void MediaCoreTest::openWithoutCloseReplacesTheFile()
{
    FrameRecorder rec;
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("long.mp4").toUtf8().constData()));
    Player_SetVideoFrameHandle(h, &FrameRecorder::callback, &rec);
    QVERIFY(Player_Play(h));
    QTRY_VERIFY(rec.calls.load() > 3);
    QVERIFY(Player_Open(h, fixture("audio.m4a").toUtf8().constData()));
    const int seen = rec.calls.load();
    QCOMPARE(Player_HasVideo(h), 0);
    QCOMPARE(Player_HasAudio(h), 1);
    QCOMPARE(Player_GetPlayTime(h), int64_t(0));
    QVERIFY(std::abs(Player_GetDuration(h) - kSecond) < 100000);
    QTest::qWait(200);
    QCOMPARE(rec.calls.load(), seen);
    // A failed open leaves nothing open.
    QCOMPARE(Player_Open(h, fixture("missing.mp4").toUtf8().constData()), 0);
    QCOMPARE(Player_HasAudio(h), 0);
    QCOMPARE(Player_GetDuration(h), int64_t(0));
    Player_Release(h);
}

void MediaCoreTest::fullRangeFramesComeLimited()
{
    // Full-range grey 40 is 16 + 40 * 219 / 255 = 50 in the limited range.
    FrameRecorder rec;
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("fullrange.mp4").toUtf8().constData()));
    QVERIFY(!Player_HasAudio(h));
    Player_SetVideoFrameHandle(h, &FrameRecorder::callback, &rec);
    QVERIFY(Player_Play(h));
    QTRY_VERIFY(rec.calls.load() > 2);
    Player_Stop(h);
    QVERIFY2(rec.faults.isEmpty(), qPrintable(rec.faults.join("; ")));
    QVERIFY2(near(rec.centreY, 50, 3), qPrintable(QString::number(rec.centreY)));
    QVERIFY(near(rec.centreU, 128, 3));
    QVERIFY(near(rec.centreV, 128, 3));
    Player_Release(h);
}

void MediaCoreTest::volumeScalesTheSinkLevel_data()
{
    QTest::addColumn<int>("volume");
    QTest::newRow("silence") << 0;
    QTest::newRow("half") << 50;
    QTest::newRow("full") << 100;
}

void MediaCoreTest::volumeScalesTheSinkLevel()
{
    QFETCH(int, volume);
    const int h = Player_Create(27);
    Player_SetAudioVolume(h, volume);   // before any file: kept for the file
    QVERIFY(Player_Open(h, fixture("long.mp4").toUtf8().constData()));
    QVERIFY(Player_Play(h));
    QTest::qWait(500);
    const int level = MediaCoreTest_GetSinkLevel(h);
    const int expected = kFullLevel * volume / 100;
    QVERIFY2(std::abs(level - expected) <= kFullLevel / 10, qPrintable(QString::number(level)));
    QVERIFY(Player_Pause(h));
    QCOMPARE(MediaCoreTest_GetSinkLevel(h), 0);
    Player_Release(h);
}

void MediaCoreTest::volumeChangeIsHeardQuickly()
{
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("long.mp4").toUtf8().constData()));
    Player_SetAudioVolume(h, 100);
    QVERIFY(Player_Play(h));
    QTest::qWait(400);
    QVERIFY(near(MediaCoreTest_GetSinkLevel(h), kFullLevel, kFullLevel / 10));
    Player_SetAudioVolume(h, 0);
    QTest::qWait(250);   // sink buffer (100 ms) plus the level window (100 ms)
    QCOMPARE(MediaCoreTest_GetSinkLevel(h), 0);
    Player_SetAudioVolume(h, 150);   // clamped to 100
    QTest::qWait(250);
    QVERIFY(near(MediaCoreTest_GetSinkLevel(h), kFullLevel, kFullLevel / 10));
    Player_Release(h);
}

void MediaCoreTest::audioOnlyPlaysToTheEnd()
{
    const int h = Player_Create(27);
    QVERIFY(Player_Open(h, fixture("cover.mp3").toUtf8().constData()));
    QCOMPARE(Player_HasVideo(h), 0);   // cover art is no video
    QCOMPARE(Player_HasAudio(h), 1);
    QCOMPARE(Player_GetVideoWidth(h), 0);
    QVERIFY(Player_Play(h));
    QTest::qWait(300);
    const int64_t t = Player_GetPlayTime(h);
    QVERIFY2(t > 100000 && t < 600000, qPrintable(QString::number(t)));
    QVERIFY(!Player_IsCompleted(h));
    QElapsedTimer timer;
    timer.start();
    QTRY_VERIFY_WITH_TIMEOUT(Player_IsCompleted(h), 3000);
    QVERIFY(timer.elapsed() > 400);   // paced by the sink, not as fast as decoding
    MediaCoreStats stats;
    QVERIFY(MediaCoreTest_GetStats(h, &stats));
    QVERIFY(std::abs(stats.samplesPlayed - 44100) < 4410);
    Player_Release(h);
}

void MediaCoreTest::alsaDeviceIsUsedWhenThere()
{
    // ALSA's own null device as "default": the ALSA sink's whole road (open, set-up,
    // writes, pause, the end) without a sound card. It plays as fast as it is fed.
    QVERIFY(TestEnv::writeAll(fixture("asound.conf"), "pcm.!default {\n  type null\n}\n"));
    qputenv("ALSA_CONFIG_PATH", fixture("asound.conf").toUtf8());
    qputenv("REELKIT_MEDIACORE_SINK", "alsa");
    const int h = Player_Create(27);
    const bool opened = Player_Open(h, fixture("audio.m4a").toUtf8().constData());
    qputenv("REELKIT_MEDIACORE_SINK", "null");
    QVERIFY(opened);
    QCOMPARE(MediaCoreTest_GetSinkKind(h), 1);
    QVERIFY(Player_Play(h));
    QVERIFY(Player_Pause(h));
    QVERIFY(Player_Play(h));
    QTRY_VERIFY_WITH_TIMEOUT(Player_IsCompleted(h), 3000);
    MediaCoreStats stats;
    QVERIFY(MediaCoreTest_GetStats(h, &stats));
    QVERIFY2(std::abs(stats.samplesPlayed - 44100) < 4410, qPrintable(QString::number(stats.samplesPlayed)));
    // The sink is chosen at each open: the next file goes to the null sink.
    QVERIFY(Player_Open(h, fixture("audio.m4a").toUtf8().constData()));
    QCOMPARE(MediaCoreTest_GetSinkKind(h), 2);
    Player_Release(h);
}

void MediaCoreTest::noHandleDoesNothing()
{
    const QByteArray path = fixture("av.mp4").toUtf8();
    const int unopened = Player_Create(27);
    for (int h : { 0, unopened, 999999 }) {
        QCOMPARE(Player_Play(h), 0);
        QCOMPARE(Player_Pause(h), 0);
        QCOMPARE(Player_Stop(h), 0);
        QCOMPARE(Player_Seek(h, 1000), 0);
        QCOMPARE(Player_GetPlayTime(h), int64_t(0));
        QCOMPARE(Player_GetDuration(h), int64_t(0));
        QCOMPARE(Player_IsCompleted(h) + Player_HasVideo(h) + Player_HasAudio(h), 0);
        QCOMPARE(Player_GetVideoWidth(h) + Player_GetVideoHeight(h), 0);
        QCOMPARE(Player_ShowVideoFrame(h), 0);
        QCOMPARE(Player_Close(h), 0);
    }
    QCOMPARE(Player_Open(0, path.constData()), 0);
    QCOMPARE(Info_Open(0, path.constData()), 0);
    Player_Release(0);
    Info_Close(0);
    Info_Release(0);
    Player_Release(unopened);
    // A released handle is gone.
    QCOMPARE(Player_Open(unopened, path.constData()), 0);
}

REELKIT_TEST_MAIN_CORE(MediaCoreTest)
#include "tst_core_mediacore.moc"
