// The Downloading page on a real nginx on loopback: adding addresses, the
// counts, pause and resume of all rows, the three ways of deleting, the menu,
// the unfinished-download list across a restart and across a kill.
#include "apppaths.h"
#include "testenv.h"

#include "appsettings.h"
#include "downloading_support.h"
#include "downloadingwidget.h"
#include "downloadnaming.h"
#include "downloadtaskrecord.h"
#include "helddownload.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "preferences.h"
#include "qovanutil.h"
#include "taskreaper.h"
#include "videoprogressbar.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>


namespace {
// At the 1 MiB/s of /medium/ the 4 MiB file takes about four seconds, which leaves time to pause
// or kill its transfer midway.
const qint64 kClipSize = 640 * 1024;
const qint64 kBigSize = 4 * 1024 * 1024;
// Its presence in the environment makes main() run as the child process, and its value is the
// address the child downloads.
const char kChildVariable[] = "REELKIT_DOWNLOADING_CHILD";

QString listPath()
{
    return AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList);
}

// Reads the list file through a new record on each call, so a test sees what is on disk and not
// what the page holds in memory. The page may still be writing, so callers flush the list first,
// poll this function, or call it after the page's exit.
QList<tagDownloadTask> storedTasks()
{
    DownloadTaskRecord record(listPath());
    QList<tagDownloadTask> tasks;
    for (int i = 0; i < record.GetDownloadTaskListCount(); ++i)
        tasks << record.GetDownloadTaskInfo(i);
    return tasks;
}

// Calls the slot by its name, which the compiler does not check; after a renaming the call returns
// false and the check fails. A failed QVERIFY marks the test as failed but returns only from this
// helper, not from its caller.
void deleteAll(DownloadingWidget& page)
{
    QVERIFY(QMetaObject::invokeMethod(&page, "ActionDeleteALL"));
}

// Adds up the sizes of the files the row's downloader lists. A row without a downloader gives 0,
// and so does a file that does not exist yet, so this can be polled from the moment a row is
// added.
qint64 bytesOnDisk(VideoProgressBar* bar)
{
    if (!bar->downloader())
        return 0;
    qint64 sum = 0;
    for (const QString& f : bar->downloader()->GetFileList())
        sum += QFileInfo(f).size();
    return sum;
}
}

// Records the addresses passed to QDesktopServices instead of letting a browser start. It has to
// be a QObject with a slot, because setUrlHandler finds "open" by name.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Runs the page against one server and one set of media files, which initTestCase prepares for all
// tests. Before each test or data row init gives it fresh resources and an empty download folder,
// and afterwards cleanup waits until no task is left over. A ModalAnswerer plays the user: tests
// set its answers before the dialogs open, then read which messages and dialogs it met.
class DownloadingPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void addAddresses_data();
    void addAddresses();
    void countsAndViews();
    void storedEntryWithoutAddressLeftOut();
    void menuFollowsState_data();
    void menuFollowsState();
    void goToSourceOpensOnlyWebPages();
    void loginRefusedRemovesRow();
    void pauseAllResumeAll();
    void deleteRows_data();
    void deleteRows();
    void deleteWhileAnalysingOrAsking_data();
    void deleteWhileAnalysingOrAsking();
    void restartRestoresPausedTasks();
    void killLosesNoTask();
    void rtmpTaskAtQuit();
    void exitWithStubbornTransferIsBounded();

private:
    VideoProgressBar* addDownloading(DownloadingWidget& page, const QString& url);
    QAction* action(DownloadingWidget& page, const QString& text);

    NginxServer m_server{true};
    QByteArray m_clip;
    QByteArray m_big;
    QScopedPointer<QTemporaryDir> m_folder;
};

void DownloadingPageTest::initTestCase()
{
    // The rewrite strips the prefix, so /medium/big.mp4 serves big.mp4 from the root. "break"
    // keeps the request in this location; otherwise its rate limit would no longer apply.
    QVERIFY2(m_server.start(QStringLiteral("location /medium/ { limit_rate 1m; rewrite ^/medium/(.*)$ /$1 break; }")),
             qPrintable(m_server.errorText()));
    m_clip = paddedVideo(kClipSize, 3);
    m_big = paddedVideo(kBigSize, 5);
    QVERIFY(!m_clip.isEmpty() && !m_big.isEmpty());
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), m_clip));
    QVERIFY(m_server.writeFile(QStringLiteral("big.mp4"), m_big));
    // A page whose analysis takes long: its body trickles in at 32 KiB/s.
    QVERIFY(m_server.writeFile(QStringLiteral("long.html"), "<html><head><title>long</title></head><body>"
                                                            + QByteArray(256 * 1024, 'x') + "</body></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("page.html"),
                               "<html><head><meta property=\"og:video\" content=\"/slow/clip.mp4\"></head></html>"));
    // A long stream, cheap to make: a stream download runs for a while.
    QVERIFY(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                   QStringLiteral("testsrc=size=64x48:rate=10"), QStringLiteral("-t"), QStringLiteral("600"),
                                   QStringLiteral("-c:v"), QStringLiteral("flv1"), QStringLiteral("-an"),
                                   m_server.root() + QStringLiteral("/stream.flv")}));
    // Points the reachability test at the local server, so it needs no outside network. The child
    // process has to set this again for itself.
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("clip.mp4")));
}

