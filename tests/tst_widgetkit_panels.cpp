// Image panels and image dialogs: picture loads, the message label's and
// icon's places, the drag band, and the toast's fade.
#include "qimagedialog.h"
#include "qimagewidget.h"
#include "testenv.h"
#include "widgetkit_fixtures.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

using namespace WidgetKitFixtures;

// Drives QImageWidget and QImageDialog as real widgets and checks the sizes, child positions,
// painted pixels, window moves and opacity that come out. The first slot paints small
// single-colour pictures into a temporary folder, and the later slots load them by name, so a
// wrong picture or place shows up as a wrong colour. Where a slot has a _data partner, Qt Test
// runs it once per row with those inputs and expected results. The toast tests share one instance
// handed out by GetSingle, which dies with the parent that first asked for it. Each of them
// therefore makes its own local parent, so the next test starts with a fresh toast.
class WidgetKitPanelsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void panelPicture_data();
    void panelPicture();
    void panelReplacesPicture();

    void dialogGeometry_data();
    void dialogGeometry();
    void dialogFailedBackgroundKeepsSize();
    void dialogIsOwnWindow();

    void dragBand_data();
    void dragBand();

    void toastIsShared();
    void toastFollowsItsParent();
    void toastFadeSteps();
    void toastRestartWhileFading();
    void toastFadesByItself();

private:
    // Joins the name to the temporary folder without looking at the disk, so it also gives a
    // usable path for a file that is meant to be missing.
    QString pic(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    // Lives as long as the test object and removes the folder with its pictures when destroyed, so
    // nothing has to be deleted by hand.
    QTemporaryDir m_dir;
};

void WidgetKitPanelsTest::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the other test functions, so they can rely on
    // these pictures being there.
    QVERIFY(m_dir.isValid());
    writePlain(m_dir.path(), "bg400x200.png", QColor(30, 60, 90), 400, 200);
    // The odd height makes the quarter, half and centring divisions leave a remainder, which pins
    // down how the dialog rounds.
    writePlain(m_dir.path(), "bg300x101.png", QColor(30, 60, 90), 300, 101);
    writePlain(m_dir.path(), "icon32.png", QColor(200, 100, 0), 32, 32);
    writePlain(m_dir.path(), "icon40x20.png", QColor(200, 100, 0), 40, 20);
    writePlain(m_dir.path(), "red.png", QColor(220, 0, 0), 20, 10);
    writePlain(m_dir.path(), "green.png", QColor(0, 220, 0), 30, 30);
}

void WidgetKitPanelsTest::panelPicture_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QSize>("size");
    QTest::newRow("fixed size takes the picture's") << "red.png" << true << true << QSize(20, 10);
    QTest::newRow("free size stays") << "red.png" << false << true << QSize(70, 50);
    // The failing rows pass fixed as true, the setting that would change the size, so an unchanged
    // 70 x 50 shows that a failed load leaves the panel alone.
    QTest::newRow("missing file: false, size stays") << "missing.png" << true << false << QSize(70, 50);
    QTest::newRow("not a picture: false, size stays") << "notapicture.png" << true << false << QSize(70, 50);
}

