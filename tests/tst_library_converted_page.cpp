// The Converted page: its rows and list file, the case-sensitive search and
// the counts, removing one row, every shown row or the rows whose files are
// gone, the menu, and the conversions that reach it from the Downloaded page.
#include "testenv.h"
#include "libraryfixtures.h"
#include "mediafixtures.h"

#include "apppaths.h"
#include "convertedbar.h"
#include "convertedwidget.h"
#include "downloadedwidget.h"
#include "downloadheadwidget.h"
#include "mainselectwidget.h"
#include "mediaconverterthread.h"
#include "playerwidget.h"
#include "preferences.h"
#include "qimagebutton.h"
#include "ui_convertedbar.h"
#include "ui_convertedwidget.h"
#include "videoconvertbar.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

// Records the addresses handed to the desktop.
class FolderRecorder : public QObject
{
    Q_OBJECT
public:
    // Kept in the order received. The folder test compares the whole list, so one opening too many
    // fails it as surely as a wrong address.
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler finds this method by its name, given as a string, so it must
    // stay a slot taking one QUrl. A rename here is not noticed by the compiler.
    void record(const QUrl& url) { urls << url; }
};

// init() and cleanup() run around each data row as well as each plain function, so every case
// starts with a new page and an empty log, and no case may count on rows left by another.
class TestConvertedPage : public QObject
{
    Q_OBJECT

private:
    // Made once in initTestCase() and shared by all functions. If that fails, QTest runs none of
    // the test functions.
    ClipFolder m_media;
    // The page under test. newPage() replaces it and cleanup() drops it; a test may drop it
    // earlier, since a second reset() on an empty pointer does nothing.
    std::unique_ptr<ConvertedWidget> m_page;
    QStringList m_log; // "count:N" and "change", in the order sent

    // The list file, once the changes made so far have reached it.
    static QString listFile()
    {
        LibraryModel::flushAllWrites();
        return AppPaths::dataFile(AppPaths::DataFile::ConvertedList);
    }
    // Paths in the order of the file and with duplicates kept, so comparing the result also checks
    // the order of the items.
    static QStringList listed()
    {
        QStringList paths;
        for (const MediaListEntry& e : LibraryFixtures::listedItems(listFile()))
            paths << e.filePath;
        return paths;
    }
    // A copy of the clip under the name, in a folder of this test function.
    QString file(const QString& name) const { return m_media.copyForTest(name); }
    void newPage()
    {
        // The new page is constructed before reset() deletes the old one, so the two exist
        // together for a moment. The old page's connections end with it.
        m_page.reset(new ConvertedWidget);
        // A fixed size, so that checks depending on geometry, such as the message fitting its
        // label, do not vary with a default size.
        m_page->resize(739, 343);
        m_log.clear();
        // Both signals write to the one log because their order matters. Two separate spies would
        // give the numbers of calls but not which signal came first.
        connect(m_page.get(), &ConvertedWidget::emitConvertCount, this, [this](int n) { m_log << QStringLiteral("count:%1").arg(n); });
        connect(m_page.get(), &ConvertedWidget::emitChangeShowWindow, this, [this] { m_log << QStringLiteral("change"); });
    }
    // Rows are added in the order of the names, and the tests rely on that when they compare name
    // lists or take rows().at(0).
    void addAll(const QStringList& names)
    {
        for (const QString& n : names)
            m_page->AddNewItemBar(file(n));
    }
    QStringList shownNames() const
    {
        QStringList n;
        for (ConvertedBar* r : m_page->shownRows())
            n << r->getVideoName();
        return n;
    }
    // Most tests never show the page, and isVisible() would then be false for every child.
    // isVisibleTo() tells whether the label would show if the page did.
    bool messageShown() const { return m_page->form()->m_labelMeg->isVisibleTo(m_page.get()); }
    // Answers the next delete question with OK; the question's text lands in *text.
    static void answerQuestion(QString* text)
    {
        // Call this before the action that asks: the modal dialog blocks its caller, and the timer
        // fires inside the dialog's own event loop. The string must live until then. If no dialog
        // is open after 200 ms, the QVERIFY fails and the text is left untouched.
        QTimer::singleShot(200, [text] {
            QWidget* dialog = QApplication::activeModalWidget();
            QVERIFY(dialog);
            *text = dialog->findChild<QLabel*>(QStringLiteral("m_msg"))->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("m_btnOK")), Qt::LeftButton);
        });
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void searchIsCaseSensitive_data();
    void searchIsCaseSensitive();
    void countGoesBeforeTheShowRequest();
    void deleteAll_data();
    void deleteAll();
    void listFileRemover();
    void clearInvalidFiles_data();
    void clearInvalidFiles();
    void menuEnabling_data();
    void menuEnabling();
    void playAndOpenFolder();
    void viewSizeAppliesToEveryRow();
    void conversionFromTheDownloadedPageArrives();
    void startUpRowsComeAfterTheWindowShows();
};