// Also runs before each data row, so no row finds files or preferences of the one before. The
// delete question is switched off here, and deleteRows turns it on where a row needs it.
void DownloadingPageTest::init()
{
    TestEnv::freshResources();
    m_folder.reset(new QTemporaryDir);
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, m_folder->path());
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, false);
}

// The order matters: a task that is still ending may hold its output name, so the names are
// checked only after the reaper has nothing pending. A task or reservation left behind fails the
// test that caused it, not a later one.
void DownloadingPageTest::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 15000);
    // Every name a task held is free again once the tasks are gone.
    QTRY_VERIFY_WITH_TIMEOUT(OutputPathReservations::all().isEmpty(), 5000);
}

// Adds an address and waits until its first bytes are on disk, at most 2000 times 10 ms, about 20
// seconds. qWait keeps the event loop running, which the page needs to get from analysis to
// download. The address must be one the page accepts, since the last row is taken as the new one.
// After a timeout the row is returned all the same, so callers check its state or downloader where
// it matters.
VideoProgressBar* DownloadingPageTest::addDownloading(DownloadingWidget& page, const QString& url)
{
    page.AddDowningBar(url);
    VideoProgressBar* bar = page.bars().last();
    for (int i = 0; i < 2000 && bytesOnDisk(bar) == 0; ++i)
        QTest::qWait(10);
    return bar;
}

// Finds an action by its exact visible text, so a changed menu label makes this return null.
QAction* DownloadingPageTest::action(DownloadingWidget& page, const QString& text)
{
    for (QAction* a : page.findChildren<QAction*>())
        if (a->text() == text)
            return a;
    return nullptr;
}

void DownloadingPageTest::addAddresses_data()
{
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("messages");
    const QString dead = m_server.url(QStringLiteral("status/404"));
    // Only the letter case of the path differs. Paths are case-sensitive, so this must not count
    // as a duplicate.
    const QString deadUpper = m_server.url(QStringLiteral("STATUS/404"));
    const QString duplicate = QStringLiteral("This task has been in the download list!");
    const QString notWeb = QStringLiteral("This is not a video page address. Please copy an address that starts with http:// or https://.");
    QTest::newRow("same address twice") << QStringList{dead, dead} << QStringList{dead} << QStringList{duplicate};
    QTest::newRow("another letter case is another task") << QStringList{dead, deadUpper} << QStringList{dead, deadUpper} << QStringList();
    // The blanks are cut off before the comparison: the second, clean address is a duplicate of
    // the first, and the row shows the address without them.
    QTest::newRow("blanks around an address") << QStringList{QStringLiteral("  ") + dead + QStringLiteral("\n"), dead}
                                              << QStringList{dead} << QStringList{duplicate};
    QTest::newRow("local file") << QStringList{QStringLiteral("file:///etc/passwd")} << QStringList() << QStringList{notWeb};
    QTest::newRow("script") << QStringList{QStringLiteral("javascript:alert(1)")} << QStringList() << QStringList{notWeb};
    QTest::newRow("plain text") << QStringList{QStringLiteral("hello world")} << QStringList() << QStringList{notWeb};
    // A stream address is accepted as a row without a message, although it does not start with
    // http.
    QTest::newRow("stream") << QStringList{QStringLiteral("rtmp://127.0.0.1:1/vod/x.flv")}
                            << QStringList{QStringLiteral("rtmp://127.0.0.1:1/vod/x.flv")} << QStringList();
}

void DownloadingPageTest::addAddresses()
{
    QFETCH(QStringList, addresses);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, messages);
    ModalAnswerer answerer;
    answerer.acceptChoice = false;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    for (const QString& a : addresses)
        page.AddDowningBar(a);
    QStringList shown;
    for (VideoProgressBar* bar : page.bars())
        shown << bar->getURL();
    QCOMPARE(shown, rows);
    // Every task reaches the list file at once.
    QVERIFY(page.flushTaskList(5000));
    QStringList stored;
    for (const tagDownloadTask& t : storedTasks())
        stored << t.url;
    QCOMPARE(stored, rows);
    // Messages are polled for, because a message box may appear only after AddDowningBar has
    // returned.
    QTRY_COMPARE_WITH_TIMEOUT(answerer.messages, messages, 5000);
    // None of these addresses leads to a video, so there is nothing to choose from.
    QCOMPARE(answerer.count("VideoResourceDialog"), 0);
    deleteAll(page);
}

