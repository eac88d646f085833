// The kit's spare widgets: picture preview, information dialog, picture
// progress bar, three-state picture widget, clickable label and the two plain forms.
#include "deviceformatwidget.h"
#include "effectwidget.h"
#include "informationdialog.h"
#include "picturecache.h"
#include "progressbar.h"
#include "qimagebutton.h"
#include "qimagedialog.h"
#include "qimagewidget.h"
#include "qovanutil.h"
#include "qpreviewimagectrl.h"
#include "qurllabel.h"
#include "testenv.h"
#include "timagestatewidget.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

// Checks six kinds of widget through picture loads, hand-built events and grabbed pixels.
// Qt::MouseButton is registered as a metatype because two of the data tables use it as a column
// type. The first slot writes the common GIFs, plain pictures and a sprite into a temporary
// folder, and later slots read them or add their own; the dialog background test writes to the
// resources folder instead. Mouse input mostly goes through one helper that delivers events
// directly, so results can be checked on the next line. The last test needs file names that
// nothing has loaded before, because the picture cache it examines is shared by the widgets.
Q_DECLARE_METATYPE(Qt::MouseButton)

class WidgetKitPicturesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void isDynamic_data();
    void isDynamic();
    void previewSamePathLoadsOnce();
    void previewDrawRect_data();
    void previewDrawRect();
    void previewMissingFile();
    void previewAnimation_data();
    void previewAnimation();

    void infoLineEdit_data();
    void infoLineEdit();
    void infoButtons();
    void infoBackgroundAndPlaces();
    void infoDragBand_data();
    void infoDragBand();

    void progressValues_data();
    void progressValues();
    void progressPaintsFill();

    void stateWidget();
    void stateWidgetPicture();

    void urlLabelAnyButton_data();
    void urlLabelAnyButton();
    void plainForms();

    void picturesDecodedOnce_data();
    void picturesDecodedOnce();

private:
    QTemporaryDir m_dir;
    // An empty name gives the folder itself, which isDynamic_data uses for its folder row.
    QString file(const QString& name) const { return m_dir.filePath(name); }
};

namespace {

// Three 8 x 8 frames (red, green, blue), 50 ms each, and a one-frame red GIF.
const char kAnimatedGif[] =
    "R0lGODlhCAAIAPAAAP8AAAAAACH5BAAFAAAAIf8LTkVUU0NBUEUyLjADAQAAACwAAAAACAAIAAACB4SPqcvtXQAAIfkEAAUAAAAsAAAAAAgACACA"
    "AIAAAAAAAgeEj6nL7V0AACH5BAAFAAAALAAAAAAIAAgAgAAA/wAAAAIHhI+py+1dAAA7";
const char kStillGif[] = "R0lGODlhCAAIAPAAAP8AAAAAACH5BAAAAAAALAAAAAAIAAgAAAIHhI+py+1dAAA7";

// Reports false both when the file cannot be opened and when fewer bytes were written than given.
// The && order keeps write from running on an unopened file, and the destructor closes the file
// before the caller reads it.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// QImage::save takes the format from the file suffix, so the name decides how the picture is
// encoded. The callers use .png, which is lossless and lets the tests compare exact colours.
bool writePicture(const QString& path, const QSize& size, const QColor& color)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(color);
    return img.save(path);
}

// A four-frame sprite whose frames are red, green, blue and black.
bool writeSprite(const QString& path, int frameWidth, int height)
{
    QImage img(4 * frameWidth, height, QImage::Format_ARGB32);
    const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::black};
    // Frame f covers columns f * frameWidth up to the next multiple: with frames 10 wide, blue
    // fills columns 20 to 29 and black starts at 30.
    for (int f = 0; f < 4; ++f)
        for (int x = 0; x < frameWidth; ++x)
            for (int y = 0; y < height; ++y)
                img.setPixelColor(f * frameWidth + x, y, colors[f]);
    return img.save(path);
}

