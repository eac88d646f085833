// The eliding label and its rename editor.
#include "retractlabel.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>

// Checks a label that shortens a text too long for its area and opens an inline editor for
// renaming. The tests set a size and call setTextEx, then compare what is shown with getName and
// the tooltip. The rename tests open the editor with setCanEditText, send it real key events and
// read back the name and the count of emitChangeName signals. Qt Test runs a slot with a matching
// _data slot once per table row, so labels and windows are built inside the test functions and no
// state passes from one row to the next.
class WidgetKitLabelTest : public QObject
{
    Q_OBJECT
private slots:
    void elision_data();
    void elision();
    void longTitleIsQuick();
    void markupShownAsText();

    void rename_data();
    void rename();
    void editorPlacement_data();
    void editorPlacement();
    void windowDeactivationCommits();
    void escapeKeepsTheEdit();
    void secondConfirmDoesNothing();
};

// The size is set in pixels, not points, so text widths don't change with the screen's resolution.
static QFont testFont()
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(14);
    return f;
}

// Lays the text out in the label's width, breaking at any character, with a height limit too large
// to matter. The text counts as fitting up to 2 pixels over the label's height, so a label 40 high
// accepts 42.
static bool fits(const RetractLabel& l, const QString& text)
{
    const QFontMetrics fm(l.font());
    return fm.boundingRect(QRect(0, 0, l.width(), 1 << 20), Qt::TextWrapAnywhere, text).height() <= l.height() + 2;
}

void WidgetKitLabelTest::elision_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    // True when the text has to appear unshortened; false when it has to end in dots.
    QTest::addColumn<bool>("whole");
    const QString title = QStringLiteral("Big Buck Bunny - the complete film in high definition (2008).mp4");
    QTest::newRow("fits on one line") << QSize(600, 20) << QStringLiteral("holiday.mp4") << true;
    QTest::newRow("fits on two lines") << QSize(300, 40) << title << true;
    QTest::newRow("too long for one line") << QSize(150, 20) << title << false;
    QTest::newRow("too long for two lines") << QSize(150, 40) << title << false;
    // At 4 by 3 pixels not even "..." passes fits(), which leads to the last branch of the test.
    QTest::newRow("too low even for the dots") << QSize(4, 3) << title << false;
    QTest::newRow("empty") << QSize(100, 20) << QString() << true;
}

void WidgetKitLabelTest::elision()
{
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QFETCH(bool, whole);
    RetractLabel l;
    l.setFont(testFont());
    l.resize(size);
    // The width is -1 until the first setTextEx. After that it lies between 0 and the label's
    // width, and the empty text gets a valid value too.
    QCOMPARE(l.getTextWidth(), -1);
    l.setTextEx(text);
    // The name stays complete even when the label shows a shortened text, so getName and text()
    // differ for long titles.
    QCOMPARE(l.getName(), text);
    QVERIFY(l.getTextWidth() >= 0 && l.getTextWidth() <= size.width());
    if (whole) {
        QCOMPARE(l.text(), text);
        QVERIFY(l.toolTip().isEmpty());
        return;
    }
    const QString shown = l.text();
    QVERIFY(shown.endsWith(QLatin1String("...")));
    // Cutting off the three dots leaves the part taken from the text, which must be an unchanged
    // beginning of it.
    const QString head = shown.left(shown.size() - 3);
    QVERIFY(text.startsWith(head));
    // The tooltip equals the text here because the title has no characters that need escaping;
    // markupShownAsText covers a name that has them.
    QCOMPARE(l.toolTip(), text);
    // The longest head that fits: one more character would not.
    if (fits(l, shown)) {
        QVERIFY(!fits(l, text.left(head.size() + 1) + QLatin1String("...")));
    } else {
        QCOMPARE(shown, QString("...")); // nothing fits: the dots alone
    }
}

void WidgetKitLabelTest::longTitleIsQuick()
{
    RetractLabel l;
    l.setFont(testFont());
    l.resize(200, 20);
    // A search that laid out one prefix after another would do work that grows with the square of
    // these 20000 characters. The timer starts right before setTextEx, so the two-second limit
    // covers that call alone.
    const QString huge(20000, QLatin1Char('x'));
    QElapsedTimer t;
    t.start();
    l.setTextEx(huge);
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(l.text().endsWith(QLatin1String("...")));
    QVERIFY(fits(l, l.text()));
}

