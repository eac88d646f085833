#include "downloadingwidget.h"

#include "webaddress.h"

#include "apppaths.h"
#include "csingleuserlog.h"
#include "downloadtaskrecord.h"
#include "deletequestion.h"
#include "skinnedlistarea.h"
#include "picturecache.h"
#include "qimagedialog.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "tasklistwriter.h"
#include "taskreaper.h"
#include "ui_downloadingwidget.h"
#include "videoprogressbar.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace {

// How long quitting waits for the transfers to stop and the joins to end
// before the tasks are stored as they stand.
const int kDefaultExitWaitMs = 5000;
// The rows of the stored tasks are made once the window is on screen, in
// batches of this many milliseconds with a pause between them for the rest of
// the event loop.
const int kBatchMs = 15;
const int kBatchPauseMs = 2;
int s_exitWaitMs = kDefaultExitWaitMs;

QString taskListPath()
{
    return DownloadTaskRecord::defaultPath();
}

// Page addresses the pipeline takes: web pages and RTMP streams. A usable
// address comes back as it is, or percent-encoded where it held characters an
// address may not (blanks, for one); anything else gives an empty text.
QString acceptedAddress(const QString& text)
{
    if (text.isEmpty())
        return QString();
    // Several lines are several addresses, not one: refused like any text
    // holding a control character.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    const QUrl strict(text, QUrl::StrictMode);
    const QUrl url = strict.isValid() ? strict : QUrl(text, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("rtmp"))
        return QString();
    return strict.isValid() ? text : url.toString(QUrl::FullyEncoded);
}

} // namespace

DownloadingWidget::DownloadingWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DownloadingWidget)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DownloadingWidget"));
    ui->setupUi(this);
    SkinnedListArea::dress(ui->scrollArea, ui->m_scrollAreaWidget);

    m_writer = new TaskListWriter(taskListPath());
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, &DownloadingWidget::saveTaskList);

    InitContrl();
    InitMenu();
    InitConnect();
    updateWidgetText();
    // The shared toast is this page's: made here, so that no other window
    // that asks for it first becomes its parent.
    QImageDialog::GetSingle(this);
}

DownloadingWidget::~DownloadingWidget()
{
    // A change not stored yet is stored before the rows go.
    if (m_saveTimer->isActive() && !m_exiting)
        saveTaskList();
    delete m_menu;
    m_menu = nullptr;
    const QList<VideoProgressBar*> bars = m_barList;
    m_barList.clear();
    qDeleteAll(bars);
    delete m_writer;
    delete ui;
}

void DownloadingWidget::InitContrl()
{
    setLayout(ui->m_verticalLayout);
    setMouseTracking(true);
    ui->m_progerssLayout->setContentsMargins(0, 0, 0, 0);
    ui->m_scrollAreaWidget->setLayout(ui->m_progerssLayout);
    ui->verticalLayoutWidget->hide();
    ui->verticalLayoutWidget_2->hide();
    ui->m_btnBigDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao_btn.png")));
    ui->m_btnSmallDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao2_btn.png")));
    ui->m_btnPauseAll->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_pause_all.png")));
    ui->m_btnResumeAll->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_resume_all.png")));
    ui->m_btnBigDisplay->setEnabled(false);
    // Texts drawn over the pictures keep one size whatever the desktop's font.
    ui->m_btnPauseAll->setFontSize(9);
    ui->m_btnResumeAll->setFontSize(9);
}

void DownloadingWidget::InitMenu()
{
    m_actionResume = new QAction(this);
    m_actionPause = new QAction(this);
    m_actionDelete = new QAction(this);
    m_actionDeleteAll = new QAction(this);
    m_actionCopyUrl = new QAction(this);
    m_actionGoToSource = new QAction(this);
    m_menu = new QMenu(this);
    m_menu->addAction(m_actionResume);
    m_menu->addAction(m_actionPause);
    m_menu->addAction(m_actionDelete);
    m_menu->addAction(m_actionDeleteAll);
    m_menu->addAction(m_actionCopyUrl);
    m_menu->addAction(m_actionGoToSource);
}