void DownloadingPageTest::countsAndViews()
{
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy counts(&page, &DownloadingWidget::emitDowningCount);
    QSignalSpy show(&page, &DownloadingWidget::emitChangeShowWindow);

    page.InitDownloadTask();
    // Each takeFirst uses up one signal. A count sent twice for one step would still be in the
    // list and show up as a wrong number at the next step.
    QCOMPARE(counts.takeFirst().at(0).toInt(), 0);
    // The signal marks a change between an empty and a filled list, not each added row. Its total
    // goes 1 for the empty start, 2 for the first row, still 2 for the second row, and 3 once all
    // rows are deleted.
    QCOMPARE(show.size(), 1);

    page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
    QCOMPARE(counts.takeFirst().at(0).toInt(), 1);
    QCOMPARE(show.size(), 2);
    page.AddDowningBar(m_server.url(QStringLiteral("status/403")));
    QCOMPARE(counts.takeFirst().at(0).toInt(), 2);
    QCOMPARE(show.size(), 2);
    QCOMPARE(page.bars().first()->height(), 98);

    // "List": every row 47 px, also rows added afterwards; the current view's
    // button is the disabled one.
    auto* small = page.findChild<QPushButton*>(QStringLiteral("m_btnSmallDisplay"));
    auto* big = page.findChild<QPushButton*>(QStringLiteral("m_btnBigDisplay"));
    QVERIFY(!big->isEnabled());
    small->click();
    QVERIFY(!small->isEnabled());
    QVERIFY(big->isEnabled());
    page.AddDowningBar(m_server.url(QStringLiteral("status/500")));
    for (VideoProgressBar* bar : page.bars())
        QTRY_COMPARE(bar->height(), 47);
    big->click();
    for (VideoProgressBar* bar : page.bars())
        QTRY_COMPARE(bar->height(), 98);

    // The toast shows only while the download area is hidden. It is the
    // page's own from the start: another window asking first gets it too.
    QWidget other;
    QImageDialog* toast = QImageDialog::GetSingle(&other);
    QCOMPARE(toast->parentWidget(), &page);
    // The window has to be hidden before the address is added, because the toast is decided at
    // that moment.
    centre.hide();
    page.AddDowningBar(m_server.url(QStringLiteral("status/503")));
    QCOMPARE(QImageDialog::GetSingle(&page), toast);
    QVERIFY(toast->isVisible());
    QVERIFY(toast->messageLabel()->text().contains(QLatin1String("added to download queue")));

    deleteAll(page);
    QCOMPARE(counts.last().at(0).toInt(), 0);
    QCOMPARE(show.size(), 3);
    // An empty list leaves no file at all, rather than a file with no entries.
    QVERIFY(!QFile::exists(listPath()));
}

// A stored entry without a page address could only fail: it is left out,
// and the debug output says why.
void DownloadingPageTest::storedEntryWithoutAddressLeftOut()
{
    tagDownloadTask nameless;
    nameless.state = QStringLiteral("Analysis");
    tagDownloadTask task;
    task.url = m_server.url(QStringLiteral("status/404"));
    task.state = QStringLiteral("Analysis");
    {
        // The inner scope ends this record before the page opens the same list file.
        DownloadTaskRecord record(listPath());
        record.AddDownloadTask(nameless);
        record.AddDownloadTask(task);
    }
    QWidget centre;
    DownloadingWidget page(&centre);
    // Has to come before InitDownloadTask. It also makes the test fail if the warning never
    // appears, and the entry number in the text counts from 0.
    QTest::ignoreMessage(QtWarningMsg, "downloadTaskList: entry 0 left out: it has no page address");
    page.InitDownloadTask();
    QCOMPARE(page.barCount(), 1);
    QCOMPARE(page.bars().first()->getURL(), task.url);
    deleteAll(page);
}

void DownloadingPageTest::menuFollowsState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("pause");
    QTest::addColumn<bool>("resume");
    // Pause is offered only for the two running states and Resume only for the two paused ones. A
    // failed or waiting row offers neither.
    QTest::newRow("failed") << int(PROGRESS_FAILED) << false << false;
    QTest::newRow("waiting") << int(PROGRESS_WAITING) << false << false;
    QTest::newRow("analysing") << int(PROGRESS_ANALYSING) << true << false;
    QTest::newRow("analysis paused") << int(PROGRESS_ANALYSIS_PAUSED) << false << true;
    QTest::newRow("downloading") << int(PROGRESS_DOWNLOADING) << true << false;
    QTest::newRow("download paused") << int(PROGRESS_DOWNLOAD_PAUSED) << false << true;
}