// Builds one mouse event and sends it straight to the widget, so the handler has finished on
// return. globalShift changes only the global position; the local one stays, as it would when a
// window follows the cursor.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& local, Qt::MouseButton button, Qt::MouseButtons buttons,
               const QPoint& globalShift = QPoint())
{
    // Mapped anew on each call, so once a window has moved the same local point gives a different
    // global one.
    const QPoint global = w->mapToGlobal(local) + globalShift;
    // The second point is the position within the window. It can equal the local one because the
    // widgets tested here are windows themselves.
    QMouseEvent e(type, QPointF(local), QPointF(local), QPointF(global), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

void WidgetKitPicturesTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(writeFile(file(QStringLiteral("anim.gif")), QByteArray::fromBase64(kAnimatedGif)));
    QVERIFY(writeFile(file(QStringLiteral("still.gif")), QByteArray::fromBase64(kStillGif)));
    // Just a signature and padding: enough for the content check in isDynamic, though it is no
    // complete picture.
    QVERIFY(writeFile(file(QStringLiteral("gif87.gif")), QByteArray("GIF87a") + QByteArray(20, '\0')));
    // Four bytes, shorter than the six-byte GIF signature, to cover a read that comes up short.
    QVERIFY(writeFile(file(QStringLiteral("short.gif")), QByteArray("GIF8")));
    QVERIFY(writeFile(file(QStringLiteral("fake.png")), QByteArray("GIF89a but named png")));
    // The square, wide and tall pictures make the fit rows of previewDrawRect leave margins at the
    // sides, leave them above and below, or scale the picture down.
    QVERIFY(writePicture(file(QStringLiteral("square.png")), QSize(100, 100), Qt::red));
    QVERIFY(writePicture(file(QStringLiteral("wide.png")), QSize(200, 50), Qt::green));
    QVERIFY(writePicture(file(QStringLiteral("tall.png")), QSize(30, 120), Qt::blue));
    QVERIFY(writeSprite(file(QStringLiteral("sprite.png")), 10, 10));
}

// ---------------------------------------------------------------- preview

void WidgetKitPicturesTest::isDynamic_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("dynamic");
    QTest::newRow("GIF89a") << "anim.gif" << true;
    // The answer comes from the signature and not from the number of frames, so a GIF with a
    // single frame counts as dynamic as well.
    QTest::newRow("one frame GIF89a") << "still.gif" << true;
    QTest::newRow("GIF87a") << "gif87.gif" << true;
    QTest::newRow("by content, not name") << "fake.png" << true;
    QTest::newRow("PNG") << "square.png" << false;
    QTest::newRow("too short") << "short.gif" << false;
    QTest::newRow("missing") << "missing.gif" << false;
    // The path is the temporary folder, which exists but cannot be read as a file; the answer has
    // to be false, as for a missing file.
    QTest::newRow("a folder") << "" << false;
}

void WidgetKitPicturesTest::isDynamic()
{
    QFETCH(QString, name);
    QFETCH(bool, dynamic);
    QCOMPARE(QPreviewImageCtrl::isDynamic(file(name)), dynamic);
}

void WidgetKitPicturesTest::previewSamePathLoadsOnce()
{
    QPreviewImageCtrl preview;
    preview.SetImage(file(QStringLiteral("square.png")));
    QCOMPARE(preview.loadCount(), 1);
    preview.SetImage(file(QStringLiteral("square.png")));
    // The count stays at 1 because asking for the path already shown does not load it again. A
    // caller that has rewritten the same file therefore cannot count on SetImage to pick up the
    // change.
    QCOMPARE(preview.loadCount(), 1);
    preview.SetImage(file(QStringLiteral("wide.png")));
    QCOMPARE(preview.loadCount(), 2);
    QCOMPARE(preview.currentFrame().size(), QSize(200, 50));
    QVERIFY(preview.GetEffective());
}

void WidgetKitPicturesTest::previewDrawRect_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("style");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("rect");
    // Expected size of the widget itself, which changes only in the natural size row.
    QTest::addColumn<QSize>("widgetAfter");
    // The picture already fits at 100 x 100, so the spare width is split: (200 - 100) / 2 = 50 on
    // the left.
    QTest::newRow("fit, square in wide") << "square.png" << 1 << QSize(200, 100) << QRect(50, 0, 100, 100) << QSize(200, 100);
    QTest::newRow("fit, wide in wide") << "wide.png" << 1 << QSize(200, 100) << QRect(0, 25, 200, 50) << QSize(200, 100);
    // The height limits the scale: 100 / 120 turns 30 x 120 into 25 x 100, and the left margin
    // (200 - 25) / 2 = 87.5 is rounded down to 87.
    QTest::newRow("fit, tall") << "tall.png" << 1 << QSize(200, 100) << QRect(87, 0, 25, 100) << QSize(200, 100);
    // The width limits the scale: 50 * 101 / 200 = 25.25 gives a height of 25, and (101 - 25) / 2
    // = 38 is the top margin.
    QTest::newRow("fit, odd margin") << "wide.png" << 1 << QSize(101, 101) << QRect(0, 38, 101, 25) << QSize(101, 101);
    QTest::newRow("stretch") << "tall.png" << 2 << QSize(200, 100) << QRect(0, 0, 200, 100) << QSize(200, 100);
    // A style number outside the ones tested above is handled like stretch and not refused.
    QTest::newRow("other style stretches") << "tall.png" << 7 << QSize(60, 40) << QRect(0, 0, 60, 40) << QSize(60, 40);
    // Here the widget adapts to the picture and not the other way round: it grows from 20 x 20 to
    // 200 x 50.
    QTest::newRow("natural size") << "wide.png" << 0 << QSize(20, 20) << QRect(0, 0, 200, 50) << QSize(200, 50);
    QTest::newRow("fit, nothing loaded") << "missing.png" << 1 << QSize(200, 100) << QRect() << QSize(200, 100);
}