void WidgetKitLabelTest::markupShownAsText()
{
    RetractLabel l;
    l.setFont(testFont());
    // Too narrow for the name, so the label shortens it and sets a tooltip; a text shown whole has
    // none.
    l.resize(80, 20);
    const QString name = QStringLiteral("<img src=x><b>clip</b> from a page.mp4");
    l.setTextEx(name);
    // QLabel guesses the format by default and would render a name that looks like markup, so the
    // format has to be fixed to plain text.
    QCOMPARE(l.textFormat(), Qt::PlainText);
    // The tooltip shows the name as written, not as markup.
    QVERIFY(l.toolTip().contains(name.toHtmlEscaped()));
    QVERIFY(!l.toolTip().contains(QLatin1String("<img")));
}

void WidgetKitLabelTest::rename_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("editorText"); // what the editor opens with
    QTest::addColumn<QString>("typed");      // replaces the selection; "\b" clears
    QTest::addColumn<QString>("editorAfter");
    QTest::addColumn<QString>("result");
    QTest::addColumn<int>("emitted");
    // The editor opens with the part before the last dot, selected. Typing "trip" replaces
    // "holiday", and on Return ".mp4" is put back, giving "trip.mp4".
    QTest::newRow("new base keeps the extension") << "holiday.mp4" << "holiday" << "trip" << "trip" << "trip.mp4" << 1;
    QTest::newRow("last dot only") << "archive.tar.gz" << "archive.tar" << "backup" << "backup" << "backup.gz" << 1;
    QTest::newRow("no dot, no extension") << "README" << "README" << "NOTES" << "NOTES" << "NOTES" << 1;
    // With no extension in the old name nothing is appended, so a dot in the typed name passes
    // through as it is.
    QTest::newRow("no dot, new name with a dot") << "README" << "README" << "notes.txt" << "notes.txt" << "notes.txt" << 1;
    QTest::newRow("dot in the new base") << "holiday.mp4" << "holiday" << "my.trip" << "my.trip" << "my.trip.mp4" << 1;
    // Typing an empty string sends no keys, so Return confirms the text the editor opened with.
    QTest::newRow("unchanged: no signal") << "holiday.mp4" << "holiday" << "" << "holiday" << "holiday.mp4" << 0;
    const QString forbidden = QStringLiteral("/\\:*\"<>|");
    // One row for each forbidden character. The character is dropped while typing, not on Return:
    // "trip" plus "/" leaves "trip" in the editor, and the rename still succeeds.
    for (QChar c : forbidden)
        QTest::newRow(qPrintable(QStringLiteral("refuses %1").arg(c))) << "holiday.mp4" << "holiday"
            << QStringLiteral("trip") + c << "trip" << "trip.mp4" << 1;
    // This row and those below are refused on Return, not while typing: the editor holds the text,
    // yet the old name stays and no signal is sent.
    QTest::newRow("empty name refused") << "holiday.mp4" << "holiday" << "\b" << "" << "holiday.mp4" << 0;
    QTest::newRow("blank name refused") << "holiday.mp4" << "holiday" << "   " << "   " << "holiday.mp4" << 0;
    // The old name has no extension, so the typed dot would be the complete new name. With
    // "holiday.mp4" an extension would follow it and the case would not arise.
    QTest::newRow("dot refused") << "holiday" << "holiday" << "." << "." << "holiday" << 0;
    QTest::newRow("dot dot refused") << "holiday" << "holiday" << ".." << ".." << "holiday" << 0;
    QTest::newRow("too long refused") << "holiday.mp4" << "holiday" << QString(260, QLatin1Char('a'))
                                      << QString(260, QLatin1Char('a')) << "holiday.mp4" << 0;
}

void WidgetKitLabelTest::rename()
{
    QFETCH(QString, name);
    QFETCH(QString, editorText);
    QFETCH(QString, typed);
    QFETCH(QString, editorAfter);
    QFETCH(QString, result);
    QFETCH(int, emitted);
    QWidget window;
    RetractLabel l(&window);
    l.setFont(testFont());
    l.resize(300, 20);
    l.setTextEx(name);
    // A child widget counts as visible only when its window is shown, and the editor's visibility
    // is checked below.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy spy(&l, &RetractLabel::emitChangeName);

    l.setCanEditText(true);
    QLineEdit* e = l.editor();
    QVERIFY(e && e->isVisible());
    QCOMPARE(e->text(), editorText);
    // The whole text must be selected, or the first typed key would be added to the old name
    // instead of replacing it.
    QCOMPARE(e->selectedText(), editorText);
    if (typed == QLatin1String("\b"))
        QTest::keyClick(e, Qt::Key_Backspace);
    else
        QTest::keyClicks(e, typed);
    QCOMPARE(e->text(), editorAfter);
    // Return fires returnPressed and editingFinished; one rename, one signal.
    QTest::keyClick(e, Qt::Key_Return);
    // The editor closes on Return even when the name was refused.
    QVERIFY(!e->isVisible());
    QCOMPARE(l.getName(), result);
    QCOMPARE(spy.count(), emitted);
    // The shown text is the receiver's business.
    QCOMPARE(l.text(), name);
}

