// What the library rows learn about a file through MediaProbe::probe: its
// duration and size, and a picture fitted inside the row's frame, over real
// media made by the ffmpeg program and files that are not media.
#include "MediaCore.h"
#include "enginepicture.h"
#include "mediafixtures.h"
#include "mediaprobe.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The frame that most rows probe with. A 16:9 video is limited by its width here: 178 * 1080 /
// 1920 is 100.125, so the picture is 178x100.
const QSize kRowPicture(178, 138);

// Allows each channel its own difference and ignores alpha, since lossy video and the colour
// conversion shift values slightly. With the default of 12, a red of 245 matches 255 but 240 does
// not.
bool sameColour(QRgb a, QRgb b, int tolerance = 12)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Describes one second of red stacked on blue. The width fills both halves because vstack needs
// inputs of equal width; 321, 121 and 120 give a 321x241 video.
QString splitGraph(int width, int topHeight, int bottomHeight)
{
    return QStringLiteral("color=c=red:s=%1x%2:d=1[a];color=c=blue:s=%1x%3:d=1[b];[a][b]vstack")
        .arg(width)
        .arg(topHeight)
        .arg(bottomHeight);
}

} // namespace

// Probes files that are made once for the whole class and then only read. The table checks the
// reported values, picture size and coarse colours for each kind of file, the truncated file
// checks only limits that hold whatever the engine answers, and the last test compares the picture
// pixel by pixel with a full-size frame fetched through the Info_ calls.
class MediaProbeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void probe_data();
    void probe();
    void brokenFileGivesNoOversizedPicture();
    void pictureIsTheFullFrameScaledSmoothly();

private:
    // Gives the path whether or not the file exists, which the missing-file row relies on.
    QString fixture(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }

    QTemporaryDir m_dir;
};

// Qt Test runs this once before the other tests and skips them if it fails, so a fixture that
// could not be made does not appear as a probing error.
void MediaProbeTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    using MediaFixtures::ffmpeg;
    QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25:duration=3", "-f", "lavfi", "-i",
                     "sine=duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a",
                     "aac", "-shortest", fixture("big.mp4") }));
    QVERIFY(ffmpeg({ "-filter_complex", splitGraph(1280, 360, 360), "-c:v", "libx264", "-preset", "ultrafast",
                     "-pix_fmt", "yuv420p", fixture("colours.mp4") }));
    // Stored as 320x240 with pixels twice as wide as high, so the display size is 640x240. A probe
    // that ignored the pixel shape would report the stored width.
    QVERIFY(ffmpeg({ "-filter_complex", splitGraph(320, 120, 120) + ",setsar=2", "-c:v", "libx264", "-pix_fmt",
                     "yuv420p", fixture("anamorphic.mp4") }));
    // Both sides are odd, which 4:2:0 colour does not allow in libx264, hence yuv444p here.
    QVERIFY(ffmpeg({ "-filter_complex", splitGraph(321, 121, 120), "-c:v", "libx264", "-pix_fmt", "yuv444p",
                     fixture("odd.mp4") }));
    QVERIFY(ffmpeg({ "-filter_complex", splitGraph(160, 60, 60), "-c:v", "libx264", "-pix_fmt", "yuv420p",
                     fixture("small.mp4") }));
    QVERIFY(MediaFixtures::makeAudioOnly(fixture("audio.m4a"), 1.0));
    QVERIFY(TestEnv::writeAll(fixture("text.mp4"), "This is a text file and not a film.\n"));
    const QByteArray whole = TestEnv::readAll(fixture("big.mp4"));
    // Makes sure there is a real film to cut, so that the half written next is not a nearly empty
    // file.
    QVERIFY(whole.size() > 4000);
    QVERIFY(TestEnv::writeAll(fixture("truncated.mp4"), whole.left(whole.size() / 2)));
    QVERIFY(QDir(m_dir.path()).mkdir("folder.mp4"));
}

void MediaProbeTest::probe_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("limit");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QSize>("size");      // the video's display size
    QTest::addColumn<QSize>("picture");   // the thumbnail's, empty: none
    // Set only for the red and blue fixtures; the moving test pattern has no fixed colours to
    // compare.
    QTest::addColumn<bool>("redOverBlue");

    QTest::newRow("1080p in the row's frame") << fixture("big.mp4") << kRowPicture << true << QSize(1920, 1080)
                                               << QSize(178, 100) << false;
    QTest::newRow("red over blue") << fixture("colours.mp4") << kRowPicture << true << QSize(1280, 720)
                                   << QSize(178, 100) << true;
    // 178 * 240 / 640 is 66.75 and the expected height is 66: the fraction is cut off, not
    // rounded.
    QTest::newRow("anamorphic: display aspect") << fixture("anamorphic.mp4") << kRowPicture << true
                                                << QSize(640, 240) << QSize(178, 66) << true;
    QTest::newRow("odd size, taller than the frame's aspect")
        << fixture("odd.mp4") << kRowPicture << true << QSize(321, 241) << QSize(178, 133) << true;
    // The same cut in a small frame: 33 * 241 / 321 is about 24.8 and gives 24.
    QTest::newRow("odd size in a small frame") << fixture("odd.mp4") << QSize(33, 33) << true << QSize(321, 241)
                                               << QSize(33, 24) << true;
    QTest::newRow("smaller than the frame: never enlarged")
        << fixture("small.mp4") << kRowPicture << true << QSize(160, 120) << QSize(160, 120) << true;
    // An empty limit suppresses the picture only; the file still opens and reports its size.
    QTest::newRow("empty frame: no picture") << fixture("big.mp4") << QSize(0, 0) << true << QSize(1920, 1080)
                                             << QSize() << false;
    // A file without video still counts as opened and has a duration, but its size is 0x0 and it
    // has no picture.
    QTest::newRow("sound only") << fixture("audio.m4a") << kRowPicture << true << QSize(0, 0) << QSize() << false;
    QTest::newRow("text named mp4") << fixture("text.mp4") << kRowPicture << false << QSize(0, 0) << QSize()
                                    << false;
    QTest::newRow("missing file") << fixture("missing.mp4") << kRowPicture << false << QSize(0, 0) << QSize()
                                  << false;
    QTest::newRow("folder") << fixture("folder.mp4") << kRowPicture << false << QSize(0, 0) << QSize() << false;
}