void WidgetKitPicturesTest::previewDrawRect()
{
    QFETCH(QString, picture);
    QFETCH(int, style);
    QFETCH(QSize, widget);
    QFETCH(QRect, rect);
    QFETCH(QSize, widgetAfter);
    QPreviewImageCtrl preview;
    preview.resize(widget);
    // The cast lets the table pass numbers that need not be named in the enum, such as 7.
    preview.SetShowStyle(tagPreviewImageStyle(style));
    preview.SetImage(file(picture));
    // Filled with odd values first, so the row with nothing loaded shows that GetDrawRect
    // overwrites the rectangle with an empty one.
    QRect r(1, 2, 3, 4);
    preview.GetDrawRect(r);
    QCOMPARE(r, rect);
    QCOMPARE(preview.size(), widgetAfter);
}

void WidgetKitPicturesTest::previewMissingFile()
{
    QPreviewImageCtrl preview;
    preview.resize(50, 50);
    preview.SetShowStyle(PREVIEW_STYLE_STRETCH);
    // LoadPreviewImage returns the failure directly, while SetImage further down gives no result
    // here and is judged through GetEffective.
    QVERIFY(!preview.LoadPreviewImage(file(QStringLiteral("missing.png"))));
    preview.SetImage(file(QStringLiteral("missing.gif")));
    QVERIFY(!preview.GetEffective());
    QVERIFY(!preview.isAnimated());
    // Grabbing runs the paint code with no picture loaded, which has to work without a frame to
    // draw.
    const QImage img = preview.grab().toImage();
    QVERIFY(img.pixelColor(25, 25) != QColor(Qt::red));
}

void WidgetKitPicturesTest::previewAnimation_data()
{
    QTest::addColumn<QString>("name");
    // Whether animation is switched on, kept apart from whether frames are expected to change: a
    // GIF with one frame is allowed to animate and still stays put.
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("advances");
    QTest::newRow("three frames") << "anim.gif" << true << true;
    QTest::newRow("three frames, animation off") << "anim.gif" << false << false;
    QTest::newRow("one frame") << "still.gif" << true << false;
}

void WidgetKitPicturesTest::previewAnimation()
{
    QFETCH(QString, name);
    QFETCH(bool, allowed);
    QFETCH(bool, advances);
    QPreviewImageCtrl preview;
    preview.resize(8, 8);
    preview.SetShowStyle(PREVIEW_STYLE_STRETCH);
    preview.SetEnableDynamic(allowed);
    // Shown and exposed before the picture is set, so the frame timing is observed on a visible
    // widget.
    preview.show();
    QVERIFY(QTest::qWaitForWindowExposed(&preview));
    preview.SetImage(file(name));
    // True in the three rows, even with animation off or a single frame: it describes the file.
    // Whether frames are running now is what isAnimating tells.
    QVERIFY(preview.isAnimated());
    // Checked before any events are processed again, so the first frame must be ready as soon as
    // SetImage returns.
    QCOMPARE(preview.currentFrame().toImage().pixelColor(4, 4), QColor(Qt::red));
    if (advances) {
        // Frame by frame with the file's own delay, back to the first after the last.
        QTRY_COMPARE_WITH_TIMEOUT(preview.currentFrameNumber(), 1, 2000);
        // The green stored in the file is (0, 128, 0), not Qt::green, which is (0, 255, 0).
        QCOMPARE(preview.currentFrame().toImage().pixelColor(4, 4), QColor(0, 128, 0));
        QTRY_COMPARE_WITH_TIMEOUT(preview.currentFrameNumber(), 2, 2000);
        // Number 0 after 2 shows the wrap back to the start. The limit of two seconds is far above
        // the 50 ms a frame lasts, leaving room for a slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(preview.currentFrameNumber(), 0, 2000);
        preview.SetEnableDynamic(false);
        // Switching animation off takes effect at once, with no last tick to wait for.
        QVERIFY(!preview.isAnimating());
    } else {
        // Nothing runs on: the first frame stays and the timer comes to rest.
        QTRY_VERIFY_WITH_TIMEOUT(!preview.isAnimating(), 2000);
        // Four times the 50 ms frame delay, long enough for an animation that was still running to
        // have left frame 0.
        QTest::qWait(200);
        QCOMPARE(preview.currentFrameNumber(), 0);
        QVERIFY(!preview.isAnimating());
    }
}

