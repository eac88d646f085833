// Window chrome of the widget kit: the frameless move/resize helper, sprite
// frames and the bounded picture cache, and the windows that use them.
#include "framelesschrome.h"
#include "informationdialog.h"
#include "mainwindow.h"
#include "picturecache.h"
#include "playerwidget.h"
#include "qimagedialog.h"
#include "qmessagedlg.h"
#include "spriteframes.h"
#include "testenv.h"
#include "widgetkit_fixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>

#include <limits>
#include <memory>

using namespace FramelessChrome;

namespace {

// The two band layouts the program's windows use: 5-pixel bands all round
// (the main window), and 3-pixel bands whose side runs stop five rows above
// the bottom row (the player window).
Bands bands(int width, int sideBottomGap)
{
    Bands b;
    b.width = width;
    // The gap counts rows up from the bottom edge: with a height of 100 and a gap of 5 the side
    // runs end at row 94 (100 - 5 - 1).
    b.sideBottomGap = sideBottomGap;
    return b;
}

// A picture of w x h opaque pixels (4 bytes each once decoded) at dir/name.
QString writePicture(const QString& dir, const QString& name, int w, int h)
{
    // One colour is enough, as the tests look only at sizes and cache costs. The cost follows from
    // w and h: 64 x 64 x 4 bytes is 16384, so 16 KiB.
    return WidgetKitFixtures::writePlain(dir, name, QColor(10, 20, 30), w, h);
}

// Delivers the event synchronously, so the widget's handler has run by the time this returns. The
// global position is worked out from where the widget is at the moment of the call, so the same
// local point gives another global one once the window has moved.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    // The second position is relative to the window. It can equal the local one because the
    // callers pass top-level widgets.
    QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(w->mapToGlobal(local)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills the table for
// the test of the same name, which then runs once per row; initTestCase() and cleanupTestCase()
// run once around them all, and cleanup() after every row. The cache and the player outlive a
// single test, so those slots put them back in order.
class WidgetKitChromeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void zones_data();
    void zones();
    void everyBandPixelKeepsItsEdge_data();
    void everyBandPixelKeepsItsEdge();
    void resizeLimits_data();
    void resizeLimits();

    void dragFollowsOnlyFromTheBand_data();
    void dragFollowsOnlyFromTheBand();
    void dialogsDragByTheirTopBand_data();
    void dialogsDragByTheirTopBand();
    void framedWindowsMoveAndResize_data();
    void framedWindowsMoveAndResize();

    void spriteFrames_data();
    void spriteFrames();
    void spriteTails_data();
    void spriteTails();
    void spriteFrameDrawsExactlyOneFrame_data();
    void spriteFrameDrawsExactlyOneFrame();

    void cacheEvictsTheLeastRecentlyUsed();
    void cacheCountsPixmapsAndSharesThem();
    void cacheKeepsAnOversizedPictureOnlyUntilTheNext();
    void cacheShrinkEvictsAtOnce();
    void cacheMissingFileStaysNull();
    void cacheWorkerThreadDoesNotFill();

private:
    // Holds the pictures the tests write and goes away with the test object. All tests share it,
    // so files that must not be mixed up carry different names (a.png, pa.png, sa.png).
    QTemporaryDir m_dir;
};

void WidgetKitChromeTest::initTestCase()
{
    // Comes before any test builds a MainWindow.
    MainWindow::setTrayAvailableForTesting(1);
    // Without a directory no picture could be written. A failure here makes Qt Test skip the tests
    // instead of letting each fail in its own way.
    QVERIFY(m_dir.isValid());
    TestEnv::freshResources();
}

void WidgetKitChromeTest::cleanupTestCase()
{
    // The rows that use the player only hide it, so it is deleted here, after the last test.
    // Deleting it earlier would leave nothing for the order of the rows to rely on.
    delete PlayerWidget::GetPlayer();
}

void WidgetKitChromeTest::cleanup()
{
    // The cache is reached through static calls, so pictures left by one test would count in the
    // usedKiB() of the next.
    PictureCache::clear();
    // 64 x 1024 KiB is 64 MiB. Some cache tests leave a bound of a few KiB behind, and others set
    // none of their own and need room for their pictures.
    PictureCache::setCapacityKiB(64 * 1024);
}

// ---- resize zones -------------------------------------------------------------

void WidgetKitChromeTest::zones_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("gap");
    QTest::addColumn<QPoint>("pos");
    // Zones and cursor shapes travel as plain ints, so the rows cast the enum values and QFETCH
    // must name int as well.
    QTest::addColumn<int>("zone");
    // How far the pixel lies inside the grabbed edges, counted from the edge's own pixel. An axis
    // without a grabbed edge gets 0: (195, 2) at the top right gives (199 - 195, 2 - 0) = (4, 2).
    QTest::addColumn<QPoint>("offset");
    QTest::addColumn<int>("cursor");
    // A window of 200 x 100 (last column 199, last row 99).
    // 5-pixel bands, sides down to row 94.
    QTest::newRow("5: top-left corner pixel") << 5 << 5 << QPoint(0, 0) << int(ZoneTopLeft) << QPoint(0, 0)
                                              << int(Qt::SizeFDiagCursor);
    QTest::newRow("5: top-left corner, inner pixel") << 5 << 5 << QPoint(4, 4) << int(ZoneTopLeft) << QPoint(4, 4)
                                                     << int(Qt::SizeFDiagCursor);
    // Column 5 is the first one past the 5 x 5 corner. Only the top edge is grabbed here, so x
    // adds nothing to the offset.
    QTest::newRow("5: top band starts after the corner") << 5 << 5 << QPoint(5, 4) << int(ZoneTop) << QPoint(0, 4)
                                                         << int(Qt::SizeVerCursor);
    // 194 is 200 - 5 - 1, the last column before the right corner begins at 195.
    QTest::newRow("5: top band ends before the corner") << 5 << 5 << QPoint(194, 0) << int(ZoneTop) << QPoint(0, 0)
                                                        << int(Qt::SizeVerCursor);
    QTest::newRow("5: top-right corner") << 5 << 5 << QPoint(195, 2) << int(ZoneTopRight) << QPoint(4, 2)
                                         << int(Qt::SizeBDiagCursor);
    QTest::newRow("5: right band") << 5 << 5 << QPoint(197, 50) << int(ZoneRight) << QPoint(2, 0)
                                   << int(Qt::SizeHorCursor);
    // With band and gap both 5 the side run ends at row 94 and the bottom corner starts at row 95,
    // so no row is left between them.
    QTest::newRow("5: right band, last side row") << 5 << 5 << QPoint(199, 94) << int(ZoneRight) << QPoint(0, 0)
                                                  << int(Qt::SizeHorCursor);
    QTest::newRow("5: bottom-right corner") << 5 << 5 << QPoint(199, 99) << int(ZoneBottomRight) << QPoint(0, 0)
                                            << int(Qt::SizeFDiagCursor);
    // The bottom offset counts upwards from row 99: 99 - 96 = 3.
    QTest::newRow("5: bottom band") << 5 << 5 << QPoint(100, 96) << int(ZoneBottom) << QPoint(0, 3)
                                    << int(Qt::SizeVerCursor);
    QTest::newRow("5: bottom-left corner") << 5 << 5 << QPoint(1, 97) << int(ZoneBottomLeft) << QPoint(1, 2)
                                           << int(Qt::SizeBDiagCursor);
    QTest::newRow("5: left band, first side row") << 5 << 5 << QPoint(3, 5) << int(ZoneLeft) << QPoint(3, 0)
                                                  << int(Qt::SizeHorCursor);
    // An empty QPoint is (0, 0), so a pixel in no zone must also come back with a zero offset.
    QTest::newRow("5: one pixel inside the left band") << 5 << 5 << QPoint(5, 50) << int(ZoneNone) << QPoint()
                                                       << int(Qt::ArrowCursor);
    QTest::newRow("5: outside the window") << 5 << 5 << QPoint(-1, 50) << int(ZoneNone) << QPoint()
                                           << int(Qt::ArrowCursor);
    QTest::newRow("5: past the right edge") << 5 << 5 << QPoint(200, 50) << int(ZoneNone) << QPoint()
                                            << int(Qt::ArrowCursor);
    // 3-pixel bands; the side runs end at row 94 (rows 95 and 96 of the side
    // bands belong to no zone, 97..99 to the bottom corners).
    QTest::newRow("3: top-left corner") << 3 << 5 << QPoint(2, 2) << int(ZoneTopLeft) << QPoint(2, 2)
                                        << int(Qt::SizeFDiagCursor);
    // A 3-pixel corner covers rows 0..2, so row 3 already belongs to the side band.
    QTest::newRow("3: left band below the corner") << 3 << 5 << QPoint(2, 3) << int(ZoneLeft) << QPoint(2, 0)
                                                   << int(Qt::SizeHorCursor);
    QTest::newRow("3: left band, last side row") << 3 << 5 << QPoint(0, 94) << int(ZoneLeft) << QPoint(0, 0)
                                                 << int(Qt::SizeHorCursor);
    QTest::newRow("3: left band, gap row 95") << 3 << 5 << QPoint(0, 95) << int(ZoneNone) << QPoint()
                                              << int(Qt::ArrowCursor);
    QTest::newRow("3: right band, gap row 96") << 3 << 5 << QPoint(198, 96) << int(ZoneNone) << QPoint()
                                               << int(Qt::ArrowCursor);
    // The bottom corner is as high as the band, not as the gap: it begins at row 97 (100 - 3).
    QTest::newRow("3: bottom-left corner") << 3 << 5 << QPoint(0, 97) << int(ZoneBottomLeft) << QPoint(0, 2)
                                           << int(Qt::SizeBDiagCursor);
    QTest::newRow("3: bottom band") << 3 << 5 << QPoint(3, 99) << int(ZoneBottom) << QPoint(0, 0)
                                    << int(Qt::SizeVerCursor);
    QTest::newRow("3: top-right corner") << 3 << 5 << QPoint(197, 0) << int(ZoneTopRight) << QPoint(2, 0)
                                         << int(Qt::SizeBDiagCursor);
    // Column 4 would be a left edge with 5-pixel bands; this row shows that the width passed in
    // decides.
    QTest::newRow("3: inside the 5-pixel band only") << 3 << 5 << QPoint(4, 50) << int(ZoneNone) << QPoint()
                                                     << int(Qt::ArrowCursor);
}