void TestConvertedPage::initTestCase()
{
    QVERIFY(m_media.make());
}

void TestConvertedPage::init()
{
    TestEnv::freshResources();
    // Without the question, the delete buttons act at once and no modal dialog holds up the test.
    // Setting it for each case also undoes the true that deleteAll() sets.
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, false);
    // Each function converts into a folder of its own, for instance out-deleteAll, so outputs of
    // different functions do not meet.
    Preferences::Instance()->SetUserPreferences(KEY_CONVERTER_PATH, m_media.filePath(QStringLiteral("out-%1").arg(QTest::currentTestFunction())));
    newPage();
}

void TestConvertedPage::cleanup()
{
    // The page goes first, then the converter gets up to 20 seconds to become idle. A conversion
    // still running would otherwise reach into the next test function.
    m_page.reset();
    QVERIFY(QTest::qWaitFor([] { return ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE; }, 20000));
}

void TestConvertedPage::searchIsCaseSensitive_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("label");
    // The expected names stand in the order added, not sorted.
    QTest::newRow("empty shows all") << "" << QStringList{"Alpha.mp4", "alpha-2.mp4", "BETA.mkv"} << "Total: 3 Videos";
    // "Alpha.mp4" is left out because of its capital A alone; the one match also checks the
    // singular "Video".
    QTest::newRow("lower case") << "alpha" << QStringList{"alpha-2.mp4"} << "Total: 1 Video";
    QTest::newRow("other case matches nothing") << "ALPHA" << QStringList{} << "Total: 0 Videos";
    // The search covers the whole file name, extension included: "mp4" finds two of the three and
    // leaves out BETA.mkv.
    QTest::newRow("extension") << "mp4" << QStringList{"Alpha.mp4", "alpha-2.mp4"} << "Total: 2 Videos";
}

void TestConvertedPage::searchIsCaseSensitive()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, label);
    addAll({"Alpha.mp4", "alpha-2.mp4", "BETA.mkv"});
    // Drops the entries of the three additions, so that the log checked below holds only what the
    // search sends.
    m_log.clear();
    // QLineEdit reports a change only when the text differs, so setting an empty text on an empty
    // field may send nothing. That is why the log is compared for the other cases only.
    m_page->form()->m_searchEdit->setText(text);
    QCOMPARE(m_page->m_searchText(), text);
    QCOMPARE(shownNames(), shown);
    QCOMPARE(m_page->countText(), label);
    QCOMPARE(messageShown(), shown.isEmpty());
    QLabel* message = m_page->form()->m_labelMeg;
    QVERIFY(message->fontMetrics().horizontalAdvance(message->text()) <= message->width()); // not clipped
    // isHidden() reports an explicit hide, so it works here although the page itself is not on
    // screen.
    for (ConvertedBar* row : m_page->rows())
        QCOMPARE(!row->isHidden(), shown.contains(row->getVideoName()));
    // The tab counts every row, shown or not.
    if (!text.isEmpty())
        QCOMPARE(m_log, QStringList{"count:3"});
    // A new file that does not match is hidden at once, counted by the tab only.
    m_page->AddNewItemBar(file(QStringLiteral("Zeta.ts")));
    // "Zeta.ts" contains none of "alpha", "ALPHA" and "mp4", so it shows only in the case without
    // a search text.
    QCOMPARE(shownNames().contains(QStringLiteral("Zeta.ts")), text.isEmpty());
    QCOMPARE(m_log.last(), QStringLiteral("count:4"));
}