void DownloadingPageTest::menuFollowsState()
{
    QFETCH(int, state);
    QFETCH(bool, pause);
    QFETCH(bool, resume);
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
    VideoProgressBar* bar = page.bars().first();
    // The real analysis must be over before a state is forced on the row, or its late result would
    // overwrite that state.
    QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 20000);
    bar->setProgressState(tagProgressState(state));
    QSignalSpy pressed(bar, &VideoProgressBar::emitMousePress);
    QSignalSpy menu(bar, &VideoProgressBar::emitshowTreeMenu);
    // A right click has to send both signals: the press that selects the row, and the request for
    // the menu, whose actions are then set for the row's state.
    QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(menu.size(), 1);
    QCOMPARE(bar->getMouseState(), PRO_MOUSE_PRESSED);
    QCOMPARE(action(page, QStringLiteral("Pause"))->isEnabled(), pause);
    QCOMPARE(action(page, QStringLiteral("Resume"))->isEnabled(), resume);
    QVERIFY(action(page, QStringLiteral("Delete"))->isEnabled());
    QVERIFY(action(page, QStringLiteral("Copy URL"))->isEnabled());
    // An open popup menu would take the next click in place of the row.
    page.findChild<QMenu*>()->hide();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(pressed.size(), 2);
    // A left click selects the row but opens no menu, so this count stays at 1 while the presses
    // go to 2.
    QCOMPARE(menu.size(), 1);
}