void WidgetKitChromeTest::zones()
{
    QFETCH(int, band);
    QFETCH(int, gap);
    QFETCH(QPoint, pos);
    QFETCH(int, zone);
    QFETCH(QPoint, offset);
    QFETCH(int, cursor);
    // No row expects (-9, -9), so the comparison below also proves that zoneAt() writes the offset
    // when it finds no zone.
    QPoint got(-9, -9);
    QCOMPARE(int(zoneAt(QSize(200, 100), pos, bands(band, gap), &got)), zone);
    QCOMPARE(got, offset);
    QCOMPARE(int(cursorFor(zone)), cursor);
}

void WidgetKitChromeTest::everyBandPixelKeepsItsEdge_data()
{
    QTest::addColumn<int>("band");
    QTest::addColumn<int>("gap");
    QTest::newRow("main window") << 5 << 5;
    QTest::newRow("player window") << 3 << 5;
}

// Grabbing any pixel of any band and not moving leaves the window as it is;
// moving the pointer by (d, d) moves exactly the grabbed edges by as much.
void WidgetKitChromeTest::everyBandPixelKeepsItsEdge()
{
    QFETCH(int, band);
    QFETCH(int, gap);
    // The window stands away from the origin and is not square, so mixing up local and global
    // positions, or x and y, would change the results.
    const QRect window(300, 200, 120, 80);
    Limits limits;
    // A 7-pixel move shrinks the window to 113 x 73 at the least, far above this minimum, so no
    // limit hides an edge that fails to follow.
    limits.minimum = QSize(10, 10);
    int grabbed = 0;
    for (int y = 0; y < window.height(); ++y) {
        for (int x = 0; x < window.width(); ++x) {
            // Carries the grip from zoneAt() to resized(), which keeps the edge at that distance
            // from the pointer. A press on column 117 of the window is at x = 417 with offset 2,
            // and 417 + 2 is the right edge, 419.
            QPoint offset;
            const int zone = zoneAt(window.size(), QPoint(x, y), bands(band, gap), &offset);
            if (zone == ZoneNone)
                continue;
            ++grabbed;
            const QPoint global = window.topLeft() + QPoint(x, y);
            // If the offset were lost or had the wrong sign, the edge would jump to the pointer on
            // the first event, before the pointer had moved at all.
            QCOMPARE(resized(window, zone, global, offset, limits), window);
            const QRect moved = resized(window, zone, global + QPoint(7, 7), offset, limits);
            // A corner counts for two edges, so it appears in two of these four flags; the edges
            // whose flag is false have to stay put.
            const bool left = zone == ZoneLeft || zone == ZoneTopLeft || zone == ZoneBottomLeft;
            const bool right = zone == ZoneRight || zone == ZoneTopRight || zone == ZoneBottomRight;
            const bool top = zone == ZoneTop || zone == ZoneTopLeft || zone == ZoneTopRight;
            const bool bottom = zone == ZoneBottom || zone == ZoneBottomLeft || zone == ZoneBottomRight;
            QCOMPARE(moved.left(), window.left() + (left ? 7 : 0));
            // QRect::right() is the last column inside the rectangle (left + width - 1), so
            // comparing edges checks each side without going through the size.
            QCOMPARE(moved.right(), window.right() + (right ? 7 : 0));
            QCOMPARE(moved.top(), window.top() + (top ? 7 : 0));
            QCOMPARE(moved.bottom(), window.bottom() + (bottom ? 7 : 0));
        }
    }
    // Every band pixel but the side gap rows is a zone.
    const int w = window.width(), h = window.height();
    // The area of the whole frame. For 5-pixel bands it is 9600 - 110 x 70 = 1900, and for 3-pixel
    // bands 9600 - 114 x 74 = 1164.
    const int all = w * h - (w - 2 * band) * (h - 2 * band);
    // Each side loses gap - band rows of band pixels: nothing for the main window, and 2 x 3 x (5
    // - 3) = 12 for the player, which leaves 1152.
    QCOMPARE(grabbed, all - 2 * band * (gap - band));
}

