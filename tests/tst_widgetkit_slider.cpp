// The image slider: size from the track, setValue, press and drag on the bar
// and on the knob, pulling off, the cap pieces and the knob on hover.
#include "qsliderctrl.h"
#include "testenv.h"
#include "widgetkit_fixtures.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace WidgetKitFixtures;

// Checks an image slider by comparing its size, fill length, knob position, signals and painted
// pixels with numbers worked out from small generated pictures. initTestCase writes those pictures
// into a temporary directory and the tests load them from there, so it has to run first and the
// directory has to outlive them. A test with a _data partner runs once per row of that table.
// Tests that need a knob take their slider from knobSlider, whose knob travels 100 pixels, so a
// knob position reads directly as a percentage. Mouse input is sent as events straight to the
// widget, without moving a real pointer.
class WidgetKitSliderTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void defaults();
    void sizeFromTrack_data();
    void sizeFromTrack();
    void setValue_data();
    void setValue();
    void setValueWithKnob_data();
    void setValueWithKnob();
    void rangeEdges_data();
    void rangeEdges();
    void resizeKeepsShare_data();
    void resizeKeepsShare();

    void pointer_data();
    void pointer();
    void knobDrag_data();
    void knobDrag();
    void narrowSliderEmitsZero();
    void knobFrames();
    void knobOnHover();

    void capPieces_data();
    void capPieces();
    void paintsFillUpToValue();

private:
    // Builds the path without looking at the disk; a missing picture shows up when the slider
    // tries to load it.
    QString pic(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // A 100-pixel track with a 10 x 12 knob: 110 wide.
    qSliderCtrl* knobSlider(QWidget* parent);
    // Deleted with its contents when the test object goes, so the pictures last through all the
    // test functions.
    QTemporaryDir m_dir;
};

void WidgetKitSliderTest::initTestCase()
{
    // A failure here keeps QtTest from running the test functions, which would have no pictures to
    // load.
    QVERIFY(m_dir.isValid());
    // Tracks are grey and the fill is green, so the colour of one pixel tells which of the two was
    // painted there.
    writePlain(m_dir.path(), "track120x6.png", QColor(200, 200, 200), 120, 6);
    writePlain(m_dir.path(), "track120x30.png", QColor(200, 200, 200), 120, 30);
    writePlain(m_dir.path(), "track200x6.png", QColor(200, 200, 200), 200, 6);
    writePlain(m_dir.path(), "track100x6.png", QColor(200, 200, 200), 100, 6);
    writePlain(m_dir.path(), "fill200x6.png", QColor(0, 120, 0), 200, 6);
    // Four frames of 10 x 12 in the order of frameColours(). knobFrames relies on that order:
    // idle, hover, pressed, disabled.
    writeSprite(m_dir.path(), "knob40x12.png", frameColours(), 10, 12);
}

// The parent owns the slider, so callers do not delete it. The width is the track's 100 pixels
// plus one knob of 10, which lets the knob's left edge run from 0 to 100 while its centre stays
// over the track.
qSliderCtrl* WidgetKitSliderTest::knobSlider(QWidget* parent)
{
    auto* s = new qSliderCtrl(parent);
    s->setBottomImage(pic("track100x6.png"));
    s->setTopImage(pic("fill200x6.png"));
    s->setBtnImage(pic("knob40x12.png"));
    return s;
}

// Values of a slider that was given no picture. knob() is null in that state, so callers have to
// expect that until a button picture is set.
void WidgetKitSliderTest::defaults()
{
    qSliderCtrl s;
    QCOMPARE(s.minimum(), qint64(0));
    QCOMPARE(s.maximum(), qint64(100));
    QCOMPARE(s.getValue(), 0.0f);
    QVERIFY(!s.isCircle());
    QCOMPARE(s.circleLength(), 5);
    QVERIFY(s.isPullEnabled());
    QVERIFY(!s.isShowValue());
    QVERIFY(!s.knob());
}