void DownloadingWidget::InitConnect()
{
    connect(ui->m_btnPauseAll, &QPushButton::clicked, this, &DownloadingWidget::OnBtnPauseALL);
    connect(ui->m_btnResumeAll, &QPushButton::clicked, this, &DownloadingWidget::OnBtnResumeAll);
    connect(ui->m_btnBigDisplay, &QPushButton::clicked, this, &DownloadingWidget::OnBtnBigDisplay);
    connect(ui->m_btnSmallDisplay, &QPushButton::clicked, this, &DownloadingWidget::OnBtnSmallDisplay);
    connect(m_actionResume, &QAction::triggered, this, &DownloadingWidget::OnActionResume);
    connect(m_actionPause, &QAction::triggered, this, &DownloadingWidget::OnActionPause);
    connect(m_actionDelete, &QAction::triggered, this, &DownloadingWidget::OnActionDelete);
    connect(m_actionDeleteAll, &QAction::triggered, this, &DownloadingWidget::OnActionDeleteALL);
    connect(m_actionCopyUrl, &QAction::triggered, this, &DownloadingWidget::OnActionCopyURL);
    connect(m_actionGoToSource, &QAction::triggered, this, &DownloadingWidget::OnActionGoURL);
}

void DownloadingWidget::updateWidgetText()
{
    m_actionResume->setText(tr("Resume"));
    m_actionPause->setText(tr("Pause"));
    m_actionDelete->setText(tr("Delete"));
    m_actionDeleteAll->setText(tr("Delete ALL"));
    m_actionCopyUrl->setText(tr("Copy URL"));
    m_actionGoToSource->setText(tr("Go to Source Page"));
    ui->m_btnBigDisplay->setToolTip(tr("Medium Icons "));
    ui->m_btnSmallDisplay->setToolTip(tr("List"));
    ui->m_btnPauseAll->setBtnText(tr("Pause All"));
    ui->m_btnPauseAll->setTextPOS(10, 0);
    ui->m_btnResumeAll->setBtnText(tr("Resume All"));
    ui->m_btnResumeAll->setTextPOS(10, 0);
}

// ---------------------------------------------------------------------------
// Rows

VideoProgressBar* DownloadingWidget::makeBar()
{
    VideoProgressBar* bar = new VideoProgressBar(ui->m_scrollAreaWidget);
    m_barList.append(bar);
    ui->m_listLayout->addWidget(bar);
    connectBar(bar);
    bar->setBarHeightMAX(ui->m_btnSmallDisplay->isEnabled());
    return bar;
}

void DownloadingWidget::connectBar(VideoProgressBar* bar)
{
    connect(bar, &VideoProgressBar::emitMousePress, this, &DownloadingWidget::respondMouseStateEmit);
    connect(bar, &VideoProgressBar::emitshowTreeMenu, this, &DownloadingWidget::showTreeMenu);
    connect(bar, &VideoProgressBar::emitDelete, this, &DownloadingWidget::respondDeleteEmit);
    connect(bar, &VideoProgressBar::emitDowningOK, this, &DownloadingWidget::respondDowningOKEmit);
    connect(bar, &VideoProgressBar::emitTaskChanged, this, &DownloadingWidget::respondTaskChanged);
}

// Takes a row out of the page; it is deleted from the event loop, so that a
// row's own signal (the last thing it does) returns into a live object.
void DownloadingWidget::takeBar(VideoProgressBar* bar)
{
    m_barList.removeAll(bar);
    if (m_currentBar == bar)
        m_currentBar = nullptr;
    bar->hide();
    ui->m_listLayout->removeWidget(bar);
    disconnect(bar, nullptr, this, nullptr);
    bar->deleteLater();
}

void DownloadingWidget::reportCount(bool showWindowWhenEmpty)
{
    emit emitDowningCount(taskCount());
    if (showWindowWhenEmpty && taskCount() == 0)
        emit emitChangeShowWindow();
}

QList<VideoProgressBar*> DownloadingWidget::bars() const
{
    const_cast<DownloadingWidget*>(this)->finishFilling();
    return m_barList;
}

int DownloadingWidget::barCount() const
{
    const_cast<DownloadingWidget*>(this)->finishFilling();
    return m_barList.size();
}

