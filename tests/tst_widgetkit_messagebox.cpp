// The message box: result by style and button, layout of the buttons, icon by
// style bits, title and message texts, and sizing to the message.
#include "qimagebutton.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <functional>

// Exercises a modal message box through ShowMessage, which does not return until the box is
// closed. Most tests therefore hand two callables to run(): one opens the box, the other inspects
// it from a timer while it is up and then closes it with a key or a click. Results and layout are
// checked per style value, with the label and buttons found by object name. The placement test
// builds a QMessageDlg directly and measuredText calls a static function, so neither needs run().
class WidgetKitMessageBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void result_data();
    void result();
    void utf8Overload();

    void buttonLayout_data();
    void buttonLayout();
    void icon_data();
    void icon();
    void titleAndMessage_data();
    void titleAndMessage();
    void outsideTextStaysPlain();
    void sizeFollowsMessage_data();
    void sizeFollowsMessage();
    void measuredText_data();
    void measuredText();
    void narrowPlacement_data();
    void narrowPlacement();
    void oneLineStaysOneLine_data();
    void oneLineStaysOneLine();
    void dragByTitle_data();
    void dragByTitle();

private:
    // Runs ShowMessage and calls inspect with the box once it shows; inspect
    // must close it.
    int run(const std::function<int()>& show, const std::function<void(QMessageDlg*)>& inspect);
};

// Gives null when no modal widget is up or when it is of another type; run() treats both as "not
// yet".
static QMessageDlg* activeBox()
{
    return qobject_cast<QMessageDlg*>(QApplication::activeModalWidget());
}

// The timer has to start before show(), because show() blocks and the timer fires from the event
// loop inside it. The lambda captures locals by reference, which works because this function does
// not return before show() does. The return value is the one ShowMessage gave.
int WidgetKitMessageBoxTest::run(const std::function<int()>& show, const std::function<void(QMessageDlg*)>& inspect)
{
    bool inspected = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageDlg* box = activeBox();
        // Ticks before the box is visible do nothing and leave the timer running, so inspect sees
        // a box that is already laid out and shown.
        if (!box || !box->isVisible() || inspected)
            return;
        // The flag is set and the timer stopped before inspect runs, so events handled during the
        // inspection cannot start it a second time.
        inspected = true;
        poll.stop();
        // A failed QVERIFY or QCOMPARE only returns from the inspect lambda, before its closing
        // key or click. The box would then stay open and show() would block for good, hence the
        // check that follows.
        inspect(box);
        // Safety net: a box the inspection left open is closed.
        if (box->isVisible())
            box->done(-1);
    });
    poll.start();
    const int rc = show();
    // QVERIFY contains a plain return on failure, which does not compile in a function returning
    // int. The lambda gives it a void function to return from.
    [&] { QVERIFY(inspected); }();
    return rc;
}

// Searches the box's children by object name and gives null if there is none, so the names in the
// tests must match those set in the dialog.
static QImageButton* button(QMessageDlg* box, const char* name)
{
    return box->findChild<QImageButton*>(QLatin1String(name));
}

void WidgetKitMessageBoxTest::result_data()
{
    QTest::addColumn<uint>("style");
    QTest::addColumn<QString>("action"); // ok, cancel, close, escape, ok+cancel
    QTest::addColumn<int>("result");
    // Stored as int because the result column is int and a table cell must have exactly the
    // column's type.
    const int Ok = QMessageBox::Ok, Cancel = QMessageBox::Cancel, Yes = QMessageBox::Yes, No = QMessageBox::No;
    QTest::newRow("notice: OK") << 0u << "ok" << Ok;
    // The close button answers like Cancel, while Escape ends the dialog with 0, so a caller can
    // tell the two apart.
    QTest::newRow("notice: close button") << 0u << "close" << Cancel;
    QTest::newRow("notice: Escape") << 0u << "escape" << 0;
    QTest::newRow("warning: OK") << 0x12u << "ok" << Ok;
    QTest::newRow("warning: Escape") << 0x12u << "escape" << 0;
    QTest::newRow("ok/cancel: OK") << 0x100u << "ok" << Ok;
    QTest::newRow("ok/cancel: Cancel") << 0x100u << "cancel" << Cancel;
    QTest::newRow("yes/no: OK answers Yes") << 0x400u << "ok" << Yes;
    QTest::newRow("yes/no: Cancel answers No") << 0x400u << "cancel" << No;
    // In this style the close button gives No, the same as the Cancel button, instead of Cancel.
    QTest::newRow("yes/no: close answers No") << 0x400u << "close" << No;
    QTest::newRow("yes/no: Escape") << 0x400u << "escape" << 0;
    // With this style a click on OK leaves the box open, and the result comes from the later click
    // on Cancel.
    QTest::newRow("OK that does not close, then Cancel") << 0x200u << "ok+cancel" << Cancel;
}