void WidgetKitChromeTest::resizeLimits_data()
{
    // The "span" in the row names is right - left or bottom - top, one less than the QRect width
    // or height. It has to lie strictly between the minimum and the maximum; otherwise that edge
    // stays where it was.
    QTest::addColumn<int>("zone");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QSize>("maximum");
    QTest::addColumn<bool>("bottomFollows");
    QTest::addColumn<bool>("bottomLeftFree");
    QTest::addColumn<QRect>("expected");
    // The window spans (100, 100)..(399, 299): 300 x 200; minimum 200 x 150;
    // offsets 0, so each grabbed edge goes to the pointer.
    const QSize none(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
    // A refused edge keeps its old place; it is not moved to the nearest allowed one. That is why
    // so many rows expect the unchanged window.
    const QRect same(100, 100, 300, 200);
    // 399 - 198 = 201 passes the minimum of 200, though the QRect is then 202 wide. One pixel
    // further right gives a span of 200 and is refused.
    QTest::newRow("left: span 201 > 200, taken") << int(ZoneLeft) << QPoint(198, 150) << none << false << false
                                                 << QRect(QPoint(198, 100), QPoint(399, 299));
    QTest::newRow("left: span 200, refused") << int(ZoneLeft) << QPoint(199, 150) << none << false << false << same;
    QTest::newRow("right: span 201, taken") << int(ZoneRight) << QPoint(301, 150) << none << false << false
                                            << QRect(QPoint(100, 100), QPoint(301, 299));
    QTest::newRow("right: span 200, refused") << int(ZoneRight) << QPoint(300, 150) << none << false << false << same;
    // 299 - 148 = 151, just over the minimum height of 150.
    QTest::newRow("top: span 151, taken") << int(ZoneTop) << QPoint(150, 148) << none << false << false
                                          << QRect(QPoint(100, 148), QPoint(399, 299));
    QTest::newRow("top: span 150, refused") << int(ZoneTop) << QPoint(150, 149) << none << false << false << same;
    QTest::newRow("bottom: span 150, refused") << int(ZoneBottom) << QPoint(150, 250) << none << false << false
                                               << same;
    // With this flag the bottom edge is clamped instead of refused: the pointer at row 120 would
    // leave 21 rows, so the height becomes exactly 150.
    QTest::newRow("bottom follows, raised to the minimum height")
        << int(ZoneBottom) << QPoint(150, 120) << none << true << false << QRect(100, 100, 300, 150);
    QTest::newRow("bottom follows above the minimum") << int(ZoneBottom) << QPoint(150, 260) << none << true << false
                                                      << QRect(QPoint(100, 100), QPoint(399, 260));
    // Maximum spans 500 x 400.
    QTest::newRow("right: span 499 < 500, taken") << int(ZoneRight) << QPoint(599, 150) << QSize(500, 400) << false
                                                  << false << QRect(QPoint(100, 100), QPoint(599, 299));
    // 600 - 100 = 500 reaches the maximum, and reaching it is already too much; 599 in the row
    // above is the last column taken.
    QTest::newRow("right: span 500, refused") << int(ZoneRight) << QPoint(600, 150) << QSize(500, 400) << false
                                              << false << same;
    QTest::newRow("bottom: span 400, refused") << int(ZoneBottom) << QPoint(150, 500) << QSize(500, 400) << false
                                               << false << same;
    // The width span would be 399 + 200 = 599, over 500, and the height span 299 - 180 = 119,
    // under 150, so neither edge moves.
    QTest::newRow("top-left: both edges checked alone")
        << int(ZoneTopLeft) << QPoint(-200, 180) << QSize(500, 400) << false << false << same;
    // The height span 299 - 50 = 249 is within the limits, so the top edge moves although the left
    // one is refused.
    QTest::newRow("top-left: width refused, height taken")
        << int(ZoneTopLeft) << QPoint(-200, 50) << QSize(500, 400) << false << false
        << QRect(QPoint(100, 50), QPoint(399, 299));
    // The bottom edge is already at row 299, so only the width matters here; its span of 599 is
    // refused.
    QTest::newRow("bottom-left: maximum width applies")
        << int(ZoneBottomLeft) << QPoint(-200, 299) << QSize(500, 400) << false << false << same;
    QTest::newRow("bottom-left free of the maximum width")
        << int(ZoneBottomLeft) << QPoint(-200, 299) << QSize(500, 400) << false << true
        << QRect(QPoint(-200, 100), QPoint(399, 299));
    // The span 399 - 250 = 149 is below 200. The flag lifts the maximum width and nothing else.
    QTest::newRow("bottom-left free, minimum still applies")
        << int(ZoneBottomLeft) << QPoint(250, 299) << QSize(500, 400) << false << true << same;
    // Without a valid zone the answer is a null rectangle and not the old window, so a caller can
    // tell "nothing grabbed" from "refused" and must not apply it as a geometry.
    QTest::newRow("no zone") << int(ZoneNone) << QPoint(0, 0) << none << false << false << QRect();
    QTest::newRow("unknown zone") << 9 << QPoint(0, 0) << none << false << false << QRect();
}

void WidgetKitChromeTest::resizeLimits()
{
    QFETCH(int, zone);
    QFETCH(QPoint, pointer);
    QFETCH(QSize, maximum);
    QFETCH(bool, bottomFollows);
    QFETCH(bool, bottomLeftFree);
    QFETCH(QRect, expected);
    Limits limits;
    limits.minimum = QSize(200, 150);
    limits.maximum = maximum;
    limits.bottomAlwaysFollows = bottomFollows;
    limits.bottomLeftIgnoresMaxWidth = bottomLeftFree;
    // The zero offset puts each grabbed edge right on the pointer, which lets the rows give the
    // edge positions directly.
    QCOMPARE(resized(QRect(100, 100, 300, 200), zone, pointer, QPoint(), limits), expected);
}

// ---- drag-to-move ----------------------------------------------------------------

void WidgetKitChromeTest::dragFollowsOnlyFromTheBand_data()
{
    QTest::addColumn<int>("pressRow"); // offset of the press below the window's top edge
    // The caller decides which button may drag and passes the result in as this flag.
    QTest::addColumn<bool>("armed");
    QTest::addColumn<bool>("released");
    QTest::addColumn<bool>("follows");
    // The band is rows 1..36.
    QTest::newRow("first row of the band") << 1 << true << false << true;
    QTest::newRow("last row of the band") << 36 << true << false << true;
    QTest::newRow("top edge row, outside") << 0 << true << false << false;
    QTest::newRow("below the band") << 37 << true << false << false;
    QTest::newRow("unarmed press (another button)") << 10 << false << false << false;
    QTest::newRow("after the release") << 10 << true << true << false;
}

void WidgetKitChromeTest::dragFollowsOnlyFromTheBand()
{
    QFETCH(int, pressRow);
    QFETCH(bool, armed);
    QFETCH(bool, released);
    QFETCH(bool, follows);
    // Both ends of the band are included and count from the window's top edge: row 1 and row 36
    // drag, rows 0 and 37 do not.
    WindowDrag drag(1, 36);
    const QPoint topLeft(500, 400);
    const QPoint press = topLeft + QPoint(25, pressRow);
    drag.press(press, topLeft, armed);
    // The offset is recorded for every press, also for one that is unarmed or outside the band.
    QCOMPARE(drag.pressOffset(), QPoint(25, pressRow));
    // Held means only that an armed press has not been released. At row 37 it is true while
    // follow() still refuses to move the window.
    QCOMPARE(drag.isHeld(), armed);
    if (released)
        drag.release();
    // A value no successful move gives here, so the last comparison shows that follow() leaves its
    // output alone when it returns false.
    QPoint to(-1, -1);
    // The new top-left is the pointer minus the press offset. For row 10 the press is at (525,
    // 410) and the pointer goes to (465, 455); less (25, 10) that is (440, 445), which is topLeft
    // + (-60, 45).
    QCOMPARE(drag.follow(press + QPoint(-60, 45), &to), follows);
    if (follows)
        QCOMPARE(to, topLeft + QPoint(-60, 45));
    else
        QCOMPARE(to, QPoint(-1, -1));
}

void WidgetKitChromeTest::dialogsDragByTheirTopBand_data()
{
    QTest::addColumn<QString>("kind");
    // The negative values of the message box rows stand for places that depend on its title
    // picture; the test turns them into real rows once it has read the height.
    QTest::addColumn<int>("pressRow");
    QTest::addColumn<bool>("moves");
    // The toast and the information dialog: rows 1..36.
    for (const char* kind : {"toast", "information"}) {
        // The kind is part of the row name because both dialogs run the same four rows, and a
        // report has to tell them apart.
        QTest::newRow(qPrintable(QStringLiteral("%1, row 0").arg(QLatin1String(kind)))) << kind << 0 << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, row 1").arg(QLatin1String(kind)))) << kind << 1 << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, row 36").arg(QLatin1String(kind)))) << kind << 36 << true;
        QTest::newRow(qPrintable(QStringLiteral("%1, row 37").arg(QLatin1String(kind)))) << kind << 37 << false;
    }
    // The message box: its title picture's rows (0 .. height - 1).
    QTest::newRow("message box, row 0") << "message" << 0 << true;
    QTest::newRow("message box, last title row") << "message" << -1 << true;
    QTest::newRow("message box, below the title") << "message" << -2 << false;
}

