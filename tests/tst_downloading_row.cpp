// The download task row as a widget, its progress line, and its task across
// a save and a restore.
#include "testenv.h"
#include "preferences.h"

#include "downloadtaskrecord.h"
#include "idownload.h"
#include "qovanutil.h"
#include "taskreaper.h"
#include "videoprogressbar.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <atomic>

// A downloader whose figures the test sets; it never touches the network.
class FakeDownload : public IDownload
{
public:
    // The test writes these before the row reads them. progress and total count bytes and speed is
    // bytes a second, so 1572864, 10485760 and 2048 read as "1.50 MB/10.00 MB - 2.00 KB/s".
    qint64 progress = 0;
    qint64 total = 0;
    int speed = 0;
    QStringList files;
    QStringList urls;
    // Both count calls made on the test's own thread, so plain ints are enough.
    int suspends = 0;
    int resumes = 0;
    // Raised in run(), on the downloader's thread, while the test reads it from its own; hence the
    // atomic.
    std::atomic<int> runs{0};

    // Returns at once and emits no DownloadFinish. A started downloader is soon isFinished(), yet
    // the row hears of no result and stays in its downloading state, which
    // pauseAndStartHoldTheControl relies on for its second pause.
    void run() override { ++runs; }
    bool CanBeSuspend() override { return true; }
    void Suspend() override { ++suspends; }
    void Resume() override { ++resumes; }
    void Stop() override {}
    int Speed() override { return speed; }
    qint64 Totol() override { return total; }
    qint64 Progress() override { return progress; }
    QStringList GetFileList() override { return files; }
    QStringList GetUrlList() override { return urls; }
};

// Rows are driven directly, by a state, a fake downloader or a stored task, so no server is
// started. Children are looked up by object name, so renaming a widget inside the row breaks these
// tests.
class DownloadingRowTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void states_data();
    void states();
    void sameStateChangesNothing();
    void mouseFrames();
    void placing_data();
    void placing();
    void progressLine_data();
    void progressLine();
    void pauseAndStartHoldTheControl();
    void startWhileJoining();
    void pauseAndStartOutsideTheirStates_data();
    void pauseAndStartOutsideTheirStates();
    void roundTrip_data();
    void roundTrip();
    void streamStoredWithoutPieces();

private:
    // Replaced before each test function and each data row; dropping the old QTemporaryDir deletes
    // its folder, so no piece left by one data row can be found by the next.
    QScopedPointer<QTemporaryDir> m_dir;
};

void DownloadingRowTest::init()
{
    TestEnv::freshResources();
    m_dir.reset(new QTemporaryDir);
}

void DownloadingRowTest::cleanup()
{
    // Runs after the bars of the test function are destroyed. Waiting for the reaper to empty
    // keeps a task that is still being wound up from running on into the next test.
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 5000);
}

// Lists the state-dependent children that would show if the bar itself were shown. isVisibleTo()
// is needed because most callers never show the bar, where isVisible() would be false throughout.
// The result follows the order of the names below, so expected lists must keep that order too; a
// child that is not found is left out just like a hidden one.
static QStringList visibleStateChildren(VideoProgressBar& bar)
{
    QStringList shown;
    for (const char* name : {"m_btnPause", "m_btnRefresh", "m_btnStart", "m_btnWait", "m_labAnlyzing", "m_labFail",
                             "m_labWait", "m_progressBar", "m_labDownInfo"}) {
        QWidget* w = bar.findChild<QWidget*>(QLatin1String(name));
        if (w && w->isVisibleTo(&bar))
            shown << QLatin1String(name);
    }
    return shown;
}

void DownloadingRowTest::states_data()
{
    // The state is a plain number so that a value outside the enum can be passed as well. Numbers
    // 0 to 5 follow the order of tagProgressState; a state inserted in that enum shifts these
    // rows.
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("starting");
    QTest::newRow("failed") << 0 << QStringList{"m_btnRefresh", "m_labFail"} << false << false;
    QTest::newRow("waiting") << 1 << QStringList{"m_btnWait", "m_labWait"} << false << false;
    QTest::newRow("analysing") << 2 << QStringList{"m_btnPause", "m_labAnlyzing", "m_progressBar"} << false << true;
    QTest::newRow("analysis paused") << 3 << QStringList{"m_btnStart", "m_progressBar"} << true << false;
    QTest::newRow("downloading") << 4 << QStringList{"m_btnPause", "m_progressBar", "m_labDownInfo"} << false << true;
    // A paused download shows what it has (its bytes and size) beside its bar.
    QTest::newRow("download paused") << 5 << QStringList{"m_btnStart", "m_progressBar", "m_labDownInfo"} << true << false;
    // 6 names no state: the bar must still store and return it, but show none of the listed
    // children and count as neither paused nor starting.
    QTest::newRow("beyond the last") << 6 << QStringList() << false << false;
}