// ---------------------------------------------------------------- information dialog

void WidgetKitPicturesTest::infoLineEdit_data()
{
    // The rectangle just carries four numbers to setLineEdit. QRect gives back zero and negative
    // widths and heights as they were passed in.
    QTest::addColumn<QRect>("asked"); // x, y, w, h
    QTest::addColumn<bool>("made");
    QTest::addColumn<QRect>("result"); // from a line edit of 120 x 22 at (5, 5)
    // A zero x or y refuses the call: it returns false and no line edit is made.
    QTest::newRow("x 0") << QRect(0, 10, 100, 30) << false << QRect();
    QTest::newRow("y 0") << QRect(10, 0, 100, 30) << false << QRect();
    QTest::newRow("both sizes") << QRect(10, 20, 100, 30) << true << QRect(10, 20, 100, 30);
    // A size that is not positive means leave it alone: width 0 keeps the 120 from the first call,
    // while the height becomes 30.
    QTest::newRow("height only") << QRect(10, 20, 0, 30) << true << QRect(10, 20, 120, 30);
    QTest::newRow("width only") << QRect(10, 20, 90, 0) << true << QRect(10, 20, 90, 22);
    QTest::newRow("no size") << QRect(10, 20, -1, -4) << true << QRect(10, 20, 120, 22);
}

void WidgetKitPicturesTest::infoLineEdit()
{
    QFETCH(QRect, asked);
    QFETCH(bool, made);
    QFETCH(QRect, result);
    // Starts without a line edit, so this half shows that creation depends on the position alone;
    // the rows without a usable size still make one.
    InformationDialog fresh;
    QCOMPARE(fresh.setLineEdit(asked.x(), asked.y(), asked.width(), asked.height(), QString()), made);
    QCOMPARE(fresh.lineEdit() != nullptr, made);

    // The refused rows have no result to compare, and the rest of the test needs a line edit that
    // can be moved.
    if (!made)
        return;
    InformationDialog dlg;
    QVERIFY(dlg.setLineEdit(5, 5, 120, 22, QStringLiteral("first")));
    QLineEdit* edit = dlg.lineEdit();
    QVERIFY(dlg.setLineEdit(asked.x(), asked.y(), asked.width(), asked.height(), QString()));
    // The second call reuses the same object, so pointers and signal connections held by callers
    // stay valid.
    QCOMPARE(dlg.lineEdit(), edit);
    QCOMPARE(edit->geometry(), result);
    // The second call passed an empty QString, and the text already there was kept. Changing it is
    // left to setLineEditText.
    QCOMPARE(edit->text(), QStringLiteral("first"));
    dlg.setLineEditText(QStringLiteral("second"));
    QCOMPARE(edit->text(), QStringLiteral("second"));
}

void WidgetKitPicturesTest::infoButtons()
{
    InformationDialog dlg;
    QCOMPARE(dlg.okButton()->btnText(), QStringLiteral("OK"));
    QCOMPARE(dlg.cancelButton()->btnText(), QStringLiteral("Cancel"));
    QVERIFY(dlg.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dlg.isWindow());
    dlg.setLineEdit(10, 10, 100, 20, QStringLiteral("typed"));

    // One list filled by both handlers records the order between two signals, which separate spies
    // would not show.
    QStringList order;
    connect(&dlg, &InformationDialog::emitEditOK, this, [&](const QString& t) { order << QStringLiteral("edit:") + t; });
    connect(&dlg, &InformationDialog::emitOnBtnOK, this, [&] { order << QStringLiteral("ok"); });
    QSignalSpy cancel(&dlg, SIGNAL(emitOnBtnCancel()));
    QSignalSpy close(&dlg, SIGNAL(emitOnBtnClose()));
    // QDialog emits finished from accept, reject and done, but not from a plain hide, so this spy
    // tells the two ways of disappearing apart.
    QSignalSpy finished(&dlg, SIGNAL(finished(int)));

    // Cancel and Close hide the dialog without closing it.
    dlg.show();
    QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
    QVERIFY(dlg.isHidden());
    QCOMPARE(cancel.count(), 1);
    // Shown again because the click before has hidden the dialog.
    dlg.show();
    QTest::mouseClick(dlg.closeButton(), Qt::LeftButton);
    QVERIFY(dlg.isHidden());
    QCOMPARE(close.count(), 1);
    QCOMPARE(finished.count(), 0);

    dlg.show();
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    // The typed text is announced before the plain OK signal, so a listener to the latter can rely
    // on the text having been delivered.
    QCOMPARE(order, (QStringList{QStringLiteral("edit:typed"), QStringLiteral("ok")}));
    QVERIFY(dlg.isHidden());
    // Unlike Cancel and Close, OK really finishes the dialog, and does so once.
    QCOMPARE(finished.count(), 1);
}