void TestConvertedPage::countGoesBeforeTheShowRequest()
{
    // The shell decides between the page and its placeholder by the count it
    // has just received: the count always comes first.
    m_page->InitVideoList();
    QCOMPARE(m_log, QStringList{"count:0"}); // nothing listed yet: the tab shows 0
    m_log.clear();
    m_page->AddNewItemBar(file(QStringLiteral("one.mp4")));
    // "change" is sent only when the page turns from empty to filled or back. Going from 0 to 1
    // row logs the count and then "change"; going from 1 to 2 logs the count alone.
    QCOMPARE(m_log, (QStringList{"count:1", "change"}));
    m_log.clear();
    m_page->AddNewItemBar(file(QStringLiteral("two.mp4")));
    QCOMPARE(m_log, QStringList{"count:2"});
    QCOMPARE(listed().size(), 2);

    // The rows' own delete buttons.
    m_log.clear();
    // One of two rows goes, the page still has a row, and so only the count is sent.
    QTest::mouseClick(m_page->rows().at(0)->form()->m_btnClose, Qt::LeftButton);
    QCOMPARE(m_log, QStringList{"count:1"});
    // The remaining row has moved up to index 0, so the same expression now deletes the second
    // file's row.
    QTest::mouseClick(m_page->rows().at(0)->form()->m_btnClose, Qt::LeftButton);
    QCOMPARE(m_log.mid(m_log.size() - 2), (QStringList{"count:0", "change"}));
    // One "change" for both deletions together: the first one, from 2 rows to 1, must not have
    // sent any.
    QCOMPARE(m_log.count(QStringLiteral("change")), 1);
    QCOMPARE(m_page->rowCount(), 0);
    QCOMPARE(listed(), QStringList());
    // The media files stay on disk.
    QVERIFY(QFile::exists(file(QStringLiteral("one.mp4"))));
}

void TestConvertedPage::deleteAll_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QStringList>("kept");
    // Only gamma.mp4 is shown and deleted, yet the question is in the plural because the page
    // holds five rows.
    QTest::newRow("one of five shown")
        << QStringList{"alpha.mp4", "beta.mp4", "gamma.mp4", "delta.mp4", "epsilon.mp4"} << "gamma"
        << "Are you sure you want to delete the tasks from the list?"
        << QStringList{"alpha.mp4", "beta.mp4", "delta.mp4", "epsilon.mp4"};
    QTest::newRow("every row shown") << QStringList{"alpha.mp4", "beta.mp4"} << ""
                                     << "Are you sure you want to delete the tasks from the list?" << QStringList{};
    // The search "alp" matches the only row, so the question turns to the singular and nothing is
    // kept.
    QTest::newRow("a single row") << QStringList{"alpha.mp4"} << "alp"
                                  << "Are you sure you want to delete the task from the list?" << QStringList{};
}

// deleteXml changes the list file alone: one item of the path (the first),
// or the whole file; the rows stay.
void TestConvertedPage::listFileRemover()
{
    addAll({"a.mp4", "b.mp4"});
    const QString a = file(QStringLiteral("a.mp4"));
    const QString b = file(QStringLiteral("b.mp4"));
    // The same path may be listed twice: the list is now a, b, a. Removing the first match leaves
    // b, a, while removing the last would leave a, b, so the comparison tells the two apart.
    m_page->AddNewItemBar(a);
    m_page->deleteXml(a, false);
    QCOMPARE(listed(), (QStringList{b, a}));
    // With true the path plays no part, which is why an empty one will do here.
    m_page->deleteXml(QString(), true);
    QVERIFY(!QFile::exists(listFile()));
    QCOMPARE(m_page->rowCount(), 3);
}