void DownloadingRowTest::states()
{
    QFETCH(int, state);
    QFETCH(QStringList, shown);
    QFETCH(bool, paused);
    QFETCH(bool, starting);
    VideoProgressBar bar;
    // A new bar already waits, so the "waiting" data row sets the state the bar is in and in
    // effect checks what construction left visible.
    QCOMPARE(bar.getProgressState(), PROGRESS_WAITING);
    bar.setProgressState(tagProgressState(state));
    QCOMPARE(int(bar.getProgressState()), state);
    QCOMPARE(visibleStateChildren(bar), shown);
    QCOMPARE(bar.IsPause(), paused);
    QCOMPARE(bar.IsStarting(), starting);
}

// The hidden label is the marker. Downloading normally shows m_labDownInfo, so if the second,
// equal call laid the row out again the label would come back.
void DownloadingRowTest::sameStateChangesNothing()
{
    VideoProgressBar bar;
    bar.setProgressState(PROGRESS_DOWNLOADING);
    bar.findChild<QWidget*>(QStringLiteral("m_labDownInfo"))->hide();
    bar.setProgressState(PROGRESS_DOWNLOADING);
    QVERIFY(!bar.findChild<QWidget*>(QStringLiteral("m_labDownInfo"))->isVisibleTo(&bar));
}

void DownloadingRowTest::mouseFrames()
{
    QWidget page;
    VideoProgressBar* bar = new VideoProgressBar(&page);
    bar->resize(800, 98);
    page.resize(800, 120);
    // The window has to be really on screen, because the close button is checked with isVisible(),
    // which is false for any child of an unshown window.
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QWidget* close = bar->findChild<QWidget*>(QStringLiteral("m_btnclose"));
    QVERIFY(!close->isVisible());
    // Enter and leave are sent by hand, so the result does not hang on where the real pointer is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(bar, &enter);
    QCOMPARE(bar->getMouseState(), PRO_MOUSE_HOVER);
    QVERIFY(close->isVisible());
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(bar->getMouseState(), PRO_MOUSE_PRESSED);
    // Moving inside the row after a press must not fall back to the hover frame.
    QTest::mouseMove(bar, QPoint(40, 30));
    QCOMPARE(bar->getMouseState(), PRO_MOUSE_PRESSED);
    // No release was sent. Leaving must drop the pressed frame all the same, and the next enter
    // must give hover, not the old press.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(bar, &leave);
    QCOMPARE(bar->getMouseState(), PRO_MOUSE_NORMAL);
    QVERIFY(!close->isVisible());
    QApplication::sendEvent(bar, &enter);
    QCOMPARE(bar->getMouseState(), PRO_MOUSE_HOVER);
}

void DownloadingRowTest::placing_data()
{
    QTest::addColumn<bool>("big");
    QTest::newRow("medium icons") << true;
    QTest::newRow("list") << false;
}