// Each kit dialog follows a press-and-drag in its band, and stays after the release.
void WidgetKitChromeTest::dialogsDragByTheirTopBand()
{
    QFETCH(QString, kind);
    QFETCH(int, pressRow);
    QFETCH(bool, moves);
    const QString bg = WidgetKitFixtures::writePlain(m_dir.path(), QStringLiteral("dragbg.png"), Qt::white, 400, 200);
    std::unique_ptr<QWidget> dialog;
    if (kind == QLatin1String("toast")) {
        auto* d = new QImageDialog;
        QVERIFY(d->SetImageBackgroud(bg));
        dialog.reset(d);
    } else if (kind == QLatin1String("information")) {
        auto* d = new InformationDialog;
        // Large enough for the press at column 60 and for row 37, which must lie in the dialog but
        // below its band.
        d->resize(400, 200);
        dialog.reset(d);
    } else {
        auto* d = new QMessageDlg;
        // The message is set before the dialog is shown and its position is read.
        d->SetMessage(QStringLiteral("A message"));
        dialog.reset(d);
        // The height is read from the picture itself, so the row checks go on fitting if the
        // artwork is replaced.
        const int titleRows = QImage(TestEnv::bundleResources() + QStringLiteral("/pic/message_top.png")).height();
        // A picture that fails to load has height 0, so this also catches a missing file before
        // the rows are derived from it.
        QVERIFY(titleRows > 2);
        // For a title 30 rows high, -1 becomes row 29, the last that drags, and -2 becomes row 30,
        // the first that does not.
        if (pressRow == -1)
            pressRow = titleRows - 1;
        else if (pressRow == -2)
            pressRow = titleRows;
    }
    dialog->move(100, 100);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // Read back after the window is exposed, since the window system may have the last word on
    // where it goes.
    const QPoint start = dialog->pos();
    const QPoint press(60, pressRow);
    sendMouse(dialog.get(), QEvent::MouseButtonPress, press, Qt::LeftButton, Qt::LeftButton);
    const QPoint to = press + QPoint(30, 20);
    // The global point is taken from the press before the window has moved, so it lies exactly
    // (30, 20) away from it. A move event names no button of its own; the held one is in the
    // button set.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(to), QPointF(dialog->mapToGlobal(press) + QPoint(30, 20)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &move);
    // Retries for a while, as a top-level window's new position may be reported only after events
    // have been processed.
    QTRY_COMPARE(dialog->pos(), moves ? start + QPoint(30, 20) : start);
    sendMouse(dialog.get(), QEvent::MouseButtonRelease, press, Qt::LeftButton, Qt::NoButton);
    // Taken after the release, so the last check concerns only the move that follows it.
    const QPoint after = dialog->pos();
    // No button is held in this event and the pointer is well away from its last place; a drag
    // that was still active would shift the dialog.
    QMouseEvent again(QEvent::MouseMove, QPointF(to), QPointF(to), QPointF(dialog->mapToGlobal(to) + QPoint(40, 40)),
                      Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &again);
    QCOMPARE(dialog->pos(), after);
}

