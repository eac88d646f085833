// The switchboard's wiring, the main window and its close flow, the first-run
// marker and the single-instance guard, with the real pages and a real nginx.
#include "recordinglog.h"
#include "testenv.h"

#include "SoftwareLogLib.h"
#include "convertedwidget.h"
#include "csingleuserlog.h"
#include "downcentrewidget.h"
#include "downloadedwidget.h"
#include "downloadheadwidget.h"
#include "downloadingwidget.h"
#include "downloadtaskrecord.h"
#include "mainselectwidget.h"
#include "mainwindow.h"
#include "nginxserver.h"
#include "onlinebottomwidget.h"
#include "onlineheadtabwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlinewebwidget.h"
#include "pasteurlwidget.h"
#include "preferences.h"
#include "qimagebutton.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "shellstartup.h"
#include "listfilestore.h"
#include "apppaths.h"
#include "singleinstance.h"
#include "videoprogressbar.h"

#include <QAction>
#include <QWebSettings>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QScreen>
#include <QLocalSocket>
#include <QDesktopServices>
#include <QMenu>
#include <QMutex>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {


// Runs the modal windows that come up: confirms the entry choice dialog and
// answers message boxes from a queue of answers (Yes/OK when it is empty).
class ModalDriver : public QObject
{
public:
    // The timer fires in whichever event loop is running, also in the nested loop of a dialog's
    // exec(). That is why a test can click something that blocks on a dialog and still get its
    // answer: within about 20 ms poll() sees the modal window and closes it.
    ModalDriver()
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalDriver::poll);
        m_timer.start(20);
    }
    QList<bool> answers; // true: OK / Yes, false: Cancel / No
    QStringList messages;
    int choiceDialogs = 0;

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // A window stays active for several ticks while its queued answer is on the way, so the
        // last one handled is skipped. m_handled is a QPointer and turns null when that dialog is
        // deleted, so a later dialog at the same address counts as new.
        if (!modal || modal == m_handled)
            return;
        m_handled = modal;
        if (auto* box = qobject_cast<QMessageDlg*>(modal)) {
            messages << box->message();
            // One answer is used up for each message box. With answers holding a single false, the
            // next box is cancelled and the ones after it are confirmed again.
            const bool ok = answers.isEmpty() ? true : answers.takeFirst();
            // The slot is called by name and queued, so it runs from the dialog's own loop after
            // poll() has returned, not in the middle of it.
            QMetaObject::invokeMethod(box, ok ? "OnBtnOk" : "OnBtnCancel", Qt::QueuedConnection);
        } else if (modal->inherits("VideoResourceDialog")) {
            // Matched by class name, as the type is not declared here. The count lets
            // addUnresumableTask() tell that its own dialog has come and been confirmed.
            ++choiceDialogs;
            QMetaObject::invokeMethod(modal, "OnBtnDown", Qt::QueuedConnection);
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            // Other modal dialogs are dismissed so that they cannot block a test. They leave no
            // trace in messages or choiceDialogs.
            QMetaObject::invokeMethod(dialog, "reject", Qt::QueuedConnection);
        }
    }
    QTimer m_timer;
    QPointer<QWidget> m_handled;
};

// While one of these lives, http and https addresses given to QDesktopServices::openUrl land in
// opened and no browser starts. The handlers are global and keyed by scheme, so the destructor has
// to take them off before the object is gone.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    UrlRecorder()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlRecorder() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;
public slots:
    void open(const QUrl& url) { opened << url; }
};

// Reads the tasks through a record of its own on the default path, not through a board, so the
// tests compare what was stored and can do so after the window has deleted its pages. The order is
// that of the record.
QStringList storedTaskUrls()
{
    DownloadTaskRecord record(DownloadTaskRecord::defaultPath());
    QStringList urls;
    for (int i = 0; i < record.GetDownloadTaskListCount(); ++i)
        urls << record.GetDownloadTaskInfo(i).url;
    return urls;
}

void setPreference(tagPreferencesDataType kind, bool value)
{
    Preferences::Instance()->SetUserPreferences(kind, QVariant(value));
}

// Creates the missing parent folders too and returns the absolute path, the form the list pages
// are given. The content is plain text, enough for tests that only need the file to exist.
QString makeFile(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("not really a video");
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

class ShellWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void switchboardStartsOnPlaceholder();
    void pasteReachesDownloadingPage();
    void shownPageFollowsTabAndCount_data();
    void shownPageFollowsTabAndCount();
    void storedListsComeBackAtStart();
    void rowsComeWhileTheSplashShows();
    void browserModeSwitch();
    void browserRouting();
    void exitTearsBrowserPagesDown_data();
    void exitTearsBrowserPagesDown();

    void mainWindowFrame();
    void modeTabs();
    void resizeZones_data();
    void resizeZones();
    void resizeByEdges_data();
    void resizeByEdges();

    void closeFlow_data();
    void closeFlow();
    void closeQuestionFollowsTheTray();
    void exitRefusedThenRetried();
    void closeDuringTeardownIsIgnored();
    void sessionEndSavesWithoutAsking();
    void sessionEndWhileAPageAsks_data();
    void sessionEndWhileAPageAsks();

    void firstRunMarker();
    void secondStartBringsFirstForward();
    void oneDataFolderByTwoPathsRunsOnce_data();
    void oneDataFolderByTwoPathsRunsOnce();
    void iconStoreIsRemovedAtStart_data();
    void iconStoreIsRemovedAtStart();
    void browserTabsAreBounded();

private:
    // A task that is analysing or downloading over RTMP from a peer that never
    // answers: it cannot be resumed, so the exit asks about it.
    VideoProgressBar* addUnresumableTask(MainSelectWidget* board, ModalDriver* driver);

    // Shared by all tests of the class; initTestCase() starts it once and builds the addresses
    // below from it.
    NginxServer m_server;
    // Listens but never writes a byte. A client can connect and then waits for an RTMP handshake
    // that does not come, which keeps a task unfinished for as long as a test needs.
    QTcpServer m_silentRtmp;
    QString m_failingUrl;
    QString m_rtmpPageUrl;
};

// The order matters: the web server must run before its addresses can be asked for, and the port
// of the RTMP listener is known only after listen(). The page is written last because it contains
// that port.
void ShellWindowTest::initTestCase()
{
    // Puts the recording log in place of the usual one before any board exists, so the tests can
    // count the events the browser mode reports.
    CSingleUserLog::restartForTesting(&RecordingLog::create, &RecordingLog::destroy);
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    QVERIFY(m_silentRtmp.listen(QHostAddress::LocalHost));
    // An address the server answers with status 404. Its task downloads nothing, yet its row stays
    // in the list, which makes it a handy unfinished task for the exit tests.
    m_failingUrl = m_server.url(QStringLiteral("status/404"));
    const QString rtmp = QStringLiteral("rtmp://127.0.0.1:%1/vod/stream.flv").arg(m_silentRtmp.serverPort());
    // The page names its video in an og:video tag whose content is the RTMP address. A task made
    // from the page's address therefore turns into an RTMP download once the page has been
    // analysed.
    QVERIFY(m_server.writeFile(QStringLiteral("rtmp/watch.html"),
                               QStringLiteral("<html><head><title>Live clip</title>"
                                              "<meta property=\"og:video\" content=\"%1\"></head><body></body></html>")
                                   .arg(rtmp)
                                   .toUtf8()));
    m_rtmpPageUrl = m_server.url(QStringLiteral("rtmp/watch.html"));
}

// Undoes what an earlier test may have left in process-wide state: the resources, the closeOk
// flag, the pretended tray and three preferences. Tests start with a tray present and no questions
// asked, and switch on what they need.
void ShellWindowTest::init()
{
    TestEnv::freshResources();
    closeOk = false;
    MainWindow::setTrayAvailableForTesting(1);
    setPreference(KEY_SHOW_CLOSE_TIP, false);
    setPreference(KEY_CLOSE_TO_TRAY, false);
    setPreference(KEY_SHOW_DELETE_TIP, false);
    // The events are guarded by s_lock. They are emptied here because browserModeSwitch() and
    // modeTabs() compare absolute counts that start from nothing.
    QMutexLocker lock(&RecordingLog::s_lock);
    RecordingLog::s_events.clear();
}

