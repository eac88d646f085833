// The Downloaded page: its rows and list file, search and counts, removals,
// the menu, the format chooser's hand-over and the finished downloads that
// reach it.
#include "testenv.h"
#include "libraryfixtures.h"
#include "mediafixtures.h"

#include "apppaths.h"
#include "downloadedwidget.h"
#include "downloadingwidget.h"
#include "formatitem.h"
#include "formatwidget.h"
#include "mainselectwidget.h"
#include "mediaconverterthread.h"
#include "medialistfile.h"
#include "mediaprobe.h"
#include "playerwidget.h"
#include "preferences.h"
#include "ui_downloadedwidget.h"
#include "ui_videoconvertbar.h"
#include "videoconvertbar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <memory>

// Records the addresses handed to the desktop.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void record(const QUrl& url) { urls << url; }
};

class TestLibraryPage : public QObject
{
    Q_OBJECT

private:
    ClipFolder m_media;
    QString m_long;
    std::unique_ptr<DownloadedWidget> m_page;
    QStringList m_log; // "count:N" and "change", in order

    // The list file, once the changes made so far have reached it.
    QString listFile() const
    {
        LibraryModel::flushAllWrites();
        return AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
    }
    QList<MediaListEntry> listed() const { return LibraryFixtures::listedItems(listFile()); }
    // A copy of the short clip under the name, in a folder of this test.
    QString file(const QString& name) const { return m_media.copyForTest(name); }
    void newPage()
    {
        m_page.reset(new DownloadedWidget);
        m_page->resize(756, 498);
        m_log.clear();
        connect(m_page.get(), &DownloadedWidget::emitDownedCount, this, [this](int n) { m_log << QStringLiteral("count:%1").arg(n); });
        connect(m_page.get(), &DownloadedWidget::emitChangeShowWindow, this, [this] { m_log << QStringLiteral("change"); });
    }
    QStringList shownNames() const
    {
        QStringList n;
        for (VideoConvertBar* r : m_page->shownRows())
            n << r->getVideoName();
        return n;
    }
    // The rows from top to bottom: those named shownName (every row when it
    // is empty) visible and one below the other, the others hidden.
    bool laidOut(const QString& shownName) const
    {
        int bottom = -1;
        for (VideoConvertBar* row : m_page->rows()) {
            const bool wanted = row->getVideoName() == shownName || shownName.isEmpty();
            if (row->isVisibleTo(m_page.get()) != wanted)
                return false;
            if (!wanted)
                continue;
            const int top = row->mapTo(m_page.get(), QPoint(0, 0)).y();
            if (top < bottom)
                return false;
            bottom = top + row->height();
        }
        return true;
    }
    QAction* action(const QString& text) const
    {
        for (QAction* a : m_page->treeMenu()->actions()) {
            if (a->text() == text)
                return a;
        }
        return nullptr;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dropAndImportDeduplicate();
    void searchAndCount_data();
    void searchAndCount();
    void countGoesBeforeTheShowRequest();
    void deleteAllUnderASearch();
    void deleteAllWithEveryRowShown();
    void listFileRemover();
    void rowSizesReachEveryRow();
    void rowsMadeOutOfViewComeWithThePage();
    void deleteAllOnScreenTakesTheRowsAwayAtOnce_data();
    void deleteAllOnScreenTakesTheRowsAwayAtOnce();
    void clearInvalidFiles();
    void startUpLoad();
    void menuEnabling_data();
    void menuEnabling();
    void pageMenuOutsideTheRows();
    void sourcePageAndFolder();
    void playHandsTheFileToThePlayer();
    void chooserHandsTheKeyToItsRow();
    void rowDeletedWhileTheChooserIsOpen();
    void finishedDownloadArrives();
};

void TestLibraryPage::initTestCase()
{
    QVERIFY(m_media.make());
    m_long = m_media.filePath(QStringLiteral("long.mkv"));
    QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25", "-t", "30",
                                   "-c:v", "libx264", "-preset", "ultrafast", m_long}));
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, false);
}

