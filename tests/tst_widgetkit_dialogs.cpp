// Title bar, painted scroll bar, delete and close confirmations, preferences dialog.
#include "closetipdialog.h"
#include "deletetipdialog.h"
#include "preferences.h"
#include "preferencesdialog.h"
#include "qimagebutton.h"
#include "qimagewidget.h"
#include "qovanutil.h"
#include "qwindowtitle.h"
#include "scrollbar.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

#include <functional>

// Works the widgets as a user would, with mouse, key and paint, and compares exact geometry,
// pixels, signals and stored settings. QtTest runs the private slots in the order they are
// declared. The exceptions are init(), which empties the settings store before each test function
// and data row, and the _data slots, which fill the table for the test of the same name. Tests
// reach the parts of a form by object name through the Ui structs below. Modal dialogs are
// answered by code queued before exec(), because exec() does not return until the dialog is
// finished.
class WidgetKitDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void checkMarksCompiledIn();

    void titleBarLayout();
    void titleBarDrag();
    void titleBarMoveWithoutPress();
    void titleBarDoubleClick();
    void titleBarButtonClick();
    void titleBarSeparator();
    void titleBarBackground();

    void scrollSteps_data();
    void scrollSteps();
    void scrollHandleRows_data();
    void scrollHandleRows();
    void scrollPaintsHandle();
    void scrollButtonsReachable();
    void scrollPicturesDrawNothing();

    void deleteQuestion_data();
    void deleteQuestion();
    void deleteResult_data();
    void deleteResult();
    void deleteLayoutAndDrag();

    void closeOk_data();
    void closeOk();
    void closeCancelStoresNothing_data();
    void closeCancelStoresNothing();
    void closeKeepsUnconfirmedChoice();
    void closeLayout();

    void preferencesShownAndStored_data();
    void preferencesShownAndStored();
    void preferencesFoldersArePlainText();
    void preferencesDefaultThenCancel();
    void preferencesResetThenCancel();
    void preferencesRepairAndPages();
    void preferencesLayout();
    void preferencesChooserStart_data();
    void preferencesChooserStart();
    void preferencesChangeFolder();
};

namespace {

// Opens the settings directly, beside the Preferences class, so a test can see which keys were
// really written. The scope and both names must match the ones Preferences uses, or init() would
// clear one store while the dialogs work on another. QSettings cannot be copied, so returning it
// by value relies on C++17 building the object in place at the caller.
QSettings store()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Reelkit"), QStringLiteral("Preferences"));
}

// Tells a key that was written from one that is absent. value() can't do this, since it also gives
// an answer, the default, for a key that was never stored.
bool stored(const char* key)
{
    return store().contains(QLatin1String(key));
}

// Reads through Preferences as the program does, so a key missing from the store comes back as its
// default.
QVariant value(tagPreferencesDataType kind)
{
    return Preferences::Instance()->GetUserPreferences(kind);
}

void set(tagPreferencesDataType kind, const QVariant& v)
{
    Preferences::Instance()->SetUserPreferences(kind, v);
}

// Gives the screen position that sendMouse() needs. The result depends on where the widget is at
// the moment of the call, so it has to be worked out again after the widget has moved.
QPoint globalOf(QWidget* w, const QPoint& local)
{
    return w->mapToGlobal(local);
}

// Delivers one mouse event straight to w and returns after it has been handled, so the effect can
// be checked on the next line. For a move, button is NoButton and buttons holds what is still
// pressed, as Qt itself reports it.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, const QPoint& global, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The local point is passed twice, as the widget and as the window position. The two agree
    // only for a top-level widget, which is what the callers pass. The screen position is
    // separate, so a test can move the pointer without touching the local point.
    QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Runs f as soon as the dialog's own event loop runs.
void whenShown(const std::function<void()>& f)
{
    // A zero timer fires on the first pass of an event loop. Queued before exec(), it therefore
    // runs inside the dialog's loop, while the caller is still waiting in exec(); objects captured
    // by reference are still alive then.
    QTimer::singleShot(0, f);
}

// Renders the widget with its children into an image and reads one pixel. Each call paints again,
// so it shows the state of that moment. The coordinates match widget coordinates only at a device
// pixel ratio of 1.
QColor pixel(QWidget* w, int x, int y)
{
    return w->grab().toImage().pixelColor(x, y);
}


// Looks through all descendants of owner for a part with this object name and this type. A part
// that was renamed, or has become another class, is treated the same as a missing one.
template <typename T>
T* part(QWidget* owner, const char* name)
{
    T* w = owner->findChild<T*>(QLatin1String(name));
    // Ends the whole run with the form and part named, since a null pointer would crash later at a
    // place that says nothing about the cause.
    if (!w)
        qFatal("%s has no %s", owner->metaObject()->className(), name);
    return w;
}

// The parts of each form, found by their object names.
struct TitleUi {
    QImageButton *m_btnAbout, *m_btnSet, *m_btnMin, *m_btnMax, *m_btnClose;
    // Finds the parts once, when the struct is built. The pointers are borrowed: the form owns the
    // widgets, so the struct must not be used after the form is gone. The same holds for the other
    // Ui structs.
    explicit TitleUi(QWidget* w)
        : m_btnAbout(part<QImageButton>(w, "m_btnAbout")), m_btnSet(part<QImageButton>(w, "m_btnSet")),
          m_btnMin(part<QImageButton>(w, "m_btnMin")), m_btnMax(part<QImageButton>(w, "m_btnMax")),
          m_btnClose(part<QImageButton>(w, "m_btnClose")) {}
};

struct DeleteUi {
    QImageButton *m_btnOK, *m_btnCancel, *m_btnClose;
    QCheckBox* checkBox;
    QLabel *m_title, *m_msg;
    QImageWidget* m_iconImageWidget;
    // Needs a dialog whose constructor has already created its children, because the lookup
    // happens here and is not repeated.
    explicit DeleteUi(QWidget* w)
        : m_btnOK(part<QImageButton>(w, "m_btnOK")), m_btnCancel(part<QImageButton>(w, "m_btnCancel")),
          m_btnClose(part<QImageButton>(w, "m_btnClose")), checkBox(part<QCheckBox>(w, "checkBox")),
          m_title(part<QLabel>(w, "m_title")), m_msg(part<QLabel>(w, "m_msg")),
          m_iconImageWidget(part<QImageWidget>(w, "m_iconImageWidget")) {}
};