void WidgetKitChromeTest::framedWindowsMoveAndResize_data()
{
    QTest::addColumn<QString>("window");
    // Negative values let a row name a place by its distance from the far edge, whatever the
    // window's size: -3 in a window 900 wide is column 897.
    QTest::addColumn<QPoint>("press"); // window coordinates; negative: from the right or bottom edge
    QTest::addColumn<int>("cursor");   // shown when the pointer rests there
    QTest::addColumn<QPoint>("drag");  // the pointer's way after the press
    // This and the size change are separate because a left or top edge changes both: the window's
    // corner moves one way while the size makes up for it.
    QTest::addColumn<QPoint>("moved"); // the top-left's change
    QTest::addColumn<QSize>("grown");  // the size's change
    const int arrow = Qt::ArrowCursor;
    // The main window: 5-pixel bands, the title band down to row 92.
    QTest::newRow("main: title band drags") << "main" << QPoint(400, 50) << arrow << QPoint(30, 20) << QPoint(30, 20)
                                            << QSize(0, 0);
    QTest::newRow("main: row 92 still drags") << "main" << QPoint(400, 92) << arrow << QPoint(-10, 5) << QPoint(-10, 5)
                                              << QSize(0, 0);
    QTest::newRow("main: row 93 does not") << "main" << QPoint(400, 93) << arrow << QPoint(30, 20) << QPoint(0, 0)
                                           << QSize(0, 0);
    // The pointer also goes 40 down, but a side edge follows x only, so the height stays.
    QTest::newRow("main: right edge") << "main" << QPoint(-3, 300) << int(Qt::SizeHorCursor) << QPoint(20, 40)
                                      << QPoint(0, 0) << QSize(20, 0);
    QTest::newRow("main: bottom-right corner") << "main" << QPoint(-1, -1) << int(Qt::SizeFDiagCursor)
                                               << QPoint(15, 10) << QPoint(0, 0) << QSize(15, 10);
    // Moving the corner by (-15, -10) makes the window larger by (15, 10), which keeps the
    // bottom-right corner in place.
    QTest::newRow("main: top-left corner") << "main" << QPoint(2, 2) << int(Qt::SizeFDiagCursor) << QPoint(-15, -10)
                                           << QPoint(-15, -10) << QSize(15, 10);
    // The step would leave 600 columns. It is refused as a whole, so the window keeps its 900
    // instead of shrinking as far as allowed.
    QTest::newRow("main: left edge stops at the minimum") << "main" << QPoint(1, 300) << int(Qt::SizeHorCursor)
                                                          << QPoint(300, 0) << QPoint(0, 0) << QSize(0, 0);
    // The player (990 x 590): 3-pixel bands, dragged from any row below the
    // top edge; its size stays under the screen's (width - 4, available
    // height), and only every second move resizes (this test's moves: two).
    QTest::newRow("player: drags from the middle") << "player" << QPoint(400, 300) << arrow << QPoint(25, -15)
                                                   << QPoint(25, -15) << QSize(0, 0);
    QTest::newRow("player: bottom edge") << "player" << QPoint(400, -2) << int(Qt::SizeVerCursor) << QPoint(0, -10)
                                         << QPoint(0, 0) << QSize(0, -10);
    QTest::newRow("player: bottom edge stops at the screen") << "player" << QPoint(400, -2) << int(Qt::SizeVerCursor)
                                                             << QPoint(0, 5000) << QPoint(0, 0) << QSize(0, 0);
    // Row 590 - 4 = 586 falls between the last side row, 584, and the first corner row, 587, so
    // the arrow is shown although the column is in the band.
    QTest::newRow("player: left band above the bottom rows") << "player" << QPoint(0, -4) << arrow << QPoint(0, 0)
                                                             << QPoint(0, 0) << QSize(0, 0);
    // The two edges are judged separately: 5000 columns more are refused, while the 8 rows upwards
    // are taken.
    QTest::newRow("player: top-right corner, top edge only") << "player" << QPoint(-1, 0) << int(Qt::SizeBDiagCursor)
                                                             << QPoint(5000, -8) << QPoint(0, -8) << QSize(0, 8);
}