void DownloadingRowTest::placing()
{
    QFETCH(bool, big);
    QWidget page;
    VideoProgressBar* bar = new VideoProgressBar(&page);
    page.resize(820, 120);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    // The layout is chosen first and the size given after it, so the positions checked below
    // belong to the final 800 pixel width in the chosen layout.
    bar->setBarHeightMAX(big);
    bar->resize(800, big ? 98 : 47);
    QCOMPARE(bar->height(), big ? 98 : 47);
    auto child = [bar](const char* name) { return bar->findChild<QWidget*>(QLatin1String(name)); };
    QWidget* close = child("m_btnclose");
    // Measured from the right edge: the button ends 15 pixels before the row does, whatever its
    // own width.
    QCOMPARE(close->pos(), QPoint(800 - close->width() - 15, 7));
    for (const char* name : {"m_btnPause", "m_btnRefresh", "m_btnStart"})
        QCOMPARE(child(name)->x(), 690);
    if (big) {
        // The bar runs from 150 to 650, which leaves 40 pixels before the buttons at 690.
        QCOMPARE(child("m_progressBar")->geometry().x(), 150);
        QCOMPARE(child("m_progressBar")->width(), 500);
        QCOMPARE(child("m_labVideoName")->width(), 420);
        QCOMPARE(child("m_btnWait")->x(), 690);
        QVERIFY(!child("m_labUrlIcon")->isHidden());
    } else {
        // The narrow layout is tight: the bar ends at 310 + 270 = 580, the text column starts at
        // 590 and is 100 wide, so it ends exactly where the buttons begin, at 690. Changing one of
        // these numbers means changing its neighbours.
        QCOMPARE(child("m_progressBar")->geometry().x(), 310);
        QCOMPARE(child("m_progressBar")->width(), 270);
        QCOMPARE(child("m_labVideoName")->width(), 180);
        QCOMPARE(child("m_labWait")->x(), 590);
        QCOMPARE(child("m_labAnlyzing")->x(), 590);
        QCOMPARE(child("m_labDownInfo")->x(), 590);
        QCOMPARE(child("m_labDownInfo")->width(), 100);
        QVERIFY(child("m_labUrlIcon")->isHidden());
        QCOMPARE(child("m_imageWidget")->size(), QSize(52, 36));
    }
}

void DownloadingRowTest::progressLine_data()
{
    QTest::addColumn<qint64>("progress");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("speed");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("line");
    // 1572864 / 10485760 is 0.15, so the bar stands at 15.
    QTest::newRow("a share") << qint64(1572864) << qint64(10485760) << 2048 << 15.0f << "1.50 MB/10.00 MB - 2.00 KB/s";
    // Sizes that do not fit in 32 bits. The cast must come before the multiplication, or the
    // product would overflow as an int.
    QTest::newRow("beyond 4 GiB") << qint64(5) * 1073741824 << qint64(10) * 1073741824 << 0 << 50.0f
                                  << "5.00 GB/10.00 GB - 0.00 B/s";
    // 300 of 200 would be 150 percent: the bar stops at 100 while the text keeps the real figures.
    QTest::newRow("more than the total") << qint64(300) << qint64(200) << 10 << 100.0f << "300.00 B/200.00 B - 10.00 B/s";
    // A total of -1 gives an empty bar and the word "Unknown". The speed also marks the unit
    // boundary: exactly 1024 is still written in bytes, while 2048 becomes 2.00 KB.
    QTest::newRow("unknown total") << qint64(2048) << qint64(-1) << 1024 << 0.0f << "2.00 KB/Unknown - 1024.00 B/s";
}

void DownloadingRowTest::progressLine()
{
    QFETCH(qint64, progress);
    QFETCH(qint64, total);
    QFETCH(int, speed);
    QFETCH(float, value);
    QFETCH(QString, line);
    VideoProgressBar bar;
    bar.resize(800, 98);
    auto* d = new FakeDownload;
    d->progress = progress;
    d->total = total;
    d->speed = speed;
    bar.adoptDownloaderForTesting(d);
    bar.setProgressState(PROGRESS_DOWNLOADING);
    // Called by name so the figures are read now, without waiting for a timer. The call returns
    // false if timerDone is no longer invokable, which the check reports.
    QVERIFY(QMetaObject::invokeMethod(&bar, "timerDone"));
    QCOMPARE(bar.progressValue(), value);
    QCOMPARE(bar.downInfoText(), line);
}

void DownloadingRowTest::pauseAndStartHoldTheControl()
{
    VideoProgressBar bar;
    auto* d = new FakeDownload;
    d->progress = 1572864;
    d->total = 10485760;
    d->speed = 2048;
    bar.adoptDownloaderForTesting(d);
    bar.setProgressState(PROGRESS_DOWNLOADING);
    // Fills the progress line once, so that the pause below has a speed to take away.
    QVERIFY(QMetaObject::invokeMethod(&bar, "timerDone"));
    auto* start = bar.findChild<QPushButton*>(QStringLiteral("m_btnStart"));
    auto* pause = bar.findChild<QPushButton*>(QStringLiteral("m_btnPause"));

    QElapsedTimer clock;
    clock.start();
    bar.setPause();
    // Pausing must return quickly and not block the window while a transfer winds down.
    QVERIFY(clock.elapsed() < 500);
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    QCOMPARE(d->suspends, 1);
    // The live line "1.50 MB/10.00 MB - 2.00 KB/s" is cut before the dash; the blank after the
    // total stays.
    QCOMPARE(bar.downInfoText(), QStringLiteral("1.50 MB/10.00 MB "));
    QVERIFY(!start->isEnabled());
    QVERIFY(bar.controlsHeld());
    QTRY_VERIFY_WITH_TIMEOUT(start->isEnabled(), 2000);
    // The lower bound shows that the button was really held and not enabled at once. The 50 ms of
    // slack is for coarse timers, which may fire slightly early.
    QVERIFY(clock.elapsed() >= VideoProgressBar::kControlHoldMs - 50);

    // The first start of a download that never ran starts its thread.
    bar.setStart();
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOADING);
    QTRY_VERIFY(d->isFinished());
    // Lets any hold set by the start run out before pausing again.
    QTRY_VERIFY_WITH_TIMEOUT(pause->isEnabled(), 2000);
    bar.setPause();
    // The second pause still reaches the downloader although its thread has ended, because the row
    // acts on its own state, which is still downloading.
    QCOMPARE(d->suspends, 2);
}