void ShellWindowTest::cleanup()
{
    // Connections of a silent peer are dropped between tests.
    while (QTcpSocket* s = m_silentRtmp.nextPendingConnection())
        delete s;
}

// Adds the page address, waits until the driver has confirmed the choice dialog, then until the
// bar reports an RTMP download. Any step that fails or takes over 20 seconds gives null, so
// callers verify the pointer. The driver must be alive throughout, or nobody confirms the dialog.
VideoProgressBar* ShellWindowTest::addUnresumableTask(MainSelectWidget* board, ModalDriver* driver)
{
    // The driver may have confirmed dialogs before, so only a rise above this number counts.
    const int before = driver->choiceDialogs;
    board->downloadingWidget()->AddDowningBar(m_rtmpPageUrl);
    // The new bar is expected at the end of the list. With an empty list the index is -1, for
    // which value() gives null instead of failing. The address is compared as well, because the
    // page can refuse a task and the last bar would then be another one.
    VideoProgressBar* bar = board->downloadingWidget()->bars().value(board->downloadingWidget()->barCount() - 1);
    if (!bar || bar->getURL() != m_rtmpPageUrl)
        return nullptr;
    if (!QTest::qWaitFor([&]() { return driver->choiceDialogs > before; }, 20000))
        return nullptr;
    if (!QTest::qWaitFor([&]() { return bar->getIsRtmpDownload(); }, 20000))
        return nullptr;
    return bar;
}

// A board with empty lists shows the placeholder page with the picture of the Downloading tab, and
// no list page or browser part. The other tests of the switchboard take this as their starting
// point.
void ShellWindowTest::switchboardStartsOnPlaceholder()
{
    MainSelectWidget board;
    board.resize(835, 527);
    board.show();
    QCOMPARE(MainSelectWidget::mainWidget(), &board);
    QCOMPARE(board.currentDownWidget(), static_cast<QWidget*>(board.pasteUrlWidget()));
    QVERIFY(board.pasteUrlWidget()->isVisible());
    QVERIFY(!board.downloadingWidget()->isVisible());
    QVERIFY(!board.downloadedWidget()->isVisible());
    QVERIFY(!board.convertedWidget()->isVisible());
    QVERIFY(board.headWidget()->isVisible());
    QVERIFY(!board.onlineTabWidget()->isVisible());
    QVERIFY(!board.onlineToolWidget()->isVisible());
    QVERIFY(!board.onlineBottomWidget()->isVisible());
    QCOMPARE(board.pasteUrlWidget()->backgroundImagePath(),
             QOvanUtil::getResourcePath() + "/image/bg_main_downloading.png");
    // The tab in use is the one whose button is disabled, so this name tells which tab is current.
    QCOMPARE(board.headWidget()->getNotEnableBtnName(), QStringLiteral("Downloading"));
    for (const char* key : {"Downloading", "Downloaded", "Converted"})
        QCOMPARE(board.headWidget()->getFileCount(QLatin1String(key)), 0);
}

// Starts from the Converted tab so that the paste has to do two things: add the task and bring the
// Downloading page forward in place of the placeholder.
void ShellWindowTest::pasteReachesDownloadingPage()
{
    MainSelectWidget board;
    board.show();
    ModalDriver driver;
    QTest::mouseClick(board.headWidget()->tabButton(QStringLiteral("Converted")), Qt::LeftButton);

    // Blanks before and a line break after the address, as text copied from elsewhere often has.
    // The bar must hold the bare address, which the comparison below checks.
    QApplication::clipboard()->setText(QStringLiteral("  ") + m_failingUrl + QStringLiteral("\n"));
    QTest::mouseClick(board.headWidget()->pasteButton(), Qt::LeftButton);
    QCOMPARE(board.downloadingWidget()->barCount(), 1);
    QCOMPARE(board.downloadingWidget()->bars().first()->getURL(), m_failingUrl);
    QCOMPARE(board.headWidget()->getFileCount(QStringLiteral("Downloading")), 1);
    QCOMPARE(board.headWidget()->tabButton(QStringLiteral("Downloading"))->countText(), QStringLiteral("1"));
    QCOMPARE(board.headWidget()->getNotEnableBtnName(), QStringLiteral("Downloading"));
    QCOMPARE(board.currentDownWidget(), static_cast<QWidget*>(board.downloadingWidget()));
    QVERIFY(board.downloadingWidget()->isVisible());
    QVERIFY(!board.pasteUrlWidget()->isVisible());

    // The same address again is refused by the page with its warning.
    QTest::mouseClick(board.headWidget()->pasteButton(), Qt::LeftButton);
    // The driver notes and confirms the warning. The bar count has to stay at 1, so the refusal
    // must come without a second row.
    QTRY_COMPARE(driver.messages.size(), 1);
    QCOMPARE(board.downloadingWidget()->barCount(), 1);

    // Outside text that is no web address never becomes a task.
    QApplication::clipboard()->setText(QStringLiteral("file:///etc/passwd"));
    QTest::mouseClick(board.headWidget()->pasteButton(), Qt::LeftButton);
    // The refused text brings a message of its own, the second in total.
    QTRY_COMPARE(driver.messages.size(), 2);
    QCOMPARE(board.downloadingWidget()->barCount(), 1);
}

// Each row names the tab to open, what to put on the lists and what must then be seen. Some empty
// tabs are tried while other lists have entries, such as Converted with one downloaded file, to
// show that only the count of the tab's own list decides. An empty picture means the background is
// not checked.
void ShellWindowTest::shownPageFollowsTabAndCount_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("downloaded"); // files added to the Downloaded list
    QTest::addColumn<bool>("convert");   // one file on the Converted list
    QTest::addColumn<QString>("page");   // "placeholder", "Downloaded", "Converted"
    QTest::addColumn<QString>("picture");

    QTest::newRow("empty Downloaded") << "Downloaded" << 0 << false << "placeholder" << "/image/bg_downloaded.png";
    QTest::newRow("Downloaded with a file") << "Downloaded" << 1 << false << "Downloaded" << "";
    QTest::newRow("empty Converted") << "Converted" << 1 << false << "placeholder" << "/image/bg_Converted.png";
    QTest::newRow("Converted with a file") << "Converted" << 0 << true << "Converted" << "";
    QTest::newRow("empty Downloading") << "Downloading" << 2 << true << "placeholder"
                                       << "/image/bg_main_downloading.png";
}

void ShellWindowTest::shownPageFollowsTabAndCount()
{
    QFETCH(QString, tab);
    QFETCH(int, downloaded);
    QFETCH(bool, convert);
    QFETCH(QString, page);
    QFETCH(QString, picture);

    MainSelectWidget board;
    board.show();
    // The row's name goes into the folder, so the rows do not share files: "empty Downloaded" uses
    // videos-empty_Downloaded.
    const QString folder = TestEnv::home() + "/videos-" + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    // The tab first, then the files: the page must follow its list getting its first row.
    QTest::mouseClick(board.headWidget()->tabButton(tab == QLatin1String("Downloading") ? QStringLiteral("Converted")
                                                                                          : QStringLiteral("Downloading")),
                      Qt::LeftButton);
    QTest::mouseClick(board.headWidget()->tabButton(tab), Qt::LeftButton);
    for (int i = 0; i < downloaded; ++i)
        board.downloadedWidget()->addNewItemBar(makeFile(folder + QStringLiteral("/clip%1.mp4").arg(i)),
                                                QStringLiteral("https://example.invalid/%1").arg(i));
    if (convert)
        board.convertedWidget()->AddNewItemBar(makeFile(folder + "/converted.mp4"));

    QCOMPARE(board.headWidget()->getFileCount(QStringLiteral("Downloaded")), downloaded);
    QCOMPARE(board.headWidget()->getFileCount(QStringLiteral("Converted")), convert ? 1 : 0);
    // The page column is turned into the widget it stands for. The casts give the three branches
    // one common type, and anything but the two list names means the placeholder.
    QWidget* expected = page == QLatin1String("Downloaded") ? static_cast<QWidget*>(board.downloadedWidget())
        : page == QLatin1String("Converted")                ? static_cast<QWidget*>(board.convertedWidget())
                                                            : static_cast<QWidget*>(board.pasteUrlWidget());
    QCOMPARE(board.currentDownWidget(), expected);
    QVERIFY(expected->isVisible());
    // Exactly one page of the centre is on screen.
    int shown = 0;
    // Adds up the visible pages: a switch that shows the new page but forgets to hide the old one
    // would give 2.
    for (QWidget* w : {static_cast<QWidget*>(board.pasteUrlWidget()), static_cast<QWidget*>(board.downloadingWidget()),
                       static_cast<QWidget*>(board.downloadedWidget()), static_cast<QWidget*>(board.convertedWidget())})
        shown += w->isVisible() ? 1 : 0;
    QCOMPARE(shown, 1);
    if (!picture.isEmpty())
        QCOMPARE(board.pasteUrlWidget()->backgroundImagePath(), QOvanUtil::getResourcePath() + picture);
}