void WidgetKitPicturesTest::infoBackgroundAndPlaces()
{
    // The background name is taken under the resources folder.
    const QString res = QOvanUtil::getResourcePath();
    // These files go to the real resources folder because SetImageBackgroud puts that folder in
    // front of the name. The leading slash joins the two parts.
    QVERIFY(writePicture(res + QStringLiteral("/info_bg.png"), QSize(400, 200), Qt::white));
    // The file is 4 * 75 = 300 wide, since it holds four frames side by side; the button takes the
    // size of one frame, 75 x 23.
    QVERIFY(writeSprite(res + QStringLiteral("/info_btn.png"), 75, 23));
    QVERIFY(writeSprite(res + QStringLiteral("/info_close.png"), 21, 23));

    InformationDialog dlg;
    dlg.resize(300, 150);
    QVERIFY(!dlg.SetImageBackgroud(QStringLiteral("/missing.png")));
    // A failed load leaves the size set by hand untouched.
    QCOMPARE(dlg.size(), QSize(300, 150));
    QVERIFY(dlg.SetImageBackgroud(QStringLiteral("/info_bg.png")));
    QCOMPARE(dlg.size(), QSize(400, 200));
    QCOMPARE(dlg.messageLabel()->size(), QSize(250, 100));

    // The arguments are the OK, Close and Cancel pictures, in that order. Unlike the background
    // name, they are complete paths.
    dlg.setBtnImage(res + QStringLiteral("/info_btn.png"), res + QStringLiteral("/info_close.png"), QString());
    // Centred and 34 above the bottom edge: (400 - 75) / 2 is 162 in whole numbers, and 200 - 34 =
    // 166.
    QCOMPARE(dlg.okButton()->geometry(), QRect((400 - 75) / 2, 200 - 34, 75, 23));
    // Measured from the right edge with a margin of 7: 400 - 21 - 7 = 372. The places depend on
    // the dialog's size, so the background has to be loaded before this.
    QCOMPARE(dlg.closeButton()->geometry(), QRect(400 - 21 - 7, 7, 21, 23));
    const QPoint cancelBefore = dlg.cancelButton()->pos();
    dlg.setBtnImage(QString(), QString(), res + QStringLiteral("/info_btn.png"));
    // 15 from the right edge and level with OK: 400 - 75 - 15 = 310 and 200 - 34 = 166.
    QCOMPARE(dlg.cancelButton()->geometry(), QRect(400 - 75 - 15, 200 - 34, 75, 23));
    QVERIFY(dlg.cancelButton()->pos() != cancelBefore);
    // Empty paths skip their button, so OK stays where the earlier call put it.
    QCOMPARE(dlg.okButton()->pos(), QPoint(162, 166));

    // Shown as plain text, whatever it contains.
    dlg.setLabMesaagetText(QStringLiteral("<b>file</b> & co"));
    // QLabel guesses the format by default and would take the tags for markup, hiding them from
    // the user.
    QCOMPARE(dlg.messageLabel()->textFormat(), Qt::PlainText);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.grab().toImage().pixelColor(5, 100), QColor(Qt::white));
}

void WidgetKitPicturesTest::infoDragBand_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("moves");
    QTest::newRow("y 10") << 10 << Qt::LeftButton << true;
    QTest::newRow("y 1") << 1 << Qt::LeftButton << true;
    // The band reaches from row 1 to row 36, both included; the rows with 0 and 37 are its
    // neighbours outside.
    QTest::newRow("y 36") << 36 << Qt::LeftButton << true;
    QTest::newRow("y 37") << 37 << Qt::LeftButton << false;
    QTest::newRow("y 40") << 40 << Qt::LeftButton << false;
    QTest::newRow("y 0") << 0 << Qt::LeftButton << false;
    QTest::newRow("right button") << 10 << Qt::RightButton << false;
}

