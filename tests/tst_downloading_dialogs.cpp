// The entry and folder choice dialog and the site login dialog, answered the
// way a user would.
#include "testenv.h"

#include "downloading_support.h"
#include "loginyoutubedialog.h"
#include "preferences.h"
#include "videoresourcedialog.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

class DownloadingDialogsTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void sizeColumn_data();
    void sizeColumn();
    void chosenEntry_data();
    void chosenEntry();
    void alwaysOneTicked();
    void resetBringsBackStoredFolder();
    void folderLineMustBeAbsolute_data();
    void folderLineMustBeAbsolute();
    void folderDialogStartsAtShownFolder();
    void loginAnswers_data();
    void loginAnswers();

private:
    // The folder the dialog last passed to the chooser, kept so that a test can check where
    // browsing began.
    static QString s_chooserStart;
    // What the chooser returns next; an empty string plays the user cancelling. It carries over
    // from test to test, so a test that browses sets it first.
    static QString s_chooserAnswer;
    // Static because it is handed over as a plain function pointer; for the same reason it can
    // only reach static members.
    static QString chooser(QWidget*, const QString& start)
    {
        s_chooserStart = start;
        return s_chooserAnswer;
    }
    // One temporary folder for the whole run, removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

QString DownloadingDialogsTest::s_chooserStart;
QString DownloadingDialogsTest::s_chooserAnswer;

// Qt Test calls this before each data row too, so a row cannot inherit a download folder changed
// by the row before it.
void DownloadingDialogsTest::init()
{
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, m_dir.path());
    VideoResourceDialog::setFolderChooserForTesting(&DownloadingDialogsTest::chooser);
}

void DownloadingDialogsTest::sizeColumn_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("shown");
    // 1572864 / 1048576 = 1.5, shown with two decimals.
    QTest::newRow("one and a half MiB") << qint64(1572864) << "1.50 MB";
    // The step up to MB needs more than 1048576 bytes; at exactly that size the text is 1048576 /
    // 1024 = 1024.00 KB.
    QTest::newRow("exactly one MiB stays in KB") << qint64(1048576) << "1024.00 KB";
    QTest::newRow("unknown") << qint64(0) << "Unknown";
    QTest::newRow("unknown length") << qint64(-1) << "Unknown";
    // The first factor is made 64-bit so that the whole product is; 6 GiB does not fit a 32-bit
    // int.
    QTest::newRow("beyond 4 GiB") << qint64(6) * 1024 * 1024 * 1024 << "6.00 GB";
}

void DownloadingDialogsTest::sizeColumn()
{
    QFETCH(qint64, size);
    QFETCH(QString, shown);
    ResourcedItem item(QStringLiteral("clip"), QStringLiteral("mp4"), size);
    // The model gets the address of this list, so the list is declared first and outlives it.
    QList<ResourcedItem*> list{&item};
    VideoResourceModel model;
    model.setRoot(&list);
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("clip"));
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("mp4"));
    QCOMPARE(model.data(model.index(0, 2)).toString(), shown);
}

void DownloadingDialogsTest::chosenEntry_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("index");
    QTest::newRow("first ticked when shown") << 3 << QList<int>() << "down" << 0;
    // With several rows ticked the lowest one counts: 0 and 2 give 0.
    QTest::newRow("rows 0 and 2 ticked") << 3 << QList<int>{0, 2} << "down" << 0;
    QTest::newRow("only row 2 ticked") << 3 << QList<int>{2} << "down" << 2;
    QTest::newRow("no entries") << 0 << QList<int>() << "down" << -1;
    // Leaving without the download button gives -1 even though row 1 is ticked.
    QTest::newRow("close button") << 3 << QList<int>{1} << "close" << -1;
    QTest::newRow("escape key") << 3 << QList<int>{1} << "escape" << -1;
}