// Prepares both kinds of stored list the way a former run would, then builds a fresh board on
// them. Each writer lives in a block of its own, so it is destroyed before the new board reads the
// files.
void ShellWindowTest::storedListsComeBackAtStart()
{
    const QString video = makeFile(TestEnv::home() + "/stored/clip.mp4");
    {
        // The list files as an earlier run left them.
        MainSelectWidget earlier;
        earlier.downloadedWidget()->addNewItemBar(video, QStringLiteral("https://example.invalid/watch"));
        // Nothing exists at this path when the new board reads the list. Two entries are added but
        // only the clip may come back, hence the row count of 1 further down.
        earlier.downloadedWidget()->addNewItemBar(TestEnv::home() + "/stored/gone.mp4", QString());
    }
    QFile::remove(TestEnv::home() + "/stored/gone.mp4");
    // Stored tasks resume only inside a download folder.
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, TestEnv::home() + "/stored");
    // A half-done task with one piece, of which nothing has been received out of 1000. Both local
    // paths lie in the folder just set as the download path, which the resume depends on.
    tagDownloadTask task;
    task.url = m_failingUrl;
    task.local = TestEnv::home() + "/stored/unfinished.mp4";
    task.state = QStringLiteral("Download");
    task.totalSize = 1000;
    tagDownloadSubItem piece;
    piece.url = m_server.url(QStringLiteral("piece.bin"));
    piece.local = TestEnv::home() + "/stored/unfinished_1.mp4";
    piece.ReciveSize = 0;
    task.subItems << piece;
    {
        DownloadTaskRecord record(DownloadTaskRecord::defaultPath());
        record.AddDownloadTask(task);
    }

    MainSelectWidget board;
    board.show();
    QCOMPARE(board.downloadedWidget()->rowCount(), 1);
    QCOMPARE(board.headWidget()->getFileCount(QStringLiteral("Downloaded")), 1);
    QCOMPARE(board.downloadingWidget()->barCount(), 1);
    QCOMPARE(board.headWidget()->getFileCount(QStringLiteral("Downloading")), 1);
    // The restored task shows at once; a stored download comes back paused.
    QCOMPARE(board.currentDownWidget(), static_cast<QWidget*>(board.downloadingWidget()));
    QCOMPARE(board.downloadingWidget()->bars().first()->getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    // The restored files wait behind their own tab; opening it must show the list and not the
    // placeholder.
    QTest::mouseClick(board.headWidget()->tabButton(QStringLiteral("Downloaded")), Qt::LeftButton);
    QCOMPARE(board.currentDownWidget(), static_cast<QWidget*>(board.downloadedWidget()));
}

// The window is built hidden before the splash and makes no rows then; once
// the splash is on screen (finishStartup) every page makes its rows in
// batches, the window still hidden, and the counts are right throughout.
void ShellWindowTest::rowsComeWhileTheSplashShows()
{
    const QString folder = TestEnv::home() + "/splash";
    {
        MainSelectWidget earlier;
        for (int i = 0; i < 30; ++i)
            earlier.downloadedWidget()->addNewItemBar(makeFile(folder + QStringLiteral("/clip%1.mp4").arg(i)),
                                                      QString());
        earlier.convertedWidget()->AddNewItemBar(makeFile(folder + "/converted.mp4"));
    }
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, folder);
    {
        DownloadTaskRecord record(DownloadTaskRecord::defaultPath());
        for (int i = 0; i < 20; ++i) {
            tagDownloadTask task;
            // The Downloading page refuses an address it already has, so a query makes the twenty
            // differ, from ?task=0 to ?task=19.
            task.url = m_failingUrl + QStringLiteral("?task=%1").arg(i);
            task.local = folder + QStringLiteral("/task%1.mp4").arg(i);
            task.state = QStringLiteral("Download");
            record.AddDownloadTask(task);
        }
    }

    MainWindow window;
    MainSelectWidget* board = window.selectWidget();
    // The counts come from the stored lists and not from the rows, so they are complete right
    // after construction.
    QCOMPARE(board->headWidget()->getFileCount(QStringLiteral("Downloaded")), 30);
    QCOMPARE(board->headWidget()->getFileCount(QStringLiteral("Downloading")), 20);
    QCOMPARE(board->headWidget()->getFileCount(QStringLiteral("Converted")), 1);
    // Nothing is made while the window is being built.
    QTest::qWait(50);
    // The wait above ran the event loop, so row making that had been started by a timer would have
    // had its chance. All 20 tasks still pending shows that it waits for finishStartup().
    QCOMPARE(board->downloadingWidget()->pendingRowCount(), 20);
    QVERIFY(board->downloadedWidget()->isFilling());
    QVERIFY(board->convertedWidget()->isFilling());

    QVERIFY(!window.hasFinishedStartup());
    window.finishStartup();
    QVERIFY(window.hasFinishedStartup());
    // All three pages must finish, each at its own pace. The Downloading page reports the rows it
    // still owes, the other two only whether they are filling.
    QTRY_VERIFY_WITH_TIMEOUT(board->downloadingWidget()->pendingRowCount() == 0
                                 && !board->downloadedWidget()->isFilling()
                                 && !board->convertedWidget()->isFilling(),
                             20000);
    QVERIFY(!window.isVisible());
    QCOMPARE(board->downloadingWidget()->barCount(), 20);
    QCOMPARE(board->headWidget()->getFileCount(QStringLiteral("Downloading")), 20);
    QCOMPARE(board->headWidget()->getFileCount(QStringLiteral("Downloaded")), 30);
    // A second call changes nothing.
    window.finishStartup();
    // Twenty bars and not forty: the repeated call must not make the rows again.
    QCOMPARE(board->downloadingWidget()->barCount(), 20);
    // No exit runs in this test, so the last step of the shutdown is called directly before the
    // window goes out of scope.
    window.WebViewCLoseOK();
}

// Switches to the browser and back twice, because the second round meets parts that already exist.
// In each mode the parts of the other one must be hidden.
void ShellWindowTest::browserModeSwitch()
{
    MainSelectWidget board;
    board.show();
    for (int round = 1; round <= 2; ++round) {
        board.OnBtnOnline();
        QVERIFY(!board.headWidget()->isVisible());
        QVERIFY(!board.centreWidget()->isVisible());
        QVERIFY(board.onlineTabWidget()->isVisible());
        QVERIFY(board.onlineToolWidget()->isVisible());
        QVERIFY(board.onlineBottomWidget()->isVisible());
        // Each switch to the browser adds one event and the way back adds none, so the count
        // equals the round: 1, then 2. It is waited for, as the event need not be there when the
        // switch returns.
        QTRY_COMPARE(RecordingLog::count(15000), round);
        board.OnBtnDownload();
        QVERIFY(board.headWidget()->isVisible());
        QVERIFY(board.centreWidget()->isVisible());
        QVERIFY(!board.onlineTabWidget()->isVisible());
        QVERIFY(board.pasteUrlWidget()->isVisible());
    }
}