// Pause and start while the finished pieces are being joined: the transfer
// is over and must not run again under the join.
void DownloadingRowTest::startWhileJoining()
{
    VideoProgressBar bar;
    auto* d = new FakeDownload;
    // Two names that are never created on disk: two pieces call for a join, and their absence
    // makes that join fail later on.
    d->files = QStringList{m_dir->filePath(QStringLiteral("clip_1.mp4")), m_dir->filePath(QStringLiteral("clip_2.mp4"))};
    d->urls = QStringList{QStringLiteral("http://127.0.0.1:9/1"), QStringLiteral("http://127.0.0.1:9/2")};
    bar.adoptDownloaderForTesting(d);
    bar.setProgressState(PROGRESS_DOWNLOADING);
    // Every piece is on disk: the row starts the join. Its result comes back
    // queued, so the join is still running for the rest of this function.
    emit d->DownloadFinish(DOWNLOAD_RESULT_OK);
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOADING);
    bar.setPause();
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOAD_PAUSED);
    bar.setStart();
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOADING);
    // Neither running nor finished means the thread was never started. isRunning() alone could
    // miss it, since the fake's run() ends almost at once.
    QVERIFY(!d->isRunning() && !d->isFinished());
    QCOMPARE(d->runs.load(), 0);
    // The join of missing pieces fails; Refresh joins again rather than
    // fetching again.
    QTRY_COMPARE_WITH_TIMEOUT(bar.getProgressState(), PROGRESS_FAILED, 5000);
    QVERIFY(bar.joinFailed());
    QVERIFY(QMetaObject::invokeMethod(&bar, "OnBtnRefresh"));
    QCOMPARE(bar.getProgressState(), PROGRESS_DOWNLOADING);
    QVERIFY(!d->isRunning() && !d->isFinished());
    // Reaching the failed state a second time shows that Refresh really ran another join, and
    // leaves none under way when the bar is destroyed.
    QTRY_COMPARE_WITH_TIMEOUT(bar.getProgressState(), PROGRESS_FAILED, 5000);
}

// Pause and start act only in their states: a row that failed or waits keeps
// its controls, and its downloader is neither suspended nor resumed.
void DownloadingRowTest::pauseAndStartOutsideTheirStates_data()
{
    QTest::addColumn<int>("state");
    // True calls setPause(), false calls setStart().
    QTest::addColumn<bool>("pause");
    QTest::newRow("pause a failed row") << int(PROGRESS_FAILED) << true;
    QTest::newRow("start a failed row") << int(PROGRESS_FAILED) << false;
    QTest::newRow("pause a waiting row") << int(PROGRESS_WAITING) << true;
    QTest::newRow("start a waiting row") << int(PROGRESS_WAITING) << false;
}

void DownloadingRowTest::pauseAndStartOutsideTheirStates()
{
    QFETCH(int, state);
    QFETCH(bool, pause);
    VideoProgressBar bar;
    auto* d = new FakeDownload;
    bar.adoptDownloaderForTesting(d);
    bar.setProgressState(tagProgressState(state));
    // Taken before the call, so the comparison below holds for whatever this state normally shows.
    const QStringList shown = visibleStateChildren(bar);
    if (pause)
        bar.setPause();
    else
        bar.setStart();
    QCOMPARE(int(bar.getProgressState()), state);
    QCOMPARE(visibleStateChildren(bar), shown);
    QCOMPARE(d->suspends, 0);
    QCOMPARE(d->resumes, 0);
    // A thread started by mistake needs a moment to reach run(); read at once, the count could
    // still be 0.
    QTest::qWait(50);
    QCOMPARE(d->runs.load(), 0);
    // An ignored call must not begin the hold that a real pause or start puts on the buttons.
    QVERIFY(!bar.controlsHeld());
}