void TestConvertedPage::deleteAll()
{
    QFETCH(QStringList, names);
    QFETCH(QString, search);
    QFETCH(QString, question);
    QFETCH(QStringList, kept);
    addAll(names);
    m_page->form()->m_searchEdit->setText(search);
    // Turned on only after the rows are in place, against the false from init(), because this test
    // is about the question itself.
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, true);
    m_log.clear();
    QString asked;
    // Must come before the call below, which returns only when the dialog has been answered.
    answerQuestion(&asked);
    m_page->OnACtionDeleteAll();
    // The question speaks of every row, not only of the shown ones.
    QCOMPARE(asked, question);

    QStringList left;
    for (ConvertedBar* row : m_page->rows()) {
        left << row->getVideoName();
        // Whatever is left was hidden by the search; a row still showing here would have escaped
        // the deletion.
        QVERIFY(row->isHidden());
    }
    QCOMPARE(left, kept);
    QCOMPARE(m_page->countText(), QStringLiteral("Total: 0 Videos"));
    // With nothing kept the log ends in "change", after "count:0". With four rows kept it ends in
    // "count:4".
    QCOMPARE(m_log.last(), kept.isEmpty() ? QStringLiteral("change") : QStringLiteral("count:%1").arg(kept.size()));
    if (kept.isEmpty()) {
        QCOMPARE(m_log, (QStringList{"count:0", "change"}));
        // When the last item goes, the list file itself is removed rather than left behind without
        // items.
        QVERIFY(!QFile::exists(listFile()));
    } else {
        // The page still has rows, though none match the search, so it must not ask for its
        // placeholder. It shows its own message instead.
        QVERIFY(!m_log.contains(QStringLiteral("change")));
        QVERIFY(messageShown());
        QStringList keptPaths;
        for (const QString& n : kept)
            keptPaths << file(n);
        QCOMPARE(listed(), keptPaths);
    }
    for (const QString& n : names)
        QVERIFY(QFile::exists(file(n)));
    // The next conversion starts the list anew.
    m_page->AddNewItemBar(file(QStringLiteral("after.mp4")));
    QCOMPARE(listed().last(), file(QStringLiteral("after.mp4")));
}

void TestConvertedPage::clearInvalidFiles_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("shownAfter");
    QTest::newRow("no search") << "" << QStringList{"b.mp4"};
    // "a" matches a.mp4 only. Once that row is gone nothing is shown, although b.mp4 is still on
    // the page.
    QTest::newRow("search shows a missing file") << "a" << QStringList{};
}

void TestConvertedPage::clearInvalidFiles()
{
    QFETCH(QString, search);
    QFETCH(QStringList, shownAfter);
    // The paths are kept in variables, so that file(), which makes copies, is not called again
    // once two of the files have been removed.
    const QString a = file(QStringLiteral("a.mp4"));
    const QString b = file(QStringLiteral("b.mp4"));
    const QString c = file(QStringLiteral("c.mp4"));
    addAll({"a.mp4", "b.mp4", "c.mp4"});
    m_page->form()->m_searchEdit->setText(search);
    QVERIFY(QFile::remove(a));
    QVERIFY(QFile::remove(c)); // hidden while the search runs
    m_log.clear();
    m_page->OnACtionClearInvalidFile();
    // c.mp4 is gone too, though the search had hidden its row in the second case: the clearing
    // looks at all rows, not just the shown ones.
    QCOMPARE(m_page->filePaths(), QStringList{b});
    QCOMPARE(shownNames(), shownAfter);
    // Only exactly one takes the singular: 1 gives "Total: 1 Video" and 0 gives "Total: 0 Videos".
    QCOMPARE(m_page->countText(), QStringLiteral("Total: %1 Video%2").arg(shownAfter.size()).arg(shownAfter.size() == 1 ? "" : "s"));
    QCOMPARE(messageShown(), shownAfter.isEmpty());
    // The tab's count is that of the rows left, here b.mp4 alone, whatever the search shows.
    QCOMPARE(m_log.last(), QStringLiteral("count:1"));
    QVERIFY(!m_log.contains(QStringLiteral("change")));
    // The list file keeps the items until the next start, which drops them.
    QCOMPARE(listed(), (QStringList{a, b, c}));
    // A new page stands in for the next start of the program. newPage() also empties the log, so
    // "count:1" below can only come from InitVideoList().
    newPage();
    m_page->InitVideoList();
    QCOMPARE(m_page->filePaths(), QStringList{b});
    QCOMPARE(m_log, QStringList{"count:1"});
    QCOMPARE(listed(), QStringList{b});
}

void TestConvertedPage::menuEnabling_data()
{
    QTest::addColumn<QString>("where"); // "row", "missing row" or "page"
    QTest::addColumn<QString>("enabled");
    // P Play, R Rename, D Delete, A Delete ALL, F Open the converted folder, X Clear invalid files
    QTest::newRow("row") << "row" << "PRDAFX";
    // Play and Rename need the file itself. Deleting the row and opening the folder still work
    // without it.
    QTest::newRow("row of a missing file") << "missing row" << "DAFX";
    // Only the two actions that concern the whole page remain when no row is given.
    QTest::newRow("page outside the rows") << "page" << "AX";
}

