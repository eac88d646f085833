// Image buttons: size from the sprite, frame by state, text colour by style
// and state, text placement, and failed picture loads.
#include "qimagebutton.h"
#include "testenv.h"
#include "widgetkit_fixtures.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace WidgetKitFixtures;

// Drives real button widgets with synthetic events and checks the pixels they paint. The first
// step writes generated pictures into a temporary directory, and the tests then load them by path,
// so each depends on that setup having succeeded. Table-driven tests take a row of inputs, build a
// fresh button, replay a string of one-letter actions through a shared helper, grab the widget as
// an image and look for expected colours or columns. Two button classes are exercised, and the
// frame test holds both to the same table.
class WidgetKitButtonsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void spriteSize_data();
    void spriteSize();
    void failedLoadKeepsSizeAndDrawsText();
    void frameByState_data();
    void frameByState();
    void textColour_data();
    void textColour();
    void textPlacement_data();
    void textPlacement();

    void tabButtonLayout();
    void tabButtonFailedLoad();
    void tabButtonCursor();

private:
    // Owns the directory on disk and removes it when the test object is destroyed, so the picture
    // paths stay usable for the whole run.
    QTemporaryDir m_dir;
    QString m_sprite;      // 4 x 100 by 30
    QString m_odd;         // 402 by 30
    QString m_dark;        // one dark colour, 4 x 120 by 40
};

// QtTest calls this once before the other test functions. The file names written here are repeated
// as plain strings in the data tables, so renaming one means changing both places.
void WidgetKitButtonsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_sprite = writeSprite(m_dir.path(), "sprite.png", frameColours(), 100, 30);
    const QList<QColor> c = frameColours();
    // The last block is 2 pixels wider, giving 402 in total. A quarter of that in whole numbers is
    // still 100, so the frames start at 0, 100, 200 and 300 and the final 2 columns belong to none
    // of them.
    m_odd = writeBlocks(m_dir.path(), "odd.png", c, {100, 100, 100, 102}, 30);
    const QColor dark(10, 10, 10);
    // All four frames share one colour, so the background stays the same in every button state and
    // a colour change in the grab can only come from the text.
    m_dark = writeSprite(m_dir.path(), "dark.png", {dark, dark, dark, dark}, 120, 40);
}

void WidgetKitButtonsTest::spriteSize_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QSize>("size");
    QTest::newRow("four frames") << "sprite.png" << false << QSize(100, 30);
    QTest::newRow("width not a multiple of 4") << "odd.png" << false << QSize(100, 30);
    QTest::newRow("full image") << "sprite.png" << true << QSize(400, 30);
}

void WidgetKitButtonsTest::spriteSize()
{
    QFETCH(QString, picture);
    QFETCH(bool, full);
    QFETCH(QSize, size);
    QImageButton b;
    b.setIsFullImage(full);
    QVERIFY(b.setBtnImage(m_dir.filePath(picture)));
    QCOMPARE(b.size(), size);
    // Switching the mode afterwards resizes to match.
    b.setIsFullImage(!full);
    // The expected width is that of the opposite mode: a row that began with the full image drops
    // from 400 to 100, and the odd picture in frame mode grows from 100 to its real 402.
    QCOMPARE(b.width(), full ? 100 : QImage(m_dir.filePath(picture)).width());
}

void WidgetKitButtonsTest::failedLoadKeepsSizeAndDrawsText()
{
    QImageButton neverLoaded;
    // No picture has given this button a size, so it gets one by hand. Otherwise the missing text
    // could simply be due to a lack of room.
    neverLoaded.resize(100, 30);
    neverLoaded.setTextColor(QColor(255, 0, 255));
    neverLoaded.setFontSize(18);
    neverLoaded.setFontWeight(QFont::Bold);
    neverLoaded.setBtnText("MMM");
    QVERIFY(!containsColour(grabImage(&neverLoaded), QColor(255, 0, 255)));

    QImageButton b;
    QVERIFY(b.setBtnImage(m_sprite));
    b.setTextColor(QColor(255, 0, 255));
    b.setFontSize(18);
    b.setFontWeight(QFont::Bold);
    b.setBtnText("MMM");
    // The failure comes after a good load, unlike the first button. The size from the good picture
    // must survive and the text must still be painted, but no colour of the old frames may remain.
    QVERIFY(!b.setBtnImage(m_dir.filePath("missing.png")));
    QCOMPARE(b.size(), QSize(100, 30));
    const QImage img = grabImage(&b);
    QVERIFY(containsColour(img, QColor(255, 0, 255)));
    for (const QColor& frame : frameColours())
        QVERIFY(!containsColour(img, frame));
}