// Follows pages from their creation to their deletion. The pages are held in QPointers, which turn
// null on deletion, so the test can see when a page has really gone and that the board has let go
// of it.
void ShellWindowTest::browserRouting()
{
    for (const char* name : {"a", "b", "c"})
        QVERIFY(m_server.writeFile(QStringLiteral("pages/%1.html").arg(QLatin1String(name)),
                                   QByteArray("<html><head><title>") + name + "</title></head><body>page</body></html>"));
    MainSelectWidget board;
    board.show();
    board.OnBtnOnline();
    OnlineHeadTabWidget* strip = board.onlineTabWidget();
    QCOMPARE(strip->tabCount(), 1);
    // Browser mode opens with one tab that has no page yet. The first address must fill this tab
    // and not add another one.
    QVERIFY(!strip->getBtnWebTab()->getWidget());

    // An address typed for the empty tab gets a page bound to that tab...
    board.OnlineOpenUrl(m_server.url(QStringLiteral("pages/a.html")));
    QCOMPARE(board.webWidgets().size(), 1);
    QPointer<OnlineWebWidget> first = board.webWidgets().first();
    QCOMPARE(board.currentWebWidget(), static_cast<QWidget*>(first.data()));
    QCOMPARE(strip->getBtnWebTab()->getWidget(), static_cast<QWidget*>(first.data()));
    // True while a page is on show and false while the start page is, as the check after the last
    // close confirms.
    QVERIFY(board.onlineBottomWidget()->getWebTabWidgetHide());
    QVERIFY(first->isVisible());
    // ... and the next one loads into the same page.
    board.OnlineOpenUrl(m_server.url(QStringLiteral("pages/b.html")));
    QCOMPARE(board.webWidgets().size(), 1);

    // A link for a new window: a new tab and page, the page it came from hidden.
    emit first->openUrl(QUrl(m_server.url(QStringLiteral("pages/c.html"))));
    QCOMPARE(board.webWidgets().size(), 2);
    QCOMPARE(strip->tabCount(), 2);
    QPointer<OnlineWebWidget> second = board.webWidgets().last();
    QCOMPARE(board.currentWebWidget(), static_cast<QWidget*>(second.data()));
    QVERIFY(!first->isVisible());

    // Each page's download tip feeds the Downloading page.
    emit second->emitDownUrl(m_failingUrl);
    QCOMPARE(board.downloadingWidget()->barCount(), 1);

    // Closing the tab on show deletes its page; nothing points at it afterwards.
    strip->tabAt(1)->OnClose();
    QCOMPARE(board.webWidgets().size(), 1);
    QTRY_VERIFY(second.isNull());
    QVERIFY(board.currentWebWidget() != nullptr || board.onlineBottomWidget()->getWebTabWidgetHide());
    // These calls go to the current page, if there is one. Nothing is compared afterwards; the
    // point is that they do not reach for the page just deleted. The same three calls come again
    // below with no page at all.
    board.OnRefreshPage();
    board.OnPrevPage();
    board.OnAfterPage();

    // Closing the last page brings the start page back.
    strip->tabAt(0)->OnClose();
    QTRY_VERIFY(first.isNull());
    QVERIFY(board.webWidgets().isEmpty());
    QVERIFY(!board.currentWebWidget());
    QVERIFY(!board.onlineBottomWidget()->getWebTabWidgetHide());
    // The strip does not run empty: closing the last tab leaves one, without a page.
    QCOMPARE(strip->tabCount(), 1);
    board.OnRefreshPage();
    board.OnPrevPage();
    board.OnAfterPage();
}

void ShellWindowTest::exitTearsBrowserPagesDown_data()
{
    QTest::addColumn<int>("pages");
    QTest::newRow("no page") << 0;
    QTest::newRow("three pages") << 3;
}

// MainWindowExit() answers whether the exit may go on, and emitWebviewCloseOK tells when the pages
// are gone. With no page the signal comes before the call returns; with three it comes later,
// after the pages have been taken down at the set interval.
void ShellWindowTest::exitTearsBrowserPagesDown()
{
    QFETCH(int, pages);
    MainSelectWidget board;
    board.show();
    // A short interval in milliseconds keeps the teardown of three pages well within the wait of
    // five seconds.
    board.setExitInterval(50);
    board.OnBtnOnline();
    for (int i = 0; i < pages; ++i)
        board.CreateEmptyWebPageAndTab();
    QCOMPARE(board.webWidgets().size(), pages);
    QSignalSpy done(&board, &MainSelectWidget::emitWebviewCloseOK);
    QVERIFY(board.MainWindowExit());
    if (pages == 0) {
        QCOMPARE(done.count(), 1);
        return;
    }
    QCOMPARE(done.count(), 0);
    QCOMPARE(board.webWidgets().size(), pages);
    // Nothing new enters the lists once they are saved.
    QVERIFY(!board.isEnabled());
    // Asking again while the teardown runs is accepted but must not start a second one. The count
    // of 1 below would otherwise become 2.
    QVERIFY(board.MainWindowExit());
    QVERIFY(done.wait(5000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(board.webWidgets().size(), 0);
    // Four times the interval, long enough for a stray second signal to show up.
    QTest::qWait(200);
    QCOMPARE(done.count(), 1);
}

// Fixes the measures of the frame, the positions of its buttons and the entries of its two menus.
// The positions are computed from the window width, so they are checked at the starting size and
// again after a resize.
void ShellWindowTest::mainWindowFrame()
{
    MainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Reelkit"));
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!window.acceptDrops());
    QCOMPARE(window.minimumSize(), QSize(835, 647));
    QCOMPARE(window.size(), QSize(837, 648));
    auto* down = window.findChild<QImageButton*>(QStringLiteral("m_btnDown"));
    auto* online = window.findChild<QImageButton*>(QStringLiteral("m_btnOnline"));
    auto* menuButton = window.findChild<QImageButton*>(QStringLiteral("m_btnSetting"));
    // The two mode buttons sit on either side of the middle, by whole-number division: 837 / 2 is
    // 418. A button 100 wide thus starts at 418 - 100 - 10 = 308, and the other one at 418 + 5 =
    // 423, the values the static helpers must give too.
    QCOMPARE(down->pos(), QPoint(837 / 2 - down->width() - 10, 30));
    QCOMPARE(online->pos(), QPoint(837 / 2 + 5, 30));
    QCOMPARE(MainWindow::downTabX(837, 100), 308);
    QCOMPARE(MainWindow::onlineTabX(837), 423);
    QCOMPARE(window.findChild<QImageButton*>(QStringLiteral("m_btnClose"))->pos(), QPoint(10, 8));
    QCOMPARE(window.findChild<QImageButton*>(QStringLiteral("m_btnMin"))->pos(), QPoint(30, 8));
    QCOMPARE(window.findChild<QImageButton*>(QStringLiteral("m_btnMax"))->pos(), QPoint(50, 8));
    // The switchboard fills the window under the 95-pixel band, above the foot.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // One pixel stays free at the left and right edge and 26 pixels at the foot. At 837 x 648 this
    // leaves 835 x 527 for the switchboard.
    QCOMPARE(window.selectWidget()->geometry(), QRect(1, 95, window.width() - 2, window.height() - 95 - 26));
    // An odd width again, to check the rounding: 1001 / 2 is 500, so the right-hand button starts
    // at 505.
    window.resize(1001, 700);
    QCOMPARE(down->x(), 1001 / 2 - down->width() - 10);
    QCOMPARE(online->x(), 1001 / 2 + 5);
    // The menu opens from the window's own button at the top right.
    QVERIFY(menuButton->isVisible());
    // right() is the last pixel inside a QRect. At a width of 837 it must be 826, which leaves the
    // ten columns 827 to 836 free.
    QCOMPARE(menuButton->geometry().right(), window.width() - 11);
    QStringList entries;
    for (QAction* action : window.mainMenu()->actions()) {
        if (!action->isSeparator() && action->isVisible())
            entries << action->text();
    }
    QCOMPARE(entries, QStringList({QStringLiteral("Preferences"), QStringLiteral("Supported Video Sites"),
                                   QStringLiteral("About"), QStringLiteral("Quit(&Q)")}));
    // It opens under its button and stays over the window, not off its corner.
    window.OnBtnSetting();
    // Waited for, since the menu need not be up when the slot returns.
    QTRY_VERIFY_WITH_TIMEOUT(window.mainMenu()->isVisible(), 2000);
    const QRect menuAt = window.mainMenu()->geometry();
    const QPoint buttonBottomRight = menuButton->mapToGlobal(QPoint(menuButton->width(), menuButton->height()));
    // (A menu never leaves the screen: where the window reaches past it, the
    // menu stops at the screen's edge.)
    const QRect screen = window.screen()->geometry();
    // The button's corner is mapped from its width and height, one pixel past its last one. The
    // menu's right() is the last pixel itself, so 1 is added before the two are compared.
    QCOMPARE(menuAt.right() + 1, qMin(buttonBottomRight.x(), screen.right() + 1));
    QVERIFY(menuAt.top() >= buttonBottomRight.y());
    QVERIFY(menuAt.left() >= window.geometry().left());
    window.mainMenu()->hide();
    QStringList tray;
    for (QAction* action : window.trayMenu()->actions()) {
        if (!action->isSeparator())
            tray << action->text();
    }
    QCOMPARE(tray, QStringList({QStringLiteral("Hidden(&H)"), QStringLiteral("Show Window(&S)"),
                                QStringLiteral("Quit(&Q)")}));
    // Looked up by name, as Qt does when such a type is an argument of a queued connection. An
    // unregistered type could not be delivered that way.
    QVERIFY(QMetaType::type("CursorAndState") != QMetaType::UnknownType);
    QVERIFY(QMetaType::type("QList<unsigned long>") != QMetaType::UnknownType);
}

void ShellWindowTest::modeTabs()
{
    MainWindow window;
    window.show();
    auto* down = window.findChild<QImageButton*>(QStringLiteral("m_btnDown"));
    auto* online = window.findChild<QImageButton*>(QStringLiteral("m_btnOnline"));
    // The button of the current mode is disabled, so the pair of states tells which mode is on. A
    // window starts in download mode.
    QVERIFY(!down->isEnabled());
    QVERIFY(online->isEnabled());
    QTest::mouseClick(online, Qt::LeftButton);
    QVERIFY(!online->isEnabled());
    QVERIFY(down->isEnabled());
    QVERIFY(window.selectWidget()->onlineBottomWidget()->isVisible());
    QVERIFY(!window.selectWidget()->headWidget()->isVisible());
    // A disabled button ignores the click, so the browser is entered once and the event count
    // stays at 1.
    QTest::mouseClick(online, Qt::LeftButton); // the active tab cannot be pressed again
    QTRY_COMPARE(RecordingLog::count(15000), 1);
    QTest::mouseClick(down, Qt::LeftButton);
    QVERIFY(!down->isEnabled());
    QVERIFY(window.selectWidget()->headWidget()->isVisible());
}

// Zones run clockwise from the left edge: 1 left, 2 top left, 3 top, 4 top right, 5 right, 6
// bottom right, 7 bottom, 8 bottom left, and 0 inside. The bands are five pixels deep, so x = 4 is
// in the left one and x = 5 is not. dx and dy give the distance to the edge being held: at x = 833
// the last column is 836, so dx is 3.
void ShellWindowTest::resizeZones_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<int>("cursor");
    // A window of 837 x 648.
    QTest::newRow("inside") << QPoint(400, 300) << 0 << 0 << 0 << int(Qt::ArrowCursor);
    QTest::newRow("left") << QPoint(4, 300) << 1 << 4 << 0 << int(Qt::SizeHorCursor);
    QTest::newRow("just inside left band") << QPoint(5, 300) << 0 << 0 << 0 << int(Qt::ArrowCursor);
    QTest::newRow("top left") << QPoint(0, 0) << 2 << 0 << 0 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top") << QPoint(400, 3) << 3 << 0 << 3 << int(Qt::SizeVerCursor);
    QTest::newRow("top right") << QPoint(833, 2) << 4 << 3 << 2 << int(Qt::SizeBDiagCursor);
    QTest::newRow("right") << QPoint(836, 5) << 5 << 0 << 0 << int(Qt::SizeHorCursor);
    QTest::newRow("bottom right") << QPoint(832, 643) << 6 << 4 << 4 << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom") << QPoint(5, 647) << 7 << 0 << 0 << int(Qt::SizeVerCursor);
    QTest::newRow("bottom left") << QPoint(1, 645) << 8 << 1 << 2 << int(Qt::SizeBDiagCursor);
}