void WidgetKitPicturesTest::infoDragBand()
{
    QFETCH(int, y);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, moves);
    InformationDialog dlg;
    dlg.resize(300, 150);
    dlg.setTitelHeight(80); // the band stays 36 high whatever the title height
    dlg.move(100, 100);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Taken after the window is exposed, because the window system may not honour the requested
    // (100, 100).
    const QPoint start = dlg.pos();
    const QPoint p(150, y);
    sendMouse(&dlg, QEvent::MouseButtonPress, p, button, button);
    // The local point stays at p and only the global one moves by (25, 15), so the dialog has to
    // follow the global position.
    sendMouse(&dlg, QEvent::MouseMove, p, Qt::NoButton, button, QPoint(25, 15));
    sendMouse(&dlg, QEvent::MouseButtonRelease, p, button, Qt::NoButton, QPoint(25, 15));
    QCOMPARE(dlg.pos(), moves ? start + QPoint(25, 15) : start);
    // After the release, moves drag nothing.
    sendMouse(&dlg, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, QPoint(60, 60));
    QCOMPARE(dlg.pos(), moves ? start + QPoint(25, 15) : start);
}

// ---------------------------------------------------------------- progress bar

void WidgetKitPicturesTest::progressValues_data()
{
    QTest::addColumn<qint64>("min");
    QTest::addColumn<qint64>("max");
    // The type matters as much as the number: an int is a value within the range, a double is the
    // finished fraction.
    QTest::addColumn<QVariant>("value"); // int or double
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fill"); // on a bar 200 wide
    QTest::newRow("int 42") << qint64(0) << qint64(100) << QVariant(42) << 0.42 << "42%" << 84;
    // Both results are cut and not rounded: 99.9 becomes 99%, so 100% does not show early, and
    // 0.999 * 200 = 199.8 becomes 199.
    QTest::newRow("double 0.999") << qint64(0) << qint64(100) << QVariant(0.999) << 0.999 << "99%" << 199;
    // The fraction is counted from the minimum: (15 - 10) / (20 - 10) = 0.5.
    QTest::newRow("int in a range") << qint64(10) << qint64(20) << QVariant(15) << 0.5 << "50%" << 100;
    // The span is 6000000000, more than 32 bits hold, so the subtraction has to be done in 64
    // bits: 3000000000 / 6000000000 = 0.5.
    QTest::newRow("beyond 32 bits") << qint64(-3000000000LL) << qint64(3000000000LL) << QVariant(0) << 0.5 << "50%" << 100;
    // With equal ends the usual division would be by zero. A value below the end counts as nothing
    // done, and one at the end as complete.
    QTest::newRow("empty range, below") << qint64(50) << qint64(50) << QVariant(10) << 0.0 << "0%" << 0;
    QTest::newRow("empty range, at end") << qint64(50) << qint64(50) << QVariant(50) << 1.0 << "100%" << 200;
    // The fraction keeps its sign, but the text and the fill stop at zero.
    QTest::newRow("below the minimum") << qint64(0) << qint64(100) << QVariant(-30) << -0.3 << "0%" << 0;
    // There is no upper limit: the text says 150% and the fill is 1.5 * 200 = 300, wider than the
    // bar. Code that uses fillWidth has to expect that.
    QTest::newRow("above the maximum") << qint64(0) << qint64(100) << QVariant(150) << 1.5 << "150%" << 300;
}

void WidgetKitPicturesTest::progressValues()
{
    QFETCH(qint64, min);
    QFETCH(qint64, max);
    QFETCH(QVariant, value);
    QFETCH(double, fraction);
    QFETCH(QString, text);
    QFETCH(int, fill);
    ProgressBar bar;
    bar.resize(200, 20);
    bar.setMin(min);
    bar.setMax(max);
    QCOMPARE(bar.getMin(), min);
    QCOMPARE(bar.getMax(), max);
    if (value.type() == QVariant::Int)
        bar.setProgressValue(value.toInt());
    else
        bar.setProgressValue(value.toDouble());
    QCOMPARE(bar.fraction(), fraction);
    QCOMPARE(bar.progressText(), text);
    QCOMPARE(bar.fillWidth(), fill);
}

void WidgetKitPicturesTest::progressPaintsFill()
{
    const QString bg = file(QStringLiteral("bar_bg.png"));
    const QString fg = file(QStringLiteral("bar_fill.png"));
    QVERIFY(writePicture(bg, QSize(200, 30), Qt::white));
    QVERIFY(writePicture(fg, QSize(10, 30), Qt::blue));
    ProgressBar bar;
    bar.setProbarImage(bg, fg, true);
    // With true as the last argument the bar takes the size of the background picture.
    QCOMPARE(bar.size(), QSize(200, 30));
    // No range is set, so this relies on the default one, where 25 is a quarter: 200 / 4 = 50
    // columns filled, 0 to 49.
    bar.setProgressValue(25);
    const QImage img = bar.grab().toImage();
    QCOMPARE(img.pixelColor(10, 25), QColor(Qt::blue));
    // The last filled column, with the first empty one checked next, so an error of one pixel
    // either way is caught. The fill picture is just 10 wide and has to cover all 50 columns.
    QCOMPARE(img.pixelColor(49, 25), QColor(Qt::blue));
    QCOMPARE(img.pixelColor(50, 25), QColor(Qt::white));
    QCOMPARE(img.pixelColor(199, 25), QColor(Qt::white));
}