void TestLibraryPage::init()
{
    AppPaths::setDataDirForTesting(m_media.filePath(QStringLiteral("data-%1-%2").arg(QTest::currentTestFunction(),
                                                                                     QTest::currentDataTag())));
    Preferences::Instance()->SetUserPreferences(KEY_CONVERTER_PATH, m_media.filePath(QStringLiteral("out-%1").arg(QTest::currentTestFunction())));
    newPage();
}

void TestLibraryPage::cleanup()
{
    m_page.reset();
    QVERIFY(QTest::qWaitFor([] { return ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE; }, 20000));
}

void TestLibraryPage::dropAndImportDeduplicate()
{
    const QString a = file("a.mp4");
    const QString b = file("b.mp4");
    const QString c = file("c.mp4");
    m_page->AddDragFiles({a, b});
    // Listed paths are left out (every repetition); new ones repeat as given.
    m_page->AddDragFiles({a, c, a, c});
    QCOMPARE(m_page->filePaths(), (QStringList{a, b, c, c}));
    QCOMPARE(listed().size(), 4);
    QCOMPARE(listed().at(2).url, QString());

    // Import through the menu: a listed file is added again.
    QTimer::singleShot(300, [a] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        dialog->setDirectory(QFileInfo(a).path());
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("\"a.mp4\""));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    m_page->OnACtionImport();
    QCOMPARE(m_page->filePaths(), (QStringList{a, b, c, c, a}));
    QCOMPARE(listed().size(), 5);
    QCOMPARE(m_log.last(), QStringLiteral("count:5"));
}

void TestLibraryPage::searchAndCount_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("label");
    QTest::newRow("empty shows all") << "" << QStringList{"Alpha.mp4", "beta.MP4", "Gamma.mkv"} << "Total: 3 Videos";
    QTest::newRow("other case") << "ALPHA" << QStringList{"Alpha.mp4"} << "Total: 1 Video";
    QTest::newRow("extension") << "mp4" << QStringList{"Alpha.mp4", "beta.MP4"} << "Total: 2 Videos";
    QTest::newRow("nothing") << "zzz" << QStringList{} << "Total: 0 Videos";
}

void TestLibraryPage::searchAndCount()
{
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QFETCH(QString, label);
    for (const QString& n : {QStringLiteral("Alpha.mp4"), QStringLiteral("beta.MP4"), QStringLiteral("Gamma.mkv")})
        m_page->addNewItemBar(file(n), QString());
    m_log.clear();
    m_page->form()->m_searchEdit->setText(text);
    QCOMPARE(m_page->m_searchText(), text);
    QCOMPARE(shownNames(), shown);
    QCOMPARE(m_page->countText(), label);
    QCOMPARE(m_page->form()->m_labelMeg->isVisibleTo(m_page.get()), shown.isEmpty());
    if (!text.isEmpty())
        QCOMPARE(m_log, QStringList{"count:3"}); // the tab counts every row
    // A new file that does not match stays hidden but is counted.
    m_page->addNewItemBar(file(QStringLiteral("Zeta.ts")), QString());
    QCOMPARE(shownNames().contains(QStringLiteral("Zeta.ts")), text.isEmpty());
    QCOMPARE(m_log.last(), QStringLiteral("count:4"));
}

void TestLibraryPage::countGoesBeforeTheShowRequest()
{
    // The shell decides between the page and its placeholder by the count it
    // has just received: the count always comes first.
    auto endsWith = [this](const QStringList& tail) { return m_log.mid(m_log.size() - tail.size()) == tail; };
    m_page->addNewItemBar(file(QStringLiteral("one.mp4")), QString());
    QVERIFY2(endsWith({"count:1", "change"}), qPrintable(m_log.join(' ')));
    QCOMPARE(m_log.count(QStringLiteral("change")), 1);
    m_page->addNewItemBar(file(QStringLiteral("two.mp4")), QString());
    QCOMPARE(m_log.last(), QStringLiteral("count:2"));
    m_log.clear();
    m_page->rows().at(0)->OnBtnDelete();
    QCOMPARE(m_log, QStringList{"count:1"});
    m_page->rows().at(0)->OnBtnDelete();
    QVERIFY2(endsWith({"count:0", "change"}), qPrintable(m_log.join(' ')));
    QCOMPARE(m_log.count(QStringLiteral("change")), 1);
    QCOMPARE(listed().size(), 0);
}