void ShellWindowTest::resizeZones()
{
    QFETCH(QPoint, pos);
    QFETCH(int, zone);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(int, cursor);
    // Start values that no row expects, so a zone without an offset still has to write its zeros.
    int gotDx = -1;
    int gotDy = -1;
    const MainWindow::CursorAndState got = MainWindow::zoneAt(QSize(837, 648), pos, &gotDx, &gotDy);
    QCOMPARE(int(got), zone);
    QCOMPARE(gotDx, dx);
    QCOMPARE(gotDy, dy);
    QCOMPARE(int(MainWindow::cursorOf(got)), cursor);
}

// dx and dy are the offsets taken when the edge was gripped and are added back outwards, so the
// edge does not jump to the pointer. The start rectangle ends at x = 999 and y = 799. Top right
// with the pointer at (1100, 50) and offsets 3 and 2 gives a right edge of 1103 and a top of 48.
void ShellWindowTest::resizeByEdges_data()
{
    QTest::addColumn<int>("zone");
    QTest::addColumn<QPoint>("pointer"); // global
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<QRect>("expected");
    // The window at (100, 100), 900 x 700; minimum 835 x 647.
    QTest::newRow("top right follows the pointer")
        << 4 << QPoint(1100, 50) << 3 << 2 << QRect(QPoint(100, 48), QPoint(1103, 799));
    // A left edge at 200 would leave 999 - 200 + 1 = 800 pixels, under 837, so the rectangle stays
    // as it was. At 163 the width is just 837 and the move is taken.
    QTest::newRow("left edge inward stops before 837")
        << 1 << QPoint(200, 300) << 0 << 0 << QRect(100, 100, 900, 700);
    QTest::newRow("left edge to exactly 837") << 1 << QPoint(163, 300) << 0 << 0 << QRect(163, 100, 837, 700);
    QTest::newRow("left edge outward") << 1 << QPoint(50, 300) << 2 << 0 << QRect(48, 100, 952, 700);
    // The bottom edge would come to 301, a height of 202. Unlike the left edge it does not stay
    // put but stops at the minimum height of 647.
    QTest::newRow("bottom edge up stops at the minimum")
        << 7 << QPoint(500, 300) << 0 << 1 << QRect(100, 100, 900, 647);
    QTest::newRow("bottom left") << 8 << QPoint(90, 900) << 0 << 0 << QRect(QPoint(90, 100), QPoint(999, 900));
    // With no edge held the result is a null rectangle, not the old geometry.
    QTest::newRow("no zone") << 0 << QPoint(10, 10) << 0 << 0 << QRect();
}

void ShellWindowTest::resizeByEdges()
{
    QFETCH(int, zone);
    QFETCH(QPoint, pointer);
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(QRect, expected);
    const QRect got = MainWindow::resizedGeometry(QRect(100, 100, 900, 700), MainWindow::CursorAndState(zone), pointer,
                                                  dx, dy, QSize(835, 647));
    QCOMPARE(got, expected);
}

// Three settings and the way of closing decide the outcome. The button and a close request follow
// the preferences: ask if closeTip is set, otherwise hide if toTray is set and a tray exists,
// otherwise exit. The two quit entries end the program whatever the settings are.
void ShellWindowTest::closeFlow_data()
{
    QTest::addColumn<bool>("closeTip");
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<bool>("trayThere");
    QTest::addColumn<QString>("via");    // button, close (a close request), trayQuit, menuQuit
    QTest::addColumn<QString>("answer"); // of the close question: exit, tray, exitForGood, cancel
    QTest::addColumn<QString>("outcome"); // ends, hidden, stays

    QTest::newRow("to tray") << false << true << true << "button" << "" << "hidden";
    QTest::newRow("to tray without a tray") << false << true << false << "button" << "" << "ends";
    QTest::newRow("exit") << false << false << true << "button" << "" << "ends";
    QTest::newRow("close request exits") << false << false << true << "close" << "" << "ends";
    QTest::newRow("question: exit") << true << true << true << "button" << "exit" << "ends";
    QTest::newRow("question: tray") << true << false << true << "button" << "tray" << "hidden";
    QTest::newRow("question without a tray") << true << true << false << "button" << "exit" << "ends";
    QTest::newRow("question: exit, do not ask again") << true << true << true << "button" << "exitForGood" << "ends";
    QTest::newRow("question: cancel") << true << false << true << "button" << "cancel" << "stays";
    QTest::newRow("close request asks") << true << false << true << "close" << "cancel" << "stays";
    QTest::newRow("tray quit ignores the tray") << true << true << true << "trayQuit" << "" << "ends";
    QTest::newRow("menu quit") << true << true << true << "menuQuit" << "" << "ends";
}