void DownloadingPageTest::goToSourceOpensOnlyWebPages()
{
    UrlCatcher catcher;
    // rtmp and file are caught as well, so opening one by mistake is recorded here and does not
    // start another program.
    for (const char* scheme : {"http", "https", "rtmp", "file"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &catcher, "open");
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
    page.AddDowningBar(QStringLiteral("rtmp://127.0.0.1:1/vod/x.flv"));
    for (VideoProgressBar* bar : page.bars()) {
        // The actions belong to the page, not to a row, and the right click decides which row they
        // act on.
        QTest::mouseClick(bar, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        page.findChild<QMenu*>()->hide();
        action(page, QStringLiteral("Go to Source Page"))->trigger();
        action(page, QStringLiteral("Copy URL"))->trigger();
        QCOMPARE(QApplication::clipboard()->text(), bar->getURL());
    }
    // Both rows triggered the action but only the web address was opened. Copying the address, in
    // contrast, works for the stream too.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(m_server.url(QStringLiteral("status/404")))});
    // Handlers are registered for the whole process, so they are taken back before the next test
    // runs.
    for (const char* scheme : {"http", "https", "rtmp", "file"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    deleteAll(page);
}

// Unlike an address that answers 404, which stays as a failed row, a refused login removes the row
// and its stored entry.
void DownloadingPageTest::loginRefusedRemovesRow()
{
    ModalAnswerer answerer;
    answerer.password = QStringLiteral("wrong");
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(QStringLiteral("auth/page.html")));
    QTRY_COMPARE_WITH_TIMEOUT(page.barCount(), 0, 20000);
    QCOMPARE(answerer.messages, QStringList{QStringLiteral("Login failed, Please check your user name or password!")});
    QVERIFY(page.flushTaskList(5000));
    QVERIFY(storedTasks().isEmpty());
}

void DownloadingPageTest::pauseAllResumeAll()
{
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QVERIFY(m_server.writeFile(QStringLiteral("b/clip.mp4"), m_clip));
    QVERIFY(m_server.writeFile(QStringLiteral("c/clip.mp4"), m_clip));
    VideoProgressBar* first = addDownloading(page, m_server.url(QStringLiteral("veryslow/clip.mp4")));
    // The same clip under another path gives a second address with the same file name, so the two
    // tasks run side by side in one folder.
    VideoProgressBar* second = addDownloading(page, m_server.url(QStringLiteral("veryslow/b/clip.mp4")));
    // A failed row next to the running ones shows that neither button touches a row it does not
    // apply to.
    page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
    VideoProgressBar* failed = page.bars().last();
    QTRY_COMPARE_WITH_TIMEOUT(failed->getProgressState(), PROGRESS_FAILED, 20000);
    QCOMPARE(first->getProgressState(), PROGRESS_DOWNLOADING);
    QCOMPARE(second->getProgressState(), PROGRESS_DOWNLOADING);

    QElapsedTimer clock;
    clock.start();
    page.findChild<QPushButton*>(QStringLiteral("m_btnPauseAll"))->click();
    // The click only asks the transfers to stop. Waiting for them here would freeze the window.
    QVERIFY2(clock.elapsed() < 500, "pausing all rows must not hold the window");
    QCOMPARE(first->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    QCOMPARE(second->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    QCOMPARE(failed->getProgressState(), PROGRESS_FAILED);
    QTRY_COMPARE_WITH_TIMEOUT(storedTasks().size(), 3, 2000);
    // A transfer may still write what is on its way when it is paused. Half a second lets that
    // settle, and then 700 ms must pass without a byte added.
    QTest::qWait(500);
    const qint64 a = bytesOnDisk(first);
    const qint64 b = bytesOnDisk(second);
    QTest::qWait(700);
    QCOMPARE(bytesOnDisk(first), a);
    QCOMPARE(bytesOnDisk(second), b);

    // The rows hold their controls for a moment after a pause, so the resume click waits until the
    // first one is free again.
    QTRY_VERIFY_WITH_TIMEOUT(!first->controlsHeld(), 3000);
    page.findChild<QPushButton*>(QStringLiteral("m_btnResumeAll"))->click();
    QCOMPARE(first->getProgressState(), PROGRESS_DOWNLOADING);
    QCOMPARE(second->getProgressState(), PROGRESS_DOWNLOADING);
    QCOMPARE(failed->getProgressState(), PROGRESS_FAILED);
    // Both sizes have to grow past the paused ones, so the transfers continue from the bytes they
    // already have.
    QTRY_VERIFY_WITH_TIMEOUT(bytesOnDisk(first) > a && bytesOnDisk(second) > b, 5000);
    deleteAll(page);
}

void DownloadingPageTest::deleteRows_data()
{
    // Each case starts with two rows. "tip" switches the question on, "confirm" is its answer and
    // has no effect without a question, and "rowsLeft" is what must remain of the two.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("tip");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<int>("rowsLeft");
    QTest::newRow("close button, no question") << "button" << false << true << 1;
    QTest::newRow("close button, question cancelled") << "button" << true << false << 2;
    QTest::newRow("close button, question confirmed") << "button" << true << true << 1;
    QTest::newRow("menu Delete confirmed") << "menu" << true << true << 1;
    QTest::newRow("menu Delete cancelled") << "menu" << true << false << 2;
    QTest::newRow("menu Delete ALL, no question") << "all" << false << true << 0;
    QTest::newRow("menu Delete ALL cancelled") << "all" << true << false << 2;
    QTest::newRow("menu Delete ALL confirmed") << "all" << true << true << 0;
}

void DownloadingPageTest::deleteRows()
{
    QFETCH(QString, how);
    QFETCH(bool, tip);
    QFETCH(bool, confirm);
    QFETCH(int, rowsLeft);
    Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, tip);
    ModalAnswerer answerer;
    answerer.deleteYes = confirm;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy show(&page, &DownloadingWidget::emitChangeShowWindow);
    QVERIFY(m_server.writeFile(QStringLiteral("b/clip.mp4"), m_clip));
    // The row to keep is added first and the target second, so deleting just any row, or always
    // the first, would be noticed.
    VideoProgressBar* keep = addDownloading(page, m_server.url(QStringLiteral("veryslow/b/clip.mp4")));
    VideoProgressBar* target = addDownloading(page, m_server.url(QStringLiteral("veryslow/clip.mp4")));
    QVERIFY2(keep->downloader() && target->downloader(), "both rows must be downloading");
    // The task writes its piece file only; the output is made by the join.
    const QStringList targetFiles = target->downloader()->GetFileList();
    QVERIFY(!targetFiles.contains(target->outputPath()));
    const QStringList keepFiles = keep->downloader()->GetFileList();
    QVERIFY(QFile::exists(targetFiles.first()));
    // Address and file lists are copied now, because the rows may no longer exist when they are
    // compared.
    const QString keptUrl = keep->getURL();

    QElapsedTimer clock;
    if (how == QLatin1String("button")) {
        clock.start();
        target->findChild<QPushButton*>(QStringLiteral("m_btnclose"))->click();
    } else {
        QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        page.findChild<QMenu*>()->hide();
        // The clock starts after the menu has been opened and hidden, so only the deletion itself
        // is timed.
        clock.start();
        action(page, how == QLatin1String("menu") ? QStringLiteral("Delete") : QStringLiteral("Delete ALL"))->trigger();
    }
    // The question, when there is one, is the only wait.
    if (!tip)
        QVERIFY2(clock.elapsed() < 500, "deleting must not hold the window");
    QCOMPARE(answerer.count("DeleteTipDialog"), tip ? 1 : 0);
    QTRY_COMPARE_WITH_TIMEOUT(page.barCount(), rowsLeft, 3000);
    // Files of a running transfer can go only once it has stopped, so the reaper has to be done
    // before the disk is checked.
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 10000);
    // Both 1 and 0 rows left mean the target is gone. With 2 the question was cancelled, and every
    // file must still be there.
    const bool targetGone = rowsLeft < 2;
    for (const QString& f : targetFiles)
        QCOMPARE(QFile::exists(f), !targetGone);
    for (const QString& f : keepFiles)
        QCOMPARE(QFile::exists(f), rowsLeft != 0);
    QVERIFY(page.flushTaskList(5000));
    const QList<tagDownloadTask> stored = storedTasks();
    QCOMPARE(stored.size(), rowsLeft);
    if (rowsLeft == 1)
        QCOMPARE(stored.first().url, keptUrl);
    if (rowsLeft == 0) {
        QVERIFY(!QFile::exists(listPath()));
        QVERIFY(!show.isEmpty());
    }
    deleteAll(page);
}

void DownloadingPageTest::deleteWhileAnalysingOrAsking_data()
{
    QTest::addColumn<QString>("path");
    // The body of 256 KiB at 32 KiB/s takes about eight seconds, so a deletion after half a second
    // falls in the middle of the analysis.
    QTest::newRow("slow analysis") << "veryslow/long.html";
    QTest::newRow("login dialog open") << "auth/page.html";
}

// Deleting a row whose worker is busy, or waits for the user, returns at once;
// the worker never reaches the deleted row and ends by itself.
void DownloadingPageTest::deleteWhileAnalysingOrAsking()
{
    QFETCH(QString, path);
    ModalAnswerer answerer;
    // The dialog stays open, so the worker is still waiting for the user when the row is deleted.
    answerer.login = ModalAnswerer::LoginLeaveOpen;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(path));
    // A QPointer turns null when the row is destroyed, which the wait below relies on to see that
    // the row is really gone.
    QPointer<VideoProgressBar> bar = page.bars().first();
    const bool asking = path.startsWith(QLatin1String("auth"));
    // The deletion comes from the event loop, also while the login dialog runs
    // its own.
    QElapsedTimer sinceAdded;
    sinceAdded.start();
    qint64 deleteTook = -1;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &page, [&]() {
        // The timer keeps ticking after the deletion. This guard makes sure that it happens and is
        // timed only once.
        if (deleteTook >= 0 || !bar)
            return;
        // An active login dialog shows that the worker is waiting for an answer. The slow page
        // opens no dialog, so there the elapsed time has to serve as the sign.
        const bool ready = asking ? qobject_cast<LoginYouTuBeDialog*>(QApplication::activeModalWidget()) != nullptr
                                  : sinceAdded.elapsed() > 500;
        if (!ready)
            return;
        QCOMPARE(bar->getProgressState(), PROGRESS_ANALYSING);
        QElapsedTimer clock;
        clock.start();
        deleteAll(page);
        deleteTook = clock.elapsed();
    });
    poll.start(20);
    QTRY_VERIFY_WITH_TIMEOUT(deleteTook >= 0 && bar.isNull(), 15000);
    QVERIFY2(deleteTook < 500, "deleting must not wait for the worker");
    QCOMPARE(page.barCount(), 0);
    // Deleting the row must also close the login dialog that was opened for it.
    QVERIFY(!qobject_cast<LoginYouTuBeDialog*>(QApplication::activeModalWidget()));
    // The worker ends by itself; its result reaches no row.
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 30000);
    // Gives a result still queued for this thread time to arrive, so that the checks below would
    // see its effects.
    QTest::qWait(100);
    QCOMPARE(answerer.count("VideoResourceDialog"), 0);
    QVERIFY(answerer.messages.isEmpty());
}