void TestLibraryPage::deleteAllUnderASearch()
{
    for (const QString& n : {QStringLiteral("alpha.mp4"), QStringLiteral("beta.mp4"), QStringLiteral("alpha2.mp4")})
        m_page->addNewItemBar(file(n), QString());
    m_page->form()->m_searchEdit->setText(QStringLiteral("ALPHA"));
    m_log.clear();
    m_page->OnACtionDeleteAll();
    QCOMPARE(m_page->rowCount(), 1);
    QCOMPARE(m_page->rows().at(0)->getVideoName(), QStringLiteral("beta.mp4"));
    QVERIFY(m_page->rows().at(0)->isHidden());
    QCOMPARE(listed().size(), 1);
    QCOMPARE(listed().at(0).filePath, file(QStringLiteral("beta.mp4")));
    QCOMPARE(m_page->countText(), QStringLiteral("Total: 0 Videos"));
    QVERIFY(m_page->form()->m_labelMeg->isVisibleTo(m_page.get()));
    QVERIFY(!m_log.contains(QStringLiteral("change")));
    // No media file is deleted.
    QVERIFY(QFile::exists(file(QStringLiteral("alpha.mp4"))));
}

void TestLibraryPage::deleteAllWithEveryRowShown()
{
    m_page->addNewItemBar(file(QStringLiteral("a.mp4")), QString());
    m_page->addNewItemBar(file(QStringLiteral("b.mp4")), QString());
    m_log.clear();
    m_page->OnACtionDeleteAll();
    QCOMPARE(m_page->rowCount(), 0);
    QCOMPARE(m_log, (QStringList{"count:0", "change"}));
    QVERIFY(!QFile::exists(listFile()));
    m_page->addNewItemBar(file(QStringLiteral("c.mp4")), QString());
    QCOMPARE(listed().size(), 1);
}

// deleteXml changes the list file alone: one item of the path (the first),
// or the whole file; the rows stay.
void TestLibraryPage::listFileRemover()
{
    const QString a = file(QStringLiteral("a.mp4"));
    const QString b = file(QStringLiteral("b.mp4"));
    for (const QString& p : {a, b, a})
        m_page->addNewItemBar(p, QStringLiteral("https://example.invalid/%1").arg(m_page->rowCount()));
    m_page->deleteXml(a, false);
    QCOMPARE(listed().size(), 2);
    QCOMPARE(listed().at(0).filePath, b);
    QCOMPARE(listed().at(1).filePath, a);
    QCOMPARE(listed().at(1).url, QStringLiteral("https://example.invalid/2"));
    m_page->deleteXml(m_media.filePath(QStringLiteral("never-listed.mp4")), false);
    QCOMPARE(listed().size(), 2);
    m_page->deleteXml(QString(), true);
    QVERIFY(!QFile::exists(listFile()));
    QCOMPARE(m_page->filePaths(), (QStringList{a, b, a}));
    // The next change starts a new file.
    m_page->addNewItemBar(b, QString());
    QCOMPARE(listed().size(), 1);
}