void DownloadingWidget::InitDownloadTask()
{
    DownloadTaskRecord record(taskListPath());
    const int count = record.GetDownloadTaskListCount();
    QSet<QString> restored;
    for (const tagDownloadTask& t : qAsConst(m_pending))
        restored.insert(t.url);
    for (VideoProgressBar* bar : qAsConst(m_barList))
        restored.insert(bar->getURL());
    for (int i = 0; i < count; ++i) {
        const tagDownloadTask task = record.GetDownloadTaskInfo(i);
        if (task.url.isEmpty()) {
            // Nothing to analyse again or to find it by: the row could only fail.
            qWarning().noquote() << "downloadTaskList: entry" << i << "left out: it has no page address";
            continue;
        }
        // The list is outside input: one row per page address, as the page
        // itself allows (a second entry would set two rows on one file). A
        // row whose output another row holds is analysed again (the row
        // checks its stored paths).
        if (restored.contains(task.url))
            continue;
        restored.insert(task.url);
        m_pending.append(task);
    }
    emit emitDowningCount(taskCount());
    emit emitChangeShowWindow();
    if (m_pending.isEmpty())
        return;
    if (window()->isVisible())
        scheduleFill();
    else
        window()->installEventFilter(this);
}

void DownloadingWidget::scheduleFill()
{
    if (!m_pending.isEmpty() && !m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(kBatchPauseMs, this, &DownloadingWidget::fillSome);
    }
}

void DownloadingWidget::fillSome()
{
    m_fillQueued = false;
    if (m_pending.isEmpty() || m_exiting)
        return;
    QElapsedTimer t;
    t.start();
    while (!m_pending.isEmpty() && t.elapsed() < kBatchMs) {
        const tagDownloadTask task = m_pending.takeFirst();
        VideoProgressBar* bar = makeBar();
        bar->InitTaskStruct(task);
        // Polished now, in the batch, rather than all at once when the page
        // is first shown.
        bar->ensurePolished();
    }
    scheduleFill();
}

void DownloadingWidget::finishFilling()
{
    // After quitting the tasks not made into rows stay stored as they were.
    while (!m_pending.isEmpty() && !m_exiting) {
        const tagDownloadTask task = m_pending.takeFirst();
        VideoProgressBar* bar = makeBar();
        bar->InitTaskStruct(task);
    }
}

bool DownloadingWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window() && event->type() == QEvent::Show) {
        // The main window is up and answering: the rows may come now.
        watched->removeEventFilter(this);
        scheduleFill();
    }
    return QWidget::eventFilter(watched, event);
}

void DownloadingWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleFill();
}