void DownloadingPageTest::restartRestoresPausedTasks()
{
    ModalAnswerer answerer;
    const QString address = m_server.url(QStringLiteral("medium/big.mp4"));
    QString output;
    {
        // The first page lives only in this block. Its destruction before the second page is built
        // plays the end of the program, and the list file and the folder carry over.
        QWidget centre;
        DownloadingWidget page(&centre);
        centre.show();
        VideoProgressBar* bar = addDownloading(page, address);
        output = bar->outputPath();
        bar->findChild<QPushButton*>(QStringLiteral("m_btnPause"))->click();
        page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
        QTRY_COMPARE_WITH_TIMEOUT(page.bars().last()->getProgressState(), PROGRESS_FAILED, 20000);
        // Stores the tasks as they stand. Without a running stream it asks nothing and agrees to
        // quit.
        QVERIFY(page.MainWindowExit());
    }
    const QList<tagDownloadTask> stored = storedTasks();
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).url, address);
    QCOMPARE(stored.at(0).state, QStringLiteral("Download"));
    QCOMPARE(stored.at(0).local, output);
    QCOMPARE(stored.at(0).totalSize, kBigSize);
    QCOMPARE(stored.at(0).subItems.size(), 1);
    // The stored count must equal the real size of the piece file, since the transfer goes on from
    // there: a larger number would leave a gap, a smaller one would repeat bytes.
    QCOMPARE(stored.at(0).subItems.first().ReciveSize, QFileInfo(stored.at(0).subItems.first().local).size());
    QVERIFY(stored.at(0).subItems.first().ReciveSize > 0);
    // A task that never got as far as a download is stored for a new analysis. After the restart
    // it comes back as a failed row, without starting by itself.
    QCOMPARE(stored.at(1).state, QStringLiteral("Analysis"));

    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.InitDownloadTask();
    QCOMPARE(page.barCount(), 2);
    VideoProgressBar* bar = page.bars().first();
    QCOMPARE(bar->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    // Only the end of the text is compared, as the received amount in front of it depends on when
    // the pause came.
    QVERIFY(bar->downInfoText().endsWith(QLatin1String("/") + QOvanUtil::size2String(kBigSize) + QStringLiteral(" - 0.00 B/s")));
    QCOMPARE(page.bars().last()->getProgressState(), PROGRESS_FAILED);
    QVERIFY(page.bars().last()->analysisFailed());

    page.findChild<QPushButton*>(QStringLiteral("m_btnResumeAll"))->click();
    QCOMPARE(bar->getProgressState(), PROGRESS_DOWNLOADING);
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().at(0).toString(), output);
    QCOMPARE(finished.first().at(1).toString(), address);
    QCOMPARE(readAll(output), m_big);
    // The one dialog belongs to the first page. A restored task already knows its output and
    // resumes without asking again.
    QCOMPARE(answerer.count("VideoResourceDialog"), 1);
    deleteAll(page);
}