// A row size applies to every row, hidden ones and those still to be made
// included; the button of the size in use is the one disabled.
void TestLibraryPage::rowSizesReachEveryRow()
{
    MediaListFile list(listFile(), true);
    const QString clip = file(QStringLiteral("clip.mp4"));
    const QString other = file(QStringLiteral("other.mp4"));
    for (int i = 0; i < 90; ++i)
        QVERIFY(list.append(i % 2 ? clip : other, QString()));
    m_page->InitVideoConbarList();
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->form()->m_searchEdit->setText(QStringLiteral("other"));
    auto heights = [this](int h) {
        if (m_page->rows().size() != m_page->rowCount())
            return false;
        for (VideoConvertBar* row : m_page->rows()) {
            if (row->height() != h)
                return false;
        }
        return true;
    };
    for (const bool big : {false, true, false}) {
        if (big)
            m_page->form()->m_btnBigDisplay->click();
        else
            m_page->form()->m_btnSmallDisplay->click();
        QCOMPARE(m_page->form()->m_btnBigDisplay->isEnabled(), !big);
        QCOMPARE(m_page->form()->m_btnSmallDisplay->isEnabled(), big);
        QTRY_VERIFY(heights(big ? 98 : 47));
    }
    // Shown rows, small, one below the other.
    QTRY_VERIFY(laidOut(QStringLiteral("other.mp4")));
    m_page->addNewItemBar(clip, QString());
    QCOMPARE(m_page->rows().last()->height(), 47);
}

// Rows made while the page is out of view (at start-up, behind another tab)
// come into view with the page, all of them, in list order, each shown or
// hidden by the search as it stood, also when the search changed meanwhile.
void TestLibraryPage::rowsMadeOutOfViewComeWithThePage()
{
    const QString clip = file(QStringLiteral("clip.mp4"));
    const QString other = file(QStringLiteral("other.mp4"));
    for (int i = 0; i < 120; ++i)
        m_page->addNewItemBar(i % 3 ? clip : other, QString());
    QCOMPARE(m_page->rows().size(), 120);
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // The top row is there as soon as the page is.
    QVERIFY(m_page->rows().first()->isVisibleTo(m_page.get()));
    QTRY_VERIFY(laidOut(QString()));

    // Out of view again, searched, and back.
    m_page->hide();
    m_page->form()->m_searchEdit->setText(QStringLiteral("other"));
    QCOMPARE(m_page->countText(), QStringLiteral("Total: 40 Videos"));
    m_page->show();
    QTRY_VERIFY(laidOut(QStringLiteral("other.mp4")));
    m_page->form()->m_searchEdit->clear();
    QTRY_VERIFY(laidOut(QString()));
    QCOMPARE(m_page->countText(), QStringLiteral("Total: 120 Videos"));
}

void TestLibraryPage::deleteAllOnScreenTakesTheRowsAwayAtOnce_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("left");
    QTest::newRow("under a search") << QStringLiteral("other") << 40;
    QTest::newRow("every row shown") << QString() << 0;
}

// On a page on screen, the rows that go are out of sight when Delete ALL
// returns (their widgets go a moment later); the rows left close up in order.
void TestLibraryPage::deleteAllOnScreenTakesTheRowsAwayAtOnce()
{
    QFETCH(QString, search);
    QFETCH(int, left);
    const QString clip = file(QStringLiteral("clip.mp4"));
    const QString other = file(QStringLiteral("other.mp4"));
    for (int i = 0; i < 120; ++i)
        m_page->addNewItemBar(i % 3 ? other : clip, QString());
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    m_page->form()->m_searchEdit->setText(search);
    QTRY_VERIFY(m_page->shownRows().last()->isVisibleTo(m_page.get()));
    QList<QPointer<VideoConvertBar>> going;
    for (VideoConvertBar* row : m_page->shownRows())
        going << row;

    m_page->OnACtionDeleteAll();
    QCOMPARE(m_page->rowCount(), left);
    for (const QPointer<VideoConvertBar>& row : going) {
        // Hidden, or outside the part of the list its holder shows.
        QVERIFY(row);
        QVERIFY(!row->isVisibleTo(m_page.get()) || !row->geometry().intersects(row->parentWidget()->rect()));
    }
    // The rows left are the others, in order, one below the other.
    QTRY_VERIFY(std::all_of(going.begin(), going.end(), [](const QPointer<VideoConvertBar>& r) { return r.isNull(); }));
    m_page->form()->m_searchEdit->clear();
    QTRY_VERIFY(laidOut(QStringLiteral("clip.mp4")));
    QCOMPARE(m_page->rows().size(), left);
    QCOMPARE(listed().size(), left);
}