struct CloseUi {
    QRadioButton *m_btnRadioMin, *m_btnRadioExit;
    QCheckBox* m_checkBox;
    QImageButton *m_btnOK, *m_btnCancel, *m_btnClose;
    QLabel* m_title;
    // Cheap enough to build as a temporary where a test needs just one part of the dialog, as in
    // CloseUi(&dlg).m_btnOK.
    explicit CloseUi(QWidget* w)
        : m_btnRadioMin(part<QRadioButton>(w, "m_btnRadioMin")), m_btnRadioExit(part<QRadioButton>(w, "m_btnRadioExit")),
          m_checkBox(part<QCheckBox>(w, "m_checkBox")), m_btnOK(part<QImageButton>(w, "m_btnOK")),
          m_btnCancel(part<QImageButton>(w, "m_btnCancel")), m_btnClose(part<QImageButton>(w, "m_btnClose")),
          m_title(part<QLabel>(w, "m_title")) {}
};

struct PrefsUi {
    QImageButton *m_btnDefault, *m_btnOK, *m_btnCancel, *m_btnClose, *m_btnGeneral, *m_btnDownload, *m_btnLocation,
        *m_btnRepair, *m_btnReset, *m_btnDownChange, *m_btnConChange;
    QImageWidget *m_generalWid, *m_downWid, *m_locationWid;
    QComboBox *m_comboUpdata, *m_comboMaxTask;
    QRadioButton *m_btnRadioMin, *m_btnRadioExit;
    QTextEdit *m_textEditDown, *m_textEditConvert;
    QLabel* m_title;
    // Finds the parts of all three pages at once. findChild() ignores visibility, so parts on
    // pages that are not showing are found too.
    explicit PrefsUi(QWidget* w)
        : m_btnDefault(part<QImageButton>(w, "m_btnDefault")), m_btnOK(part<QImageButton>(w, "m_btnOK")),
          m_btnCancel(part<QImageButton>(w, "m_btnCancel")), m_btnClose(part<QImageButton>(w, "m_btnClose")),
          m_btnGeneral(part<QImageButton>(w, "m_btnGeneral")), m_btnDownload(part<QImageButton>(w, "m_btnDownload")),
          m_btnLocation(part<QImageButton>(w, "m_btnLocation")), m_btnRepair(part<QImageButton>(w, "m_btnRepair")),
          m_btnReset(part<QImageButton>(w, "m_btnReset")), m_btnDownChange(part<QImageButton>(w, "m_btnDownChange")),
          m_btnConChange(part<QImageButton>(w, "m_btnConChange")), m_generalWid(part<QImageWidget>(w, "m_generalWid")),
          m_downWid(part<QImageWidget>(w, "m_downWid")), m_locationWid(part<QImageWidget>(w, "m_locationWid")),
          m_comboUpdata(part<QComboBox>(w, "m_comboUpdata")), m_comboMaxTask(part<QComboBox>(w, "m_comboMaxTask")),
          m_btnRadioMin(part<QRadioButton>(w, "m_btnRadioMin")), m_btnRadioExit(part<QRadioButton>(w, "m_btnRadioExit")),
          m_textEditDown(part<QTextEdit>(w, "m_textEditDown")), m_textEditConvert(part<QTextEdit>(w, "m_textEditConvert")),
          m_title(part<QLabel>(w, "m_title")) {}
};

} // namespace

// QtTest calls this before each test function and again before each data row. Tests rely on the
// empty store: the "defaults" row of the preferences test sets nothing and expects the defaults,
// and the close test expects no keys at all after Cancel.
void WidgetKitDialogsTest::init()
{
    QSettings s = store();
    s.clear();
    // Writes the emptied store out now, instead of leaving it to a later event loop pass or to the
    // destructor.
    s.sync();
}

// Loads each mark from the compiled-in resources and looks for dark pixels in its middle, so that
// a missing picture and a swapped one both fail.
void WidgetKitDialogsTest::checkMarksCompiledIn()
{
    // check_yes and check_none are the empty marks, check_no and check_segment the set ones.
    const struct {
        const char* name;
        bool set;
    } marks[] = {{":/new/prefix1/check_yes.png", false}, {":/new/prefix1/check_no.png", true},
                 {":/new/prefix1/check_none.png", false}, {":/new/prefix1/check_segment.png", true}};
    for (const auto& m : marks) {
        const QImage img(QString::fromLatin1(m.name));
        QVERIFY2(!img.isNull(), m.name);
        QCOMPARE(img.size(), QSize(18, 18));
        int inked = 0;
        // Looks only at the middle 6 by 6 pixels, rows and columns 6 to 11 of 18, so the frame of
        // the box is not counted as a tick.
        for (int y = 6; y < 12; ++y)
            for (int x = 6; x < 12; ++x) {
                const QColor c = img.pixelColor(x, y);
                // A pixel counts as ink when it is more than half opaque and not close to white.
                // This leaves out transparent and light background pixels, so an empty mark must
                // give exactly 0.
                if (c.alpha() > 128 && c.lightness() < 200)
                    ++inked;
            }
        QVERIFY2((inked > 0) == m.set, m.name);
    }
}

// ---------------------------------------------------------------- title bar

void WidgetKitDialogsTest::titleBarLayout()
{
    QWindowTitle bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const TitleUi ui(&bar);
    QCOMPARE(bar.size(), QSize(626, 93));
    QCOMPARE(ui.m_btnClose->parentWidget(), &bar);
    // The button is 21 wide, so with its right edge at column 615 it covers columns 595 to 615,
    // leaving the 10 columns 616 to 625 free.
    QCOMPARE(ui.m_btnClose->size(), QSize(21, 23));
    // Top right: 7 below the top, 10 from the right edge, 12 apart, in the form's order.
    QCOMPARE(ui.m_btnClose->geometry().topRight(), QPoint(626 - 10 - 1, 7));
    const QList<QImageButton*> order{ui.m_btnAbout, ui.m_btnSet, ui.m_btnMin, ui.m_btnMax, ui.m_btnClose};
    for (int i = 1; i < order.size(); ++i) {
        QCOMPARE(order[i]->y(), 7);
        // QRect::right() is the last column inside the rectangle, hence the extra 1. If one button
        // ends at column 582, the next has to start at 595: 595 - 582 - 1 = 12.
        QCOMPARE(order[i]->x() - order[i - 1]->geometry().right() - 1, 12);
    }
}