void WidgetKitSliderTest::sizeFromTrack_data()
{
    QTest::addColumn<QString>("track");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QSize>("size");
    // A 6-pixel track is raised to a height of 20, which leaves room to grab it; a 30-pixel track
    // is above that minimum and keeps its own height.
    QTest::newRow("thin track: at least 20 high") << "track120x6.png" << true << QSize(120, 20);
    QTest::newRow("tall track") << "track120x30.png" << true << QSize(120, 30);
    QTest::newRow("unreadable: false, size kept") << "missing.png" << false << QSize(77, 20);
}

void WidgetKitSliderTest::sizeFromTrack()
{
    QFETCH(QString, track);
    QFETCH(bool, ok);
    QFETCH(QSize, size);
    qSliderCtrl s;
    // An arbitrary width that no picture has, so that a failed load which still changed the size
    // would be noticed.
    s.setWidth(77);
    QCOMPARE(s.setBottomImage(m_dir.filePath(track)), ok);
    QCOMPARE(s.size(), size);
}

// The slider is 200 pixels wide and has no knob, so one percent is two pixels. Length and text are
// both cut, not rounded: 42.7 gives 85.4 and so 85 pixels, and 99.9 gives 199.8 and so 199 pixels
// with "99%". The last pixel and "100%" are thus kept for a value that has really reached the end.
void WidgetKitSliderTest::setValue_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("stored");
    QTest::addColumn<int>("fill");
    QTest::addColumn<QString>("text");
    QTest::newRow("above the range") << 150.0f << 100.0f << 200 << "100%";
    QTest::newRow("below the range") << -5.0f << 0.0f << 0 << "0%";
    QTest::newRow("42.7") << 42.7f << 42.7f << 85 << "42%";
    QTest::newRow("99.9 truncates") << 99.9f << 99.9f << 199 << "99%";
    // 29 / 100 has no exact binary form, so cutting the product with 200 can yield 57 if the
    // calculation lands just under 58. This row catches that.
    QTest::newRow("29: a whole number of pixels") << 29.0f << 29.0f << 58 << "29%";
    QTest::newRow("100") << 100.0f << 100.0f << 200 << "100%";
}

void WidgetKitSliderTest::setValue()
{
    QFETCH(float, value);
    QFETCH(float, stored);
    QFETCH(int, fill);
    QFETCH(QString, text);
    qSliderCtrl s;
    QVERIFY(s.setBottomImage(pic("track200x6.png")));
    s.setValue(value);
    QCOMPARE(s.getValue(), stored);
    QCOMPARE(s.fillLength(), fill);
    QCOMPARE(s.valueText(), text);
}

// The knob's left edge moves over the slider's width less its own, 110 - 10 = 100 pixels, so the
// value and the expected x are the same number once the value is clamped.
void WidgetKitSliderTest::setValueWithKnob_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("knobX");
    QTest::newRow("0: at the left end") << 0.0f << 0;
    QTest::newRow("50: half way") << 50.0f << 50;
    QTest::newRow("100: at the right end, inside") << 100.0f << 100;
    QTest::newRow("150: clamped") << 150.0f << 100;
    QTest::newRow("-5: clamped") << -5.0f << 0;
}

void WidgetKitSliderTest::setValueWithKnob()
{
    QFETCH(float, value);
    QFETCH(int, knobX);
    QWidget w;
    qSliderCtrl* s = knobSlider(&w);
    QCOMPARE(s->size(), QSize(110, 20));
    QCOMPARE(s->knob()->size(), QSize(10, 12));
    // Centred in the height: (20 - 12) / 2 = 4.
    QCOMPARE(s->knob()->y(), 4);
    s->setValue(value);
    QCOMPARE(s->knob()->x(), knobX);
    // The fill ends at the knob's centre, which the mouse uses too.
    QCOMPARE(s->fillLength(), knobX);
    // QRect::right() is x + width - 1. With the knob at 100 it is 109, still inside a width of
    // 110.
    QVERIFY(s->knob()->geometry().right() < s->width());
    // An owner that makes the bar lower afterwards keeps the knob whole and
    // centred on the track, where it was along it.
    s->setFixedSize(110, 14);
    // Qt holds back the resize event of a hidden widget until it is shown, so the new knob
    // position, (14 - 12) / 2 = 1, is checked after the window is up.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(s->knob()->y(), 1);
    QCOMPARE(s->knob()->x(), knobX);
}

