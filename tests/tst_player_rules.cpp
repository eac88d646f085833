// The player's window-free rules: time texts, powers of two, the aspect fit,
// texture sizes from strides, seek targets near both ends, the frameless
// window's resize zones and limits, the first-video window size, snapshot
// names and formats.
#include "playerrules.h"
#include "testenv.h"

using namespace PlayerRules;

// Checks the playback and window calculations as plain functions, with no window or media file
// involved. Apart from snapshotName(), a test is a pair: the _data() slot fills a table of inputs
// and expected results, and Qt Test runs its partner once per row, fetching the columns by name.
// Times are unsigned microseconds built from S, and the resize tests share the rectangle kWin. The
// grabbed-edge test chains two functions, feeding the zone and offset found by resizeZone() into
// resizeStep().
class PlayerRulesTest : public QObject
{
    Q_OBJECT
private slots:
    void duration_data();
    void duration();
    void timeLabel_data();
    void timeLabel();
    void progress_data();
    void progress();
    void powceilValues_data();
    void powceilValues();
    void aspectFit_data();
    void aspectFit();
    void textureSizes_data();
    void textureSizes();
    void seekTargets_data();
    void seekTargets();
    void zones_data();
    void zones();
    void resizeSteps_data();
    void resizeSteps();
    void grabbedEdgeStaysPut_data();
    void grabbedEdgeStaysPut();
    void firstVideoWindow_data();
    void firstVideoWindow();
    void snapshotName();
    void snapshotFormats_data();
    void snapshotFormats();
};

// One second in microseconds. Being unsigned 64-bit, it widens products such as 3600 * S, which
// would overflow a 32-bit int.
static constexpr quint64 S = 1000000ull;

void PlayerRulesTest::duration_data()
{
    QTest::addColumn<quint64>("us");
    QTest::addColumn<QString>("text");
    // The cast is needed because Qt Test wants a value of exactly the column's type, and a plain 0
    // is an int.
    QTest::newRow("zero") << quint64(0) << "00:00";
    QTest::newRow("under a second") << quint64(999999) << "00:00";
    // Part seconds are dropped, not rounded: 3599.999999 s stays at 59:59 instead of turning into
    // 01:00:00.
    QTest::newRow("59:59") << quint64(3599 * S + 999999) << "59:59";
    QTest::newRow("one hour") << quint64(3600 * S) << "01:00:00";
    QTest::newRow("a day and an hour") << quint64(25 * 3600 * S) << "25:00:00";
    // 5000000000 s is more than an unsigned 32-bit number holds. It makes 1388888 whole hours with
    // 3200 s left over, which is 53:20.
    QTest::newRow("beyond 32 bits of seconds") << quint64(5000000000ull) * S << "1388888:53:20";
}

void PlayerRulesTest::duration()
{
    QFETCH(quint64, us);
    QFETCH(QString, text);
    QCOMPARE(MediaClock::durationText(us), text);
}

void PlayerRulesTest::timeLabel_data()
{
    QTest::addColumn<quint64>("play");
    QTest::addColumn<quint64>("duration");
    QTest::addColumn<QString>("text");
    QTest::newRow("short file") << quint64(65 * S) << quint64(3599 * S) << "01:05 / 59:59";
    // Both sides take the hours once the file is an hour long.
    QTest::newRow("long file") << quint64(65 * S) << quint64(3600 * S) << "00:01:05 / 01:00:00";
    // A duration of 999 us, less than a millisecond, counts as unknown and gives an empty label,
    // whatever the play time.
    QTest::newRow("unknown duration") << quint64(65 * S) << quint64(999) << "";
}

void PlayerRulesTest::timeLabel()
{
    QFETCH(quint64, play);
    QFETCH(quint64, duration);
    QFETCH(QString, text);
    QCOMPARE(timeLabelText(play, duration), text);
}