void WidgetKitLabelTest::editorPlacement_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("asWideAsText");
    QTest::newRow("long name: the text's width") << "a rather long file name.mkv" << true;
    // Text width + 2 would leave nothing inside the editor's frame.
    QTest::newRow("one character: the editor's least") << "a" << false;
}

void WidgetKitLabelTest::editorPlacement()
{
    QFETCH(QString, name);
    QFETCH(bool, asWideAsText);
    QWidget window;
    RetractLabel l(&window);
    l.setFont(testFont());
    l.resize(300, 24);
    l.setTextEx(name);
    window.show();
    l.setCanEditText(true);
    // The editor is a child of the label, so its position is relative to the label and (0, 0) is
    // the label's own corner.
    QCOMPARE(l.editor()->pos(), QPoint(0, 0));
    QCOMPARE(l.editor()->height(), 24);
    const int least = l.editor()->minimumSizeHint().width();
    if (asWideAsText) {
        // Confirms that the row reaches its case: the text width plus 2 must exceed the editor's
        // minimum, or the comparison below would say nothing about the text.
        QVERIFY(l.getTextWidth() + 2 > least);
        QCOMPARE(l.editor()->width(), l.getTextWidth() + 2);
    } else {
        QVERIFY(l.getTextWidth() + 2 < least);
        QCOMPARE(l.editor()->width(), least);
    }
    QCOMPARE(l.editor()->parentWidget(), &l);
    QCOMPARE(l.contextMenuPolicy(), Qt::NoContextMenu);
}

// Switching to another window hides the editor; the focus leaving it ends
// the edit, which takes what was typed.
void WidgetKitLabelTest::windowDeactivationCommits()
{
    QWidget window;
    RetractLabel l(&window);
    l.resize(300, 20);
    l.setTextEx("holiday.mp4");
    window.show();
    // Qt gives keyboard focus only inside the active window, so the window has to be active before
    // the editor opens.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QSignalSpy spy(&l, &RetractLabel::emitChangeName);
    l.setCanEditText(true);
    QVERIFY(l.editor()->hasFocus());
    QTest::keyClicks(l.editor(), "beach");
    QWidget other;
    other.show();
    // Activating the second window takes the focus from the editor. No Return is sent, so the new
    // name can only come from the loss of focus.
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!l.editor()->isVisible());
    QCOMPARE(l.getName(), QString("beach.mp4"));
    QCOMPARE(spy.count(), 1);
}

// Escape is no command of the editor: the edit stays open, and Return
// then takes the typed name.
void WidgetKitLabelTest::escapeKeepsTheEdit()
{
    QWidget window;
    RetractLabel l(&window);
    l.resize(300, 20);
    l.setTextEx("holiday.mp4");
    window.show();
    QSignalSpy spy(&l, &RetractLabel::emitChangeName);
    l.setCanEditText(true);
    QTest::keyClicks(l.editor(), "beach");
    QTest::keyClick(l.editor(), Qt::Key_Escape);
    QVERIFY(l.editor()->isVisible());
    QCOMPARE(l.editor()->text(), QString("beach"));
    QTest::keyClick(l.editor(), Qt::Key_Return);
    QCOMPARE(l.getName(), QString("beach.mp4"));
    QCOMPARE(spy.count(), 1);
}

// Calls RenameOK directly in place of pressing Return. The first call takes the name and ends the
// edit; the second finds no open edit and must not signal again.
void WidgetKitLabelTest::secondConfirmDoesNothing()
{
    QWidget window;
    RetractLabel l(&window);
    l.resize(300, 20);
    l.setTextEx("holiday.mp4");
    window.show();
    QSignalSpy spy(&l, &RetractLabel::emitChangeName);
    l.setCanEditText(true);
    QTest::keyClicks(l.editor(), "trip");
    l.RenameOK();
    l.RenameOK();
    QCOMPARE(spy.count(), 1);
    // A second rename starts from the new name.
    l.setCanEditText(true);
    // The base comes from the stored name "trip.mp4". The label still shows "holiday.mp4", since a
    // rename leaves the shown text alone.
    QCOMPARE(l.editor()->text(), QString("trip"));
}

// The Q_OBJECT class is defined in this source file, so its generated moc code has to be included
// after it.
REELKIT_TEST_MAIN(WidgetKitLabelTest)
#include "tst_widgetkit_label.moc"