// Actions: e enter, l leave, p left press, r left release, R right press,
// d disable, E enable.
static void act(QPushButton* b, QChar a)
{
    // Each action is delivered before the call returns, so a string such as "epr" runs strictly in
    // order. Pressing does not imply entering, which is why rows that need the hover state first
    // start with 'e'. An unknown letter records a failure and leaves only this helper; the
    // caller's loop goes on.
    switch (a.toLatin1()) {
    case 'e': { QEvent ev(QEvent::Enter); QApplication::sendEvent(b, &ev); break; }
    case 'l': { QEvent ev(QEvent::Leave); QApplication::sendEvent(b, &ev); break; }
    case 'p': QTest::mousePress(b, Qt::LeftButton, {}, QPoint(5, 5)); break;
    case 'r': QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(5, 5)); break;
    case 'R': QTest::mousePress(b, Qt::RightButton, {}, QPoint(5, 5)); break;
    case 'd': b->setEnabled(false); break;
    case 'E': b->setEnabled(true); break;
    default: QFAIL("unknown action");
    }
}

void WidgetKitButtonsTest::frameByState_data()
{
    QTest::addColumn<bool>("tabButton");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<int>("frame");
    // Both classes get the same 11 rows, 22 in all, with the prefix keeping the row names
    // distinct. The expected number is both the state value and the index of the frame: 0 normal,
    // 1 hover, 2 pressed, 3 disabled.
    for (bool tab : {false, true}) {
        const char* k = tab ? "tab: " : "image: ";
        QTest::newRow(qPrintable(QString(k) + "new")) << tab << "sprite.png" << "" << 0;
        QTest::newRow(qPrintable(QString(k) + "hover")) << tab << "sprite.png" << "e" << 1;
        QTest::newRow(qPrintable(QString(k) + "pressed")) << tab << "sprite.png" << "ep" << 2;
        QTest::newRow(qPrintable(QString(k) + "released shows normal over the button")) << tab << "sprite.png" << "epr" << 0;
        // Traced: enter gives 1, press 2, release 0. Hover returns only once the pointer has left
        // and entered again.
        QTest::newRow(qPrintable(QString(k) + "out and in again")) << tab << "sprite.png" << "eprle" << 1;
        QTest::newRow(qPrintable(QString(k) + "pressed keeps its frame when left")) << tab << "sprite.png" << "epl" << 2;
        QTest::newRow(qPrintable(QString(k) + "right press changes nothing")) << tab << "sprite.png" << "eR" << 1;
        QTest::newRow(qPrintable(QString(k) + "disabled")) << tab << "sprite.png" << "d" << 3;
        QTest::newRow(qPrintable(QString(k) + "disabled ignores the pointer")) << tab << "sprite.png" << "dep" << 3;
        // Enabling goes back to 0, not to the hover state that was active before the button was
        // disabled.
        QTest::newRow(qPrintable(QString(k) + "enabled again")) << tab << "sprite.png" << "edE" << 0;
        QTest::newRow(qPrintable(QString(k) + "odd width: disabled frame at 300")) << tab << "odd.png" << "d" << 3;
    }
}

void WidgetKitButtonsTest::frameByState()
{
    QFETCH(bool, tabButton);
    QFETCH(QString, picture);
    QFETCH(QString, actions);
    QFETCH(int, frame);
    // The buttons have no parent, so this pointer owns them and deletes them even when a check
    // returns early.
    QScopedPointer<QPushButton> b;
    if (tabButton) {
        auto* t = new QTextImageButton;
        t->setBtnImageAndText(m_dir.filePath(picture), QString());
        // With its text switched off, the tab button paints just the picture, so the pixel checks
        // below suit both classes.
        t->setShowText(false);
        b.reset(t);
    } else {
        auto* i = new QImageButton;
        i->setBtnImage(m_dir.filePath(picture));
        b.reset(i);
    }
    b->show();
    QVERIFY(QTest::qWaitForWindowExposed(b.data()));
    for (QChar a : actions)
        act(b.data(), a);
    // The state getter is reached through the concrete class. The casts are valid because the same
    // flag chose which class was created above.
    const int state = tabButton ? static_cast<QTextImageButton*>(b.data())->buttonState()
                                : static_cast<QImageButton*>(b.data())->buttonState();
    QCOMPARE(state, frame);
    const QImage img = grabImage(b.data());
    QCOMPARE(img.size(), QSize(100, 30));
    // Exactly one frame shows, the whole button in its colour.
    QCOMPARE(QColor(img.pixel(0, 0)), frameColours().at(frame));
    // This is the corner opposite the first one, the last pixel of a 100 by 30 button. A frame
    // drawn too small or shifted sideways into its neighbour would show here.
    QCOMPARE(QColor(img.pixel(99, 29)), frameColours().at(frame));
}