void DownloadingRowTest::roundTrip_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("pieces");        // names in the folder; "-" prefix: not on disk
    QTest::addColumn<qint64>("total");
    QTest::addColumn<int>("restoredState");
    QTest::addColumn<float>("value");
    // An empty list here also means that the task is saved as "Analysis" rather than "Download";
    // roundTrip derives the expected state from it.
    QTest::addColumn<QList<qint64>>("stored");      // ReciveSize of the pieces after a new save
    // 100 + 100 + 0 of 400 bytes gives 50. The missing piece stays in the list with size 0, so it
    // can still be fetched.
    QTest::newRow("two pieces and a missing one") << "Download" << QStringList{"clip_1.mp4", "clip_2.mp4", "-clip_3.mp4"}
                                                  << qint64(400) << int(PROGRESS_DOWNLOAD_PAUSED) << 50.0f
                                                  << QList<qint64>{100, 100, 0};
    QTest::newRow("whole file") << "Download" << QStringList{"clip.mp4"} << qint64(200) << int(PROGRESS_DOWNLOAD_PAUSED)
                                << 50.0f << QList<qint64>{100};
    // A total of 0 counts as unknown: the bar shows 0 although 100 bytes are on disk.
    QTest::newRow("total unknown") << "Download" << QStringList{"clip_1.mp4"} << qint64(0) << int(PROGRESS_DOWNLOAD_PAUSED)
                                   << 0.0f << QList<qint64>{100};
    QTest::newRow("still analysing") << "Analysis" << QStringList() << qint64(0) << int(PROGRESS_FAILED) << 0.0f
                                     << QList<qint64>();
    // Only "Analysis", as written, means a task still to be analysed.
    QTest::newRow("empty state text") << "" << QStringList{"clip_1.mp4"} << qint64(400)
                                      << int(PROGRESS_DOWNLOAD_PAUSED) << 25.0f << QList<qint64>{100};
    QTest::newRow("state text in small letters") << "analysis" << QStringList{"clip_1.mp4"} << qint64(400)
                                                 << int(PROGRESS_DOWNLOAD_PAUSED) << 25.0f << QList<qint64>{100};
    // Nothing to fetch again (a stream): analysed again rather than shown
    // paused and failing at its first start.
    QTest::newRow("download without pieces") << "Download" << QStringList() << qint64(400) << int(PROGRESS_FAILED)
                                             << 0.0f << QList<qint64>();
    // A list file edited by someone else cannot make the task touch other files.
    QTest::newRow("piece outside the task's files") << "Download" << QStringList{"../victim.txt"} << qint64(400)
                                                    << int(PROGRESS_FAILED) << 0.0f << QList<qint64>();
    // Inside the right folder, but not named after clip.mp4 as clip_1.mp4 is, so the piece is
    // refused and the task goes back to analysis.
    QTest::newRow("piece of another name") << "Download" << QStringList{"other_1.mp4"} << qint64(400)
                                           << int(PROGRESS_FAILED) << 0.0f << QList<qint64>();
}