// Runs one way of closing with a task on the list. The outcome is then checked on both sides: what
// an exit must have taken down and stored, or what a hidden or still open window must have kept.
void ShellWindowTest::closeFlow()
{
    QFETCH(bool, closeTip);
    QFETCH(bool, toTray);
    QFETCH(bool, trayThere);
    QFETCH(QString, via);
    QFETCH(QString, answer);
    QFETCH(QString, outcome);

    setPreference(KEY_SHOW_CLOSE_TIP, closeTip);
    setPreference(KEY_CLOSE_TO_TRAY, toTray);
    // Set before the window is built, so the whole run sees the same answer about the tray.
    MainWindow::setTrayAvailableForTesting(trayThere ? 1 : 0);
    ModalDriver driver;
    MainWindow window;
    QSignalSpy quit(&window, &MainWindow::emitQuit);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Gives the exit something to keep. This task can be taken up again, so it causes no question
    // about lost work, as the last check of this test confirms.
    window.selectWidget()->downloadingWidget()->AddDowningBar(m_failingUrl);
    QCOMPARE(window.selectWidget()->downloadingWidget()->barCount(), 1);

    if (via == QLatin1String("button"))
        QTest::mouseClick(window.findChild<QImageButton*>(QStringLiteral("m_btnClose")), Qt::LeftButton);
    else if (via == QLatin1String("close"))
        QVERIFY(!window.close()); // refused until the shutdown has finished
    else if (via == QLatin1String("trayQuit"))
        window.quitAction()->trigger();
    else
        window.mainMenu()->actions().last()->trigger();

    auto* question = window.findChild<QDialog*>(QStringLiteral("CloseTipDialog"));
    const bool asks = closeTip && (via == QLatin1String("button") || via == QLatin1String("close"));
    // The dialog may not exist at all if no question was due, so a null pointer counts as not
    // visible.
    QCOMPARE(question && question->isVisible(), asks);
    if (asks && !trayThere) {
        // Without a tray the question offers only the exit.
        QVERIFY(!question->findChild<QRadioButton*>(QStringLiteral("m_btnRadioMin"))->isEnabled());
        QVERIFY(question->findChild<QRadioButton*>(QStringLiteral("m_btnRadioExit"))->isChecked());
    }
    if (asks) {
        if (answer == QLatin1String("cancel")) {
            QMetaObject::invokeMethod(question, "OnClose");
        } else {
            // Only the answer "tray" picks the radio button for hiding; exit and exitForGood both
            // pick the other one and differ in the check box alone.
            const bool exit = answer != QLatin1String("tray");
            question->findChild<QRadioButton*>(exit ? QStringLiteral("m_btnRadioExit") : QStringLiteral("m_btnRadioMin"))
                ->setChecked(true);
            question->findChild<QCheckBox*>(QStringLiteral("m_checkBox"))
                ->setChecked(answer == QLatin1String("exitForGood"));
            QMetaObject::invokeMethod(question, "OnOK");
            // Without a tray the stored choice stays for a desktop with one.
            QCOMPARE(Preferences::Instance()->GetUserPreferences(KEY_CLOSE_TO_TRAY).toBool(),
                     trayThere ? !exit : toTray);
            QCOMPARE(Preferences::Instance()->GetUserPreferences(KEY_SHOW_CLOSE_TIP).toBool(),
                     answer != QLatin1String("exitForGood"));
        }
        QVERIFY(!question->isVisible());
        // Asking again shows the same question.
        if (outcome == QLatin1String("stays")) {
            QTest::mouseClick(window.findChild<QImageButton*>(QStringLiteral("m_btnClose")), Qt::LeftButton);
            // A count of 1 shows that the dialog is reused and not built anew for each question.
            QCOMPARE(window.findChildren<QDialog*>(QStringLiteral("CloseTipDialog")).size(), 1);
            QVERIFY(question->isVisible());
            QMetaObject::invokeMethod(question, "OnClose");
        }
    }

    if (outcome == QLatin1String("ends")) {
        // emitQuit is the last sign of the exit, so by then the window is hidden, the switchboard
        // deleted, the tray icon gone and the list stored.
        QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 15000);
        QVERIFY(closeOk);
        QVERIFY(!window.isVisible());
        QVERIFY(!window.selectWidget());
        QVERIFY(!window.trayIcon()->isVisible());
        // The unfinished task is kept for the next run.
        QCOMPARE(storedTaskUrls(), QStringList{m_failingUrl});
        // Leaves time for a second emitQuit, which would make the count 2.
        QTest::qWait(100);
        QCOMPARE(quit.count(), 1);
    } else {
        // Nothing can be waited for when nothing is to happen, so a fixed pause gives an exit
        // started by mistake the chance to show itself.
        QTest::qWait(100);
        QCOMPARE(quit.count(), 0);
        QVERIFY(!closeOk);
        QVERIFY(window.selectWidget());
        QCOMPARE(window.selectWidget()->downloadingWidget()->barCount(), 1);
        QCOMPARE(window.isVisible(), outcome == QLatin1String("stays"));
        if (outcome == QLatin1String("hidden")) {
            // The tray brings it back.
            window.iconActivated(QSystemTrayIcon::Trigger);
            QVERIFY(window.isVisible());
        }
    }
    QVERIFY(driver.messages.isEmpty());
}

// The question offers the tray only while there is one, and a tray that
// comes later brings the stored choice back.
void ShellWindowTest::closeQuestionFollowsTheTray()
{
    // The stored choice is the tray, yet with no tray the question must come up with the exit
    // checked. Closing the question with OnClose must not write that forced choice back, or the
    // second half would find the exit checked again.
    setPreference(KEY_SHOW_CLOSE_TIP, true);
    setPreference(KEY_CLOSE_TO_TRAY, true);
    MainWindow::setTrayAvailableForTesting(0);
    ModalDriver driver;
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* close = window.findChild<QImageButton*>(QStringLiteral("m_btnClose"));
    QTest::mouseClick(close, Qt::LeftButton);
    auto* question = window.findChild<QDialog*>(QStringLiteral("CloseTipDialog"));
    QVERIFY(question && question->isVisible());
    auto* toTray = question->findChild<QRadioButton*>(QStringLiteral("m_btnRadioMin"));
    auto* exit = question->findChild<QRadioButton*>(QStringLiteral("m_btnRadioExit"));
    QVERIFY(!toTray->isEnabled());
    QVERIFY(exit->isChecked());
    QMetaObject::invokeMethod(question, "OnClose");

    // The tray turns up while the window and its dialog already exist. The state must therefore be
    // read each time the question is shown, not once at construction.
    MainWindow::setTrayAvailableForTesting(1);
    QTest::mouseClick(close, Qt::LeftButton);
    QVERIFY(question->isVisible());
    QVERIFY(toTray->isEnabled());
    QVERIFY(toTray->isChecked());
    // OK now stores the choice and hides the window to the tray.
    QMetaObject::invokeMethod(question, "OnOK");
    QVERIFY(Preferences::Instance()->GetUserPreferences(KEY_CLOSE_TO_TRAY).toBool());
    QVERIFY(!window.isVisible());
    QVERIFY(driver.messages.isEmpty());
}