void WidgetKitButtonsTest::textColour_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QColor>("own");
    QTest::addColumn<QString>("actions");
    QTest::addColumn<QColor>("colour");
    const QColor teal(36, 134, 147), light(225, 250, 255), grey(220, 220, 220), white(255, 255, 255);
    const QColor own(250, 180, 20);
    // An invalid colour in the second column means that the test never sets one, leaving the
    // button on its default.
    QTest::newRow("custom, none set: white") << 0 << QColor() << "" << white;
    QTest::newRow("custom, own colour") << 0 << own << "e" << own;
    QTest::newRow("custom, pressed") << 0 << own << "ep" << own;
    QTest::newRow("custom, disabled: grey even with a colour") << 0 << own << "d" << grey;
    QTest::newRow("dark, normal") << 1 << QColor() << "" << teal;
    QTest::newRow("dark, hover") << 1 << QColor() << "e" << teal;
    QTest::newRow("dark, pressed") << 1 << QColor() << "ep" << teal;
    QTest::newRow("dark, disabled: light") << 1 << QColor() << "d" << light;
    QTest::newRow("dark, enabled again") << 1 << QColor() << "dE" << teal;
    QTest::newRow("light, normal") << 2 << QColor() << "" << light;
    QTest::newRow("light, hover") << 2 << QColor() << "e" << light;
    QTest::newRow("light, pressed: teal") << 2 << QColor() << "ep" << teal;
    QTest::newRow("light, disabled: teal") << 2 << QColor() << "d" << teal;
    QTest::newRow("dark fixed, hover") << 3 << QColor() << "e" << teal;
    // Styles 1 and 3 share teal while enabled and part only when disabled: 1 turns light, 3 stays
    // teal.
    QTest::newRow("dark fixed, disabled") << 3 << QColor() << "d" << teal;
}

void WidgetKitButtonsTest::textColour()
{
    QFETCH(int, style);
    QFETCH(QColor, own);
    QFETCH(QString, actions);
    QFETCH(QColor, colour);
    QImageButton b;
    QVERIFY(b.setBtnImage(m_dark));
    b.setTextStyle(TextColorStyle(style));
    if (own.isValid())
        b.setTextColor(own);
    QFont f(QStringLiteral("Liberation Sans"));
    // Large bold strokes have pixels fully covered by the text colour, not just blended edges, so
    // the colour can be found in the grab.
    f.setPixelSize(26);
    f.setBold(true);
    b.setTextFont(f);
    b.setBtnText("HM");
    b.show();
    QVERIFY(QTest::qWaitForWindowExposed(&b));
    for (QChar a : actions)
        act(&b, a);
    const QImage img = grabImage(&b);
    QVERIFY2(containsColour(img, colour), qPrintable(colour.name()));
    // The other colours of the kit do not show (greys are left out when the
    // text itself is grey or white: its edges blend into them).
    const bool neutral = colour.red() == colour.green() && colour.green() == colour.blue();
    // For the white row, grey 220 is skipped as another neutral, while teal and light are still
    // checked. For the custom orange row all four are checked.
    for (const QColor& other : {QColor(36, 134, 147), QColor(225, 250, 255), QColor(220, 220, 220), QColor(255, 255, 255)}) {
        const bool otherNeutral = other.red() == other.green() && other.green() == other.blue();
        if (other != colour && !(neutral && otherNeutral))
            QVERIFY2(!containsColour(img, other), qPrintable(other.name()));
    }
}

void WidgetKitButtonsTest::textPlacement_data()
{
    QTest::addColumn<int>("posStyle");
    QTest::addColumn<bool>("full");
    QTest::addColumn<QPoint>("textPos");
    QTest::addColumn<int>("expectLeft");   // -1: not checked
    QTest::addColumn<int>("expectCentre"); // -1: not checked
    QTest::addColumn<int>("expectRight");  // -1: not checked
    // The button is 120 wide. A rectangle from x 10 to the right edge has its centre at (10 + 120)
    // / 2 = 65, and without an offset it is 60. The right-aligned row expects 119, the last
    // column.
    QTest::newRow("centre in the rectangle from x 10") << 0 << false << QPoint(10, 0) << -1 << 65 << -1;
    QTest::newRow("centre, no offset") << 0 << false << QPoint(0, 0) << -1 << 60 << -1;
    QTest::newRow("left from x 10") << 5 << false << QPoint(10, 0) << 10 << -1 << -1;
    QTest::newRow("right edge") << 1 << false << QPoint(0, 0) << -1 << -1 << 119;
    QTest::newRow("full image: left from x 12") << 0 << true << QPoint(12, 0) << 12 << -1 << -1;
}