void DownloadingDialogsTest::chosenEntry()
{
    QFETCH(int, entries);
    QFETCH(QList<int>, ticked);
    QFETCH(QString, how);
    QFETCH(int, index);

    QList<ResourcedItem*> list;
    for (int i = 0; i < entries; ++i)
        list << new ResourcedItem(QStringLiteral("entry %1").arg(i), QStringLiteral("mp4"), 1000 * (i + 1));
    VideoResourceDialog dialog;
    dialog.setResoured(&list);
    dialog.setURL(QStringLiteral("http://example.invalid/<b>page</b>"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QAbstractItemModel* model = dialog.tableView()->model();
    if (!ticked.isEmpty()) {
        // Writes the unticked rows too, because row 0 may already be ticked by default. For {2}, a
        // tick left on row 0 would make the answer 0 instead of 2.
        for (int i = 0; i < entries; ++i)
            model->setData(model->index(i, 0), ticked.contains(i) ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
    // The address is shown as it is, never as markup.
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("m_labURL"))->textFormat(), Qt::PlainText);

    if (how == QLatin1String("down"))
        dialog.findChild<QPushButton*>(QStringLiteral("m_btnDown"))->click();
    else if (how == QLatin1String("close"))
        dialog.findChild<QPushButton*>(QStringLiteral("m_btnClose"))->click();
    else
        QTest::keyClick(&dialog, Qt::Key_Escape);
    // click() and keyClick() run their handlers before returning, so the dialog must be closed by
    // now without another turn of the event loop.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.getIndex(), index);
    qDeleteAll(list);
}

// Reading the check state has a side effect: when no entry is ticked, asking for row 0 ticks it
// and stores that in the item. Unticking the only entry therefore succeeds, but lasts only until
// the next read.
void DownloadingDialogsTest::alwaysOneTicked()
{
    ResourcedItem only(QStringLiteral("only"), QStringLiteral("mp4"), 10);
    QList<ResourcedItem*> list{&only};
    VideoResourceModel model;
    model.setRoot(&list);
    QVERIFY(!only.checked);
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!only.checked);
    QCOMPARE(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(only.checked);
    // Only the first column carries the tick box.
    QCOMPARE(model.flags(model.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    QCOMPARE(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void DownloadingDialogsTest::resetBringsBackStoredFolder()
{
    VideoResourceDialog dialog;
    QCOMPARE(dialog.getDownPath(), m_dir.path());
    auto* line = dialog.findChild<QLineEdit*>(QStringLiteral("m_labDownPath"));
    line->setText(QStringLiteral("/somewhere/else"));
    // This button discards the typed folder and shows the stored one again.
    dialog.findChild<QPushButton*>(QStringLiteral("m_btnCustomize"))->click();
    QCOMPARE(dialog.getDownPath(), m_dir.path());
    // The stored default is only read.
    line->setText(QStringLiteral("/somewhere/else"));
    QList<ResourcedItem*> none;
    dialog.setResoured(&none);
    dialog.findChild<QPushButton*>(QStringLiteral("m_btnDown"))->click();
    QCOMPARE(Preferences::Instance()->GetUserPreferences(KEY_DOWNLOAD_PATH).toString(), m_dir.path());
}

void DownloadingDialogsTest::folderLineMustBeAbsolute_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("folder");
    QTest::newRow("relative") << "videos/new" << false << QString();
    QTest::newRow("empty") << "   " << false << QString();
    // A leading ~ is expanded to the home folder, which makes the line absolute.
    QTest::newRow("home") << "~/Videos/new" << true << QDir::homePath() + QStringLiteral("/Videos/new");
    // Outer blanks are trimmed and the path is cleaned: /tmp/x/../y becomes /tmp/y.
    QTest::newRow("absolute with blanks around") << "  /tmp/x/../y  " << true << "/tmp/y";
}

void DownloadingDialogsTest::folderLineMustBeAbsolute()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(QString, folder);
    ResourcedItem item(QStringLiteral("clip"), QStringLiteral("mp4"), 10);
    QList<ResourcedItem*> list{&item};
    ModalAnswerer answerer;
    VideoResourceDialog dialog;
    dialog.setResoured(&list);
    dialog.findChild<QLineEdit*>(QStringLiteral("m_labDownPath"))->setText(typed);
    // Queued before the dialog opens, since exec() blocks; the click happens once an event loop
    // runs, in exec() or in the wait of the refused case.
    QTimer::singleShot(0, &dialog, [&dialog]() { dialog.findChild<QPushButton*>(QStringLiteral("m_btnDown"))->click(); });
    if (accepted) {
        // The code is 0 for an accepted choice as well, so the index has to tell whether an entry
        // was chosen.
        QCOMPARE(dialog.exec(), 0);
        QCOMPARE(dialog.getIndex(), 0);
        QCOMPARE(dialog.getDownPath(), folder);
        QVERIFY(answerer.messages.isEmpty());
    } else {
        // A refused folder leaves the dialog open, so exec() would not return here; show() and the
        // timed wait below run the events instead.
        dialog.show();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.messages.size(), 1, 5000);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.getIndex(), -1);
        // The refused text stays exactly as typed, blanks included, ready to be corrected.
        QCOMPARE(dialog.getDownPath(), typed);
    }
}

void DownloadingDialogsTest::folderDialogStartsAtShownFolder()
{
    VideoResourceDialog dialog;
    auto* line = dialog.findChild<QLineEdit*>(QStringLiteral("m_labDownPath"));
    QDir(m_dir.path()).mkpath(QStringLiteral("shown"));
    line->setText(m_dir.path() + QStringLiteral("/shown"));
    // First round: the chooser is cancelled, so the line must keep its folder.
    s_chooserAnswer.clear();
    dialog.findChild<QPushButton*>(QStringLiteral("m_btnOpen"))->click();
    QCOMPARE(s_chooserStart, m_dir.path() + QStringLiteral("/shown"));
    QCOMPARE(line->text(), m_dir.path() + QStringLiteral("/shown"));  // cancelled: kept
    s_chooserAnswer = QStringLiteral("/chosen/folder");
    dialog.findChild<QPushButton*>(QStringLiteral("m_btnOpen"))->click();
    QCOMPARE(dialog.getDownPath(), QStringLiteral("/chosen/folder"));
}

void DownloadingDialogsTest::loginAnswers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    // Leading and trailing blanks belong to the login and are not trimmed, unlike those of the
    // folder line.
    QTest::newRow("ok typed, blanks kept") << "ok" << "  someone " << "p@ss word" << 1024;
    QTest::newRow("ok empty") << "ok" << "" << "" << 1024;
    QTest::newRow("cancel") << "cancel" << "someone" << "secret" << 4194304;
    // The close button and Escape share the result 0, which differs from that of the cancel
    // button.
    QTest::newRow("close button") << "close" << "someone" << "secret" << 0;
    QTest::newRow("escape") << "escape" << "someone" << "secret" << 0;
}

void DownloadingDialogsTest::loginAnswers()
{
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, result);
    LoginYouTuBeDialog dialog;
    auto* nameLine = dialog.findChild<QLineEdit*>(QStringLiteral("m_lineEditName"));
    auto* pwdLine = dialog.findChild<QLineEdit*>(QStringLiteral("m_lineEditPassword"));
    QCOMPARE(pwdLine->echoMode(), QLineEdit::Password);
    // Capturing the locals by reference works because exec() below runs this while they are still
    // alive.
    QTimer::singleShot(0, &dialog, [&]() {
        QTest::keyClicks(nameLine, name);
        QTest::keyClicks(pwdLine, password);
        if (how == QLatin1String("ok"))
            dialog.findChild<QPushButton*>(QStringLiteral("m_btnOK"))->click();
        else if (how == QLatin1String("cancel"))
            dialog.findChild<QPushButton*>(QStringLiteral("m_btnCancel"))->click();
        else if (how == QLatin1String("close"))
            dialog.findChild<QPushButton*>(QStringLiteral("m_btnClose"))->click();
        else
            QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    QCOMPARE(dialog.exec(), result);
    // The typed texts stay readable after each way of closing, cancel included, so a caller has to
    // go by the result and not by whether the texts are empty.
    QCOMPARE(dialog.GetUerName(), name);
    QCOMPARE(dialog.GetPwd(), password);
    // The password outlives the closed dialog until this call removes it.
    dialog.clearTexts();
    QVERIFY(dialog.GetPwd().isEmpty());
}

REELKIT_TEST_MAIN(DownloadingDialogsTest)
#include "tst_downloading_dialogs.moc"