// A process killed in the middle of a download: the task was stored when it
// was confirmed, and it finishes after the restart.
void DownloadingPageTest::killLosesNoTask()
{
    const QString address = m_server.url(QStringLiteral("medium/big.mp4"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), address);
    // Parent and child use the same data directory and download folder, so the parent can watch
    // the child's list file and piece file from outside.
    env.insert(QStringLiteral("REELKIT_CHILD_RESOURCES"), QOvanUtil::getResourcePath());
    env.insert(QStringLiteral("REELKIT_CHILD_DATA"), AppPaths::dataDir());
    env.insert(QStringLiteral("REELKIT_CHILD_FOLDER"), m_folder->path());
    env.insert(QStringLiteral("REELKIT_CHILD_REACH"), m_server.url(QStringLiteral("clip.mp4")));
    // The child's own temporary home goes inside ours.
    const QString childTmp = TestEnv::home() + QStringLiteral("/child-tmp");
    QDir().mkpath(childTmp);
    env.insert(QStringLiteral("TMPDIR"), childTmp);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForStarted(5000));
    const QString output = m_folder->filePath(QStringLiteral("big.mp4"));
    // The whole file comes into its piece file, which the join makes the output.
    const QString piece = m_folder->filePath(QStringLiteral("big_1.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(piece).size() > 64 * 1024, 15000);
    // The entry has to be on disk while the transfer runs, since the child gets no chance to store
    // anything when it is killed.
    QTRY_VERIFY_WITH_TIMEOUT(storedTasks().size() == 1 && storedTasks().first().state == QLatin1String("Download"), 5000);
    // Confirms that the kill comes in the middle: at 1 MiB/s the piece is still well short of its
    // 4 MiB.
    QVERIFY(QFileInfo(piece).size() < kBigSize);
    QVERIFY(!QFileInfo::exists(output));
    // Ends the child at once, without destructors or an orderly exit.
    child.kill();
    QVERIFY(child.waitForFinished(5000));

    const QList<tagDownloadTask> stored = storedTasks();
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().url, address);
    QCOMPARE(stored.first().state, QStringLiteral("Download"));
    QCOMPARE(stored.first().local, output);

    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    QSignalSpy finished(&page, &DownloadingWidget::emitOkBarInfo);
    page.InitDownloadTask();
    QCOMPARE(page.barCount(), 1);
    page.bars().first()->setStart();
    QVERIFY(finished.wait(20000));
    // Comparing the whole content would show a gap or a repeated stretch where the second process
    // took over.
    QCOMPARE(readAll(output), m_big);
}