void WidgetKitMessageBoxTest::result()
{
    QFETCH(uint, style);
    QFETCH(QString, action);
    QFETCH(int, result);
    const int rc = run([&] { return ShowMessage(QStringLiteral("Are you sure?"), QString(), style); },
                       [&](QMessageDlg* box) {
                           if (action == QLatin1String("escape")) {
                               QTest::keyClick(box, Qt::Key_Escape);
                               return;
                           }
                           if (action == QLatin1String("ok+cancel")) {
                               QTest::mouseClick(button(box, "m_btnOk"), Qt::LeftButton);
                               // If OK had closed the box, this check returns before a second
                               // click is sent.
                               QVERIFY(box->isVisible());
                               QTest::mouseClick(button(box, "m_btnCancel"), Qt::LeftButton);
                               return;
                           }
                           // Any action other than "ok" and "cancel" ends up at the close button;
                           // "escape" and "ok+cancel" have returned by now.
                           const char* name = action == QLatin1String("ok") ? "m_btnOk"
                               : action == QLatin1String("cancel")          ? "m_btnCancel"
                                                                            : "m_btnClose";
                           QImageButton* b = button(box, name);
                           QVERIFY(b && b->isVisible());
                           QTest::mouseClick(b, Qt::LeftButton);
                       });
    // Compared out here because the result exists only once the box has closed and run() has
    // returned.
    QCOMPARE(rc, result);
}

// The overload for C strings has to decode its bytes as UTF-8, and a null title must give the
// default one. Both texts are copied out while the box is up and compared after it has closed.
void WidgetKitMessageBoxTest::utf8Overload()
{
    QString shown, title;
    const int rc = run([] { return ShowMessage("Grüße", nullptr, 0x400); },
                       [&](QMessageDlg* box) {
                           shown = box->message();
                           title = box->title();
                           QTest::mouseClick(button(box, "m_btnOk"), Qt::LeftButton);
                       });
    QCOMPARE(rc, int(QMessageBox::Yes));
    QCOMPARE(shown, QString::fromUtf8("Grüße"));
    QCOMPARE(title, QString("Reelkit"));
}

void WidgetKitMessageBoxTest::buttonLayout_data()
{
    QTest::addColumn<uint>("style");
    QTest::addColumn<bool>("twoButtons");
    QTest::newRow("notice: OK alone") << 0u << false;
    QTest::newRow("warning: OK alone") << 0x12u << false;
    QTest::newRow("yes/no: two") << 0x400u << true;
    QTest::newRow("ok/cancel: two") << 0x100u << true;
}