// A refused exit has to leave the program as it was and open to another try. The RTMP task makes
// the question come up, and the two queued answers steer it, first No and then Yes.
void ShellWindowTest::exitRefusedThenRetried()
{
    ModalDriver driver;
    MainWindow window;
    QSignalSpy quit(&window, &MainWindow::emitQuit);
    window.show();
    VideoProgressBar* bar = addUnresumableTask(window.selectWidget(), &driver);
    QVERIFY(bar);

    // No: the exit is refused and everything goes on.
    driver.answers << false;
    QTest::mouseClick(window.findChild<QImageButton*>(QStringLiteral("m_btnClose")), Qt::LeftButton);
    QTRY_COMPARE(driver.messages.size(), 1);
    QVERIFY(driver.messages.first().startsWith(QStringLiteral("Some of the tasks do not support")));
    QTest::qWait(100);
    QCOMPARE(quit.count(), 0);
    QVERIFY(window.isVisible());
    // Had the exit flag stayed set, the next request would be ignored as a repeat. The switchboard
    // is looked at as well, since an exit that goes ahead disables it.
    QVERIFY(!window.isExiting());
    QVERIFY(window.selectWidget()->isEnabled());
    QCOMPARE(window.selectWidget()->downloadingWidget()->barCount(), 1);

    // Again, Yes: the exit runs once, to the end.
    driver.answers << true;
    QTest::mouseClick(window.findChild<QImageButton*>(QStringLiteral("m_btnClose")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 15000);
    // Two messages in all: the second exit asks once more and only once.
    QCOMPARE(driver.messages.size(), 2);
    QVERIFY(!window.selectWidget());
    // The task is stored although it cannot be resumed, under the page's address and not the RTMP
    // one.
    QCOMPARE(storedTaskUrls(), QStringList{m_rtmpPageUrl});
    QTest::qWait(200);
    QCOMPARE(quit.count(), 1);
}

// Holds the exit open for a while with two pages and an interval of 100 ms, and sends further
// requests into that gap by each way there is: the button, close(), the tray menu and the main
// menu.
void ShellWindowTest::closeDuringTeardownIsIgnored()
{
    // With the close question switched on, a request that slipped through would become visible as
    // a dialog.
    setPreference(KEY_SHOW_CLOSE_TIP, true);
    ModalDriver driver;
    MainWindow window;
    QSignalSpy quit(&window, &MainWindow::emitQuit);
    window.show();
    window.selectWidget()->setExitInterval(100);
    window.selectWidget()->OnBtnOnline();
    window.selectWidget()->CreateEmptyWebPageAndTab();
    window.selectWidget()->CreateEmptyWebPageAndTab();
    VideoProgressBar* bar = addUnresumableTask(window.selectWidget(), &driver);
    QVERIFY(bar);

    window.quitAction()->trigger();
    // Checked without waiting: the question is asked and answered inside trigger(), which returns
    // with the teardown under way.
    QCOMPARE(driver.messages.size(), 1); // the one question about the unresumable task
    QVERIFY(window.isExiting());
    QVERIFY(window.selectWidget());
    // Every further request while the pages go is ignored: no question, no second teardown.
    QTest::mouseClick(window.findChild<QImageButton*>(QStringLiteral("m_btnClose")), Qt::LeftButton);
    QVERIFY(!window.close());
    window.quitAction()->trigger();
    window.mainMenu()->actions().last()->trigger();
    auto* question = window.findChild<QDialog*>(QStringLiteral("CloseTipDialog"));
    QVERIFY(!question || !question->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(quit.count(), 1, 15000);
    QTest::qWait(300);
    QCOMPARE(quit.count(), 1);
    QCOMPARE(driver.messages.size(), 1);
}

// The end of a session works in two steps. endSession() stores the lists and emits emitQuit at
// once, but keeps the pages; WebViewCLoseOK() deletes them after the event loops have returned.
// The same task would bring up a question on an ordinary exit.
void ShellWindowTest::sessionEndSavesWithoutAsking()
{
    ModalDriver driver;
    MainWindow window;
    QSignalSpy quit(&window, &MainWindow::emitQuit);
    window.show();
    VideoProgressBar* bar = addUnresumableTask(window.selectWidget(), &driver);
    QVERIFY(bar);
    window.selectWidget()->downloadingWidget()->AddDowningBar(m_failingUrl);
    window.endSession();
    // Saved on the spot, without a question; the event loops are asked to end.
    QCOMPARE(quit.count(), 1);
    QVERIFY(driver.messages.isEmpty());
    QStringList stored = storedTaskUrls();
    // Both lists are sorted, as only the set of stored addresses matters here and not their order.
    stored.sort();
    QStringList expected{m_rtmpPageUrl, m_failingUrl};
    expected.sort();
    QCOMPARE(stored, expected);
    // Nothing new enters the lists afterwards, and a second request is ignored.
    QVERIFY(!window.selectWidget()->isEnabled());
    // A repeated session end and an ordinary quit are both ignored now: no second emitQuit, and no
    // question about the RTMP task.
    window.endSession();
    window.quitAction()->trigger();
    QCOMPARE(quit.count(), 1);
    QVERIFY(driver.messages.isEmpty());
    // Once the loops have returned, the shutdown runs to its end.
    window.WebViewCLoseOK();
    QVERIFY(window.hasFinished());
    QVERIFY(!window.selectWidget());
    QVERIFY(closeOk);
    QCOMPARE(quit.count(), 1);
    // Deleting the pages must not change what was stored while they were alive, so the list is
    // read a second time.
    stored = storedTaskUrls();
    stored.sort();
    QCOMPARE(stored, expected);
}

void ShellWindowTest::sessionEndWhileAPageAsks_data()
{
    QTest::addColumn<QString>("asking"); // what has a dialog up when the session ends
    QTest::newRow("paste refused by the page") << "paste";
    QTest::newRow("exit question") << "exit";
}

void ShellWindowTest::sessionEndWhileAPageAsks()
{
    // The session ends while a dialog runs its own event loop inside a slot
    // of the switchboard's pages: nothing may be deleted under that slot.
    QFETCH(QString, asking);
    MainWindow window;
    QSignalSpy quit(&window, &MainWindow::emitQuit);
    window.show();
    // Turns null if the switchboard is deleted, which is how the test can ask about it from inside
    // the dialog and after the end.
    QPointer<MainSelectWidget> board = window.selectWidget();
    // What the program does on emitQuit: every event loop ends, the dialog's too.
    connect(&window, &MainWindow::emitQuit, this, []() {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    bool boardThereInDialog = false;
    int dialogs = 0;
    QTimer watcher;
    // Ticks inside the dialog's own loop and ends the session there, once. The counter is raised
    // before endSession(), so a later tick with the box still up does nothing. The board is looked
    // at straight after that call, while the slot that opened the dialog is still waiting.
    connect(&watcher, &QTimer::timeout, this, [&]() {
        if (!qobject_cast<QMessageDlg*>(QApplication::activeModalWidget()) || dialogs > 0)
            return;
        ++dialogs;
        window.endSession();
        boardThereInDialog = !board.isNull();
    });
    watcher.start(20);

    if (asking == QLatin1String("paste")) {
        board->downloadingWidget()->AddDowningBar(m_failingUrl);
        // The same address again: the page refuses it with a message box.
        QApplication::clipboard()->setText(m_failingUrl);
        // The click returns only after the message box has closed, so the checks below need no
        // waiting in this case.
        QTest::mouseClick(board->headWidget()->pasteButton(), Qt::LeftButton);
    } else {
        // A driver is needed to confirm the choice dialog, but it would also answer the exit
        // question. It therefore lives in this block only, and the watcher takes over once it is
        // gone.
        watcher.stop();
        {
            ModalDriver driver;
            QVERIFY(addUnresumableTask(board, &driver));
        }
        board->downloadingWidget()->AddDowningBar(m_failingUrl);
        watcher.start(20);
        // The exit asks about the task that cannot be resumed.
        QTimer::singleShot(0, &window, &MainWindow::OnActionQuit);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs, 1, 10000);
        QTest::qWait(50);
    }
    QCOMPARE(dialogs, 1);
    QVERIFY(boardThereInDialog);
    QVERIFY(board);
    QCOMPARE(quit.count(), 1);
    QVERIFY(storedTaskUrls().contains(m_failingUrl));
    // The loops have returned: now the pages go.
    window.WebViewCLoseOK();
    // Only now may the switchboard be gone; the task must still be stored after its page has been
    // deleted.
    QVERIFY(board.isNull());
    QVERIFY(closeOk);
    QVERIFY(storedTaskUrls().contains(m_failingUrl));
}

// The marker is cleared first, so the first call finds no sign of an earlier run. It answers true
// and sets the key; the second call finds the key and answers false. A separate settings object
// with the same names must see the key too.
void ShellWindowTest::firstRunMarker()
{
    UrlRecorder recorder;
    QSettings marker(QStringLiteral("Lumenforge"), QStringLiteral("Reelkit"));
    marker.clear();
    QVERIFY(ShellStartup::checkFirstRun(marker));
    QCOMPARE(marker.value(QStringLiteral("1.0.1.0")), QVariant(true));
    QVERIFY(!ShellStartup::checkFirstRun(marker));
    // The maker has no welcome page: nothing is opened.
    QVERIFY(recorder.opened.isEmpty());
    QSettings again(QStringLiteral("Lumenforge"), QStringLiteral("Reelkit"));
    QVERIFY(again.contains(QStringLiteral("1.0.1.0")));
}

// The first instance holds the key; a second one with the same key fails to start and thereby asks
// the first to come forward.
void ShellWindowTest::secondStartBringsFirstForward()
{
    const QString key = TestEnv::home() + QStringLiteral("/bundle-a");
    SingleInstance first(key);
    QVERIFY(first.start());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    {
        // The second instance is destroyed before the wait begins, so its request has to reach the
        // first one even though the sender is gone.
        SingleInstance second(key);
        QVERIFY(!second.start());
    }
    QVERIFY(asked.wait(5000));
    QCOMPARE(asked.count(), 1);
    // Another bundle has lists of its own and runs beside it.
    SingleInstance other(TestEnv::home() + QStringLiteral("/bundle-b"));
    QVERIFY(other.start());
    // A stray peer that says something else is not obeyed.
    QLocalSocket stray;
    stray.connectToServer(first.socketPath());
    QVERIFY(stray.waitForConnected(2000));
    // Connects straight to the socket and sends a word that is not the request. The count has to
    // stay at 1 after the pause.
    stray.write("quit\n");
    QVERIFY(stray.waitForBytesWritten(2000));
    QTest::qWait(200);
    QCOMPARE(asked.count(), 1);
}

void ShellWindowTest::oneDataFolderByTwoPathsRunsOnce_data()
{
    QTest::addColumn<QString>("second"); // how the second start reaches the folder
    QTest::newRow("linked data home") << "link";
    QTest::newRow("path with a dot segment") << "dots";
    QTest::newRow("same path") << "same";
}

// The key must depend on the folder itself and not on how its path is spelled. The first instance
// uses the real path and the second one of three spellings; both keys must match, while a folder
// that is truly different gets another key and starts beside them.
void ShellWindowTest::oneDataFolderByTwoPathsRunsOnce()
{
    QFETCH(QString, second);
    // XDG_DATA_HOME may be a link to the real folder: both starts use one
    // data folder and so must find each other.
    const QString base = TestEnv::home() + QStringLiteral("/instance-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString real = base + QStringLiteral("/real/Lumenforge/Reelkit");
    QVERIFY(QDir().mkpath(real));
    QString other = real;
    if (second == QLatin1String("link")) {
        // The link stands above the data folder, not on its last part, so resolving only the final
        // name would not be enough.
        QVERIFY(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/linked")));
        other = base + QStringLiteral("/linked/Lumenforge/Reelkit");
    } else if (second == QLatin1String("dots")) {
        other = base + QStringLiteral("/real/Lumenforge/../Lumenforge/Reelkit");
    }
    AppPaths::setDataDirForTesting(real);
    SingleInstance first(SingleInstance::defaultKey());
    QVERIFY(first.start());
    QSignalSpy asked(&first, &SingleInstance::activationRequested);
    AppPaths::setDataDirForTesting(other);
    QCOMPARE(SingleInstance::defaultKey(), SingleInstance::keyFor(real));
    {
        // The wait is a static setting that outlives the instance, so it is set back to 0 once the
        // outcome has been read.
        SingleInstance::setAnswerWaitForTesting(2000);
        SingleInstance again(SingleInstance::defaultKey());
        QVERIFY(!again.start());
        QCOMPARE(again.outcome(), SingleInstance::Outcome::OtherAnswered);
        SingleInstance::setAnswerWaitForTesting(0);
    }
    QVERIFY(asked.wait(5000));
    // Another data folder runs beside it.
    const QString elsewhere = base + QStringLiteral("/other/Lumenforge/Reelkit");
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(SingleInstance::keyFor(elsewhere) != SingleInstance::keyFor(real));
    SingleInstance beside(SingleInstance::keyFor(elsewhere));
    QVERIFY(beside.start());
}

void ShellWindowTest::iconStoreIsRemovedAtStart_data()
{
    QTest::addColumn<QString>("store"); // what an earlier build left
    QTest::newRow("folder with the database") << "folder";
    QTest::newRow("link to a folder elsewhere") << "link";
    QTest::newRow("none") << "none";
}

// Covers a real folder, a link in its place and nothing at all. The file keep.txt lies outside the
// store and shows whether the removal went through a link.
void ShellWindowTest::iconStoreIsRemovedAtStart()
{
    QFETCH(QString, store);
    const QString path = ShellStartup::iconStorePath();
    QCOMPARE(path, AppPaths::dataPath(QStringLiteral("/webicons")));
    const QString elsewhere = TestEnv::home() + QStringLiteral("/elsewhere-") + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    QVERIFY(QDir().mkpath(elsewhere));
    QVERIFY(TestEnv::writeAll(elsewhere + QStringLiteral("/keep.txt"), "the user's"));
    if (store == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
        QVERIFY(TestEnv::writeAll(path + QStringLiteral("/WebpageIcons.db"), "https://private.example/?q=secret"));
        // A link inside the folder as well: a removal that walks through links would empty the
        // folder it leads to.
        QVERIFY(QFile::link(elsewhere, path + QStringLiteral("/inner-link")));
    } else if (store == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, path));
    }
    ShellStartup::prepareUserState();
    // exists() follows links and is false for one whose target is missing, so the link itself is
    // asked about separately.
    QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    // Nothing a link pointed at is touched.
    QCOMPARE(TestEnv::readAll(elsewhere + QStringLiteral("/keep.txt")), QByteArray("the user's"));
    // The engine keeps no store either.
    ShellStartup::applyWebSettings();
    QVERIFY(QWebSettings::iconDatabasePath().isEmpty());
    // The handlers are static and would outlast this test, so both are cleared for the tests after
    // it.
    ListFileStore::setWriteFailureHandler(nullptr);
    ListFileStore::setReadProblemHandler(nullptr);
}

// Fills the strip by clicking its plus button up to kMaxTabs, then has the board open an address
// in a further tab. That must end in one message, with no tab added and no page left without a
// tab.
void ShellWindowTest::browserTabsAreBounded()
{
    ModalDriver driver;
    MainSelectWidget board;
    board.show();
    board.OnBtnOnline();
    OnlineHeadTabWidget* strip = board.onlineTabWidget();
    auto* plus = strip->findChild<QImageButton*>(QStringLiteral("m_btnNewTab"));
    while (strip->tabCount() < OnlineHeadTabWidget::kMaxTabs)
        QTest::mouseClick(plus, Qt::LeftButton);
    // A page asking for a new tab when the strip is full gets none.
    board.CreateWebPageAndTab(QUrl(m_server.url(QStringLiteral("pages/a.html"))));
    QTRY_COMPARE(driver.messages.size(), 1);
    QCOMPARE(strip->tabCount(), OnlineHeadTabWidget::kMaxTabs);
    // The tabs made by the plus button have no pages yet, so any page in this list could only come
    // from the refused request.
    QVERIFY(board.webWidgets().isEmpty());
}

REELKIT_TEST_MAIN(ShellWindowTest)
#include "tst_shell_window.moc"