void MediaProbeTest::probe()
{
    QFETCH(QString, path);
    QFETCH(QSize, limit);
    QFETCH(bool, opened);
    QFETCH(QSize, size);
    QFETCH(QSize, picture);
    QFETCH(bool, redOverBlue);

    const MediaProbeResult r = MediaProbe::probe(path, limit);
    // The path comes back even when the file could not be opened.
    QCOMPARE(r.path, path);
    QCOMPARE(r.opened, opened);
    // Checks both directions: an opened file must have a duration, and one that failed to open
    // must not report any.
    QCOMPARE(r.durationUs > 0, opened);
    QCOMPARE(QSize(r.width, r.height), size);
    QCOMPARE(r.thumbnail.isNull(), picture.isEmpty());
    if (r.thumbnail.isNull())
        return;
    QCOMPARE(r.thumbnail.size(), picture);
    QCOMPARE(r.thumbnail.format(), QImage::Format_RGB32);
    if (!redOverBlue)
        return;
    // The whole picture is there: red on top, blue below, edge to edge.
    const int w = picture.width(), h = picture.height();
    // The outer columns would show a border or a cut-off side. The rows lie well away from the
    // seam: at a height of 100 they are 12 and 87, with the colours meeting near 50.
    for (int x : { 0, w / 2, w - 1 }) {
        const QRgb top = r.thumbnail.pixel(x, h / 8);
        const QRgb bottom = r.thumbnail.pixel(x, h * 7 / 8);
        QVERIFY2(sameColour(top, qRgb(255, 0, 0)), qPrintable(QStringLiteral("x %1 top %2").arg(x).arg(top, 8, 16)));
        QVERIFY2(sameColour(bottom, qRgb(0, 0, 255)),
                 qPrintable(QStringLiteral("x %1 bottom %2").arg(x).arg(bottom, 8, 16)));
    }
}

void MediaProbeTest::brokenFileGivesNoOversizedPicture()
{
    // Half a file: whatever the engine makes of it, the answer comes and no
    // picture is larger than the frame.
    const MediaProbeResult r = MediaProbe::probe(fixture("truncated.mp4"), kRowPicture);
    // A null image has width and height 0, so having no picture also passes.
    QVERIFY(r.thumbnail.width() <= kRowPicture.width());
    QVERIFY(r.thumbnail.height() <= kRowPicture.height());
    if (!r.opened)
        QVERIFY(r.thumbnail.isNull());
}

void MediaProbeTest::pictureIsTheFullFrameScaledSmoothly()
{
    // The engine scales while converting; the picture is the one a smooth scale
    // of the full-size frame gives, up to rounding: no colour fringes where the
    // test pattern's bars meet (colour worked out for every other pixel only
    // shows there), no shift.
    const QString path = fixture("big.mp4");
    const MediaProbeResult r = MediaProbe::probe(path, kRowPicture);
    QVERIFY(!r.thumbnail.isNull());

    const int h = Info_Create(-1);
    QVERIFY(Info_Open(h, path.toUtf8().constData()));
    // The test pattern moves, so the frame must come from the same moment as the probe's picture,
    // a third of the way in. The buffer is read with the video's own width and height and
    // therefore has to arrive unscaled.
    const QImage full = EnginePicture::fromBuffer(Info_GetVideoImage(h, Info_GetDuration(h) / 3, 1, 0, 0),
                                                  Info_GetVideoWidth(h), Info_GetVideoHeight(h));
    // Closed and released before the checks below, since a failing QVERIFY returns from the method
    // at once.
    Info_Close(h);
    Info_Release(h);
    QVERIFY(!full.isNull());
    const QImage expected = full.scaled(kRowPicture, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The sizes must match before the loop, which uses one pair of coordinates for both images.
    QCOMPARE(r.thumbnail.size(), expected.size());
    QCOMPARE(r.thumbnail.size(), EnginePicture::fittedSize(full.size(), kRowPicture));

    qint64 total = 0;
    int far = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = r.thumbnail.pixel(x, y), b = expected.pixel(x, y);
            // Takes the worst channel, so a colour fringe is not averaged away: channel
            // differences of 2, 50 and 0 count as 50, which is beyond the limit of 48.
            const int d = std::max({ std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b)) });
            total += d;
            far += d > 48;
        }
    }
    const int pixels = expected.width() * expected.height();
    const double mean = double(total) / pixels;
    qInfo("largest-channel difference: mean %.2f, %d of %d pixels beyond 48", mean, far, pixels);
    // The mean catches a shift or a general change of colour, which alters many pixels a little.
    QVERIFY2(mean < 3.0, qPrintable(QString::number(mean)));
    // Fewer than one pixel in a hundred may be far off. For 178x100, or 17,800 pixels, 177 pass
    // and 178 fail.
    QVERIFY2(far * 100 < pixels, qPrintable(QString::number(far)));
}

REELKIT_TEST_MAIN_CORE(MediaProbeTest)
#include "tst_core_mediaprobe.moc"