void WidgetKitButtonsTest::textPlacement()
{
    QFETCH(int, posStyle);
    QFETCH(bool, full);
    QFETCH(QPoint, textPos);
    QFETCH(int, expectLeft);
    QFETCH(int, expectCentre);
    QFETCH(int, expectRight);
    QImageButton b;
    b.setIsFullImage(full);
    QVERIFY(b.setBtnImage(m_dark));
    b.setPosStyle(PosStyle(posStyle));
    b.setTextPOS(textPos.x(), textPos.y());
    const QColor ink(255, 0, 255);
    b.setTextColor(ink);
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(20);
    b.setTextFont(f);
    b.setBtnText("IIIIII");
    b.show();
    // In full image mode the button is 480 wide, so the grab is cut to the first 120 columns; in
    // frame mode the cut changes nothing.
    const QImage img = grabImage(&b).copy(0, 0, 120, 40);
    // The ink's columns (at least half covered).
    const QPair<int, int> cols = columnsOf(img, ink, QColor(10, 10, 10));
    // A negative first column counts as no ink found, and must be ruled out before the positions
    // are compared. The tolerance of 3 pixels below leaves room for the blank space beside the
    // glyphs.
    QVERIFY(cols.first >= 0);
    if (expectLeft >= 0)
        QVERIFY2(qAbs(cols.first - expectLeft) <= 3, qPrintable(QString::number(cols.first)));
    if (expectRight >= 0)
        QVERIFY2(qAbs(cols.second - expectRight) <= 3, qPrintable(QString::number(cols.second)));
    if (expectCentre >= 0)
        QVERIFY2(qAbs((cols.first + cols.second) / 2 - expectCentre) <= 3,
                 qPrintable(QString("%1..%2").arg(cols.first).arg(cols.second)));
}

void WidgetKitButtonsTest::tabButtonLayout()
{
    QTextImageButton t;
    QVERIFY(t.setBtnImageAndText(m_sprite, "12"));
    QCOMPARE(t.size(), QSize(100, 30));
    QCOMPARE(t.textRect(), QRect(0, 0, 100, 30));
    // QRect corners are inclusive, so moving the corner to (70, 4) leaves a rectangle 30 wide and
    // 26 high, the same area searched for the count below.
    t.setTextPOS(70, 4);
    // The top-left corner moves; the right and bottom edges stay.
    QCOMPARE(t.textRect(), QRect(QPoint(70, 4), QPoint(99, 29)));
    t.setBtnText("Downloading");
    t.setCountText("7");
    QCOMPARE(t.countText(), QString("7"));
    const QImage img = grabImage(&t);
    // White text in the count rectangle and in the caption band, none elsewhere.
    QVERIFY(containsColour(img, Qt::white, QRect(70, 4, 30, 26)));
    // The caption is looked for in columns 30 to 69, left of the count. Columns 0 to 27 must hold
    // no white, and the two columns between are not checked.
    QVERIFY(containsColour(img, Qt::white, QRect(30, 0, 40, 30)));
    QVERIFY(!containsColour(img, Qt::white, QRect(0, 0, 28, 30)));
}

void WidgetKitButtonsTest::tabButtonFailedLoad()
{
    QTextImageButton t;
    QVERIFY(t.setBtnImageAndText(m_sprite, "3"));
    QVERIFY(!t.setBtnImageAndText(m_dir.filePath("missing.png"), "4"));
    // Reported, and the tab keeps its place instead of vanishing.
    QCOMPARE(t.size(), QSize(100, 30));
    // The new count text is taken over even though the picture failed to load: "4" replaces "3".
    QCOMPARE(t.countText(), QString("4"));
}

void WidgetKitButtonsTest::tabButtonCursor()
{
    QTextImageButton t;
    t.setBtnImageAndText(m_sprite, "1");
    act(&t, 'e');
    QCOMPARE(t.cursor().shape(), Qt::PointingHandCursor);
    act(&t, 'l');
    QCOMPARE(t.cursor().shape(), Qt::ArrowCursor);
    // The pointer has already left, so the cursor is an arrow when the switch is turned off, and
    // the next enter must leave it that way.
    t.setCanCursorChaneg(false);
    act(&t, 'e');
    QCOMPARE(t.cursor().shape(), Qt::ArrowCursor);
}

// The generated moc source is included after this because the Q_OBJECT class is defined in a
// source file, not in a header.
REELKIT_TEST_MAIN(WidgetKitButtonsTest)
#include "tst_widgetkit_buttons.moc"