// A stream cannot resume: quitting asks once, "No" keeps everything, and the
// row's own pause offers to cancel.
void DownloadingPageTest::rtmpTaskAtQuit()
{
    ModalAnswerer answerer;
    // The first answer is "No", so the attempt to quit below must return false and leave the
    // stream running.
    answerer.messageYes = false;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
    QPointer<VideoProgressBar> bar = addDownloading(page, m_server.rtmpUrl(QStringLiteral("vod/stream.flv")));
    QVERIFY(bar->getIsRtmpDownload());

    QVERIFY(!page.MainWindowExit());
    QCOMPARE(answerer.messages.size(), 1);
    QVERIFY(answerer.messages.first().startsWith(QLatin1String("Some of the tasks do not support breakpoint")));
    QCOMPARE(bar->getProgressState(), PROGRESS_DOWNLOADING);

    // Pause offers to cancel; "No" leaves the transfer running, "Yes" ends it
    // and removes the partial file once the transfer has stopped.
    const QString output = bar->outputPath();
    bar->findChild<QPushButton*>(QStringLiteral("m_btnPause"))->click();
    QTRY_COMPARE(answerer.messages.size(), 2);
    QCOMPARE(bar->getProgressState(), PROGRESS_DOWNLOADING);
    answerer.messageYes = true;
    bar->findChild<QPushButton*>(QStringLiteral("m_btnPause"))->click();
    QTRY_COMPARE(answerer.messages.size(), 3);
    QCOMPARE(bar->getProgressState(), PROGRESS_FAILED);
    QVERIFY(!bar->getIsRtmpDownload());
    // The partial file is removed only after the transfer has stopped, so its absence is checked
    // after the reaper has finished.
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 10000);
    QVERIFY(!QFile::exists(output));
    // Stored for a new analysis, which Refresh starts.
    QTRY_VERIFY(storedTasks().size() == 2 && storedTasks().last().state == QLatin1String("Analysis"));
    // No stream is running any more, so quitting succeeds without a question and the message count
    // stays at 3.
    QVERIFY(page.MainWindowExit());
    QCOMPARE(answerer.messages.size(), 3);
    QCOMPARE(storedTasks().size(), 2);
}

// Quitting while a transfer ignores its stop: the window waits a bounded
// time, then stores every task as it stands.
void DownloadingPageTest::exitWithStubbornTransferIsBounded()
{
    ModalAnswerer answerer;
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(m_server.url(QStringLiteral("status/404")));
    page.AddDowningBar(m_server.url(QStringLiteral("status/403")));
    VideoProgressBar* bar = page.bars().first();
    QTRY_COMPARE_WITH_TIMEOUT(bar->getProgressState(), PROGRESS_FAILED, 20000);
    // This download keeps running until its release flag is set, however often it is asked to
    // stop.
    auto* stubborn = new HeldDownload;
    bar->adoptDownloaderForTesting(stubborn);
    stubborn->start();
    // The row had failed. Its state is set by hand so that the page treats it as a running
    // download when it quits.
    bar->setProgressState(PROGRESS_DOWNLOADING);

    QElapsedTimer clock;
    clock.start();
    QVERIFY(page.MainWindowExit());
    QVERIFY2(clock.elapsed() < 8000, qPrintable(QString::number(clock.elapsed())));
    // The transfer is still alive, so the exit returned because its waiting time was over and not
    // because the download had ended.
    QVERIFY(stubborn->isRunning());
    QStringList stored;
    for (const tagDownloadTask& t : storedTasks())
        stored << t.url;
    QCOMPARE(stored, (QStringList{m_server.url(QStringLiteral("status/404")), m_server.url(QStringLiteral("status/403"))}));
    // Lets the thread end at last. Without this the wait in cleanup could not reach zero pending
    // tasks.
    stubborn->release = true;
}

// ---------------------------------------------------------------------------
// The child process of killLosesNoTask: adds one task, confirms it and runs
// until it is killed.
static int childMain(int argc, char** argv)
{
    TestEnv::prepareProcess();
    QApplication app(argc, argv);
    TestEnv::prepareApplication();
    // The paths handed over by the parent are set before the page is built, so the child's page
    // stores its tasks where the parent looks for them.
    QOvanUtil::setResourcePathForTesting(qEnvironmentVariable("REELKIT_CHILD_RESOURCES"));
    AppPaths::setDataDirForTesting(qEnvironmentVariable("REELKIT_CHILD_DATA"));
    AppSettings::setReachabilityTestPage(qEnvironmentVariable("REELKIT_CHILD_REACH"));
    ModalAnswerer answerer;
    // The answerer confirms the download dialog with the parent's folder, so the piece file
    // appears where the parent polls for it.
    answerer.folder = qEnvironmentVariable("REELKIT_CHILD_FOLDER");
    QWidget centre;
    DownloadingWidget page(&centre);
    centre.show();
    page.AddDowningBar(qEnvironmentVariable(kChildVariable));
    // Keeps the download going in the event loop. The parent kills the process, so no result is
    // expected from here.
    return app.exec();
}

int main(int argc, char** argv)
{
    // Decided before any test setup, because the parent starts this same program again and the
    // child must not run the tests a second time.
    if (qEnvironmentVariableIsSet(kChildVariable))
        return childMain(argc, argv);
    TestEnv::prepareProcess();
    QApplication app(argc, argv);
    // A fixed 96 DPI keeps the layout independent of the screen, as countsAndViews compares row
    // heights of 98 and 47 pixels.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestEnv::prepareApplication();
    DownloadingPageTest tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_downloading_page.moc"