// ---------------------------------------------------------------- three-state widget

void WidgetKitPicturesTest::stateWidget()
{
    TImageStateWidget w;
    QSignalSpy press(&w, SIGNAL(emitPressEvent()));
    QSignalSpy release(&w, SIGNAL(emitReleseEvent()));
    QSignalSpy enter(&w, SIGNAL(emitEnterEvent()));
    QSignalSpy leave(&w, SIGNAL(emitLeaveEvent()));

    // The states run from 0 to 2. A number outside them is refused and the current state stays.
    QVERIFY(!w.setWidgetState(3));
    QVERIFY(!w.setWidgetState(-1));
    QCOMPARE(w.widgetState(), 0);

    QEvent enterEvent(QEvent::Enter);
    QEvent leaveEvent(QEvent::Leave);
    QApplication::sendEvent(&w, &enterEvent);
    // Entering turns state 0 into 1, and leaving turns it back.
    QCOMPARE(w.widgetState(), 1);
    QApplication::sendEvent(&w, &leaveEvent);
    QCOMPARE(w.widgetState(), 0);

    // A right press is reported but changes nothing.
    sendMouse(&w, QEvent::MouseButtonPress, QPoint(1, 1), Qt::RightButton, Qt::RightButton);
    QCOMPARE(w.widgetState(), 0);
    sendMouse(&w, QEvent::MouseButtonPress, QPoint(1, 1), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(w.widgetState(), 2);
    sendMouse(&w, QEvent::MouseButtonRelease, QPoint(1, 1), Qt::LeftButton, Qt::NoButton);
    QApplication::sendEvent(&w, &leaveEvent);
    QApplication::sendEvent(&w, &enterEvent);
    // State 2 is held: the release, leaving and entering again do not change it. It takes a call
    // to setWidgetState to reset it.
    QCOMPARE(w.widgetState(), 2);
    QVERIFY(w.setWidgetState(0));
    QCOMPARE(w.widgetState(), 0);

    // The signals go out even when the state does not change: both presses are counted, the right
    // one included, and so are the leave and enter sent during state 2.
    QCOMPARE(press.count(), 2);
    QCOMPARE(release.count(), 1);
    QCOMPARE(enter.count(), 2);
    QCOMPARE(leave.count(), 2);
}

void WidgetKitPicturesTest::stateWidgetPicture()
{
    TImageStateWidget w;
    // Tried first, while no picture is set, so the failure cannot be hidden by an earlier success.
    QVERIFY(!w.setWidgetImage(file(QStringLiteral("missing.png"))));
    QVERIFY(w.setWidgetImage(file(QStringLiteral("sprite.png"))));
    // Twice the 10 x 10 frame, so the chosen frame has to be scaled to reach the far edge.
    w.resize(20, 20);
    const QColor frames[] = {Qt::red, Qt::green, Qt::blue};
    // The sprite has a fourth, black frame that no state selects; it would show at the right edge
    // in state 2 if the slice were too wide.
    for (int state = 0; state < 3; ++state) {
        QVERIFY(w.setWidgetState(state));
        const QImage img = w.grab().toImage();
        // The whole widget shows one frame, no column of the next one.
        QCOMPARE(img.pixelColor(0, 10), frames[state]);
        QCOMPARE(img.pixelColor(19, 10), frames[state]);
    }
}

// ---------------------------------------------------------------- label and forms

void WidgetKitPicturesTest::urlLabelAnyButton_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("right") << Qt::RightButton;
    QTest::newRow("middle") << Qt::MiddleButton;
}

void WidgetKitPicturesTest::urlLabelAnyButton()
{
    QFETCH(Qt::MouseButton, button);
    QUrlLabel label;
    label.setText(QStringLiteral("link"));
    QSignalSpy clicked(&label, SIGNAL(clicked()));
    sendMouse(&label, QEvent::MouseButtonPress, QPoint(2, 2), button, button);
    // The press alone does not count as a click; the signal comes with the release, whichever of
    // the three buttons it was.
    QCOMPARE(clicked.count(), 0);
    sendMouse(&label, QEvent::MouseButtonRelease, QPoint(2, 2), button, Qt::NoButton);
    QCOMPARE(clicked.count(), 1);
}