void WidgetKitPanelsTest::panelPicture()
{
    QFETCH(QString, picture);
    QFETCH(bool, fixed);
    QFETCH(bool, result);
    QFETCH(QSize, size);
    // Written again for each row. The content opens like a GIF but holds no picture, so the load
    // gets as far as an existing file and must fail on decoding.
    QFile junk(pic("notapicture.png"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("GIF89a? no");
    junk.close();
    QImageWidget w;
    w.resize(70, 50);
    QCOMPARE(w.SetImageBackgroud(m_dir.filePath(picture), fixed), result);
    QCOMPARE(w.size(), size);
    if (result) {
        // The picture is stretched over the whole panel.
        const QImage img = grabImage(&w);
        QCOMPARE(QColor(img.pixel(0, 0)), QColor(220, 0, 0));
        // In the free-size row this is pixel (69, 49), far outside the 20 x 10 picture, so it is
        // red only if the picture was scaled up.
        QCOMPARE(QColor(img.pixel(size.width() - 1, size.height() - 1)), QColor(220, 0, 0));
    }
}

void WidgetKitPanelsTest::panelReplacesPicture()
{
    QImageWidget w;
    QVERIFY(w.SetImageBackgroud(pic("red.png"), true));
    QVERIFY(w.SetImageBackgroud(pic("green.png"), true));
    QCOMPARE(w.size(), QSize(30, 30));
    // Pixel (5, 5) lies inside both the 20 x 10 and the 30 x 30 picture, so a leftover of the
    // first one would show as red.
    QCOMPARE(QColor(grabImage(&w).pixel(5, 5)), QColor(0, 220, 0));
    QVERIFY(!QImageWidget::GetApplicationPath().isEmpty());
    // Callers can append a file name directly, because the path already ends with the platform's
    // separator.
    QVERIFY(QImageWidget::GetApplicationPath().endsWith(QDir::separator()));
}

void WidgetKitPanelsTest::dialogGeometry_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QPoint>("iconPos");
    QTest::addColumn<QRect>("label");
    // QRect built from two points includes both corners, so this label is 370 x 100. It starts at
    // x 30 and runs to the right edge; its top is 200 / 4 = 50 and its height 200 / 2 = 100.
    QTest::newRow("400x200 without icon") << "bg400x200.png" << "" << QPoint() << QRect(QPoint(30, 50), QPoint(399, 149));
    // With an icon the label starts 20 past it, 30 + 32 + 20 = 82, and ends 30 short of the right
    // edge, 399 - 30 = 369. The icon is centred in height: (200 - 32) / 2 = 84.
    QTest::newRow("400x200 with 32x32 icon") << "bg400x200.png" << "icon32.png" << QPoint(30, 84)
                                             << QRect(QPoint(82, 50), QPoint(369, 149));
    // The divisions round down: the top is 101 / 4 = 25 and the height 101 / 2 = 50, which gives
    // rows 25 to 74.
    QTest::newRow("300x101 without icon (odd height)") << "bg300x101.png" << "" << QPoint()
                                                       << QRect(QPoint(30, 25), QPoint(299, 74));
    QTest::newRow("300x101 with 40x20 icon") << "bg300x101.png" << "icon40x20.png" << QPoint(30, 40)
                                             << QRect(QPoint(90, 25), QPoint(269, 74));
}

void WidgetKitPanelsTest::dialogGeometry()
{
    QFETCH(QString, background);
    QFETCH(QString, icon);
    QFETCH(QPoint, iconPos);
    QFETCH(QRect, label);
    QImageDialog d;
    QVERIFY(d.SetImageBackgroud(m_dir.filePath(background)));
    QCOMPARE(d.size(), QImage(m_dir.filePath(background)).size());
    if (!icon.isEmpty())
        d.setIconImage(m_dir.filePath(icon));
    d.setLabMessage("The new task has been added to download queue successfully!");
    // Rendering comes before the geometry checks, so places that are settled as late as the first
    // paint are covered too.
    const QImage img = grabImage(&d);
    QCOMPARE(d.messageLabel()->geometry(), label);
    QVERIFY(d.messageLabel()->wordWrap());
    if (!icon.isEmpty()) {
        QVERIFY(d.iconWidget());
        QCOMPARE(d.iconWidget()->pos(), iconPos);
        QCOMPARE(d.iconWidget()->size(), QImage(m_dir.filePath(icon)).size());
        QCOMPARE(QColor(img.pixel(iconPos + QPoint(2, 2))), QColor(200, 100, 0));
    } else {
        QVERIFY(!d.iconWidget());
    }
    // This point is left of the icon and label, which start at x 30, so the background itself must
    // show here.
    QCOMPARE(QColor(img.pixel(5, 5)), QColor(30, 60, 90));
}

void WidgetKitPanelsTest::dialogFailedBackgroundKeepsSize()
{
    QImageDialog d;
    QVERIFY(d.SetImageBackgroud(pic("bg400x200.png")));
    QVERIFY(!d.SetImageBackgroud(pic("missing.png")));
    QCOMPARE(d.size(), QSize(400, 200));
    // After a failed load the dialog keeps the old size but no longer counts as having a
    // background, so size alone does not tell whether a picture is loaded.
    QVERIFY(!d.hasBackground());
}

void WidgetKitPanelsTest::dialogIsOwnWindow()
{
    // Given a parent, the dialog is still a frameless window of its own.
    QWidget parent;
    QImageDialog d(&parent);
    // The frameless flag is just a hint. Without a window type beside it, a widget with a parent
    // would be embedded in that parent.
    QVERIFY(d.isWindow());
    QVERIFY(d.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(d.testAttribute(Qt::WA_TranslucentBackground));
}

void WidgetKitPanelsTest::dragBand_data()
{
    QTest::addColumn<int>("pressY");
    // Held as int and cast back in the test, which spares this file a metatype declaration for
    // Qt::MouseButton.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("canDrag");
    QTest::addColumn<bool>("moves");
    QTest::newRow("top row does not move") << 0 << int(Qt::LeftButton) << true << false;
    QTest::newRow("1 below the top moves") << 1 << int(Qt::LeftButton) << true << true;
    QTest::newRow("10 below the top moves") << 10 << int(Qt::LeftButton) << true << true;
    // Row 36 is the last that drags and row 37 the first that does not. With row 0 excluded, the
    // band is 1 to 36 inclusive.
    QTest::newRow("36 below the top moves") << 36 << int(Qt::LeftButton) << true << true;
    QTest::newRow("37 below the top does not") << 37 << int(Qt::LeftButton) << true << false;
    QTest::newRow("40 below the top does not") << 40 << int(Qt::LeftButton) << true << false;
    QTest::newRow("right button does not") << 10 << int(Qt::RightButton) << true << false;
    QTest::newRow("dragging turned off") << 10 << int(Qt::LeftButton) << false << false;
}

void WidgetKitPanelsTest::dragBand()
{
    QFETCH(int, pressY);
    QFETCH(int, button);
    QFETCH(bool, canDrag);
    QFETCH(bool, moves);
    QImageDialog d;
    QVERIFY(d.SetImageBackgroud(pic("bg400x200.png")));
    d.setCanGrad(canDrag);
    d.move(100, 100);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // Read back after the window is exposed, because a window manager may put it somewhere other
    // than (100, 100).
    const QPoint start = d.pos();
    const QPoint local(50, pressY);
    const Qt::MouseButton b = Qt::MouseButton(button);
    QMouseEvent press(QEvent::MouseButtonPress, local, d.mapToGlobal(local), b, b, Qt::NoModifier);
    QApplication::sendEvent(&d, &press);
    const QPoint to = local + QPoint(40, 25);
    // The global point is worked out before the event is delivered, while the window is still at
    // its start, so the cursor has travelled exactly (40, 25). A move names no causing button; the
    // held one is in the buttons argument.
    QMouseEvent move(QEvent::MouseMove, to, d.mapToGlobal(to), Qt::NoButton, b, Qt::NoModifier);
    QApplication::sendEvent(&d, &move);
    QCOMPARE(d.pos(), moves ? start + QPoint(40, 25) : start);
    // After the release a move goes nowhere.
    QMouseEvent release(QEvent::MouseButtonRelease, to, d.mapToGlobal(to), b, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &release);
    const QPoint after = d.pos();
    const QPoint further = to + QPoint(10, 10);
    // Mapped from the window's present position and 10 further each way, so a drag still in
    // progress would shift the window.
    QMouseEvent move2(QEvent::MouseMove, further, d.mapToGlobal(further), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&d, &move2);
    QCOMPARE(d.pos(), after);
}

void WidgetKitPanelsTest::toastIsShared()
{
    QWidget a, b;
    QImageDialog* t1 = QImageDialog::GetSingle(&a);
    QImageDialog* t2 = QImageDialog::GetSingle(&b);
    QCOMPARE(t1, t2);
    // The second call ignores its parent argument. This holds only if no toast is alive when the
    // test begins, otherwise the parent would be an earlier page.
    QCOMPARE(t1->parentWidget(), &a);
}

void WidgetKitPanelsTest::toastFollowsItsParent()
{
    // QPointer clears itself when the object is destroyed, so the check after the block is valid
    // where a plain pointer would dangle.
    QPointer<QImageDialog> first;
    {
        QWidget page;
        first = QImageDialog::GetSingle(&page);
        QVERIFY(first);
    }
    // The page took its toast with it; the next call makes a fresh one
    // instead of handing out freed memory.
    QVERIFY(first.isNull());
    QWidget other;
    QImageDialog* next = QImageDialog::GetSingle(&other);
    QVERIFY(next);
    QCOMPARE(next->parentWidget(), &other);
    next->setLabMessage("still works");
    QCOMPARE(next->messageLabel()->text(), QString("still works"));
}

void WidgetKitPanelsTest::toastFadeSteps()
{
    QWidget page;
    QImageDialog* toast = QImageDialog::GetSingle(&page);
    QVERIFY(toast->SetImageBackgroud(pic("bg400x200.png")));
    // A value other than 1.0 beforehand, so the full opacity checked below must come from starting
    // the fade.
    toast->setWindowOpacity(0.3);
    toast->setTranslucentStart();
    QVERIFY(!toast->isVisible()); // starting the fade does not show it
    toast->show();
    QCOMPARE(toast->windowOpacity(), 1.0);
    QVERIFY(toast->fadeTimer()->isActive());
    QCOMPARE(toast->fadeTimer()->interval(), 1500);

    // Each step takes a tenth off; the first switches to 200 ms steps; the
    // step that finds the opacity below 0.1 hides the toast and stops.
    qreal previous = toast->windowOpacity();
    int steps = 0;
    // UpdateTime is called by hand and no events are processed in the loop, so the real timer adds
    // no steps. The limit of 20 ends the loop if the toast fails to hide.
    while (toast->isVisible() && steps < 20) {
        toast->UpdateTime();
        ++steps;
        const qreal now = toast->windowOpacity();
        if (toast->isVisible()) {
            QVERIFY2(previous >= 0.1, qPrintable(QString::number(previous)));
            QVERIFY2(qAbs(previous - 0.1 - now) < 0.01, qPrintable(QString("%1 -> %2").arg(previous).arg(now)));
            QCOMPARE(toast->fadeTimer()->interval(), 200);
            QVERIFY(toast->fadeTimer()->isActive());
        } else {
            QVERIFY2(previous < 0.1, qPrintable(QString::number(previous)));
        }
        previous = now;
    }
    // Full opacity, then ten steps down: hidden at about 1.5 s + 10 x 0.2 s.
    QVERIFY2(steps == 10 || steps == 11, qPrintable(QString::number(steps)));
    QVERIFY(!toast->fadeTimer()->isActive());
    QVERIFY(toast->windowOpacity() >= 0.0);
}

void WidgetKitPanelsTest::toastRestartWhileFading()
{
    QWidget page;
    QImageDialog* toast = QImageDialog::GetSingle(&page);
    toast->show();
    toast->setTranslucentStart();
    // Four steps bring the opacity from 1.0 to about 0.6, clearly under the 0.7 checked next.
    for (int i = 0; i < 4; ++i)
        toast->UpdateTime();
    QVERIFY(toast->windowOpacity() < 0.7);
    QCOMPARE(toast->fadeTimer()->interval(), 200);
    toast->setTranslucentStart();
    QCOMPARE(toast->windowOpacity(), 1.0);
    QCOMPARE(toast->fadeTimer()->interval(), 1500);
    QVERIFY(toast->isVisible());
}

void WidgetKitPanelsTest::toastFadesByItself()
{
    QWidget page;
    QImageDialog* toast = QImageDialog::GetSingle(&page);
    toast->show();
    QVERIFY(QTest::qWaitForWindowExposed(toast));
    QElapsedTimer clock;
    // Started before the fade, so the measured time cannot come out shorter than the fade itself.
    clock.start();
    toast->setTranslucentStart();
    // The real timer: full opacity for 1.5 s, then ten 0.2 s steps.
    QTRY_VERIFY_WITH_TIMEOUT(toast->windowOpacity() < 1.0, 3000);
    // The 100 ms of slack is for timers that fire a little early; a coarse Qt timer may be off by
    // 5%, which is 75 ms of 1500.
    QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
    QTRY_VERIFY_WITH_TIMEOUT(!toast->isVisible(), 6000);
    QVERIFY2(clock.elapsed() >= 3000, qPrintable(QString::number(clock.elapsed())));
}

REELKIT_TEST_MAIN(WidgetKitPanelsTest)
#include "tst_widgetkit_panels.moc"