void WidgetKitMessageBoxTest::buttonLayout()
{
    QFETCH(uint, style);
    QFETCH(bool, twoButtons);
    run([&] { return ShowMessage(QStringLiteral("This task has been in the download list!"), QString(), style); },
        [&](QMessageDlg* box) {
            // One line: the base box, 401 by 201.
            QCOMPARE(box->size(), QSize(401, 201));
            QImageButton* ok = button(box, "m_btnOk");
            QImageButton* cancel = button(box, "m_btnCancel");
            QImageButton* close = button(box, "m_btnClose");
            // For the 401 wide box W / 2 is 200. Two buttons leave 40 pixels between them: OK ends
            // at 180 and Cancel starts at 220. The lower edge of the buttons lies 30 pixels above
            // the bottom of the box.
            const int W = box->width(), H = box->height();
            QCOMPARE(ok->y(), H - ok->height() - 30);
            QCOMPARE(close->pos(), QPoint(6, 9));
            QVERIFY(close->isVisible());
            QCOMPARE(ok->btnText(), QString("OK"));
            if (twoButtons) {
                QVERIFY(cancel->isVisible());
                // The caption stays "Cancel" in the yes/no style too; only the returned value
                // changes to No.
                QCOMPARE(cancel->btnText(), QString("Cancel"));
                QCOMPARE(ok->x(), W / 2 - ok->width() - 20);
                QCOMPARE(cancel->x(), W / 2 + 20);
                QCOMPARE(cancel->y(), ok->y());
            } else {
                QVERIFY(!cancel->isVisible());
                // A single OK button is centred on the full width, so its place differs from that
                // in a pair.
                QCOMPARE(ok->x(), (W - ok->width()) / 2);
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
}

void WidgetKitMessageBoxTest::icon_data()
{
    QTest::addColumn<uint>("style");
    QTest::addColumn<QString>("picture"); // empty: no icon
    // The style combines two parts: 0x10 selects the picture and 0x02 turns the icon on. 0x22 and
    // 0x32 pick the other two pictures in the same way.
    QTest::newRow("warning") << 0x12u << "warning.png";
    // The capital S counts on file systems that distinguish case, as the name is used to load the
    // picture.
    QTest::newRow("success") << 0x22u << "Success.png";
    QTest::newRow("error") << 0x32u << "error.png";
    // Either part alone gives no icon, as this row and the next show.
    QTest::newRow("icon bits without the icon bit") << 0x10u << "";
    QTest::newRow("icon bit without icon bits") << 0x02u << "";
    QTest::newRow("plain notice") << 0u << "";
}

void WidgetKitMessageBoxTest::icon()
{
    QFETCH(uint, style);
    QFETCH(QString, picture);
    run([&] { return ShowMessage(QStringLiteral("Cannot paste the video URL, please copy it again."), QString(), style); },
        [&](QMessageDlg* box) {
            box->grab(); // paints, which places the icon
            if (picture.isEmpty()) {
                QVERIFY(box->iconRect().isNull());
            } else {
                const QImage expected(QOvanUtil::getResourcePath() + "/pic/" + picture);
                // A picture that fails to load is a null image, and two null images compare equal.
                // Without this check a missing file could pass as a match.
                QVERIFY(!expected.isNull());
                QCOMPARE(box->iconImage(), expected);
                const QRect label = box->findChild<QLabel*>("m_labelMsg")->geometry();
                const QRect icon = box->iconRect();
                // 20 pixels left of the message, centred on it (4 lower).
                QCOMPARE(icon.left() + icon.width() + 20, label.left());
                // With a label at top 80 and height 30 and an icon 40 high, the icon's top is 80 +
                // (30 - 40) / 2 + 4 = 79. The icon may thus begin above the message.
                QCOMPARE(icon.top(), label.top() + (label.height() - icon.height()) / 2 + 4);
                // The icon is placed leftwards from the message, so a message too far left would
                // push it out of the box.
                QVERIFY(icon.left() >= 0);
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
}

void WidgetKitMessageBoxTest::titleAndMessage_data()
{
    // Chooses the overload: true passes the texts as UTF-8 C strings, false as QString.
    QTest::addColumn<bool>("utf8");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownTitle");
    QTest::newRow("empty title keeps the product name") << false << "Hello" << "" << "Reelkit";
    QTest::newRow("own title") << false << "Hello" << "warning" << "warning";
    QTest::newRow("empty message: empty box") << false << "" << "" << "Reelkit";
    QTest::newRow("utf-8: empty message: empty box") << true << "" << "" << "Reelkit";
    QTest::newRow("utf-8: own title") << true << "Hello" << "No links found in the clipboard"
                                      << "No links found in the clipboard";
}

void WidgetKitMessageBoxTest::titleAndMessage()
{
    QFETCH(bool, utf8);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, shownTitle);
    // The byte arrays are named locals because the pointers from constData() must stay valid for
    // as long as the box is open.
    const QByteArray m = message.toUtf8(), t = title.toUtf8();
    run([&] { return utf8 ? ShowMessage(m.constData(), t.constData(), 0) : ShowMessage(message, title, 0); },
        [&](QMessageDlg* box) {
            QCOMPARE(box->title(), shownTitle);
            QCOMPARE(box->findChild<QLabel*>("m_labelMsg")->text(), message);
            QTest::keyClick(box, Qt::Key_Escape);
        });
    // A null message is an empty one.
    run([] { return ShowMessage(static_cast<const char*>(nullptr), nullptr, 0); },
        [&](QMessageDlg* box) {
            // Only the C string overload can receive a null pointer as its message, so this case
            // stands apart from the table.
            QVERIFY(box->findChild<QLabel*>("m_labelMsg")->text().isEmpty());
            QTest::keyClick(box, Qt::Key_Escape);
        });
}

// Names and messages can hold text that looks like markup. Without a web address the label stays
// in plain text mode and shows the characters as written. With one it has to switch to rich text,
// so everything outside the link must be escaped.
void WidgetKitMessageBoxTest::outsideTextStaysPlain()
{
    const QString name = QStringLiteral("<b>clip</b><img src=x>.mp4");
    run([&] { return ShowMessage(QStringLiteral("Cannot open %1").arg(name), name, 0x12); },
        [&](QMessageDlg* box) {
            QLabel* label = box->findChild<QLabel*>("m_labelMsg");
            QCOMPARE(label->textFormat(), Qt::PlainText);
            QCOMPARE(label->text(), QStringLiteral("Cannot open %1").arg(name));
            QCOMPARE(box->title(), name);
            QTest::keyClick(box, Qt::Key_Escape);
        });
    // A web address becomes a link; markup around it stays text.
    run([&] { return ShowMessage(QStringLiteral("See https://example.org/a?b=1&c=2 <i>now</i>"), QString(), 0); },
        [&](QMessageDlg* box) {
            QLabel* label = box->findChild<QLabel*>("m_labelMsg");
            QCOMPARE(label->textFormat(), Qt::RichText);
            // With this set, QLabel opens a clicked link itself, with no slot connected.
            QVERIFY(label->openExternalLinks());
            // The ampersand of the address is written as &amp; inside the attribute, as HTML
            // requires; the link still leads to the original address.
            QVERIFY(label->text().contains(QStringLiteral("<a href=\"https://example.org/a?b=1&amp;c=2\">")));
            QVERIFY(label->text().contains(QStringLiteral("&lt;i&gt;now&lt;/i&gt;")));
            QTest::keyClick(box, Qt::Key_Escape);
        });
}

void WidgetKitMessageBoxTest::sizeFollowsMessage_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<uint>("style");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("maxWidth");
    QTest::addColumn<bool>("taller");
    const QString longLine = QStringLiteral("Some of the tasks do not support breakpoint continuingly, which may cause download failure");
    QString veryLong;
    // One paragraph without line feeds, so its height comes from wrapping alone.
    for (int i = 0; i < 6; ++i)
        veryLong += longLine + QLatin1Char(' ');
    QString manyLines;
    // Short lines with line feeds: the height has to grow while the width stays at the base.
    for (int i = 0; i < 9; ++i)
        manyLines += QStringLiteral("Line %1 of a long notice\n").arg(i);
    QTest::newRow("short: base box") << "OK?" << 0u << 401 << 401 << false;
    // A range, since the exact width depends on the metrics of the font; 402 only says that the
    // box grew beyond its base.
    QTest::newRow("wide line widens the box") << longLine << 0u << 402 << 601 << false;
    QTest::newRow("very long: at most 601 wide, taller") << veryLong << 0u << 601 << 601 << true;
    // With an icon the limit is one pixel less than without.
    QTest::newRow("very long with icon: at most 600 wide") << veryLong << 0x12u << 600 << 600 << true;
    QTest::newRow("many lines: taller") << manyLines << 0u << 401 << 401 << true;
}

void WidgetKitMessageBoxTest::sizeFollowsMessage()
{
    QFETCH(QString, message);
    QFETCH(uint, style);
    QFETCH(int, minWidth);
    QFETCH(int, maxWidth);
    QFETCH(bool, taller);
    run([&] { return ShowMessage(message, QString(), style); },
        [&](QMessageDlg* box) {
            QVERIFY2(box->width() >= minWidth && box->width() <= maxWidth, qPrintable(QString::number(box->width())));
            QLabel* label = box->findChild<QLabel*>("m_labelMsg");
            // QRect's right() and bottom() are the last pixels inside the rectangle, so a label
            // that ends exactly at the box's edge has right() equal to the width minus 1.
            const QRect r = label->geometry();
            // The message fits inside the box, below the title picture and
            // above the buttons.
            QVERIFY(r.left() >= 0 && r.right() < box->width());
            // The title picture takes 46 pixels and 5 more stay free, so the message starts at 51
            // or lower.
            QVERIFY2(r.top() >= 46 + 5, qPrintable(QString::number(r.top())));
            // A clear gap between the last line and the buttons.
            QVERIFY2(r.bottom() + 5 < button(box, "m_btnOk")->y(),
                     qPrintable(QStringLiteral("%1 %2").arg(r.bottom()).arg(button(box, "m_btnOk")->y())));
            QVERIFY(label->heightForWidth(r.width()) <= r.height() + 1 || label->textFormat() == Qt::PlainText);
            // The label is one pixel higher than the message height that sizes the box, hence the
            // - 1 below. A label 151 high goes with a box of 150 + 111 = 261. Messages that don't
            // need more keep the base height of 201.
            if (taller) {
                QVERIFY2(box->height() > 201, qPrintable(QString::number(box->height())));
                // The box grows to the message height + 111.
                QCOMPARE(box->height(), r.height() - 1 + 111);
            } else {
                QCOMPARE(box->height(), 201);
            }
            QTest::keyClick(box, Qt::Key_Escape);
        });
}

// Here n is the number of line feeds and L the longest line, counted with the line feed before it
// if there is one. The rows with figures agree with n + L + 4 characters from the start: 2 + 10 +
// 4 = 16, 8 + 8 + 4 = 20, and 2 + 12 + 4 = 18 where the message has just 17 and is taken whole.
void WidgetKitMessageBoxTest::measuredText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("measured");
    QTest::newRow("one line: all of it") << "Hello there" << "Hello there";
    QTest::newRow("empty") << "" << "";
    // n = 2, L = 10 (the first line): 16 characters.
    QTest::newRow("longest line first") << "abcdefghij\nxy\nz tail" << "abcdefghij\nxy\nz ";
    // n = 2, L = 12 (from the line feed before the last line to the end):
    // more than the message holds.
    QTest::newRow("longest line last") << "ab\ncd\nlonger line" << "ab\ncd\nlonger line";
    // n = 8, L = 8 (from the first line feed to the second): 20.
    QTest::newRow("many short lines") << "a\nbcdefgh\nij\nkl\nmn\nop\nqr\nst\nuv" << "a\nbcdefgh\nij\nkl\nmn\no";
    // The line feed at the end is kept in the result.
    QTest::newRow("ends with a line feed") << "abc\n" << "abc\n";
}

void WidgetKitMessageBoxTest::measuredText()
{
    QFETCH(QString, message);
    QFETCH(QString, measured);
    QCOMPARE(QMessageDlg::measuredText(message), measured);
}

void WidgetKitMessageBoxTest::narrowPlacement_data()
{
    QTest::addColumn<int>("width");  // of the measured text, about
    QTest::addColumn<uint>("style");
    QTest::addColumn<bool>("shifted"); // the message starts where the wide layout puts it
    // A width of 60 gives a start at (400 - 60) / 2 = 170, well to the right of 72, so the icon in
    // the next row changes nothing.
    QTest::newRow("short") << 60 << 0u << false;
    QTest::newRow("short with icon") << 60 << 0x12u << false;
    QTest::newRow("near the limit") << 290 << 0u << false;
    // Centring 290 would start the message at (400 - 290) / 2 = 55. That is left of 72, so with an
    // icon the start moves to 72, while the row without one keeps the centred place.
    QTest::newRow("near the limit with icon") << 290 << 0x12u << true;
}

// A narrow message is centred in the 400-pixel base; with an icon it never
// starts left of 72, so that the icon 20 pixels left of it stays in the box.
void WidgetKitMessageBoxTest::narrowPlacement()
{
    QFETCH(int, width);
    QFETCH(uint, style);
    QFETCH(bool, shifted);
    // Shown with show() instead of through ShowMessage, so nothing blocks and the checks can
    // follow in order.
    QMessageDlg box;
    QLabel* label = box.findChild<QLabel*>("m_labelMsg");
    // Uses the label's own font, so the widths computed here are those the label works with.
    const QFontMetrics fm(label->font());
    QString message;
    // The larger of bounding width and advance, plus 2 pixels, is the width the label is expected
    // to have.
    auto measured = [&fm](const QString& text) {
        return qMax(fm.boundingRect(text).width(), fm.horizontalAdvance(text)) + 2;
    };
    // Adds characters until the target is reached. The result can exceed the target by part of a
    // character, so the expected position is computed from the real width w.
    while (measured(message) < width)
        message += QLatin1Char('x');
    const int w = measured(message);
    box.SetMessage(message);
    box.SetMessageStyle(style);
    box.show();
    box.grab(); // paints, which places the icon
    // The box is 401 wide, yet the message is centred in 400, which is why the position below does
    // not use the box's width.
    QCOMPARE(box.width(), 401);
    QCOMPARE(label->width(), w);
    QCOMPARE(label->x(), shifted ? 72 : (400 - w) / 2);
    // The icon ends 20 pixels before the message. With the message at 72 this leaves the icon a
    // left edge of at least 20 only if it is no wider than 32.
    if (style & MSG_STYLE_ICON)
        QVERIFY2(box.iconRect().left() >= 20, qPrintable(QString::number(box.iconRect().left())));
    box.close();
}

void WidgetKitMessageBoxTest::oneLineStaysOneLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<uint>("style");
    QTest::newRow("narrow") << "This task has been in the download list!" << 0x12u;
    // Longer than the row above, so that a single line is also checked beside an icon when the
    // message needs more room.
    QTest::newRow("wide, with icon") << "This task has been in the download list, once more!" << 0x12u;
    QTest::newRow("wide") << "Some of the tasks do not support breakpoint continuingly, once more!" << 0u;
}

// A message that fits on one line is laid out on one line: the label is as
// wide as the text's advance, not only its bounding rectangle.
void WidgetKitMessageBoxTest::oneLineStaysOneLine()
{
    QFETCH(QString, message);
    QFETCH(uint, style);
    run([&] { return ShowMessage(message, QString(), style); },
        [&](QMessageDlg* box) {
            QLabel* label = box->findChild<QLabel*>("m_labelMsg");
            const QFontMetrics fm(label->font());
            QVERIFY2(label->width() >= fm.horizontalAdvance(message), qPrintable(QString::number(label->width())));
            // The height needed at the label's present width equals one font height. A label even
            // slightly too narrow would wrap the last word and need two.
            QCOMPARE(label->heightForWidth(label->width()), fm.height());
            QTest::keyClick(box, Qt::Key_Escape);
        });
}

void WidgetKitMessageBoxTest::dragByTitle_data()
{
    QTest::addColumn<int>("pressY");
    QTest::addColumn<bool>("moves");
    // A press at 20 falls on the title picture, which reaches down to 46; the press at 100 lies
    // below it.
    QTest::newRow("title picture") << 20 << true;
    QTest::newRow("message area") << 100 << false;
}

void WidgetKitMessageBoxTest::dragByTitle()
{
    QFETCH(int, pressY);
    QFETCH(bool, moves);
    run([] { return ShowMessage(QStringLiteral("Drag me"), QString(), 0); },
        [&](QMessageDlg* box) {
            const QPoint start = box->pos();
            const QPoint local(200, pressY);
            // The events are built by hand and sent straight to the box, so they are handled
            // before sendEvent returns and no child widget under the point can take them.
            QMouseEvent press(QEvent::MouseButtonPress, local, box->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &press);
            const QPoint to = local + QPoint(-30, 15);
            // A move event has no button of its own, so that argument is NoButton; the held left
            // button appears in the next one, the state of all buttons.
            QMouseEvent move(QEvent::MouseMove, to, box->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(box, &move);
            // The box has to follow the pointer by the same offset, 30 to the left and 15 down, or
            // stay exactly where it was.
            QCOMPARE(box->pos(), moves ? start + QPoint(-30, 15) : start);
            QMouseEvent release(QEvent::MouseButtonRelease, to, box->mapToGlobal(to), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(box, &release);
            QTest::keyClick(box, Qt::Key_Escape);
        });
}

REELKIT_TEST_MAIN(WidgetKitMessageBoxTest)
#include "tst_widgetkit_messagebox.moc"