void DownloadingWidget::AddDowningBar(QString url)
{
    if (m_exiting)
        return;
    finishFilling();
    const QString address = acceptedAddress(url.trimmed());
    if (address.isEmpty()) {
        ShowMessage(tr("This is not a video page address. Please copy an address that starts with http:// or https://."),
                    QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
        return;
    }
    for (VideoProgressBar* bar : qAsConst(m_barList)) {
        if (bar->getURL() == address) {
            ShowMessage(tr("This task has been in the download list!"), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
            return;
        }
    }
    if (parentWidget() && !parentWidget()->isVisible())
        showAddedToast();

    VideoProgressBar* bar = makeBar();
    bar->setURL(address);
    emit emitDowningCount(taskCount());
    if (taskCount() == 1)
        emit emitChangeShowWindow();
    scheduleSave();
}

void DownloadingWidget::showAddedToast()
{
    QImageDialog* toast = QImageDialog::GetSingle(this);
    toast->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    toast->SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/bg_message_size_small.png")));
    toast->setLabMessage(tr("<body><span style='color: rgb(36, 134, 147)'>The new task has been added to download queue successfully!</span></body>"));
    toast->setIconImage(AppPaths::resource(QStringLiteral("/image/ico_right.png")));
    toast->activateWindow();
    toast->show();
    QRect desktop;
    for (QScreen* screen : QGuiApplication::screens())
        desktop |= screen->geometry();
    toast->move(desktop.width() - toast->width() - 20, toast->height());
    toast->setTranslucentStart();
}

// ---------------------------------------------------------------------------
// Saving: the list file always holds every row's task, written whole and
// atomically, so that a crash or a kill loses nothing.

void DownloadingWidget::respondTaskChanged()
{
    scheduleSave();
}

void DownloadingWidget::scheduleSave()
{
    if (!m_exiting)
        m_saveTimer->start(0);
}

void DownloadingWidget::saveTaskList()
{
    m_saveTimer->stop();
    QList<tagDownloadTask> tasks;
    for (VideoProgressBar* bar : qAsConst(m_barList))
        tasks.append(bar->GetTaskStruct());
    // Tasks whose rows are not made yet are stored as they were read.
    tasks.append(m_pending);
    m_writer->submit(tasks);
}

bool DownloadingWidget::flushTaskList(int msec)
{
    if (m_saveTimer->isActive())
        saveTaskList();
    return m_writer->flush(msec);
}

void DownloadingWidget::setExitWaitForTesting(int msec)
{
    s_exitWaitMs = msec > 0 ? msec : kDefaultExitWaitMs;
}

bool DownloadingWidget::MainWindowExit()
{
    const int kExitWaitMs = s_exitWaitMs;
    // Rows not made yet have nothing running: they stay stored as they were.
    for (VideoProgressBar* bar : qAsConst(m_barList)) {
        if (bar->getIsRtmpDownload()) {
            const int answer = ShowMessage(tr("Some of the tasks do not support breakpoint continuingly, which may cause download failure if you stop halfway . Are you sure you want to quit?"),
                                           tr("warning"), MSG_STYLE_YES_NO);
            if (answer != QMessageBox::Yes)
                return false;
            break;
        }
    }
    m_exiting = true;
    m_saveTimer->stop();
    for (VideoProgressBar* bar : qAsConst(m_barList))
        bar->MainWindowExit();
    // The transfers were told to stop; the tasks are stored once they have
    // (the piece sizes are then final), or after the time limit as they stand.
    QElapsedTimer clock;
    clock.start();
    for (VideoProgressBar* bar : qAsConst(m_barList)) {
        IDownload* d = bar->downloader();
        if (d && d->isRunning())
            d->wait(qMax<qint64>(1, kExitWaitMs - clock.elapsed()));
    }
    // A join that has begun finishes and is listed as finished (its row
    // takes the outcome here, as it would from the event loop), or, when the
    // time is up, it is cancelled and leaves the pieces and the output as
    // they were. Never are both gone. The wait is bounded and runs no event
    // loop: the join's end is known to its worker.
    const QList<VideoProgressBar*> bars = m_barList;
    for (VideoProgressBar* bar : bars) {
        if (m_barList.contains(bar) && bar->isJoining())
            bar->waitForJoin(int(qMax<qint64>(0, kExitWaitMs - clock.elapsed())));
    }
    for (VideoProgressBar* bar : bars) {
        if (m_barList.contains(bar) && bar->settleJoinAtExit()) {
            emit emitOkBarInfo(bar->outputPath(), bar->getURL());
            takeBar(bar);
        }
    }
    TaskReaper::instance()->waitAll(int(qMax<qint64>(1, kExitWaitMs - clock.elapsed())));
    saveTaskList();
    m_writer->flush(int(qMax<qint64>(1000, kExitWaitMs - clock.elapsed())));
    return true;
}

// ---------------------------------------------------------------------------
// Views, pause and resume

void DownloadingWidget::OnBtnBigDisplay()
{
    ui->m_btnBigDisplay->setEnabled(false);
    ui->m_btnSmallDisplay->setEnabled(true);
    for (VideoProgressBar* bar : qAsConst(m_barList))
        bar->setBarHeightMAX(true);
}

void DownloadingWidget::OnBtnSmallDisplay()
{
    ui->m_btnBigDisplay->setEnabled(true);
    ui->m_btnSmallDisplay->setEnabled(false);
    for (VideoProgressBar* bar : qAsConst(m_barList))
        bar->setBarHeightMAX(false);
}

void DownloadingWidget::OnBtnPauseALL()
{
    finishFilling();
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PAUSE_DOWNLOAD, false, 0, nullptr);
    const QList<VideoProgressBar*> bars = m_barList;
    for (VideoProgressBar* bar : bars)
        if (m_barList.contains(bar) && bar->IsStarting())
            bar->setPause();
}

void DownloadingWidget::OnBtnResumeAll()
{
    finishFilling();
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_RESUME_DOWNLOAD, false, 0, nullptr);
    const QList<VideoProgressBar*> bars = m_barList;
    for (VideoProgressBar* bar : bars)
        if (m_barList.contains(bar) && bar->IsPause())
            bar->setStart();
}

void DownloadingWidget::OnActionPause()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PAUSE_DOWNLOAD, false, 0, nullptr);
    if (m_currentBar && m_barList.contains(m_currentBar))
        m_currentBar->setPause();
}

void DownloadingWidget::OnActionResume()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_RESUME_DOWNLOAD, false, 0, nullptr);
    if (m_currentBar && m_barList.contains(m_currentBar))
        m_currentBar->setStart();
}

// ---------------------------------------------------------------------------
// Pressed row and context menu