void PlayerRulesTest::progress_data()
{
    QTest::addColumn<quint64>("play");
    QTest::addColumn<quint64>("duration");
    QTest::addColumn<bool>("update");
    QTest::addColumn<double>("fraction");
    // A play time under one millisecond returns false, meaning no update. The 0.0 in this row is a
    // filler that progress() does not compare.
    QTest::newRow("just started") << quint64(999) << quint64(10 * S) << false << 0.0;
    QTest::newRow("half way") << quint64(5 * S) << quint64(10 * S) << true << 0.5;
    // No division by an unknown duration: the slider stays at the start.
    QTest::newRow("unknown duration") << quint64(5 * S) << quint64(0) << true << 0.0;
    QTest::newRow("sub-millisecond duration") << quint64(5 * S) << quint64(999) << true << 0.0;
    // A clock that runs past the duration is held at the end: 11 s of 10 s gives 1.0, not 1.1.
    QTest::newRow("clock past the end") << quint64(11 * S) << quint64(10 * S) << true << 1.0;
}

void PlayerRulesTest::progress()
{
    QFETCH(quint64, play);
    QFETCH(quint64, duration);
    QFETCH(bool, update);
    QFETCH(double, fraction);
    // Starts outside the range 0 to 1, so a call that returns true without writing the fraction
    // fails the comparison.
    double got = -1.0;
    QCOMPARE(progressFraction(play, duration, &got), update);
    if (update)
        QCOMPARE(got, fraction);
}

void PlayerRulesTest::powceilValues_data()
{
    QTest::addColumn<int>("v");
    QTest::addColumn<int>("result");
    // Zero and negative values give 1, the smallest power of two. Exact powers such as 128 stay as
    // they are, and 129 already goes up to 256.
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("negative") << -5 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("3") << 3 << 4;
    QTest::newRow("128") << 128 << 128;
    QTest::newRow("129") << 129 << 256;
    QTest::newRow("1920") << 1920 << 2048;
}

void PlayerRulesTest::powceilValues()
{
    QFETCH(int, v);
    QFETCH(int, result);
    QCOMPARE(powceil(v), result);
}

void PlayerRulesTest::aspectFit_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QSize>("pane");
    QTest::addColumn<QRect>("view");
    // The width limits here: 1000 * 720 / 1280 = 562.5, cut to 562, and the 138 rows left over are
    // split into 69 above and 69 below.
    QTest::newRow("wider video") << QSize(1280, 720) << QSize(1000, 700) << QRect(0, 69, 1000, 562);
    // The height limits here: 700 * 1280 / 720 is about 1244.4, cut to 1244, which leaves (1600 -
    // 1244) / 2 = 178 at either side.
    QTest::newRow("narrower video") << QSize(1280, 720) << QSize(1600, 700) << QRect(178, 0, 1244, 700);
    QTest::newRow("equal ratios") << QSize(640, 360) << QSize(1280, 720) << QRect(0, 0, 1280, 720);
    // A video side of zero or less gives an empty rectangle instead of a division by zero or a
    // negative size.
    QTest::newRow("zero width") << QSize(0, 720) << QSize(1000, 700) << QRect();
    QTest::newRow("negative height") << QSize(640, -1) << QSize(1000, 700) << QRect();
}

void PlayerRulesTest::aspectFit()
{
    QFETCH(QSize, video);
    QFETCH(QSize, pane);
    QFETCH(QRect, view);
    QCOMPARE(fitVideo(video.width(), video.height(), pane.width(), pane.height()), view);
}

void PlayerRulesTest::textureSizes_data()
{
    QTest::addColumn<bool>("planar");
    QTest::addColumn<uint>("height");
    QTest::addColumn<uint>("s0");
    QTest::addColumn<uint>("s1");
    QTest::addColumn<uint>("s2");
    QTest::addColumn<QSize>("texture");
    // A packed pixel takes four bytes, so a stride of 7680 is 1920 pixels. Both 1920 and 1080 then
    // go up to 2048.
    QTest::newRow("packed 1920x1080") << false << 1080u << 7680u << 0u << 0u << QSize(2048, 2048);
    // A height of 60 would round up to 64, yet 128 is expected: the result has a lower limit of
    // 128.
    QTest::newRow("packed 100x60") << false << 60u << 400u << 0u << 0u << QSize(128, 128);
    // The luma stride is already in pixels, and twice the chroma stride, 2 * 368, gives the same
    // 736. That rounds up to 1024, and 480 to 512.
    QTest::newRow("planar 720x480") << true << 480u << 736u << 368u << 368u << QSize(1024, 512);
    QTest::newRow("planar 100x60") << true << 60u << 100u << 52u << 52u << QSize(128, 128);
    // A chroma row wider than half the luma row decides the width.
    QTest::newRow("planar wide chroma") << true << 240u << 320u << 200u << 160u << QSize(512, 256);
}