// Writes a task to a list file, reads it back into a row, checks what the row shows and would save
// again, then ends the task and looks at which files are left.
void DownloadingRowTest::roundTrip()
{
    QFETCH(QString, state);
    QFETCH(QStringList, pieces);
    QFETCH(qint64, total);
    QFETCH(int, restoredState);
    QFETCH(float, value);
    QFETCH(QList<qint64>, stored);

    tagDownloadTask task;
    task.url = QStringLiteral("http://127.0.0.1:9/page");
    QDir(m_dir->path()).mkpath(QStringLiteral("out"));
    const QString out = m_dir->filePath(QStringLiteral("out"));
    // Stored tasks resume only inside a download folder.
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, out);
    task.local = out + QStringLiteral("/clip.mp4");
    task.state = state;
    task.totalSize = total;
    for (QString name : pieces) {
        const bool onDisk = !name.startsWith(QLatin1Char('-'));
        // Takes out every dash, not just the marker, so piece names in the data must not contain
        // one of their own.
        name.remove(QLatin1Char('-'));
        tagDownloadSubItem sub;
        sub.url = QStringLiteral("http://127.0.0.1:9/") + name;
        // For "../victim.txt" the cleaned path lies beside the "out" folder, outside the download
        // folder but still within the temporary one.
        sub.local = QDir::cleanPath(out + QLatin1Char('/') + name);
        sub.ReciveSize = onDisk ? 100 : 0;
        if (onDisk) {
            // The file closes at the end of this block, so its 100 bytes are on disk before the
            // row looks at them.
            QFile f(sub.local);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100, 'x'));
        }
        task.subItems << sub;
    }
    const QString path = m_dir->filePath(QStringLiteral("list.xml"));
    {
        // This record is gone before the list is opened again, so the task below comes from
        // list.xml and not from memory.
        DownloadTaskRecord record(path);
        record.AddDownloadTask(task);
    }
    DownloadTaskRecord record(path);
    VideoProgressBar bar;
    bar.InitTaskStruct(record.GetDownloadTaskInfo(0));
    QCOMPARE(int(bar.getProgressState()), restoredState);
    QCOMPARE(bar.getURL(), task.url);
    QCOMPARE(bar.progressValue(), value);
    if (restoredState == PROGRESS_DOWNLOAD_PAUSED) {
        // A restored task shows a zero speed, unlike a row paused while downloading, whose line
        // loses the speed part.
        QVERIFY(bar.downInfoText().endsWith(QLatin1String(" - 0.00 B/s")));
        QCOMPARE(bar.outputPath(), task.local);
    } else {
        QVERIFY(bar.analysisFailed());
    }
    const tagDownloadTask saved = bar.GetTaskStruct();
    QCOMPARE(saved.state, stored.isEmpty() ? QStringLiteral("Analysis") : QStringLiteral("Download"));
    QList<qint64> sizes;
    for (const tagDownloadSubItem& sub : saved.subItems)
        sizes << sub.ReciveSize;
    QCOMPARE(sizes, stored);
    // Ending the task removes its own files and nothing else.
    bar.endTask();
    // The files are checked only once the reaper has nothing pending, since the removal need not
    // be over when endTask() returns.
    QTRY_COMPARE_WITH_TIMEOUT(TaskReaper::instance()->pending(), 0, 5000);
    for (const tagDownloadSubItem& sub : task.subItems) {
        // Pieces named clip... inside "out" are the task's own and must be gone; victim.txt and
        // other_1.mp4 must still exist. For the piece that was never on disk the check holds from
        // the start.
        const bool own = sub.local.startsWith(out + QStringLiteral("/clip"));
        if (!own)
            QVERIFY2(QFile::exists(sub.local), qPrintable(sub.local));
        else if (restoredState == PROGRESS_DOWNLOAD_PAUSED)
            QVERIFY2(!QFile::exists(sub.local), qPrintable(sub.local));
    }
}

// A stream's downloader has its output file and no addresses: the task is
// stored as a download without pieces, and comes back to be analysed again.
void DownloadingRowTest::streamStoredWithoutPieces()
{
    const QString out = m_dir->filePath(QStringLiteral("stream.flv"));
    tagDownloadTask saved;
    {
        VideoProgressBar bar;
        bar.InitTaskUrl(QStringLiteral("rtmp://127.0.0.1:9/vod/stream"));
        auto* d = new FakeDownload;
        // A file but no entry in urls: without an address there is nothing to store as a piece.
        d->files = QStringList{out};
        bar.adoptDownloaderForTesting(d);
        // Taken while the task is still alive, before endTask() winds it up.
        saved = bar.GetTaskStruct();
        bar.endTask();
    }
    QCOMPARE(saved.state, QStringLiteral("Download"));
    QVERIFY(saved.subItems.isEmpty());

    VideoProgressBar restored;
    // Must stand before InitTaskStruct, which logs the warning. It also makes the warning
    // compulsory: the test fails if this exact text does not appear.
    QTest::ignoreMessage(QtWarningMsg, "restored task analysed again: no pieces to fetch again");
    restored.InitTaskStruct(saved);
    QCOMPARE(restored.getProgressState(), PROGRESS_FAILED);
    QVERIFY(restored.analysisFailed());
    QCOMPARE(restored.getURL(), saved.url);
}

REELKIT_TEST_MAIN(DownloadingRowTest)
#include "tst_downloading_row.moc"