void WidgetKitSliderTest::rangeEdges_data()
{
    QTest::addColumn<qlonglong>("min");
    QTest::addColumn<qlonglong>("max");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("stored");
    QTest::addColumn<int>("fill");
    // Minimum and maximum are equal, so the share of the range would be a division by zero; the
    // expected result is an empty fill.
    QTest::newRow("empty range: no fill") << 5LL << 5LL << 5.0f << 5.0f << 0;
    // The fill follows the share of the range, not the bare value: 250 of 1000 is a quarter, so 50
    // of 200 pixels.
    QTest::newRow("wider range, inside") << 0LL << 1000LL << 250.0f << 250.0f << 50;
    QTest::newRow("wider range, above: clamped to the maximum") << 0LL << 1000LL << 2000.0f << 1000.0f << 200;
    QTest::newRow("shifted range, below: clamped to the minimum") << 10LL << 20LL << 0.0f << 10.0f << 0;
}

void WidgetKitSliderTest::rangeEdges()
{
    QFETCH(qlonglong, min);
    QFETCH(qlonglong, max);
    QFETCH(float, value);
    QFETCH(float, stored);
    QFETCH(int, fill);
    qSliderCtrl s;
    s.setBottomImage(pic("track200x6.png"));
    // The range has to come before the value, because setValue clamps to the range in force. Under
    // the default 0 to 100, 250 would be stored as 100.
    s.setValueRange(min, max);
    s.setValue(value);
    QCOMPARE(s.getValue(), stored);
    QCOMPARE(s.fillLength(), fill);
}

// The fill is expected to be worked out anew from the share and the new width. Without a knob, 50
// of 300 pixels gives 150. With one, the knob's width comes off first: 50 at width 210 gives (210
// - 10) / 2 = 100.
void WidgetKitSliderTest::resizeKeepsShare_data()
{
    QTest::addColumn<bool>("withKnob");
    QTest::addColumn<int>("pressX"); // -1: the value is set by setValue
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("newWidth");
    QTest::addColumn<int>("fill");
    QTest::newRow("50 on 200, widened to 300") << false << -1 << 50.0f << 300 << 150;
    QTest::newRow("29 on 200, narrowed to 100") << false << -1 << 29.0f << 100 << 29;
    QTest::newRow("knob: 50, widened to 210") << true << -1 << 50.0f << 210 << 100;
    // The value column is not used in this row. A press at 60 puts the knob's left edge at 55, a
    // share of 0.55, and 0.55 of 200 is 110. It shows that a share set with the mouse survives a
    // resize as one set by setValue does.
    QTest::newRow("knob: pressed at 60, widened to 210") << true << 60 << 0.0f << 210 << 110;
    QTest::newRow("knob: 100, narrowed to 60") << true << -1 << 100.0f << 60 << 50;
}