void PlayerRulesTest::textureSizes()
{
    QFETCH(bool, planar);
    QFETCH(uint, height);
    QFETCH(uint, s0);
    QFETCH(uint, s1);
    QFETCH(uint, s2);
    QFETCH(QSize, texture);
    QCOMPARE(planar ? planarTextureSize(height, s0, s1, s2) : packedTextureSize(height, s0), texture);
}

void PlayerRulesTest::seekTargets_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<quint64>("play");
    QTest::addColumn<quint64>("duration");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<quint64>("target");
    QTest::newRow("back at exactly 5 s") << "back" << 5 * S << 60 * S << 0.0 << quint64(0);
    // Times are unsigned, so 2 s minus 5 s would wrap round to a huge number. The target stops at
    // 0 instead.
    QTest::newRow("back near the start") << "back" << 2 * S << 60 * S << 0.0 << quint64(0);
    QTest::newRow("back mid-file") << "back" << 30 * S << 60 * S << 0.0 << 25 * S;
    QTest::newRow("fast mid-file") << "fast" << 30 * S << 60 * S << 0.0 << 35 * S;
    // Five seconds on from 57 s would be 62 s, past the end, so the jump lands one second before
    // the end, at 59 s.
    QTest::newRow("fast near the end") << "fast" << 57 * S << 60 * S << 0.0 << 59 * S;
    // Under a second there is no "one second before the end": no jump at all.
    QTest::newRow("fast, file of 0.8 s") << "fast" << 300000ull << 800000ull << 0.0 << 300000ull;
    QTest::newRow("fast, unknown duration") << "fast" << 300000ull << 0ull << 0.0 << 0ull;
    QTest::newRow("slider half") << "slider" << 0ull << 60 * S << 0.5 << 30 * S;
    QTest::newRow("slider beyond the end") << "slider" << 0ull << 60 * S << 1.7 << 60 * S;
    QTest::newRow("slider before the start") << "slider" << 0ull << 60 * S << -0.2 << 0ull;
    // NaN compares false with both limits, so a plain range check can let it through, and
    // converting it to an integer is undefined. It has to end up at 0.
    QTest::newRow("slider NaN") << "slider" << 0ull << 60 * S << qQNaN() << 0ull;
}

void PlayerRulesTest::seekTargets()
{
    QFETCH(QString, kind);
    QFETCH(quint64, play);
    QFETCH(quint64, duration);
    QFETCH(double, fraction);
    QFETCH(quint64, target);
    // Back uses only the play time and the slider only the fraction and duration, so the other
    // columns are fillers there. A kind that is neither "back" nor "fast" is taken as the slider.
    const quint64 got = kind == QLatin1String("back") ? backTarget(play)
        : kind == QLatin1String("fast")               ? fastTarget(play, duration)
                                                      : sliderTarget(fraction, duration);
    QCOMPARE(got, target);
    QVERIFY(got <= qMax(duration, play));
}

// A window at (100, 100) of 860 x 565: L 100, R 959, T 100, B 664.
static const QRect kWin(100, 100, 860, 565);