// Checks one whole drag: the press starts it, a move reports a position, and after the release
// further moves report nothing.
void WidgetKitDialogsTest::titleBarDrag()
{
    QWindowTitle bar;
    // Puts the bar away from the screen origin, so that mixing up local and global coordinates
    // would give different numbers.
    bar.move(120, 60);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy moves(&bar, SIGNAL(emitMove(int, int)));
    const QPoint press(15, 10);
    sendMouse(&bar, QEvent::MouseButtonPress, press, globalOf(&bar, press), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(bar.isDragging());
    const QPoint to(500, 300);
    sendMouse(&bar, QEvent::MouseMove, bar.mapFromGlobal(to), to, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(moves.count(), 1);
    // The signal carries the new top left corner of the window: the pointer's screen position less
    // the point where the bar was pressed. Here that is 500 - 15 = 485 and 300 - 10 = 290.
    QCOMPARE(moves.at(0).at(0).toInt(), 485);
    QCOMPARE(moves.at(0).at(1).toInt(), 290);
    sendMouse(&bar, QEvent::MouseButtonRelease, bar.mapFromGlobal(to), to, Qt::LeftButton, Qt::NoButton);
    QVERIFY(!bar.isDragging());
    // Still one report, since this move comes with no button held after the drag has ended.
    sendMouse(&bar, QEvent::MouseMove, QPoint(30, 30), globalOf(&bar, QPoint(30, 30)), Qt::NoButton, Qt::NoButton);
    QCOMPARE(moves.count(), 1);
}

// Hovering over a bar that was never pressed must not report a move; otherwise the window would
// jump as soon as the pointer crossed the title.
void WidgetKitDialogsTest::titleBarMoveWithoutPress()
{
    QWindowTitle bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy moves(&bar, SIGNAL(emitMove(int, int)));
    for (int x = 10; x < 200; x += 40)
        sendMouse(&bar, QEvent::MouseMove, QPoint(x, 20), globalOf(&bar, QPoint(x, 20)), Qt::NoButton, Qt::NoButton);
    QCOMPARE(moves.count(), 0);
}

// A double click asks for maximize exactly once and must not leave a drag behind. If it did, the
// slightest move after it would shift the window that has just been resized.
void WidgetKitDialogsTest::titleBarDoubleClick()
{
    QWindowTitle bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QSignalSpy max(&bar, SIGNAL(emitOnbtnMax()));
    QSignalSpy moves(&bar, SIGNAL(emitMove(int, int)));
    const QPoint p(40, 40);
    const QPoint g = globalOf(&bar, p);
    // The sequence the platform sends: press, release, double click, release.
    sendMouse(&bar, QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton);
    sendMouse(&bar, QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton);
    sendMouse(&bar, QEvent::MouseButtonDblClick, p, g, Qt::LeftButton, Qt::LeftButton);
    // Checked before the last release, because that release would end a drag and hide that the
    // double click had started one.
    QVERIFY(!bar.isDragging());
    sendMouse(&bar, QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton);
    QCOMPARE(max.count(), 1);
    QCOMPARE(moves.count(), 0);
}

// Clicks each button in turn and checks that its own signal fires once and the other four stay
// silent.
void WidgetKitDialogsTest::titleBarButtonClick()
{
    QWindowTitle bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    const TitleUi ui(&bar);
    const QList<QPair<QImageButton*, const char*>> buttons{
        {ui.m_btnClose, SIGNAL(emitOnbtnClose())}, {ui.m_btnMax, SIGNAL(emitOnbtnMax())},
        {ui.m_btnMin, SIGNAL(emitOnbtnMin())}, {ui.m_btnAbout, SIGNAL(emitOnbtnAbout())},
        {ui.m_btnSet, SIGNAL(emitOnbtnSet())}};
    for (const auto& pressed : buttons) {
        // The spies are made anew for every button pressed, so the counts start at 0 and clicks
        // from earlier rounds don't add up.
        QList<QSharedPointer<QSignalSpy>> spies;
        for (const auto& b : buttons)
            spies << QSharedPointer<QSignalSpy>::create(&bar, b.second);
        QTest::mouseClick(pressed.first, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(spies[i]->count(), buttons[i].first == pressed.first ? 1 : 0);
        // The click lands on a child of the bar, and must not be taken as a press on the bar
        // itself.
        QVERIFY(!bar.isDragging());
    }
}

// Compares the bar with the line picture on disk. The neighbouring column to the left serves as
// the plain background.
void WidgetKitDialogsTest::titleBarSeparator()
{
    const QImage line(QOvanUtil::getResourcePath() + QStringLiteral("/image/LINE.png"));
    QVERIFY(!line.isNull());
    QWindowTitle bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The separator is placed from the right edge: for a bar 626 wide this is column 547.
    const int x = bar.width() - 79;
    // Above the buttons (which start 7 below the top) the line shows on its own.
    QCOMPARE(pixel(&bar, x, 4), line.pixelColor(0, 1));
    QVERIFY(pixel(&bar, x - 1, 4) != line.pixelColor(0, 1));
    bar.setBtnSetHidden();
    QVERIFY(pixel(&bar, x, 4) != line.pixelColor(0, 1));
    // Hiding the settings button takes the separator away too, so the column now looks like its
    // neighbour.
    QCOMPARE(pixel(&bar, x, 4), pixel(&bar, x - 1, 4));
}

// The bar takes the size of its background picture. The two pictures differ in both width and
// height, so a second call that kept either one would be noticed.
void WidgetKitDialogsTest::titleBarBackground()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.png"));
    const QString b = dir.filePath(QStringLiteral("b.png"));
    QImage img(300, 40, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(a));
    img = QImage(200, 50, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    QVERIFY(img.save(b));

    QWindowTitle bar;
    QVERIFY(bar.setBackgroundImage(a));
    QCOMPARE(bar.size(), QSize(300, 40));
    QVERIFY(bar.setBackgroundImage(b));
    QCOMPARE(bar.size(), QSize(200, 50));
    // An unreadable file is refused and changes nothing.
    QVERIFY(!bar.setBackgroundImage(dir.filePath(QStringLiteral("missing.png"))));
    QCOMPARE(bar.size(), QSize(200, 50));
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Row 45 exists only in the second picture, which is 50 high; the first ends at row 39. Blue
    // here shows that the second picture is in use, even after the refused load.
    QCOMPARE(pixel(&bar, 100, 45), QColor(Qt::blue));
}

// ---------------------------------------------------------------- scroll bar

void WidgetKitDialogsTest::scrollSteps_data()
{
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("result");
    // One step is 20, cut off at both ends of the range. 21 up gives 1 and 5 up gives 0, not -15;
    // with a maximum of 100, 79 down gives 99 and 95 down gives 100, not 115.
    QTest::newRow("up from 20") << 300 << 20 << true << 0;
    QTest::newRow("up from 21") << 300 << 21 << true << 1;
    QTest::newRow("up from 5") << 300 << 5 << true << 0;
    QTest::newRow("up from 0") << 300 << 0 << true << 0;
    QTest::newRow("up from 150") << 300 << 150 << true << 130;
    QTest::newRow("down from 79") << 100 << 79 << false << 99;
    QTest::newRow("down from 80") << 100 << 80 << false << 100;
    QTest::newRow("down from 95") << 100 << 95 << false << 100;
    QTest::newRow("down at maximum") << 100 << 100 << false << 100;
    // With minimum and maximum both 0, a step has nowhere to go and the value stays 0.
    QTest::newRow("down with nothing to scroll") << 0 << 0 << false << 0;
}

void WidgetKitDialogsTest::scrollSteps()
{
    QFETCH(int, maximum);
    QFETCH(int, start);
    QFETCH(bool, up);
    QFETCH(int, result);
    ScrollBar bar;
    // The range has to come before the value, because a slider forces a value into the range it
    // has at that moment. A start of 150 would be cut down by the default maximum of 99.
    bar.setRange(0, maximum);
    bar.setValue(start);
    if (up)
        bar.UP();
    else
        bar.DOWN();
    QCOMPARE(bar.value(), result);
}

void WidgetKitDialogsTest::scrollHandleRows_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<int>("pageStep");
    QTest::addColumn<bool>("hasHandle");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("handle");
    // The handle's share of the track is pageStep / (maximum + pageStep), and its top is moved in
    // the same scale. Here 400 * 100 / 400 = 100 rows, starting at 0.
    QTest::newRow("at the top") << 400 << 0 << 300 << 100 << true << 0 << 100;
    // At the maximum the top is 400 * 300 / 400 = 300, so a handle of 100 rows ends exactly at the
    // end of the track, 300 + 100 = 400.
    QTest::newRow("at the bottom") << 400 << 300 << 300 << 100 << true << 300 << 100;
    QTest::newRow("middle, truncated") << 333 << 100 << 200 << 100 << true << 111 << 111;
    // With a maximum of 0 the handle is 400 * 100 / 100 = 400 rows and fills the track.
    QTest::newRow("nothing to scroll") << 400 << 0 << 0 << 100 << true << 0 << 400;
    // Here maximum + pageStep is 0 and there is no share to work out, so the function reports that
    // there is no handle.
    QTest::newRow("page step and maximum 0") << 400 << 0 << 0 << 0 << false << 0 << 0;
    QTest::newRow("no track") << 0 << 0 << 300 << 100 << false << 0 << 0;
}

void WidgetKitDialogsTest::scrollHandleRows()
{
    QFETCH(int, length);
    QFETCH(int, value);
    QFETCH(int, maximum);
    QFETCH(int, pageStep);
    QFETCH(bool, hasHandle);
    QFETCH(int, top);
    QFETCH(int, handle);
    // Starts from -1, which no row expects, so a result that was never written can't pass for a
    // correct 0.
    int t = -1, l = -1;
    QCOMPARE(ScrollBar::handleRows(length, value, maximum, pageStep, &t, &l), hasHandle);
    // Without a handle the two outputs have no meaning, so they are left unchecked.
    if (hasHandle) {
        QCOMPARE(t, top);
        QCOMPARE(l, handle);
    }
}

// Checks that the painting agrees with handleRows(): it looks at the pixels on both sides of the
// handle's edge, where an error of one row would show.
void WidgetKitDialogsTest::scrollPaintsHandle()
{
    const QColor track(214, 214, 214);
    const QColor handle(174, 176, 164);
    ScrollBar bar;
    bar.resize(14, 400);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.setValue(300);
    QImage img = bar.grab().toImage();
    // Track 400, value 300, maximum 300, page step 100: the handle covers rows 300 to 399, so row
    // 299 is the last one of the bare track.
    QCOMPARE(img.pixelColor(5, 299), track);
    QCOMPARE(img.pixelColor(5, 300), handle);
    // The last column and row of the 14 by 400 bar, so the handle must reach the right and bottom
    // edges.
    QCOMPARE(img.pixelColor(13, 399), handle);
    bar.setValue(0);
    img = bar.grab().toImage();
    QCOMPARE(img.pixelColor(5, 0), handle);
    // At value 0 the handle covers rows 0 to 99, and row 100 is track again.
    QCOMPARE(img.pixelColor(5, 99), handle);
    QCOMPARE(img.pixelColor(5, 100), track);
    // Page step and maximum both 0: the track alone, no division by zero.
    bar.setRange(0, 0);
    bar.setPageStep(0);
    img = bar.grab().toImage();
    QCOMPARE(img.pixelColor(5, 0), track);
    QCOMPARE(img.pixelColor(5, 399), track);
}

void WidgetKitDialogsTest::scrollButtonsReachable()
{
    const QString res = QOvanUtil::getResourcePath();
    ScrollBar* bar = new ScrollBar;
    QWidget host;
    host.resize(30, 300);
    // From here host owns the bar and deletes it when the test ends. The bar is created without a
    // parent and moved afterwards, so its buttons have to work after a change of parent.
    bar->setParent(&host);
    bar->setGeometry(0, 0, 21, 300);
    // In the order every list page uses: down button first, up button last.
    bar->setImageDownallow(res + QStringLiteral("/image/button_close.png"));
    bar->setImageUpallow(res + QStringLiteral("/image/button_close.png"));
    bar->setImageUpallow(res + QStringLiteral("/image/button_close.png"));
    // Three calls but two buttons: setting the up picture a second time must not leave another
    // button on top of the first.
    QCOMPARE(bar->findChildren<QImageButton*>().size(), 2);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    bar->setRange(0, 500);
    bar->setPageStep(100);

    // childAt() returns the topmost visible child at a point, so this shows not only that the
    // button is there but that nothing covers it.
    QCOMPARE(bar->childAt(5, 2), static_cast<QWidget*>(bar->upButton()));
    QCOMPARE(bar->childAt(5, 297), static_cast<QWidget*>(bar->downButton()));
    // Each button takes 23 rows, the height of its picture. The track starts below the up button
    // at 23 and has 300 - 46 = 254 rows left.
    QCOMPARE(bar->trackRect(), QRect(0, 23, 21, 300 - 46));

    QTest::mouseClick(bar->downButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    // A click on an arrow moves by the same 20 as UP() and DOWN(); the page step of 100 plays no
    // part in it.
    QCOMPARE(bar->value(), 20);
    QTest::mouseClick(bar->downButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(bar->value(), 40);
    QTest::mouseClick(bar->upButton(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(bar->value(), 20);

    // The down button follows the bottom edge.
    bar->resize(21, 200);
    // bottom() is the last row inside the rectangle, so a button flush with the edge of a bar 200
    // high ends at 199.
    QCOMPARE(bar->downButton()->geometry().bottom(), 199);
}

// Setting the background and slider pictures must leave the painting as it was. The value is set
// to 40 first, so both the track and the handle are in the image that is compared.
void WidgetKitDialogsTest::scrollPicturesDrawNothing()
{
    const QString res = QOvanUtil::getResourcePath();
    ScrollBar bar;
    bar.resize(14, 200);
    bar.setRange(0, 100);
    bar.setPageStep(50);
    bar.setValue(40);
    const QImage before = bar.grab().toImage();
    bar.setImageBackground(res + QStringLiteral("/image/bg_pre_main.png"));
    bar.setImageSlider(res + QStringLiteral("/image/button_default.png"));
    bar.setImageSliderMiddle(res + QStringLiteral("/image/LINE.png"));
    QCOMPARE(bar.grab().toImage(), before);
}

// ---------------------------------------------------------------- delete confirmation

void WidgetKitDialogsTest::deleteQuestion_data()
{
    QTest::addColumn<QList<int>>("counts"); // one show per count; empty: shown without a count
    QTest::addColumn<QString>("question");
    const QString one = QStringLiteral("Are you sure you want to delete the task from the list?");
    const QString many = QStringLiteral("Are you sure you want to delete the tasks from the list?");
    // The singular is used for a count of exactly 1 and when no count was given. Every other
    // number, 0 and negative ones included, gets the plural.
    QTest::newRow("no count") << QList<int>() << one;
    QTest::newRow("1") << QList<int>{1} << one;
    QTest::newRow("2") << QList<int>{2} << many;
    QTest::newRow("0") << QList<int>{0} << many;
    QTest::newRow("negative") << QList<int>{-3} << many;
    // The two rows with several counts use one dialog more than once: the text must follow the
    // latest count in both directions, not stay at the first one.
    QTest::newRow("1 then 5") << QList<int>{1, 5} << many;
    QTest::newRow("5 then 1") << QList<int>{5, 1} << one;
}

void WidgetKitDialogsTest::deleteQuestion()
{
    QFETCH(QList<int>, counts);
    QFETCH(QString, question);
    DeleteTipDialog dlg;
    if (counts.isEmpty()) {
        dlg.show();
    }
    // Shows and hides the same dialog for each count, as a program does that keeps one dialog for
    // reuse.
    for (int c : counts) {
        dlg.SetDeleteCount(c);
        dlg.show();
        dlg.hide();
    }
    QCOMPARE(DeleteUi(&dlg).m_msg->text(), question);
}

// Only OK with the box ticked may turn the question off. The tick is ignored when the dialog is
// left in any other way, and OK without the tick writes no key.
void WidgetKitDialogsTest::deleteResult_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("storesOff"); // key_show_delete_tip written as false
    QTest::newRow("OK") << "ok" << false << 1 << false;
    QTest::newRow("OK ticked") << "ok" << true << 1 << true;
    QTest::newRow("Cancel") << "cancel" << false << 0 << false;
    QTest::newRow("Cancel ticked") << "cancel" << true << 0 << false;
    QTest::newRow("close ticked") << "close" << true << 0 << false;
    QTest::newRow("Escape ticked") << "escape" << true << 0 << false;
}

void WidgetKitDialogsTest::deleteResult()
{
    QFETCH(QString, action);
    QFETCH(bool, ticked);
    QFETCH(int, result);
    QFETCH(bool, storesOff);
    DeleteTipDialog dlg;
    dlg.SetDeleteCount(1);
    const DeleteUi ui(&dlg);
    // Set before exec(), so the tick must also survive the showing of the dialog.
    ui.checkBox->setChecked(ticked);
    whenShown([&] {
        QVERIFY(dlg.isVisible());
        if (action == QLatin1String("ok"))
            QTest::mouseClick(ui.m_btnOK, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        else if (action == QLatin1String("cancel"))
            QTest::mouseClick(ui.m_btnCancel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        else if (action == QLatin1String("close"))
            QTest::mouseClick(ui.m_btnClose, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        else
            QTest::keyClick(&dlg, Qt::Key_Escape);
    });
    // 1 and 0 are the values of QDialog::Accepted and QDialog::Rejected. The click queued above
    // runs within this call.
    QCOMPARE(dlg.exec(), result);
    QCOMPARE(stored("key_show_delete_tip"), storesOff);
    // In the rows that store nothing this reads the default, which is true: the question goes on
    // being asked.
    QCOMPARE(value(KEY_SHOW_DELETE_TIP).toBool(), !storesOff);
}

void WidgetKitDialogsTest::deleteLayoutAndDrag()
{
    DeleteTipDialog dlg;
    const DeleteUi ui(&dlg);
    QCOMPARE(dlg.size(), QSize(449, 187));
    QCOMPARE(ui.m_btnClose->pos(), QPoint(10, 8));
    // The title is centred: (449 - 311) / 2 = 69, which leaves 69 columns on each side.
    QCOMPARE(ui.m_title->geometry(), QRect((449 - 311) / 2, 5, 311, 16));
    QCOMPARE(ui.m_title->text(), QStringLiteral("Reelkit"));
    QCOMPARE(ui.m_btnOK->btnText(), QStringLiteral("OK"));
    QCOMPARE(ui.m_btnCancel->btnText(), QStringLiteral("Cancel"));
    QCOMPARE(ui.m_iconImageWidget->size(), QSize(46, 46));
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);

    dlg.move(200, 150);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QPoint start = dlg.pos();
    const QPoint p(200, 20);
    sendMouse(&dlg, QEvent::MouseButtonPress, p, globalOf(&dlg, p), Qt::LeftButton, Qt::LeftButton);
    // The local point stays the same and only the screen position changes, by (30, 40). The dialog
    // has to follow the screen position, because the local one shifts as soon as the window moves
    // under the pointer.
    sendMouse(&dlg, QEvent::MouseMove, p, globalOf(&dlg, p) + QPoint(30, 40), Qt::NoButton, Qt::LeftButton);
    sendMouse(&dlg, QEvent::MouseButtonRelease, p, globalOf(&dlg, p), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(dlg.pos(), start + QPoint(30, 40));
}

// ---------------------------------------------------------------- close confirmation

void WidgetKitDialogsTest::closeOk_data()
{
    QTest::addColumn<bool>("exit");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("tray") << false << false;
    QTest::newRow("tray, don't ask") << false << true;
    QTest::newRow("exit") << true << false;
    QTest::newRow("exit, don't ask") << true << true;
}

// Order matters on OK: both answers are stored first, then emitResult goes out, and only then does
// the dialog hide. A receiver can therefore read the settings to decide between tray and exit.
void WidgetKitDialogsTest::closeOk()
{
    QFETCH(bool, exit);
    QFETCH(bool, ticked);
    CloseTipDialog dlg;
    const CloseUi ui(&dlg);
    dlg.show();
    (exit ? ui.m_btnRadioExit : ui.m_btnRadioMin)->setChecked(true);
    ui.m_checkBox->setChecked(ticked);
    // The receiver sees both answers stored, while the dialog is still up.
    int results = 0;
    // The signal and the receiver are in the same thread, so the lambda runs inside the click and
    // results is already final when mouseClick() returns.
    connect(&dlg, &CloseTipDialog::emitResult, this, [&] {
        ++results;
        QCOMPARE(value(KEY_CLOSE_TO_TRAY).toBool(), !exit);
        QCOMPARE(value(KEY_SHOW_CLOSE_TIP).toBool(), !ticked);
        QVERIFY(dlg.isVisible());
    });
    QTest::mouseClick(ui.m_btnOK, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(results, 1);
    // Both keys must really be written, even when the answer equals the default; value() alone
    // could not show that.
    QVERIFY(stored("key_close_to_tray"));
    QVERIFY(stored("key_show_close_tip"));
    QCOMPARE(value(KEY_CLOSE_TO_TRAY).toBool(), !exit);
    QCOMPARE(value(KEY_SHOW_CLOSE_TIP).toBool(), !ticked);
    QVERIFY(!dlg.isVisible());
    // The box is cleared once the dialog has been confirmed, so the next showing does not start
    // with the old tick.
    QVERIFY(!ui.m_checkBox->isChecked());
}

void WidgetKitDialogsTest::closeCancelStoresNothing_data()
{
    QTest::addColumn<bool>("viaClose");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close button") << true;
}

// Changes both answers before leaving, so there is something that could be stored by mistake.
void WidgetKitDialogsTest::closeCancelStoresNothing()
{
    QFETCH(bool, viaClose);
    CloseTipDialog dlg;
    const CloseUi ui(&dlg);
    QSignalSpy results(&dlg, SIGNAL(emitResult()));
    dlg.show();
    ui.m_btnRadioExit->setChecked(true);
    ui.m_checkBox->setChecked(true);
    QTest::mouseClick(viaClose ? ui.m_btnClose : ui.m_btnCancel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!dlg.isVisible());
    QCOMPARE(results.count(), 0);
    // The store was empty at the start, so this also shows that building and showing the dialog
    // writes nothing.
    QVERIFY(store().allKeys().isEmpty());
}

// The stored choice is read when the dialog is built, not each time it is shown. A choice left by
// Cancel therefore stays visible in the same object while the store keeps the old one.
void WidgetKitDialogsTest::closeKeepsUnconfirmedChoice()
{
    set(KEY_CLOSE_TO_TRAY, false);
    CloseTipDialog dlg;
    const CloseUi ui(&dlg);
    QVERIFY(ui.m_btnRadioExit->isChecked());
    QVERIFY(!ui.m_btnRadioMin->isChecked());
    QVERIFY(!ui.m_checkBox->isChecked());

    set(KEY_CLOSE_TO_TRAY, true);
    CloseTipDialog again;
    QVERIFY(CloseUi(&again).m_btnRadioMin->isChecked());
    CloseUi(&again).m_btnRadioExit->setChecked(true);
    QTest::mouseClick(CloseUi(&again).m_btnCancel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // Shown again: the choice left by Cancel, not the stored one.
    again.show();
    QVERIFY(CloseUi(&again).m_btnRadioExit->isChecked());
    QCOMPARE(value(KEY_CLOSE_TO_TRAY).toBool(), true);
}

void WidgetKitDialogsTest::closeLayout()
{
    CloseTipDialog dlg;
    const CloseUi ui(&dlg);
    QCOMPARE(dlg.size(), QSize(329, 163));
    QCOMPARE(ui.m_btnClose->pos(), QPoint(10, 8));
    // Centred like the title of the delete dialog: (329 - 271) / 2 = 29.
    QCOMPARE(ui.m_title->geometry(), QRect(29, 5, 271, 20));
    QCOMPARE(ui.m_btnOK->btnText(), QStringLiteral("OK"));
    QCOMPARE(ui.m_btnCancel->btnText(), QStringLiteral("Cancel"));
    QCOMPARE(ui.m_btnOK->size(), QSize(61, 23));
    QCOMPARE(ui.m_title->text(), QStringLiteral("Close"));
}

// ---------------------------------------------------------------- preferences dialog

void WidgetKitDialogsTest::preferencesShownAndStored_data()
{
    QTest::addColumn<QVariant>("updateTime");   // invalid: not stored
    QTest::addColumn<QVariant>("maxTasks");
    QTest::addColumn<QVariant>("closeToTray");
    QTest::addColumn<int>("updateIndex");
    QTest::addColumn<int>("maxIndex");
    QTest::addColumn<bool>("minChecked");
    QTest::addColumn<int>("storedUpdate");
    QTest::addColumn<int>("storedMax");
    // With nothing stored, the dialog shows a check every 7 days (index 2), 5 tasks (index 4) and
    // the tray, and OK then writes these values.
    QTest::newRow("defaults") << QVariant() << QVariant() << QVariant() << 2 << 4 << true << 7 << 5;
    QTest::newRow("never") << QVariant(0) << QVariant(1) << QVariant(true) << 0 << 0 << true << 0 << 1;
    QTest::newRow("every day") << QVariant(1) << QVariant(15) << QVariant(false) << 1 << 14 << false << 1 << 15;
    QTest::newRow("every month, all") << QVariant(30) << QVariant(16) << QVariant(true) << 3 << 15 << true << 30 << 16;
    // The list offers only 0, 1, 7 and 30 days. An interval of 5 matches none of them and falls
    // back to index 0, so OK stores 0 in its place.
    QTest::newRow("interval 5") << QVariant(5) << QVariant(3) << QVariant(true) << 0 << 2 << true << 0 << 3;
    // The index is the number of tasks less 1, held at 15, the entry "all". So 40 is shown as
    // "all" and stored as 16.
    QTest::newRow("more than all") << QVariant(7) << QVariant(40) << QVariant(false) << 2 << 15 << false << 7 << 16;
    // 0 tasks has no entry, so nothing is selected (index -1). Stored as index + 1, this gives 0
    // again and the setting is not changed by OK.
    QTest::newRow("no tasks") << QVariant(7) << QVariant(0) << QVariant(true) << 2 << -1 << true << 7 << 0;
}

void WidgetKitDialogsTest::preferencesShownAndStored()
{
    QFETCH(QVariant, updateTime);
    QFETCH(QVariant, maxTasks);
    QFETCH(QVariant, closeToTray);
    QFETCH(int, updateIndex);
    QFETCH(int, maxIndex);
    QFETCH(bool, minChecked);
    QFETCH(int, storedUpdate);
    QFETCH(int, storedMax);
    // An invalid QVariant leaves the key out of the store, so the dialog has to work from the
    // default.
    if (updateTime.isValid())
        set(KEY_UPDATE_TIME, updateTime);
    if (maxTasks.isValid())
        set(KEY_MAXTASK_NUMBER, maxTasks);
    if (closeToTray.isValid())
        set(KEY_CLOSE_TO_TRAY, closeToTray);

    PreferencesDialog dlg;
    const PrefsUi ui(&dlg);
    QCOMPARE(ui.m_comboUpdata->count(), 4);
    QCOMPARE(ui.m_comboMaxTask->count(), 16);
    QCOMPARE(ui.m_comboMaxTask->itemText(15), QStringLiteral("all"));
    QCOMPARE(ui.m_comboUpdata->currentIndex(), updateIndex);
    QCOMPARE(ui.m_comboMaxTask->currentIndex(), maxIndex);
    QCOMPARE(ui.m_btnRadioMin->isChecked(), minChecked);
    QCOMPARE(ui.m_btnRadioExit->isChecked(), !minChecked);
    QCOMPARE(ui.m_textEditDown->toPlainText(), value(KEY_DOWNLOAD_PATH).toString());
    QCOMPARE(ui.m_textEditConvert->toPlainText(), value(KEY_CONVERTER_PATH).toString());

    whenShown([&] { QTest::mouseClick(ui.m_btnOK, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); });
    QCOMPARE(dlg.exec(), int(QDialog::Accepted));
    QCOMPARE(value(KEY_UPDATE_TIME), QVariant(storedUpdate));
    QCOMPARE(value(KEY_MAXTASK_NUMBER), QVariant(storedMax));
    QCOMPARE(value(KEY_CLOSE_TO_TRAY), QVariant(minChecked));

    // A second opening starts from the stored values again.
    PreferencesDialog second;
    QCOMPARE(PrefsUi(&second).m_btnRadioMin->isChecked(), minChecked);
    // The same rule worked out from the stored number: 16 gives 16 - 1 = 15, and 0 gives no
    // selection.
    QCOMPARE(PrefsUi(&second).m_comboMaxTask->currentIndex(), storedMax >= 1 ? qMin(storedMax, 16) - 1 : -1);
}

// The path contains markup on purpose. If the field took it as rich text, the tags would vanish
// from toPlainText() and OK would store a different folder.
void WidgetKitDialogsTest::preferencesFoldersArePlainText()
{
    const QString down = QStringLiteral("/tmp/<b>bold</b> & more");
    set(KEY_DOWNLOAD_PATH, down);
    set(KEY_CONVERTER_PATH, QStringLiteral("/srv/conv"));
    PreferencesDialog dlg;
    const PrefsUi ui(&dlg);
    QCOMPARE(ui.m_textEditDown->toPlainText(), down);
    // Read-only blocks typing, not calls from code, so this changes the field as a chosen folder
    // would.
    ui.m_textEditConvert->setPlainText(QStringLiteral("/srv/other"));
    whenShown([&] { QTest::mouseClick(ui.m_btnOK, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10)); });
    dlg.exec();
    QCOMPARE(value(KEY_DOWNLOAD_PATH).toString(), down);
    QCOMPARE(value(KEY_CONVERTER_PATH).toString(), QStringLiteral("/srv/other"));
}

// The Default button works in two ways: the warning flags are stored at once, while the other
// settings are only shown and still need OK. Cancel must therefore keep the first and drop the
// second.
void WidgetKitDialogsTest::preferencesDefaultThenCancel()
{
    set(KEY_UPDATE_TIME, 30);
    set(KEY_MAXTASK_NUMBER, 3);
    set(KEY_CLOSE_TO_TRAY, false);
    set(KEY_DOWNLOAD_PATH, QStringLiteral("/data/down"));
    set(KEY_CONVERTER_PATH, QStringLiteral("/data/conv"));
    // All settings start away from their defaults, so each change, and each value that must not
    // change, can be seen. For example 30 days is index 3, while the default is index 2.
    for (auto kind : {KEY_SHOW_DELETE_TIP, KEY_SHOW_CLOSE_TIP, KEY_SHOW_SUCCESS_NOTE})
        set(kind, false);

    PreferencesDialog dlg;
    const PrefsUi ui(&dlg);
    whenShown([&] {
        QTest::mouseClick(ui.m_btnDefault, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // The defaults are shown ...
        QCOMPARE(ui.m_comboUpdata->currentIndex(), 2);
        QCOMPARE(ui.m_comboMaxTask->currentIndex(), 4);
        QVERIFY(ui.m_btnRadioMin->isChecked());
        const Preferences* p = Preferences::Instance();
        QCOMPARE(ui.m_textEditDown->toPlainText(), p->GetDefaultPreferences(KEY_DOWNLOAD_PATH).toString());
        QCOMPARE(ui.m_textEditConvert->toPlainText(), p->GetDefaultPreferences(KEY_CONVERTER_PATH).toString());
        QTest::mouseClick(ui.m_btnCancel, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    });
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    // ... but only the warning flags were stored.
    QCOMPARE(value(KEY_UPDATE_TIME).toInt(), 30);
    QCOMPARE(value(KEY_MAXTASK_NUMBER).toInt(), 3);
    QCOMPARE(value(KEY_CLOSE_TO_TRAY).toBool(), false);
    QCOMPARE(value(KEY_DOWNLOAD_PATH).toString(), QStringLiteral("/data/down"));
    QCOMPARE(value(KEY_CONVERTER_PATH).toString(), QStringLiteral("/data/conv"));
    for (auto kind : {KEY_SHOW_DELETE_TIP, KEY_SHOW_CLOSE_TIP, KEY_SHOW_SUCCESS_NOTE})
        QCOMPARE(value(kind).toBool(), true);
}

// Reset turns the warnings back on at once, even if the dialog is then closed without OK. It must
// not carry other open changes along with it.
void WidgetKitDialogsTest::preferencesResetThenCancel()
{
    for (auto kind : {KEY_SHOW_DELETE_TIP, KEY_SHOW_CLOSE_TIP, KEY_SHOW_SUCCESS_NOTE})
        set(kind, false);
    set(KEY_MAXTASK_NUMBER, 9);
    PreferencesDialog dlg;
    const PrefsUi ui(&dlg);
    whenShown([&] {
        QTest::mouseClick(ui.m_btnDownload, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // Index 0 would be stored as 1 task. The check at the end for 9 shows that this open
        // choice was dropped.
        ui.m_comboMaxTask->setCurrentIndex(0);
        QTest::mouseClick(ui.m_btnReset, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseClick(ui.m_btnClose, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    });
    dlg.exec();
    for (auto kind : {KEY_SHOW_DELETE_TIP, KEY_SHOW_CLOSE_TIP, KEY_SHOW_SUCCESS_NOTE}) {
        QCOMPARE(value(kind), QVariant(true));
    }
    QCOMPARE(value(KEY_MAXTASK_NUMBER).toInt(), 9);
}

void WidgetKitDialogsTest::preferencesRepairAndPages()
{
    set(KEY_UPDATE_TIME, 1);
    PreferencesDialog dlg;
    const PrefsUi ui(&dlg);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Taken after the dialog is up, so the comparison below covers just the clicks that follow.
    const QStringList keysBefore = store().allKeys();
    QVERIFY(ui.m_generalWid->isVisible());
    // The button of the page on show is disabled, which marks it as the current one.
    QVERIFY(!ui.m_btnGeneral->isEnabled());

    const struct {
        QImageButton* button;
        // General comes last because it is the page open at the start. Its button is disabled
        // then, and a click on it would do nothing; in this order each click really changes the
        // page.
        QWidget* page;
    } pages[] = {{ui.m_btnDownload, ui.m_downWid}, {ui.m_btnLocation, ui.m_locationWid}, {ui.m_btnGeneral, ui.m_generalWid}};
    for (const auto& shown : pages) {
        QTest::mouseClick(shown.button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        for (const auto& p : pages) {
            QCOMPARE(p.page->isVisible(), p.page == shown.page);
            QCOMPARE(p.button->isEnabled(), p.page != shown.page);
        }
        // Tries again for a while with the event loop running, because the page need not be at its
        // final place right after the click.
        QTRY_COMPARE(shown.page->geometry(), QRect(2, 70, 441, 256));
    }
    QTest::mouseClick(ui.m_btnDownload, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseClick(ui.m_btnRepair, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(dlg.isVisible());
    // Repair neither closes the dialog nor adds or removes a key, and the stored interval keeps
    // its value of 1.
    QCOMPARE(store().allKeys(), keysBefore);
    QCOMPARE(value(KEY_UPDATE_TIME).toInt(), 1);
}

void WidgetKitDialogsTest::preferencesLayout()
{
    PreferencesDialog dlg;
    const PrefsUi ui(&dlg);
    QCOMPARE(dlg.size(), QSize(445, 410));
    // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
    QCOMPARE(dlg.minimumSize(), dlg.maximumSize());
    QCOMPARE(ui.m_btnClose->pos(), QPoint(10, 8));
    QCOMPARE(ui.m_title->geometry(), QRect(72, 5, 301, 16));
    QCOMPARE(ui.m_btnGeneral->btnText(), QStringLiteral("General"));
    QCOMPARE(ui.m_btnReset->btnText(), QStringLiteral("Reset warning"));
    QCOMPARE(ui.m_btnDownChange->btnText(), QStringLiteral("Change"));
    QCOMPARE(ui.m_btnConChange->btnText(), QStringLiteral("Change"));
    QCOMPARE(ui.m_comboUpdata->styleSheet(), QString());
    QCOMPARE(ui.m_comboMaxTask->styleSheet(), QString());
    QVERIFY(ui.m_textEditDown->isReadOnly());
    // 441 is the dialog's width of 445 less 2 columns on each side, which fits the page position
    // of x = 2.
    QCOMPARE(ui.m_generalWid->size(), QSize(441, 256));
}

void WidgetKitDialogsTest::preferencesChooserStart_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("start");
    QTemporaryDir* dir = new QTemporaryDir; // lives for the test run
    // Only a and a/b are created. The path a/x/y in the second row therefore has two missing
    // levels.
    QDir().mkpath(dir->filePath(QStringLiteral("a/b")));
    QTest::newRow("existing folder") << dir->filePath(QStringLiteral("a/b")) << dir->filePath(QStringLiteral("a/b"));
    // Goes up to the nearest folder that exists: a/x/y and a/x are missing, so the chooser starts
    // in a.
    QTest::newRow("not made yet") << dir->filePath(QStringLiteral("a/x/y")) << dir->filePath(QStringLiteral("a"));
    QTest::newRow("trailing slash") << dir->filePath(QStringLiteral("a/b/")) << dir->filePath(QStringLiteral("a/b"));
    QTest::newRow("empty") << QString() << QDir::homePath();
    // A relative path is not looked up against the working directory; like an empty field, it
    // leads to the home folder.
    QTest::newRow("relative") << QStringLiteral("down/here") << QDir::homePath();
}

void WidgetKitDialogsTest::preferencesChooserStart()
{
    QFETCH(QString, field);
    QFETCH(QString, start);
    QCOMPARE(PreferencesDialog::chooserStartFolder(field), start);
}

// Opens the real folder chooser twice, first cancelling it and then picking a folder. The field
// follows the choice, while the store waits for OK.
void WidgetKitDialogsTest::preferencesChangeFolder()
{
    QTemporaryDir dir;
    const QString current = dir.filePath(QStringLiteral("current"));
    const QString chosen = dir.filePath(QStringLiteral("chosen"));
    QDir().mkpath(current);
    QDir().mkpath(chosen);
    set(KEY_DOWNLOAD_PATH, current);
    PreferencesDialog dlg;
    const PrefsUi ui(&dlg);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::mouseClick(ui.m_btnLocation, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));

    // Answers the folder chooser once it is up: cancel it, or pick a folder.
    auto answer = [&](const QString& pick, QString* startedIn) {
        QTimer* poll = new QTimer(this);
        // Captures by value, because answer() has returned by the time the timer fires and its
        // parameters are gone. Only the target of startedIn must live on, and it belongs to the
        // test function.
        connect(poll, &QTimer::timeout, this, [=] {
            auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The chooser is not open yet, or another modal window is in front; the timer simply
            // tries again 20 ms later.
            if (!chooser)
                return;
            // Stopped before the chooser is answered, so a chooser is never answered twice by the
            // same timer.
            poll->stop();
            // The timer is still in the middle of its own signal here, so it may only be deleted
            // later, from the event loop.
            poll->deleteLater();
            *startedIn = chooser->directory().absolutePath();
            if (pick.isEmpty()) {
                chooser->reject();
            } else {
                chooser->setDirectory(pick);
                // QFileDialog makes accept() protected, while it is public in QDialog. The cast
                // gives access to it, and since the method is virtual, the chooser's own version
                // still runs.
                static_cast<QDialog*>(chooser)->accept();
            }
        });
        poll->start(20);
    };

    QString startedIn;
    // Has to come before the click: the chooser runs its own event loop inside mouseClick(), which
    // returns only after the timer has answered it. An empty pick means cancel.
    answer(QString(), &startedIn);
    QTest::mouseClick(ui.m_btnDownChange, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The chooser opens in the folder shown in the field, and after Cancel the field keeps that
    // folder.
    QCOMPARE(startedIn, current);
    QCOMPARE(ui.m_textEditDown->toPlainText(), current);

    answer(chosen, &startedIn);
    QTest::mouseClick(ui.m_btnDownChange, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(ui.m_textEditDown->toPlainText(), chosen);
    // Nothing is stored before OK.
    QCOMPARE(value(KEY_DOWNLOAD_PATH).toString(), current);
}

REELKIT_TEST_MAIN(WidgetKitDialogsTest)
#include "tst_widgetkit_dialogs.moc"