void TestConvertedPage::menuEnabling()
{
    QFETCH(QString, where);
    QFETCH(QString, enabled);
    const QString path = file(QStringLiteral("menu.mp4"));
    m_page->AddNewItemBar(path);
    ConvertedBar* row = m_page->rows().at(0);
    // The click goes straight to the row widget, whatever child lies at that point, and makes the
    // row the current one.
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    QCOMPARE(m_page->currentBar(), row);
    if (where == QLatin1String("missing row"))
        QVERIFY(QFile::remove(path));
    // A null row means the menu was asked for outside the rows. The clicked row is still current
    // then, so the "page" case shows that the argument decides and not the current row.
    m_page->prepareMenu(where == QLatin1String("page") ? nullptr : row);

    // An action whose text is not in this map adds a "?" to the result, so a new or renamed entry
    // fails the comparison instead of passing unnoticed.
    const QMap<QString, QChar> initials{{"Play", 'P'}, {"Rename", 'R'}, {"Delete", 'D'}, {"Delete ALL", 'A'},
                                        {"Open the converted folder", 'F'}, {"Clear invalid files", 'X'}};
    QString got;
    QStringList order;
    for (QAction* a : m_page->treeMenu()->actions()) {
        // Separators are recorded as "|", so the grouping of the menu is checked along with its
        // order.
        order << (a->isSeparator() ? QStringLiteral("|") : a->text());
        if (!a->isSeparator() && a->isEnabled())
            got += initials.value(a->text(), QLatin1Char('?'));
    }
    QCOMPARE(got, enabled);
    QCOMPARE(order, (QStringList{"Play", "Rename", "|", "Delete", "Delete ALL", "|", "Open the converted folder",
                                 "Clear invalid files"}));
}

void TestConvertedPage::playAndOpenFolder()
{
    const QString path = file(QStringLiteral("play.mp4"));
    m_page->AddNewItemBar(path);
    ConvertedBar* row = m_page->rows().at(0);
    // The page asks for the file to be played; the shell owns the player.
    QSignalSpy play(m_page.get(), &LibraryListPage::playRequested);
    QTest::mouseClick(row->form()->m_videoIconWidget, Qt::LeftButton);
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.at(0).at(0).toString(), path);

    FolderRecorder recorder;
    // Takes over the "file" scheme for this process, so the folder address lands in the recorder
    // and no file manager opens.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "record");
    m_page->OnACtionOpenFolder(); // no current row yet: nothing
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    m_page->OnACtionOpenFolder();
    // Done before the comparisons, because a failing one leaves the function at once and the
    // handler would then point to a destroyed recorder.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absolutePath())});
    QVERIFY(recorder.urls.at(0).toString().startsWith(QStringLiteral("file:///") + QFileInfo(path).absolutePath().mid(1)));
    QCOMPARE(recorder.urls.at(0).toLocalFile(), QFileInfo(path).absolutePath());
}

void TestConvertedPage::viewSizeAppliesToEveryRow()
{
    addAll({"a.mp4", "b.mp4"});
    QTest::mouseClick(m_page->form()->m_btnSmallDisplay, Qt::LeftButton);
    // The button of the view in use is disabled and the other enabled, so they also tell which
    // size applies.
    QVERIFY(!m_page->form()->m_btnSmallDisplay->isEnabled());
    QVERIFY(m_page->form()->m_btnBigDisplay->isEnabled());
    // Added after the switch: a new row must take the size in use, not only the rows that were
    // there when the button was clicked.
    m_page->AddNewItemBar(file(QStringLiteral("c.mp4")));
    for (ConvertedBar* row : m_page->rows())
        QCOMPARE(row->height(), 47);
    QTest::mouseClick(m_page->form()->m_btnBigDisplay, Qt::LeftButton);
    for (ConvertedBar* row : m_page->rows())
        QCOMPARE(row->height(), 98);
}