void WidgetKitPicturesTest::plainForms()
{
    EffectWidget effect;
    QCOMPARE(effect.size(), QSize(744, 39));
    // findChildren searches the whole tree below the form, so buttons inside nested containers
    // count too. Adding or removing one means changing this number.
    QCOMPARE(effect.findChildren<QPushButton*>().size(), 7);
    DeviceFormatWidget device;
    QCOMPARE(device.size(), QSize(400, 300));
    QCOMPARE(device.findChildren<QPushButton*>().size(), 16);
    auto* surface = device.findChild<QPushButton*>(QStringLiteral("m_btnSurface"));
    // findChild returns null when no child has that object name, so this has to come before the
    // pointer is used.
    QVERIFY(surface);
    QCOMPARE(surface->text(), QStringLiteral("Sony"));
    QCOMPARE(surface->geometry(), QRect(210, 190, 75, 23));
}

// ---------------------------------------------------------------- shared pictures

// Every kit widget that shows a bundle picture takes it from the one picture
// cache: a list of a few hundred rows decodes each picture once. Shown here by
// removing the file after the first widget has read it: the next widget with
// the same path still gets the picture, at the same size.
void WidgetKitPicturesTest::picturesDecodedOnce_data()
{
    // Selects the branch in the load helper. A kind it does not know would fall through to the
    // three-state widget.
    QTest::addColumn<QString>("kind");
    QTest::newRow("sprite button") << "button";
    QTest::newRow("sprite button's logo") << "logo";
    QTest::newRow("tab bar button") << "textbutton";
    QTest::newRow("picture panel") << "panel";
    QTest::newRow("picture dialog") << "dialog";
    QTest::newRow("three-state picture") << "state";
}

void WidgetKitPicturesTest::picturesDecodedOnce()
{
    QFETCH(QString, kind);
    // One file name per kind keeps the rows apart; with a common name the second row would find
    // the picture already cached by the first.
    const QString path = file(QStringLiteral("shared-%1.png").arg(kind));
    QVERIFY(writeSprite(path, 12, 9));
    // Without this starting condition, a picture cached earlier would make the check after the
    // first load meaningless.
    QVERIFY(!PictureCache::contains(path));

    // Loads the picture into a new widget of the kind; its size afterwards.
    auto load = [&kind, &path](QList<QWidget*>& keep) {
        // The new widget goes into keep before anything can fail, so the caller can delete it
        // later. Those from the first load are still alive during the second.
        if (kind == QLatin1String("button")) {
            auto* b = new QImageButton;
            keep << b;
            return b->setBtnImage(path) ? b->size() : QSize();
        }
        if (kind == QLatin1String("logo")) {
            auto* b = new QImageButton;
            keep << b;
            b->setTextWithLogo(QStringLiteral("text"), path, 4);
            // The call's result is not used here, so success is read from the cache. The fixed 48
            // x 9, the size of the whole sprite, merely stands for loaded.
            return PictureCache::contains(path) ? QSize(48, 9) : QSize();
        }
        if (kind == QLatin1String("textbutton")) {
            auto* b = new QTextImageButton;
            keep << b;
            return b->setBtnImageAndText(path, QStringLiteral("3")) ? b->size() : QSize();
        }
        if (kind == QLatin1String("panel")) {
            auto* w = new QImageWidget;
            keep << w;
            return w->SetImageBackgroud(path) ? w->size() : QSize();
        }
        if (kind == QLatin1String("dialog")) {
            auto* d = new QImageDialog;
            keep << d;
            return d->SetImageBackgroud(path) ? d->size() : QSize();
        }
        auto* w = new TImageStateWidget;
        keep << w;
        // The load reports only success or failure, so the sprite's own size is returned in place
        // of the widget's.
        return w->setWidgetImage(path) ? QSize(48, 9) : QSize();
    };
    QList<QWidget*> widgets;
    const QSize first = load(widgets);
    // A default QSize is invalid, which is how the helper reports a failed load.
    QVERIFY(first.isValid());
    QVERIFY(PictureCache::contains(path));
    // With the file gone, the second widget can get its picture only from memory.
    QVERIFY(QFile::remove(path));
    QCOMPARE(load(widgets), first);
    // The widgets were made without a parent, so nothing else would delete them.
    qDeleteAll(widgets);
}

REELKIT_TEST_MAIN(WidgetKitPicturesTest)
#include "tst_widgetkit_pictures.moc"