void TestLibraryPage::clearInvalidFiles()
{
    const QString a = file(QStringLiteral("a.mp4"));
    const QString b = file(QStringLiteral("b.mp4"));
    const QString c = file(QStringLiteral("c.mp4"));
    for (const QString& p : {a, b, c})
        m_page->addNewItemBar(p, QString());
    m_page->form()->m_searchEdit->setText(QStringLiteral("a.mp4"));
    QVERIFY(QFile::remove(a));
    QVERIFY(QFile::remove(c)); // hidden by the search
    m_log.clear();
    m_page->OnACtionClearInvalidFile();
    QCOMPARE(m_page->filePaths(), QStringList{b});
    QCOMPARE(m_page->shownRows().size(), 0);
    QCOMPARE(m_log.last(), QStringLiteral("count:1"));
    // The list file keeps its items until the next start.
    QCOMPARE(listed().size(), 3);
    newPage();
    m_page->InitVideoConbarList();
    m_page->finishFilling();
    QCOMPARE(m_page->filePaths(), QStringList{b});
    QCOMPARE(listed().size(), 1);
}

void TestLibraryPage::startUpLoad()
{
    MediaListFile list(listFile(), true);
    QStringList paths;
    for (int i = 0; i < 30; ++i) {
        paths << file(QStringLiteral("n%1.mp4").arg(i));
        QVERIFY(list.append(paths.last(), QStringLiteral("https://example.invalid/%1").arg(i)));
    }
    QVERIFY(list.append(m_media.filePath(QStringLiteral("gone.mp4")), QString()));
    m_page->InitVideoConbarList();
    // The count covers every listed file at once; rows follow once the page
    // is on screen.
    QCOMPARE(m_log, QStringList{"count:30"});
    QCOMPARE(m_page->filePaths(), paths);
    QTest::qWait(50);
    QVERIFY(m_page->isFilling());
    QCOMPARE(m_page->rows().size(), 0);
    m_page->show();
    QTRY_VERIFY(!m_page->isFilling());
    QCOMPARE(m_page->rows().size(), 30);
    QCOMPARE(m_page->rows().at(3)->getURL(), QStringLiteral("https://example.invalid/3"));
    // Every row is shown and laid out in list order, one below the other ...
    auto inOrder = [this] {
        int bottom = -1;
        for (VideoConvertBar* row : m_page->rows()) {
            const int top = row->mapTo(m_page.get(), QPoint(0, 0)).y();
            if (!row->isVisibleTo(m_page.get()) || top < bottom || row->height() != 98)
                return false;
            bottom = top + row->height();
        }
        return true;
    };
    QTRY_VERIFY(inOrder());
    // ... and has its information once the engine has answered.
    QVERIFY(MediaProbe::instance()->waitForIdle());
    for (VideoConvertBar* row : m_page->rows()) {
        QVERIFY(row->probed());
        QVERIFY(!row->thumbnail().isNull());
        QVERIFY(row->record()->durationUs > 0);
    }
    QCOMPARE(m_page->countText(), QStringLiteral("Total: 30 Videos"));
    QCOMPARE(listed().size(), 30);
}