void PlayerRulesTest::zones_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<int>("zone");
    QTest::addColumn<QPoint>("offset");
    // Zones run clockwise from 1 at the left edge to 8 at the bottom-left corner, and 0 means
    // none. The offset is the distance inwards from the grabbed edge, here 101 - 100 = 1, and
    // stays 0 along an axis that is not grabbed.
    QTest::newRow("left band") << QPoint(101, 300) << 1 << QPoint(1, 0);
    QTest::newRow("top-left") << QPoint(100, 100) << 2 << QPoint(0, 0);
    QTest::newRow("top") << QPoint(500, 102) << 3 << QPoint(0, 2);
    QTest::newRow("top-right") << QPoint(959, 101) << 4 << QPoint(0, 1);
    QTest::newRow("right band") << QPoint(957, 300) << 5 << QPoint(2, 0);
    QTest::newRow("bottom-right") << QPoint(958, 664) << 6 << QPoint(1, 0);
    QTest::newRow("bottom") << QPoint(500, 663) << 7 << QPoint(0, 1);
    QTest::newRow("bottom-left") << QPoint(102, 662) << 8 << QPoint(2, 2);
    // The side bands leave out the rows B-4 and B-3.
    QTest::newRow("left band, 5 rows above bottom") << QPoint(102, 659) << 1 << QPoint(2, 0);
    QTest::newRow("left, B-4: arrow") << QPoint(102, 660) << 0 << QPoint();
    QTest::newRow("left, B-3: arrow") << QPoint(102, 661) << 0 << QPoint();
    // The band is three pixels deep, columns 100 to 102 on the left, so 103 is the first one
    // inside.
    QTest::newRow("inside") << QPoint(103, 300) << 0 << QPoint();
    QTest::newRow("outside") << QPoint(99, 300) << 0 << QPoint();
}

void PlayerRulesTest::zones()
{
    QFETCH(QPoint, pointer);
    QFETCH(int, zone);
    QFETCH(QPoint, offset);
    // No row expects this start value, so resizeZone() must write the offset even when it returns
    // 0; those rows expect (0, 0).
    QPoint got(-9, -9);
    QCOMPARE(resizeZone(kWin, pointer, &got), zone);
    QCOMPARE(got, offset);
}

void PlayerRulesTest::resizeSteps_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QRect>("result");
    // Desktop 1600 wide, available height 1000 (see resizeSteps()).
    QTest::newRow("right grows") << 5 << QPoint(1059, 300) << QRect(QPoint(100, 100), QPoint(1059, 664));
    QTest::newRow("right cannot shrink below the minimum") << 5 << QPoint(950, 300) << kWin;
    // r - L must stay below desktop width - 4: 1696 - 100 = 1596 is one too many.
    QTest::newRow("right stops at the desktop width") << 5 << QPoint(1696, 300) << kWin;
    QTest::newRow("right just inside the desktop width") << 5 << QPoint(1695, 300) << QRect(QPoint(100, 100), QPoint(1695, 664));
    QTest::newRow("left grows") << 1 << QPoint(50, 300) << QRect(QPoint(50, 100), QPoint(959, 664));
    QTest::newRow("bottom grows") << 7 << QPoint(500, 700) << QRect(QPoint(100, 100), QPoint(959, 700));
    // A step beyond a limit is refused as a whole, not shortened to fit: the bottom edge stays at
    // 664 and does not move down to the lowest row allowed.
    QTest::newRow("bottom stops at the available height") << 7 << QPoint(500, 1100) << kWin;
    QTest::newRow("top grows") << 3 << QPoint(500, 50) << QRect(QPoint(100, 50), QPoint(959, 664));
    // The two axes are judged apart. The right edge may go to 1059, but a bottom at 600 would make
    // the height 501, under the minimum of 565, so it stays at 664.
    QTest::newRow("corner: one edge allowed, one refused") << 6 << QPoint(1059, 600) << QRect(QPoint(100, 100), QPoint(1059, 664));
}

void PlayerRulesTest::resizeSteps()
{
    QFETCH(int, zone);
    QFETCH(QPoint, pointer);
    QFETCH(QRect, result);
    // With a zero offset the grabbed edge lands right on the pointer. The minimum equals the size
    // of kWin, so any shrinking is refused.
    QCOMPARE(resizeStep(zone, kWin, pointer, QPoint(0, 0), QSize(860, 565), 1600, 1000), result);
}

void PlayerRulesTest::grabbedEdgeStaysPut_data()
{
    QTest::addColumn<QPoint>("pointer");
    QTest::newRow("left, inside the band") << QPoint(102, 300);
    QTest::newRow("top, inside the band") << QPoint(500, 102);
    QTest::newRow("top-left corner") << QPoint(101, 102);
    QTest::newRow("top-right corner") << QPoint(1098, 102);
    QTest::newRow("bottom-right corner") << QPoint(1097, 798);
}