// The main window and the player go through the chrome helper: the cursor
// over each band, and a press-and-drag that moves or resizes the window.
void WidgetKitChromeTest::framedWindowsMoveAndResize()
{
    QFETCH(QString, window);
    QFETCH(QPoint, press);
    QFETCH(int, cursor);
    QFETCH(QPoint, drag);
    QFETCH(QPoint, moved);
    QFETCH(QSize, grown);
    // Done before the window is built, for every row, so that no row sees what an earlier one left
    // in the resources.
    TestEnv::freshResources();
    // Owns the main window, so it is destroyed even when a failed check returns early. The player
    // is not owned here, because later rows use it again.
    std::unique_ptr<MainWindow> main;
    QWidget* w = nullptr;
    QSize size(990, 590);
    if (window == QLatin1String("main")) {
        main.reset(new MainWindow);
        w = main.get();
        size = QSize(900, 700);
    } else {
        w = PlayerWidget::GetPlayer();
    }
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Set after the window is exposed, so that the placement made while showing it cannot override
    // this geometry. It also undoes what earlier rows did to the player.
    w->setGeometry(QRect(QPoint(200, 150), size));
    // The checks below compare with the geometry the window really took, not with the one asked
    // for.
    const QRect start = w->geometry();
    const QPoint local(press.x() < 0 ? w->width() + press.x() : press.x(),
                       press.y() < 0 ? w->height() + press.y() : press.y());
    const QPoint global = start.topLeft() + local;
    // Takes a global position and works out the local one from the window's present geometry.
    // After a move that shifts the window, the same global point therefore gets a new local point,
    // as with a real pointer.
    const auto send = [w](QEvent::Type type, const QPoint& g, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPoint l = g - w->geometry().topLeft();
        QMouseEvent e(type, QPointF(l), QPointF(l), QPointF(g), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonRelease, global, Qt::LeftButton, Qt::NoButton); // nothing held from before
    // A move without buttons is what makes the window choose its cursor; the press comes only
    // after that check.
    send(QEvent::MouseMove, global, Qt::NoButton, Qt::NoButton);
    QCOMPARE(int(w->cursor().shape()), cursor);
    send(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, global + drag, Qt::NoButton, Qt::LeftButton);
    // The same point again, for the window that acts on every second move. Where the first move
    // already took effect this one changes nothing, because the edges are set from the pointer's
    // position and not added up from steps.
    send(QEvent::MouseMove, global + drag, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(w->geometry(), QRect(start.topLeft() + moved, start.size() + grown));
    send(QEvent::MouseButtonRelease, global + drag, Qt::LeftButton, Qt::NoButton);
    // After the release the pointer moves the window no more.
    const QRect after = w->geometry();
    send(QEvent::MouseMove, global + drag + QPoint(40, 40), Qt::NoButton, Qt::NoButton);
    QCOMPARE(w->geometry(), after);
    // The player stays alive for the next row, so it is hidden and not destroyed.
    w->hide();
}

// ---- sprite frames -------------------------------------------------------------

void WidgetKitChromeTest::spriteFrames_data()
{
    QTest::addColumn<QSize>("sprite");
    QTest::addColumn<int>("frame");
    QTest::addColumn<QRect>("expected");
    // A sprite holds four frames side by side, each a quarter of its width: 80 / 4 = 20, and frame
    // n starts at column 20 x n.
    QTest::newRow("normal") << QSize(80, 20) << int(SpriteFrames::Normal) << QRect(0, 0, 20, 20);
    QTest::newRow("hover") << QSize(80, 20) << int(SpriteFrames::Hover) << QRect(20, 0, 20, 20);
    QTest::newRow("pressed") << QSize(80, 20) << int(SpriteFrames::Pressed) << QRect(40, 0, 20, 20);
    QTest::newRow("disabled") << QSize(80, 20) << int(SpriteFrames::Disabled) << QRect(60, 0, 20, 20);
    // 83 columns: frames of 20, the last three columns never shown.
    QTest::newRow("width not a multiple of 4") << QSize(83, 9) << int(SpriteFrames::Disabled) << QRect(60, 0, 20, 9);
    // Numbers outside 0..3 fall back to the first frame, so a wrong state still draws something.
    QTest::newRow("negative frame: normal") << QSize(80, 20) << -1 << QRect(0, 0, 20, 20);
    QTest::newRow("frame 4: normal") << QSize(80, 20) << 4 << QRect(0, 0, 20, 20);
    QTest::newRow("no sprite") << QSize() << int(SpriteFrames::Hover) << QRect(0, 0, 0, 0);
}

void WidgetKitChromeTest::spriteFrames()
{
    QFETCH(QSize, sprite);
    QFETCH(int, frame);
    QFETCH(QRect, expected);
    QCOMPARE(SpriteFrames::frameRect(sprite, frame), expected);
    // An invalid size is -1 x -1, so the no-sprite row checks only the empty rectangle from
    // frameRect().
    if (sprite.isValid())
        QCOMPARE(SpriteFrames::frameSize(sprite), expected.size());
}

void WidgetKitChromeTest::spriteTails_data()
{
    QTest::addColumn<int>("frame");
    // The width of the widget that shows the sprite. The tail starts at frame x step and runs to
    // the sprite's right end, so it may hold more than one frame, unlike frameRect().
    QTest::addColumn<int>("step");
    QTest::addColumn<QRect>("expected");
    // A sprite of 80 x 20 shown by widgets of various widths.
    QTest::newRow("normal, frame-wide widget") << 0 << 20 << QRect(0, 0, 80, 20);
    QTest::newRow("pressed, frame-wide widget") << 2 << 20 << QRect(40, 0, 40, 20);
    // 3 x 25 = 75 leaves just 5 of the 80 columns.
    QTest::newRow("disabled, wider widget") << 3 << 25 << QRect(75, 0, 5, 20);
    // 3 x 27 = 81 lies past the last column, 79, so nothing is left and the rectangle is null.
    QTest::newRow("disabled, past the end") << 3 << 27 << QRect();
    // With a step of 0 every frame starts at column 0, and the tail is the full sprite.
    QTest::newRow("zero width: whole sprite") << 3 << 0 << QRect(0, 0, 80, 20);
    QTest::newRow("unknown frame: normal") << 7 << 20 << QRect(0, 0, 80, 20);
}

void WidgetKitChromeTest::spriteTails()
{
    QFETCH(int, frame);
    QFETCH(int, step);
    QFETCH(QRect, expected);
    QCOMPARE(SpriteFrames::tailFrom(QSize(80, 20), frame, step), expected);
}

void WidgetKitChromeTest::spriteFrameDrawsExactlyOneFrame_data()
{
    QTest::addColumn<int>("frame");
    QTest::newRow("normal") << 0;
    QTest::newRow("hover") << 1;
    QTest::newRow("pressed") << 2;
    QTest::newRow("disabled") << 3;
}

// Drawn stretched over a larger target, a frame shows its own colour only,
// never a sliver of its neighbour.
void WidgetKitChromeTest::spriteFrameDrawsExactlyOneFrame()
{
    QFETCH(int, frame);
    // The list is in frame order, so the same number picks the frame and its colour.
    const QList<QColor> colours = WidgetKitFixtures::frameColours();
    const QPixmap sprite(WidgetKitFixtures::writeSprite(m_dir.path(), QStringLiteral("sprite.png"), colours, 7, 5));
    QVERIFY(!sprite.isNull());
    QImage target(70, 30, QImage::Format_ARGB32);
    // A transparent start means that any sprite colour found later was painted by the single draw
    // call.
    target.fill(Qt::transparent);
    {
        // The painter lives in its own block, so it has finished with the image before the pixels
        // are read. It is left without smooth scaling, which could blend colours at the edges.
        QPainter p(&target);
        p.drawPixmap(target.rect(), sprite, SpriteFrames::frameRect(sprite.size(), frame));
    }
    // All colours are looked for, not only the expected one: the frame's own must be there and the
    // three others must not.
    for (int i = 0; i < colours.size(); ++i)
        QCOMPARE(WidgetKitFixtures::containsColour(target, colours[i]), i == frame);
}

// ---- picture cache ---------------------------------------------------------------

// Three 64 x 64 pictures (16 KiB each) under a 40 KiB bound: the third evicts
// the least recently used one, which a lookup renews.
void WidgetKitChromeTest::cacheEvictsTheLeastRecentlyUsed()
{
    const QString a = writePicture(m_dir.path(), QStringLiteral("a.png"), 64, 64);
    const QString b = writePicture(m_dir.path(), QStringLiteral("b.png"), 64, 64);
    const QString c = writePicture(m_dir.path(), QStringLiteral("c.png"), 64, 64);
    PictureCache::clear();
    // Two pictures take 32 KiB and fit; three would take 48 and do not.
    PictureCache::setCapacityKiB(40);
    QCOMPARE(PictureCache::image(a).size(), QSize(64, 64));
    QCOMPARE(PictureCache::image(b).size(), QSize(64, 64));
    QCOMPARE(PictureCache::usedKiB(), 32);
    // This lookup is the point of the test: without it a would be the oldest entry and would go
    // instead of b.
    QVERIFY(!PictureCache::image(a).isNull()); // a is now the more recent
    QVERIFY(!PictureCache::image(c).isNull());
    QVERIFY(PictureCache::contains(a));
    QVERIFY(!PictureCache::contains(b));
    QVERIFY(PictureCache::contains(c));
    QVERIFY(PictureCache::usedKiB() <= PictureCache::capacityKiB());
    // An evicted picture is read again on demand.
    QCOMPARE(PictureCache::image(b).size(), QSize(64, 64));
    // To get back in, b has to push out another picture, since three still do not fit.
    QVERIFY(PictureCache::contains(b));
    QVERIFY(PictureCache::usedKiB() <= 40);
}

void WidgetKitChromeTest::cacheCountsPixmapsAndSharesThem()
{
    const QString a = writePicture(m_dir.path(), QStringLiteral("pa.png"), 64, 64);
    const QString b = writePicture(m_dir.path(), QStringLiteral("pb.png"), 64, 64);
    PictureCache::clear();
    PictureCache::setCapacityKiB(40);
    const QPixmap first = PictureCache::pixmap(a);
    // The second request finds the pixmap made by the first and must not make or count another.
    const QPixmap second = PictureCache::pixmap(a);
    QCOMPARE(first.size(), QSize(64, 64));
    // Equal cache keys mean that both QPixmap objects refer to the same data.
    QCOMPARE(first.cacheKey(), second.cacheKey()); // one pixmap, shared
    // 16 KiB for the decoded picture and 16 for the pixmap made from it, although only the pixmap
    // was asked for.
    QCOMPARE(PictureCache::usedKiB(), 32);         // picture and pixmap
    QVERIFY(!PictureCache::image(b).isNull());     // 48 KiB would exceed 40
    // The eviction removes the cache's entry; the pixmaps held above share the data by reference
    // count and keep it alive.
    QVERIFY(!PictureCache::contains(a));
    QVERIFY(PictureCache::contains(b));
    // What a widget holds stays valid after the eviction.
    QCOMPARE(first.size(), QSize(64, 64));
}

void WidgetKitChromeTest::cacheKeepsAnOversizedPictureOnlyUntilTheNext()
{
    const QString big = writePicture(m_dir.path(), QStringLiteral("big.png"), 128, 128); // 64 KiB
    const QString small = writePicture(m_dir.path(), QStringLiteral("small.png"), 16, 16); // 1 KiB
    PictureCache::clear();
    PictureCache::setCapacityKiB(32);
    // The caller receives the full picture even though its 64 KiB are twice the bound.
    QCOMPARE(PictureCache::image(big).size(), QSize(128, 128));
    // The reported use stays within the bound even right after such a load.
    QVERIFY(PictureCache::usedKiB() <= 32);
    QVERIFY(!PictureCache::image(small).isNull());
    QVERIFY(!PictureCache::contains(big));
    QVERIFY(PictureCache::contains(small));
}

void WidgetKitChromeTest::cacheShrinkEvictsAtOnce()
{
    const QString a = writePicture(m_dir.path(), QStringLiteral("sa.png"), 64, 64);
    const QString b = writePicture(m_dir.path(), QStringLiteral("sb.png"), 64, 64);
    PictureCache::clear();
    // No bound is set first. The two pictures need 32 KiB, which the bound restored by cleanup()
    // easily holds.
    PictureCache::image(a);
    PictureCache::image(b);
    QCOMPARE(PictureCache::usedKiB(), 32);
    // 20 KiB has room for one picture of 16, so the older one, a, goes during this call; no
    // further lookup is needed to trigger it.
    PictureCache::setCapacityKiB(20);
    QVERIFY(PictureCache::usedKiB() <= 20);
    QVERIFY(!PictureCache::contains(a));
    QVERIFY(PictureCache::contains(b));
    // A bound of 0 is raised to 1 KiB.
    PictureCache::setCapacityKiB(0);
    QCOMPARE(PictureCache::capacityKiB(), 1);
}

void WidgetKitChromeTest::cacheMissingFileStaysNull()
{
    const QString missing = m_dir.filePath(QStringLiteral("missing.png"));
    PictureCache::clear();
    QVERIFY(PictureCache::image(missing).isNull());
    QVERIFY(PictureCache::pixmap(missing).isNull());
    // The failed read is remembered like a picture, so asking again for a missing file does not go
    // back to the disk.
    QVERIFY(PictureCache::contains(missing));
    // A picture that appears later is seen after clear().
    writePicture(m_dir.path(), QStringLiteral("missing.png"), 8, 8);
    // The file exists by now, but the remembered failure still answers.
    QVERIFY(PictureCache::image(missing).isNull());
    PictureCache::clear();
    QCOMPARE(PictureCache::image(missing).size(), QSize(8, 8));
}

void WidgetKitChromeTest::cacheWorkerThreadDoesNotFill()
{
    const QString kept = writePicture(m_dir.path(), QStringLiteral("kept.png"), 32, 32);
    const QString fresh = writePicture(m_dir.path(), QStringLiteral("fresh.png"), 32, 32);
    PictureCache::clear();
    // Loaded by the test's own thread, so the worker finds this picture already in the cache.
    PictureCache::image(kept);
    QSize keptSize, freshSize;
    // The lambda writes to the local sizes by reference, so they may be read only after wait() has
    // reported the end of the thread.
    QThread* worker = QThread::create([&] {
        keptSize = PictureCache::image(kept).size();
        freshSize = PictureCache::image(fresh).size();
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    QCOMPARE(keptSize, QSize(32, 32));
    QCOMPARE(freshSize, QSize(32, 32));
    // The worker did get this picture, as its size shows, but reading it left no entry behind.
    QVERIFY(!PictureCache::contains(fresh));
    // A lookup from the worker neither removes nor replaces what the test's thread had stored.
    QVERIFY(PictureCache::contains(kept));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
REELKIT_TEST_MAIN(WidgetKitChromeTest)
#include "tst_widgetkit_chrome.moc"