void DownloadingWidget::respondMouseStateEmit()
{
    VideoProgressBar* pressed = qobject_cast<VideoProgressBar*>(sender());
    if (m_currentBar && m_barList.contains(m_currentBar) && m_currentBar != pressed)
        m_currentBar->setMouseState(PRO_MOUSE_NORMAL);
    if (pressed && m_barList.contains(pressed))
        m_currentBar = pressed;
}

void DownloadingWidget::showTreeMenu()
{
    if (!m_currentBar)
        return;
    const tagProgressState state = m_currentBar->getProgressState();
    m_actionPause->setEnabled(state == PROGRESS_DOWNLOADING || state == PROGRESS_ANALYSING);
    m_actionResume->setEnabled(state == PROGRESS_DOWNLOAD_PAUSED || state == PROGRESS_ANALYSIS_PAUSED);
    m_actionDelete->setEnabled(true);
    m_actionDeleteAll->setEnabled(true);
    m_actionCopyUrl->setEnabled(true);
    m_actionGoToSource->setEnabled(true);
    m_menu->popup(QCursor::pos());
}

void DownloadingWidget::OnActionCopyURL()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_URL_COPY_PASTE, false, 0, nullptr);
    if (m_currentBar && m_barList.contains(m_currentBar))
        QApplication::clipboard()->setText(m_currentBar->getURL());
}

void DownloadingWidget::OnActionGoURL()
{
    if (!m_currentBar || !m_barList.contains(m_currentBar))
        return;
    // Only web pages go to the browser; other schemes would start whatever
    // program the desktop links to them.
    const QString address = m_currentBar->getURL();
    if (isWebAddress(QUrl(address, QUrl::TolerantMode)))
        QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

// ---------------------------------------------------------------------------
// Removing rows

void DownloadingWidget::respondDeleteEmit()
{
    m_deleteBar = qobject_cast<VideoProgressBar*>(sender());
    OnBarbtnDelete();
}

void DownloadingWidget::OnBarbtnDelete()
{
    if (!m_deleteBar)
        return;
    VideoProgressBar* bar = m_deleteBar;
    m_deleteBar = nullptr;
    if (m_barList.contains(bar)) {
        takeBar(bar);
        saveTaskList();
    }
    reportCount(true);
}

void DownloadingWidget::OnActionDelete()
{
    if (!m_currentBar || !m_barList.contains(m_currentBar))
        return;
    if (!DeleteQuestion::confirm(1))
        return;
    ActionDeleteBar();
}

void DownloadingWidget::ActionDeleteBar()
{
    VideoProgressBar* bar = m_currentBar;
    if (bar && m_barList.contains(bar)) {
        bar->endTask();
        takeBar(bar);
        saveTaskList();
    }
    m_currentBar = nullptr;
    reportCount(true);
}

void DownloadingWidget::OnActionDeleteALL()
{
    if (!DeleteQuestion::confirm(taskCount()))
        return;
    ActionDeleteALL();
}

void DownloadingWidget::ActionDeleteALL()
{
    // Every task goes, also those whose rows are not made yet (their files
    // go as the rows' do).
    finishFilling();
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_DOWNLOAD, false, 0, nullptr);
    const QList<VideoProgressBar*> bars = m_barList;
    for (VideoProgressBar* bar : bars) {
        bar->endTask();
        takeBar(bar);
    }
    m_barList.clear();
    m_currentBar = nullptr;
    emit emitDowningCount(0);
    emit emitChangeShowWindow();
    m_saveTimer->stop();
    m_writer->removeFile();
}

void DownloadingWidget::respondDowningOKEmit(QString filepath)
{
    VideoProgressBar* bar = qobject_cast<VideoProgressBar*>(sender());
    if (bar && m_barList.contains(bar)) {
        emit emitOkBarInfo(filepath, bar->getURL());
        takeBar(bar);
        saveTaskList();
    }
    reportCount(true);
}

// ---------------------------------------------------------------------------
// Events

void DownloadingWidget::enterEvent(QEvent* event)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}

void DownloadingWidget::paintEvent(QPaintEvent*)
{
    const QImage foot = PictureCache::image(AppPaths::resource(QStringLiteral("/image/FOOT_2.png")));
    if (foot.isNull())
        return;
    QPainter p(this);
    p.drawImage(QRect(0, height() - 39, width(), 39), foot);
}

void DownloadingWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        updateWidgetText();
    else
        QWidget::changeEvent(event);
}