// A row lays its progress bar out anew after the value was set (a download
// restored paused, then the window widened): the fill keeps its share.
void WidgetKitSliderTest::resizeKeepsShare()
{
    QFETCH(bool, withKnob);
    QFETCH(int, pressX);
    QFETCH(float, value);
    QFETCH(int, newWidth);
    QFETCH(int, fill);
    QWidget w;
    qSliderCtrl* s = withKnob ? knobSlider(&w) : new qSliderCtrl(&w);
    if (!withKnob)
        QVERIFY(s->setBottomImage(pic("track200x6.png")));
    // The window has no layout, so nothing undoes the slider's own resize further down. It is
    // shown first so that the resize event arrives at once.
    w.resize(400, 40);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (pressX >= 0) {
        QMouseEvent press(QEvent::MouseButtonPress, QPoint(pressX, 10), s->mapToGlobal(QPoint(pressX, 10)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(s, &press);
    } else {
        s->setValue(value);
    }
    s->resize(newWidth, s->height());
    QCOMPARE(s->fillLength(), fill);
    if (withKnob) {
        QCOMPARE(s->knob()->x(), fill);
        QVERIFY(s->knob()->geometry().right() < s->width());
    }
}

// For a move, pass Qt::NoButton as button and the held ones in buttons; Qt reports moves that way,
// and a handler that looks for a drag reads buttons().
static void sendMouse(QWidget* target, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, local, target->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// The pointer aims the knob's centre, so the left edge lands 5 pixels to the left of it: a press
// at 60 gives 55 and emits 0.55. The emitted number is a fraction from 0 to 1, not a value in the
// slider's range.
void WidgetKitSliderTest::pointer_data()
{
    QTest::addColumn<bool>("pull");
    QTest::addColumn<int>("pressX");
    QTest::addColumn<int>("moveX"); // -1000: no move
    QTest::addColumn<int>("knobX");
    QTest::addColumn<QList<double>>("emitted");
    // A press this close to the end is ignored and emits nothing, whereas a drag that gets there
    // is clamped and does emit, as the row for the left end shows.
    QTest::newRow("press within half a knob of the end: nothing") << true << 3 << -1000 << 0 << QList<double>();
    QTest::newRow("press at 60") << true << 60 << -1000 << 55 << QList<double>{0.55};
    QTest::newRow("drag past the right end") << true << 60 << 500 << 100 << QList<double>{0.55, 1.0};
    QTest::newRow("drag past the left end") << true << 60 << -40 << 0 << QList<double>{0.55, 0.0};
    QTest::newRow("drag to 30") << true << 60 << 30 << 25 << QList<double>{0.55, 0.25};
    QTest::newRow("pulling off: press does nothing") << false << 60 << -1000 << 0 << QList<double>();
    QTest::newRow("pulling off: drag does nothing") << false << 60 << 90 << 0 << QList<double>();
}

void WidgetKitSliderTest::pointer()
{
    QFETCH(bool, pull);
    QFETCH(int, pressX);
    QFETCH(int, moveX);
    QFETCH(int, knobX);
    QFETCH(QList<double>, emitted);
    QWidget w;
    qSliderCtrl* s = knobSlider(&w);
    s->setEnabledPull(pull);
    w.show();
    QSignalSpy spy(s, &qSliderCtrl::sendProgressValue);
    sendMouse(s, QEvent::MouseButtonPress, QPoint(pressX, 10), Qt::LeftButton, Qt::LeftButton);
    if (moveX != -1000)
        sendMouse(s, QEvent::MouseMove, QPoint(moveX, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(s->knob()->x(), knobX);
    QCOMPARE(s->fillLength(), knobX);
    // Compared before the loop, since a mismatch leaves the test here and keeps spy.at(i) within
    // bounds.
    QCOMPARE(spy.count(), emitted.size());
    for (int i = 0; i < emitted.size(); ++i)
        QVERIFY2(qAbs(spy.at(i).at(0).toDouble() - emitted.at(i)) < 1e-9, qPrintable(spy.at(i).at(0).toString()));
    // The press went to the bar, yet the release has to leave the knob in its idle frame, state 0.
    sendMouse(s, QEvent::MouseButtonRelease, QPoint(pressX, 10), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(s->knob()->state(), 0);
    if (!pull)
        QVERIFY(s->cursor().shape() != Qt::PointingHandCursor);
}

// Here the knob itself is held, so its left edge follows the pointer less the grab offset, and the
// fraction is that edge divided by 100. An edge under 5, half a knob, snaps to 0; exactly 5 stays
// and gives 0.05.
void WidgetKitSliderTest::knobDrag_data()
{
    QTest::addColumn<bool>("pull");
    QTest::addColumn<int>("leftEdge"); // where the knob's left edge is dragged
    QTest::addColumn<int>("knobX");
    QTest::addColumn<double>("fraction"); // < 0: nothing emitted
    QTest::newRow("to 40") << true << 40 << 40 << 0.4;
    QTest::newRow("closer than half a knob to the left end snaps to it") << true << 3 << 0 << 0.0;
    QTest::newRow("at half a knob stays") << true << 5 << 5 << 0.05;
    QTest::newRow("past the right end") << true << 300 << 100 << 1.0;
    QTest::newRow("pulling off") << false << 40 << 0 << -1.0;
}

void WidgetKitSliderTest::knobDrag()
{
    QFETCH(bool, pull);
    QFETCH(int, leftEdge);
    QFETCH(int, knobX);
    QFETCH(double, fraction);
    QWidget w;
    qSliderCtrl* s = knobSlider(&w);
    s->setEnabledPull(pull);
    w.show();
    QSignalSpy spy(s, &qSliderCtrl::sendProgressValue);
    QSliderCtrlBtn* k = s->knob();
    // Grab the knob 6 pixels from its left edge, then move the pointer so that
    // the left edge would be at leftEdge.
    sendMouse(k, QEvent::MouseButtonPress, QPoint(6, 6), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(k->state(), 2); // the pressed frame shows even with pulling off
    // The target is worked out in the slider's coordinates, because the knob's own move along with
    // it. For leftEdge 40 the pointer goes to 46, and taking off the grab offset of 6 leaves 40.
    const QPoint global = s->mapToGlobal(QPoint(leftEdge + 6, 6));
    QMouseEvent move(QEvent::MouseMove, k->mapFromGlobal(global), global, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(k, &move);
    QCOMPARE(k->x(), knobX);
    if (fraction < 0) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 1);
        QVERIFY(qAbs(spy.at(0).at(0).toDouble() - fraction) < 1e-9);
    }
}

void WidgetKitSliderTest::narrowSliderEmitsZero()
{
    // A slider no wider than its knob: no division by zero.
    QWidget w;
    qSliderCtrl* s = knobSlider(&w);
    // As wide as the knob, which leaves 10 - 10 = 0 pixels of travel to divide by.
    s->resize(10, 20);
    w.show();
    QSignalSpy spy(s, &qSliderCtrl::sendProgressValue);
    // At 5 the press is exactly half a knob from the end and still counts, unlike the press at 3
    // in pointer. With the move that makes two signals.
    sendMouse(s, QEvent::MouseButtonPress, QPoint(5, 10), Qt::LeftButton, Qt::LeftButton);
    sendMouse(s, QEvent::MouseMove, QPoint(8, 10), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(spy.count(), 2);
    for (const QList<QVariant>& args : spy)
        QCOMPARE(args.at(0).toDouble(), 0.0);
    // The value is in the middle of the range, but there is no travel to fill.
    s->setValue(50);
    QCOMPARE(s->fillLength(), 0);
}

// Walks one knob through its four frames and tells them apart by the colour of a pixel in the
// middle. The steps build on each other: the pointer is still over the knob when it is pressed.
void WidgetKitSliderTest::knobFrames()
{
    QWidget w;
    qSliderCtrl* s = knobSlider(&w);
    w.show();
    QSliderCtrlBtn* k = s->knob();
    QCOMPARE(QColor(grabImage(k).pixel(5, 5)), frameColours().at(0));
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(k, &enter);
    QCOMPARE(QColor(grabImage(k).pixel(5, 5)), frameColours().at(1));
    sendMouse(k, QEvent::MouseButtonPress, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(QColor(grabImage(k).pixel(5, 5)), frameColours().at(2));
    // Disabled while still pressed: the disabled frame has to win over the pressed one.
    k->setEnabled(false);
    QCOMPARE(QColor(grabImage(k).pixel(5, 5)), frameColours().at(3));
}

// After setBtnHide the knob shows only while the pointer is over the slider. The events go to the
// slider, not to the knob, which is hidden and could not receive the pointer.
void WidgetKitSliderTest::knobOnHover()
{
    QWidget w;
    qSliderCtrl* s = knobSlider(&w);
    w.show();
    s->setBtnHide();
    QVERIFY(!s->knob()->isVisible());
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(s, &enter);
    QVERIFY(s->knob()->isVisible());
    QCOMPARE(s->cursor().shape(), Qt::PointingHandCursor);
    QApplication::sendEvent(s, &leave);
    QVERIFY(!s->knob()->isVisible());
}

using PieceList = QVector<qSliderCtrl::Piece>;
// QtTest keeps table columns by meta type, so this has to stand before the list is used in
// addColumn and QFETCH.
Q_DECLARE_METATYPE(PieceList)

void WidgetKitSliderTest::capPieces_data()
{
    QTest::addColumn<int>("fill");
    QTest::addColumn<PieceList>("pieces");
    // These repeat the height and the offsets that capPieces passes to fillPieces and have to
    // change together with them.
    const int h = 6, x0 = 5, y0 = 7;
    using P = qSliderCtrl::Piece;
    // In a piece the first rectangle is cut from the picture and the second says where it goes on
    // the slider. The target widths add up to the fill: 7 + 3 = 10, 7 + 26 + 7 = 40 and 7 + 136 +
    // 7 = 150. A fill shorter than a cap, such as 5, is a single piece.
    QTest::newRow("no fill: nothing") << 0 << PieceList();
    QTest::newRow("5: one piece") << 5 << PieceList{P(QRect(0, 0, 6, h + 1), QRect(x0, y0, 5, h))};
    QTest::newRow("10: left cap and a short end from the right end")
        << 10 << PieceList{P(QRect(0, 0, 8, h + 1), QRect(x0, y0, 7, h)), P(QRect(97, 0, 4, h + 1), QRect(x0 + 7, y0, 3, h))};
    QTest::newRow("40: left cap, middle, right cap")
        << 40 << PieceList{P(QRect(0, 0, 8, h + 1), QRect(x0, y0, 7, h)), P(QRect(7, 0, 20, h + 1), QRect(x0 + 7, y0, 26, h)),
                           P(QRect(93, 0, 8, h + 1), QRect(x0 + 33, y0, 7, h))};
    // The middle of the picture is shorter than the 136 pixels to cover, so it is stretched while
    // both caps keep their width.
    QTest::newRow("150, past the picture: the whole middle")
        << 150 << PieceList{P(QRect(0, 0, 8, h + 1), QRect(x0, y0, 7, h)), P(QRect(7, 0, 87, h + 1), QRect(x0 + 7, y0, 136, h)),
                            P(QRect(93, 0, 8, h + 1), QRect(x0 + 143, y0, 7, h))};
}

void WidgetKitSliderTest::capPieces()
{
    QFETCH(int, fill);
    QFETCH(PieceList, pieces);
    // A cap of 7, a picture of 100 x 6, and the fill's top left corner at (5, 7).
    QCOMPARE(qSliderCtrl::fillPieces(fill, 7, 100, 6, 5, 7), pieces);
}

void WidgetKitSliderTest::paintsFillUpToValue()
{
    // Both ways of painting, in one piece and with caps, have to end at the same pixel.
    for (bool caps : {false, true}) {
        qSliderCtrl s;
        s.setBottomImage(pic("track200x6.png"));
        s.setTopImage(pic("fill200x6.png"));
        s.setCircle(caps);
        s.setCircleLenght(7);
        s.setValue(50);
        const QImage img = grabImage(&s);
        // A row in the middle of the track: the 6-pixel picture is centred in a height of 20, so
        // it starts at 7, and 3 further down is 10.
        const int y = (20 - 6) / 2 + 3;
        QCOMPARE(QColor(img.pixel(20, y)), QColor(0, 120, 0));
        // 50 percent of 200 ends at 100, so this pixel and the next one checked lie two to either
        // side of the edge.
        QCOMPARE(QColor(img.pixel(98, y)), QColor(0, 120, 0));
        QCOMPARE(QColor(img.pixel(102, y)), QColor(200, 200, 200));
        QCOMPARE(QColor(img.pixel(195, y)), QColor(200, 200, 200));
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so the generated .moc has to be included
// after it.
REELKIT_TEST_MAIN(WidgetKitSliderTest)
#include "tst_widgetkit_slider.moc"