// Grabbing an edge anywhere inside its band and not moving leaves the window
// as it is: each edge keeps its distance to the pointer.
void PlayerRulesTest::grabbedEdgeStaysPut()
{
    QFETCH(QPoint, pointer);
    // Larger than the minimum of 860 x 565, so that the move by 10 further down can shrink it. Its
    // right edge is at 1099 and its bottom at 799.
    const QRect big(100, 100, 1000, 700);
    QPoint offset;
    const int zone = resizeZone(big, pointer, &offset);
    // A pointer that missed the bands would give zone 0, and then none of the edge checks at the
    // end would run.
    QVERIFY(zone != 0);
    QCOMPARE(resizeStep(zone, big, pointer, offset, QSize(860, 565), 1600, 1000), big);
    // And moving the pointer by (dx, dy) moves the grabbed edges by as much.
    const QRect moved = resizeStep(zone, big, pointer - QPoint(10, 10), offset, QSize(860, 565), 1600, 1000);
    if (zone == 1 || zone == 2)
        QCOMPARE(moved.left(), big.left() - 10);
    if (zone == 2 || zone == 3 || zone == 4)
        QCOMPARE(moved.top(), big.top() - 10);
    // For the pointer (1097, 798) the offset is (2, 1). Moved to (1087, 788), it puts the corner
    // at (1089, 789), ten less each way.
    if (zone == 6)
        QCOMPARE(moved.bottomRight(), big.bottomRight() - QPoint(10, 10));
}

void PlayerRulesTest::firstVideoWindow_data()
{
    QTest::addColumn<QSize>("video");
    QTest::addColumn<QRect>("window");
    // Desktop 1600 wide, available height 1000, list 230 wide.
    QTest::newRow("small video") << QSize(640, 360) << QRect(364, 278, 872, 444);
    // The size is cut to 1296 x 800 first and centred afterwards, which gives (1600 - 1296) / 2 =
    // 152 and (1000 - 800) / 2 = 100.
    QTest::newRow("clamped both ways") << QSize(1920, 1080) << QRect(152, 100, 1296, 800);
}

void PlayerRulesTest::firstVideoWindow()
{
    QFETCH(QSize, video);
    QFETCH(QRect, window);
    QCOMPARE(videoWindowGeometry(video.width(), video.height(), 230, 1600, 1000), window);
}

void PlayerRulesTest::snapshotName()
{
    // Day and month differ so that a swap would show: the name has the day first. The time is
    // written with hyphens, as Windows file names cannot hold colons.
    const QDateTime when(QDate(2024, 2, 1), QTime(10, 11, 12, 345));
    QCOMPARE(snapshotFileName(when, QStringLiteral("jpg")), QStringLiteral("Reelkit_01-02-2024 10-11-12.345.jpg"));
    QCOMPARE(snapshotFileName(when, QStringLiteral("png")), QStringLiteral("Reelkit_01-02-2024 10-11-12.345.png"));
}

void PlayerRulesTest::snapshotFormats_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("saved");
    QTest::newRow("jpg") << "jpg" << 0 << "jpg";
    QTest::newRow("png") << "png" << 1 << "png";
    QTest::newRow("bmp") << "bmp" << 2 << "bmp";
    // The match is case-sensitive, so "PNG" is treated like an unknown format and falls back to
    // index 2, bmp.
    QTest::newRow("upper case") << "PNG" << 2 << "bmp";
    QTest::newRow("unknown") << "gif" << 2 << "bmp";
    QTest::newRow("empty") << "" << 2 << "bmp";
}

void PlayerRulesTest::snapshotFormats()
{
    QFETCH(QString, stored);
    QFETCH(int, index);
    QFETCH(QString, saved);
    QCOMPARE(snapshotFormatIndex(stored), index);
    // Goes back from the index to a name, so an unknown setting does not survive the round trip:
    // "gif" gives 2, and 2 gives "bmp".
    QCOMPARE(snapshotFormatAt(index), saved);
}

REELKIT_TEST_MAIN_CORE(PlayerRulesTest)
#include "tst_player_rules.moc"