void TestConvertedPage::conversionFromTheDownloadedPageArrives()
{
    // The board below brings its own converted page, so the one from init() is dropped first.
    m_page.reset();
    const QString source = file(QStringLiteral("holiday.mp4"));
    QString output;
    {
        // The board lives in this inner block only. Its end stands for the program closing, before
        // a second board reads the same list.
        MainSelectWidget board;
        ConvertedWidget* page = board.convertedWidget();
        // Hand-overs of files that are not there, or hold nothing, are not listed.
        const QString empty = file(QStringLiteral("empty_Lumenforge.mp4"));
        QVERIFY(TestEnv::writeAll(empty, QByteArray()));
        // Expected warnings must be announced before they are logged, and QTest fails the function
        // if one of them never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("missing or empty.*empty_Lumenforge")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("missing or empty.*gone_Lumenforge")));
        // The signal is emitted by hand, so the check covers the receiving side without a
        // conversion.
        emit board.downloadedWidget()->emitVideo(empty);
        emit board.downloadedWidget()->emitVideo(m_media.filePath(QStringLiteral("gone_Lumenforge.mp4")));
        QCOMPARE(page->rowCount(), 0);

        // A real conversion on the Downloaded page.
        board.downloadedWidget()->addNewItemBar(source, QString());
        VideoConvertBar* row = board.downloadedWidget()->rows().at(0);
        row->StartToConvertVideo(QStringLiteral("mkv"));
        // The conversion runs in the background; its row appears by itself once the output is
        // handed over, within a minute at most.
        QTRY_COMPARE_WITH_TIMEOUT(page->rowCount(), 1, 60000);
        // Read while the board exists, since the second half needs the path after the board and
        // its rows are gone.
        output = row->outputPath();
        QCOMPARE(page->filePaths(), QStringList{output});
        QVERIFY(QFileInfo(output).size() > 0);
        QCOMPARE(listed(), QStringList{output});
        QCOMPARE(board.headWidget()->getFileCount(QStringLiteral("Converted")), 1);
    }
    // The next run lists it again.
    MainSelectWidget again;
    // The files are known from the list as soon as the board is constructed, before any row widget
    // exists.
    QCOMPARE(again.convertedWidget()->filePaths(), QStringList{output});
    QCOMPARE(again.headWidget()->getFileCount(QStringLiteral("Converted")), 1);
    // Its row comes once the window shows.
    QVERIFY(again.convertedWidget()->rows().isEmpty());
    again.show();
    QTRY_COMPARE(again.convertedWidget()->rows().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(again.convertedWidget()->rows().at(0)->probed(), 10000);
}

void TestConvertedPage::startUpRowsComeAfterTheWindowShows()
{
    // Fills the list file directly, without the page, as if an earlier run had left 40 items. The
    // page has not read the list yet.
    MediaListFile list(listFile(), false);
    QStringList paths;
    for (int i = 0; i < 40; ++i) {
        paths << file(QStringLiteral("c%1_Lumenforge.mp4").arg(i));
        QVERIFY(list.append(paths.last()));
    }
    // Set before the list is loaded, so the footer has to apply the search to files that have no
    // row yet.
    m_page->form()->m_searchEdit->setText(QStringLiteral("c1"));
    m_log.clear();
    m_page->InitVideoList();
    // The counts are right at once: every listed file for the shell, the
    // search's matches (c1, c10..c19) in the footer.
    QCOMPARE(m_log, QStringList{"count:40"});
    QCOMPARE(m_page->countText(), QStringLiteral("Total: 11 Videos"));
    QCOMPARE(m_page->filePaths(), paths);
    // Gives a hidden page time to start filling on its own; it must still be waiting, with no
    // rows, after this.
    QTest::qWait(50);
    QVERIFY(m_page->isFilling());
    QCOMPARE(m_page->rows().size(), 0);
    m_page->show();
    QTRY_VERIFY(!m_page->isFilling());
    QCOMPARE(m_page->rows().size(), 40);
    QCOMPARE(shownNames().size(), 11);
    // Row 2 is c2_Lumenforge.mp4, which does not contain "c1". Rows built late must follow a
    // search that was entered before them.
    QVERIFY(m_page->rows().at(2)->isHidden());
    QCOMPARE(m_page->countText(), QStringLiteral("Total: 11 Videos"));
}

REELKIT_TEST_MAIN(TestConvertedPage)
#include "tst_library_converted_page.moc"