void TestLibraryPage::menuEnabling_data()
{
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("enabled"); // initials of the enabled row entries
    // P Play, C Convert, R Rename, D Delete, A Delete ALL, U Copy URL,
    // S Go to Source Page, F Open the downloaded folder, I Import, X Clear invalid files
    QTest::newRow("idle, file, web address") << false << true << "https://example.invalid/w" << "PCRDAUSFIX";
    QTest::newRow("idle, file, no address") << false << true << "" << "PCRDAFIX";
    QTest::newRow("idle, no file, web address") << false << false << "http://example.invalid/w" << "DAUSFIX";
    QTest::newRow("idle, file, other scheme") << false << true << "file:///etc/passwd" << "PCRDAUFIX";
    QTest::newRow("busy, file, web address") << true << true << "https://example.invalid/w" << "PDAUSFIX";
    QTest::newRow("busy, no file, no address") << true << false << "" << "DAFIX";
}

static QString enabledInitials(QMenu* menu)
{
    const QMap<QString, QChar> initials{{"Play", 'P'}, {"Convert", 'C'}, {"Rename", 'R'}, {"Delete", 'D'},
                                        {"Delete ALL", 'A'}, {"Copy URL", 'U'}, {"Go to Source Page", 'S'},
                                        {"Open the downloaded folder", 'F'}, {"Import", 'I'}, {"Clear invalid files", 'X'}};
    QString s;
    for (QAction* a : menu->actions()) {
        if (!a->isSeparator() && a->isEnabled())
            s += initials.value(a->text(), QLatin1Char('?'));
    }
    return s;
}

void TestLibraryPage::menuEnabling()
{
    QFETCH(bool, busy);
    QFETCH(bool, exists);
    QFETCH(QString, url);
    QFETCH(QString, enabled);
    std::unique_ptr<VideoConvertBar> converting;
    if (busy) {
        converting.reset(new VideoConvertBar);
        converting->setVideoPath(m_long);
        // H.264 into AVI is encoded (into MKV it would only be copied, in a moment).
        converting->StartToConvertVideo(QStringLiteral("avi"));
        QTRY_VERIFY_WITH_TIMEOUT(converting->conversionJob()->progress() > 0, 20000);
        converting->OnPauseConvert();
        QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_PAUSED);
    }
    const QString path = file(QStringLiteral("menu.mp4"));
    m_page->addNewItemBar(path, url);
    VideoConvertBar* row = m_page->rows().at(0);
    QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
    QCOMPARE(m_page->currentBar(), row);
    // The menu follows the file as it is when the menu opens.
    if (!exists)
        QVERIFY(QFile::remove(path));
    m_page->respondShowTreeMenu();
    QCOMPARE(enabledInitials(m_page->treeMenu()), enabled);
    m_page->treeMenu()->hide();
    if (converting)
        converting->OnCancelConvert();
}

void TestLibraryPage::pageMenuOutsideTheRows()
{
    m_page->addNewItemBar(file(QStringLiteral("x.mp4")), QStringLiteral("https://example.invalid/x"));
    m_page->prepareMenu(nullptr);
    QCOMPARE(enabledInitials(m_page->treeMenu()), QStringLiteral("AIX"));
}

