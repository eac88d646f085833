// The browser's toolbar: address completion on Return and Go, and its
// singleton made anew after deletion.

#include "testenv.h"

#include "onlineheadtoolwidget.h"
#include "qimagebutton.h"

#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>

// Sends typed addresses through the toolbar and checks which URL comes out of its emitLoadUrl
// signal. Qt Test runs addressCompletion() once for each row of addressCompletion_data(), with
// init() before every run. The toolbar is a singleton that lives on from row to row, so a row sets
// its own text and makes its own signal spy. The last test deletes that shared toolbar to see that
// a new one takes its place.
class OnlineToolbarTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void addressCompletion_data();
    void addressCompletion();
    void toolbarSingletonClearedOnDeletion();
};

void OnlineToolbarTest::init()
{
    TestEnv::freshResources();
}

void OnlineToolbarTest::addressCompletion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // null: nothing is sent
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("two characters") << "ab" << QString();
    // Blanks are trimmed before the length is judged: six characters typed here, but only two
    // count.
    QTest::newRow("two between blanks") << "  ab  " << QString();
    QTest::newRow("www") << "www.example.com" << "http://www.example.com";
    QTest::newRow("WWW capitals") << "WWW.Example.com" << "http://WWW.Example.com";
    QTest::newRow("//www") << "//www.example.com/a" << "http://www.example.com/a";
    QTest::newRow("leading dot") << ".example.com" << "http://www.example.com";
    QTest::newRow("http kept") << "http://example.com/" << "http://example.com/";
    QTest::newRow("HTTPS kept") << "HTTPS://example.com/" << "HTTPS://example.com/";
    QTest::newRow("bare host") << "example.com" << "http://example.com";
    QTest::newRow("scheme only later") << "example.com/?to=http://x" << "http://example.com/?to=http://x";
    QTest::newRow("other scheme") << "ftp://host/file" << "http://ftp://host/file";
    QTest::newRow("local file") << "file:///etc/passwd" << "http://file:///etc/passwd";
    QTest::newRow("pasted with blanks") << "  www.example.com\t" << "http://www.example.com";
}

void OnlineToolbarTest::addressCompletion()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    QSignalSpy spy(tool, &OnlineHeadToolWidget::emitLoadUrl);
    auto* line = tool->findChild<QLineEdit*>(QStringLiteral("m_lineEdit"));
    QVERIFY(line);

    // Return in the address line and Go do the same.
    line->setText(typed);
    QTest::keyClick(line, Qt::Key_Return);
    // Puts the typed text back so that Go starts from the same input as Return. A signal sent by
    // this call would break the count of two below.
    tool->setLineEditUrl(typed);
    QTest::mouseClick(tool->findChild<QImageButton*>(QStringLiteral("m_btnGoUrl")), Qt::LeftButton);
    if (sent.isNull()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), sent);
        QCOMPARE(spy.at(1).at(0).toString(), sent);
    }
    // The line keeps what the user typed.
    QCOMPARE(tool->GetLineEditUrl(), typed);
}

void OnlineToolbarTest::toolbarSingletonClearedOnDeletion()
{
    QWidget first, second;
    OnlineHeadToolWidget* existing = OnlineHeadToolWidget::GetToolWidget(nullptr);
    // The parent argument only matters when the toolbar is created, so one left by an earlier test
    // has to go first.
    delete existing;
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(&first);
    QCOMPARE(tool->parentWidget(), &first);
    QCOMPARE(OnlineHeadToolWidget::GetToolWidget(&second), tool);
    QCOMPARE(tool->parentWidget(), &first);

    // Deleted with its parent: the next call makes a new one instead of
    // handing out the dead one.
    QPointer<OnlineHeadToolWidget> guard(tool);
    // Marks this toolbar. A new one may get the same memory address, so the empty line, not the
    // pointer, shows that it is new.
    tool->setLineEditUrl(QStringLiteral("https://old.example/"));
    delete tool;
    QVERIFY(guard.isNull());
    OnlineHeadToolWidget* fresh = OnlineHeadToolWidget::GetToolWidget(nullptr);
    QVERIFY(fresh->GetLineEditUrl().isEmpty());
    QVERIFY(!fresh->parentWidget());
}

REELKIT_TEST_MAIN(OnlineToolbarTest)
#include "tst_online_toolbar.moc"