void TestLibraryPage::sourcePageAndFolder()
{
    UrlRecorder recorder;
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "record");
    const QString path = file(QStringLiteral("song.mp4"));
    const QStringList addresses{"https://example.invalid/watch?v=1", "javascript:alert(1)", "file:///etc/passwd",
                                "ftp://example.invalid/x", "http://example.invalid/p"};
    for (const QString& address : addresses) {
        newPage();
        m_page->addNewItemBar(path, address);
        QTest::mouseClick(m_page->rows().at(0), Qt::LeftButton, Qt::NoModifier, QPoint(400, 20));
        m_page->OnACtionTOSourcePage();
        m_page->OnACtionCopyURL();
        QCOMPARE(QApplication::clipboard()->text(), address);
    }
    QCOMPARE(recorder.urls, (QList<QUrl>{QUrl(addresses[0]), QUrl(addresses[4])}));
    recorder.urls.clear();
    m_page->OnACtionOpenFolder();
    QCOMPARE(recorder.urls, QList<QUrl>{QUrl::fromLocalFile(QFileInfo(path).absolutePath())});
    for (const char* scheme : {"http", "https", "file", "javascript", "ftp"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}

void TestLibraryPage::playHandsTheFileToThePlayer()
{
    const QString path = file(QStringLiteral("play.mp4"));
    m_page->addNewItemBar(path, QString());
    VideoConvertBar* row = m_page->rows().at(0);
    // The page asks for the file to be played; the shell owns the player.
    QSignalSpy play(m_page.get(), &LibraryListPage::playRequested);
    QTest::mouseClick(row->form()->m_videoIconWidget, Qt::LeftButton);
    QCOMPARE(play.size(), 1);
    QCOMPARE(play.at(0).at(0).toString(), path);
    // Through the shell it reaches the player.
    m_page.reset();
    MainSelectWidget board; // lists the file again from the list
    board.downloadedWidget()->finishFilling();
    QTest::mouseClick(board.downloadedWidget()->rows().at(0)->form()->m_videoIconWidget, Qt::LeftButton);
    QTRY_COMPARE(PlayerWidget::GetPlayer()->currentFile(), path); // opened off the GUI thread
    PlayerWidget::GetPlayer()->hide();
}

void TestLibraryPage::chooserHandsTheKeyToItsRow()
{
    m_page->addNewItemBar(file(QStringLiteral("first.mp4")), QString());
    m_page->addNewItemBar(m_long, QString());
    VideoConvertBar* row = m_page->rows().at(1);
    QTRY_VERIFY(row->form()->m_btnConvert->isEnabled());
    QTest::mouseClick(row->form()->m_btnConvert, Qt::LeftButton);
    FormatWidget* chooser = m_page->formatWidget();
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->height(), m_page->height() - 40);
    chooser->ChangeItemWidget(ITEM_TAG_VIDEO);
    FormatItem* mkv = nullptr;
    for (FormatItem* t : chooser->page(ITEM_TAG_VIDEO)->getItemList()) {
        if (t->shownName() == QLatin1String("MKV"))
            mkv = t;
    }
    QVERIFY(mkv);
    QTest::mouseClick(mkv, Qt::LeftButton);
    chooser->OnBtnOK();
    QCOMPARE(row->convertState(), ConversionJob::Converting);
    QCOMPARE(QFileInfo(row->outputPath()).suffix(), QStringLiteral("mkv"));
    QCOMPARE(m_page->rows().at(0)->convertState(), ConversionJob::Idle);
    row->OnCancelConvert();
}

void TestLibraryPage::rowDeletedWhileTheChooserIsOpen()
{
    m_page->addNewItemBar(file(QStringLiteral("soon-gone.mp4")), QString());
    VideoConvertBar* row = m_page->rows().at(0);
    QTest::mouseClick(row->form()->m_btnConvert, Qt::LeftButton);
    FormatWidget* chooser = m_page->formatWidget();
    QVERIFY(chooser->isVisible());
    row->OnBtnDelete();
    QCOMPARE(m_page->rowCount(), 0);
    chooser->ChangeItemWidget(ITEM_TAG_VIDEO);
    QTest::mouseClick(chooser->page(ITEM_TAG_VIDEO)->getItemList().first(), Qt::LeftButton);
    chooser->OnBtnOK();
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
}

void TestLibraryPage::finishedDownloadArrives()
{
    m_page.reset();
    MainSelectWidget board;
    DownloadedWidget* page = board.downloadedWidget();
    const QString path = file(QStringLiteral("downloaded.mp4"));
    emit board.downloadingWidget()->emitOkBarInfo(path, QStringLiteral("https://example.invalid/watch?v=9"));
    QCOMPARE(page->filePaths(), QStringList{path});
    QCOMPARE(page->rows().at(0)->getURL(), QStringLiteral("https://example.invalid/watch?v=9"));
    QCOMPARE(listed().size(), 1);
    QCOMPARE(listed().at(0).url, QStringLiteral("https://example.invalid/watch?v=9"));
}

REELKIT_TEST_MAIN(TestLibraryPage)
#include "tst_library_page.moc"
