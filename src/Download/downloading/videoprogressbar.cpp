/*
 * Shows one download as a row and passes the user's wishes on to its DownloadTask. Buttons and
 * public calls go to the task; its signals come back to taskStateChanged(), which has showState()
 * pick the visible parts, and to handlers that queue dialogs or report the end. While a download
 * is shown, a timer reads the downloader's figures each second. Dialogs run their own event loop,
 * in which the row can be deleted, so code that needs the row after one checks a QPointer first.
 */
#include "videoprogressbar.h"
#include "spriteframes.h"
#include "apppaths.h"
#include "ui_videoprogressbar.h"

#include "csingleuserlog.h"
#include "deletequestion.h"
#include "loginyoutubedialog.h"
#include "picturecache.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "videoresourcedialog.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

QString imagePath(const char* name)
{
    return AppPaths::resource(QLatin1String(name));
}

// Called from each row's constructor but registers once per process; a plain flag is enough
// because widgets are made on the GUI thread alone. Registration lets the type travel through
// queued signals.
void registerTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The worker and the downloaders register the types they send themselves.
    qRegisterMetaType<tagProgressState>("tagProgressState");
}

} // namespace

VideoProgressBar::VideoProgressBar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::VideoProgressBar)
    , m_downloadTask(new DownloadTask(this))
{
    ui->setupUi(this);
    setMinimumHeight(98);
    setMaximumHeight(98);
    // Without tracking, mouseMoveEvent() would be called only while a button is held.
    setAttribute(Qt::WA_MouseTracking);
    // Init() needs the task and the built ui, and sets the waiting state before InitConnect()
    // listens to the task; setProgressState() therefore shows the state itself and does not count
    // on stateChanged.
    Init();
    InitConnect();
    updateWidgetText();
    registerTypes();
}

VideoProgressBar::~VideoProgressBar()
{
    // Whatever still runs for this task goes on without the row and the task;
    // the reaper deletes it when its thread has ended. Nothing here waits.
    closeOpenDialog();
    // Cut off first, so that nothing the task signals while it is deleted reaches a row half taken
    // down. The task is deleted here and not left to its parent, because ~QObject would get to it
    // after ui is gone.
    disconnect(m_downloadTask, nullptr, this, nullptr);
    delete m_downloadTask;
    clearResources();
    delete ui;
}

void VideoProgressBar::Init()
{
    // Both timers must exist before setProgressState() below, as showState() stops m_timer for
    // every state but downloading.
    m_timer = new QTimer(this);
    m_holdTimer = new QTimer(this);
    m_holdTimer->setSingleShot(true);

    ui->m_labUrlIcon->setPixmap(PictureCache::pixmap(imagePath("/image/icon_web.png")));
    ui->m_labFail->setBtnImage(imagePath("/image/icon_warning.png"));
    ui->m_labFail->setIsFullImage(true);
    ui->m_labFail->setTextPOS(24, 0);
    ui->m_labFail->setTextColor(QColor(225, 122, 12));
    ui->m_labWait->setBtnImage(imagePath("/image/icon_waiting.png"));
    ui->m_labWait->setIsFullImage(true);
    ui->m_labWait->setTextColor(QColor(22, 122, 222));
    ui->m_labWait->setTextPOS(24, 0);
    ui->m_labFail->setFontSize(9);
    ui->m_labWait->setFontSize(9);

    ui->m_btnclose->setBtnImage(imagePath("/image/Close_btn.png"));
    ui->m_btnPause->setBtnImage(imagePath("/image/1Stop_BTN.png"));
    ui->m_btnRefresh->setBtnImage(imagePath("/image/1refresh_BTN.png"));
    ui->m_btnStart->setBtnImage(imagePath("/image/1Play_BTN.png"));
    ui->m_btnWait->setBtnImage(imagePath("/image/1Clock_BTN.png"));

    ui->m_progressBar->setBottomImage(imagePath("/image/line_else.png"));
    ui->m_progressBar->setTopImage(imagePath("/image/line_contacts.png"));
    ui->m_progressBar->setCircle(true);
    ui->m_progressBar->setCircleLenght(7);
    ui->m_progressBar->setEnabledPull(false);
    ui->m_progressBar->setShowValue(true);

    ui->m_imageWidget->SetImageBackgroud(imagePath("/image/Video_icon.png"), true);

    // Texts from outside (addresses, titles) are shown as they are.
    ui->m_labVideoName->setTextFormat(Qt::PlainText);
    ui->m_labDownInfo->setTextFormat(Qt::PlainText);
    ui->m_btnclose->hide();

    setProgressState(PROGRESS_WAITING);
}

void VideoProgressBar::InitConnect()
{
    connect(ui->m_btnPause, &QPushButton::clicked, this, &VideoProgressBar::OnBtnPause);
    connect(ui->m_btnStart, &QPushButton::clicked, this, &VideoProgressBar::OnBtnStart);
    connect(ui->m_btnclose, &QPushButton::clicked, this, &VideoProgressBar::OnBtnDelete);
    connect(ui->m_btnRefresh, &QPushButton::clicked, this, &VideoProgressBar::OnBtnRefresh);
    connect(m_timer, &QTimer::timeout, this, &VideoProgressBar::timerDone);
    connect(m_holdTimer, &QTimer::timeout, this, [this]() {
        ui->m_btnPause->setEnabled(true);
        ui->m_btnStart->setEnabled(true);
    });
    connect(m_downloadTask, &DownloadTask::stateChanged, this, &VideoProgressBar::taskStateChanged);
    connect(m_downloadTask, &DownloadTask::changed, this, &VideoProgressBar::emitTaskChanged);
    connect(m_downloadTask, &DownloadTask::loginWanted, this, &VideoProgressBar::OnShow);
    connect(m_downloadTask, &DownloadTask::choiceWanted, this, &VideoProgressBar::offerChoice);
    connect(m_downloadTask, &DownloadTask::rejected, this, &VideoProgressBar::taskRejected);
    connect(m_downloadTask, &DownloadTask::downloaderBusy, this, &VideoProgressBar::holdControls);
    connect(m_downloadTask, &DownloadTask::joinEnded, this, &VideoProgressBar::taskJoined);
}

// ---------------------------------------------------------------------------
// The row as a widget

void VideoProgressBar::setProgressState(tagProgressState state)
{
    // The task takes the state it can show as this one; the row shows it in
    // any case (also a value that no state of the task has).
    m_downloadTask->setProgressState(state);
    // When the task's own signal has shown the state already, this call finds it unchanged and
    // returns at once.
    showState(state);
}

void VideoProgressBar::taskStateChanged(DownloadTask::State state)
{
    // A task that is over keeps showing as it last did until the page takes
    // the row away.
    if (!m_downloadTask->isOver()) {
        showState(DownloadTask::progressState(state));
        // The failed state tells why, when the task knows.
        ui->m_labFail->setToolTip(m_downloadTask->failure().text());
    }
}

void VideoProgressBar::showState(tagProgressState state)
{
    if (int(state) == m_progressState)
        return;
    m_progressState = int(state);
    // The progress line follows the download each second while it runs.
    if (state != PROGRESS_DOWNLOADING)
        m_timer->stop();
    else if (!m_timer->isActive())
        m_timer->start(1000);
    // Every widget that a case below shows must be listed here, or it would stay visible in the
    // next state. A value without a case leaves them all hidden.
    QWidget* const children[] = {ui->m_btnPause, ui->m_btnRefresh, ui->m_btnStart, ui->m_btnWait, ui->m_labAnlyzing,
                                 ui->m_labFail, ui->m_labWait, ui->m_progressBar, ui->m_labDownInfo};
    for (QWidget* w : children)
        w->hide();
    switch (state) {
    case PROGRESS_FAILED:
        ui->m_btnRefresh->show();
        ui->m_labFail->show();
        break;
    case PROGRESS_WAITING:
        ui->m_btnWait->show();
        ui->m_labWait->show();
        break;
    case PROGRESS_ANALYSING:
        ui->m_btnPause->show();
        ui->m_labAnlyzing->show();
        ui->m_progressBar->show();
        break;
    case PROGRESS_ANALYSIS_PAUSED:
        ui->m_btnStart->show();
        ui->m_progressBar->show();
        break;
    case PROGRESS_DOWNLOAD_PAUSED:
        // A paused download shows what it has on disk.
        ui->m_btnStart->show();
        ui->m_progressBar->show();
        ui->m_labDownInfo->show();
        break;
    case PROGRESS_DOWNLOADING:
        ui->m_btnPause->show();
        ui->m_progressBar->show();
        ui->m_labDownInfo->show();
        break;
    }
}

tagProgressState VideoProgressBar::getProgressState() const
{
    return tagProgressState(m_progressState);
}

bool VideoProgressBar::IsPause() const
{
    // Judged by what the row shows, without asking the task; a waiting or failed row counts
    // neither as paused nor, in IsStarting(), as starting.
    return m_progressState == PROGRESS_ANALYSIS_PAUSED || m_progressState == PROGRESS_DOWNLOAD_PAUSED;
}

bool VideoProgressBar::IsStarting() const
{
    return m_progressState == PROGRESS_ANALYSING || m_progressState == PROGRESS_DOWNLOADING;
}

void VideoProgressBar::setMouseState(QProMouseState state)
{
    m_mouseState = state;
    repaint();
}

QProMouseState VideoProgressBar::getMouseState() const
{
    return m_mouseState;
}

void VideoProgressBar::setBarHeightMAX(bool big)
{
    m_barHeightMax = big;
    const int rowHeight = big ? 98 : 47;
    setMinimumHeight(rowHeight);
    setMaximumHeight(rowHeight);
    const int W = width();
    // Read after the limits above, which have already forced the row to its new height. midY()
    // then centres a widget: the 79 high thumbnail gets (98 - 79) / 2 = 9 in the big row, the 36
    // high one (47 - 36) / 2 = 5 in the small row.
    const int H = height();
    auto midY = [H](QWidget* w) { return (H - w->height()) / 2; };

    QImageWidget* thumb = ui->m_imageWidget;
    thumb->setMinimumHeight(big ? 79 : 36);
    thumb->setMaximumHeight(big ? 79 : 36);
    thumb->setMinimumWidth(big ? 111 : 52);
    thumb->setMaximumWidth(big ? 111 : 52);
    thumb->move(thumb->x(), midY(thumb));

    if (big)
        ui->m_labVideoName->move(173, 12);
    else
        ui->m_labVideoName->move(100, midY(ui->m_labVideoName));
    // In the small display the bar shares the row with the captions on its
    // right: it may be narrower than in the big one.
    ui->m_progressBar->setMinimumWidth(big ? 300 : 0);
    ui->m_progressBar->move(big ? 150 : 310, midY(ui->m_progressBar));
    // In the small display the analysing, waiting and size captions share the spot at W - 210,
    // which works because showState() shows at most one of them. The failure caption can take the
    // bar's place at 310 because a failed row hides the bar.
    if (big)
        ui->m_labAnlyzing->move(150, 65);
    else
        ui->m_labAnlyzing->move(W - 210, midY(ui->m_labAnlyzing));
    if (big)
        ui->m_labFail->move(150, 40);
    else
        ui->m_labFail->move(310, midY(ui->m_labFail));
    if (big)
        ui->m_labWait->move(150, 40);
    else
        ui->m_labWait->move(W - 210, midY(ui->m_labWait));
    if (big)
        ui->m_labDownInfo->move(150, 65);
    else
        ui->m_labDownInfo->move(W - 210, (H - ui->m_labWait->height()) / 2 + 2);
    ui->m_labDownInfo->resize(big ? 300 : 100, ui->m_labDownInfo->height());
    for (QWidget* b : {static_cast<QWidget*>(ui->m_btnPause), static_cast<QWidget*>(ui->m_btnRefresh),
                       static_cast<QWidget*>(ui->m_btnStart), static_cast<QWidget*>(ui->m_btnWait)})
        b->move(W - 80, midY(b));
    ui->m_labUrlIcon->setVisible(big);
    refitTexts();
}

// The shortened texts follow the new widths.
void VideoProgressBar::refitTexts()
{
    if (!ui->m_labVideoName->getName().isEmpty())
        ui->m_labVideoName->setTextEx(ui->m_labVideoName->getName());
    // Outside a running download the line may have been set with setText(), as after a pause, and
    // refitting from the kept name could bring back an older text.
    if (m_progressState == PROGRESS_DOWNLOADING && !ui->m_labDownInfo->getName().isEmpty())
        ui->m_labDownInfo->setTextEx(ui->m_labDownInfo->getName());
}

void VideoProgressBar::resizeEvent(QResizeEvent* event)
{
    const int W = width();
    const int H = height();
    auto midY = [H](QWidget* w) { return (H - w->height()) / 2; };
    ui->m_btnclose->move(W - ui->m_btnclose->width() - 15, 7);
    for (QWidget* b : {static_cast<QWidget*>(ui->m_btnPause), static_cast<QWidget*>(ui->m_btnRefresh),
                       static_cast<QWidget*>(ui->m_btnStart)})
        b->move(W - 110, midY(b));
    if (m_barHeightMax) {
        // The bar runs from 150 to W - 150 and so ends 40 before the buttons at W - 110.
        ui->m_progressBar->setGeometry(150, midY(ui->m_progressBar), W - 300, ui->m_progressBar->height());
        ui->m_labVideoName->resize(W - 380, ui->m_labVideoName->height());
        ui->m_btnWait->move(W - 110, midY(ui->m_btnWait));
    } else {
        // Here the bar ends at 310 + W - 530 = W - 220, 10 before the captions at W - 210. The
        // size caption is 100 wide and ends at W - 110, where the buttons begin.
        ui->m_progressBar->setGeometry(310, midY(ui->m_progressBar), W - 530, ui->m_progressBar->height());
        ui->m_labVideoName->resize(180, ui->m_labVideoName->height());
        ui->m_labWait->move(W - 210, midY(ui->m_labWait));
        ui->m_labAnlyzing->move(W - 210, midY(ui->m_labAnlyzing));
        ui->m_labDownInfo->setGeometry(W - 210, (H - ui->m_labWait->height()) / 2 + 2, 100, ui->m_labDownInfo->height());
    }
    // Comes after the resizing, since the texts are shortened to the labels' new widths.
    refitTexts();
    QWidget::resizeEvent(event);
}

void VideoProgressBar::paintEvent(QPaintEvent*)
{
    const QImage sprite = PictureCache::image(m_barHeightMax ? imagePath("/image/Videoprogress_bg.png")
                                                             : imagePath("/image/small_Videoprogress_bg.png"));
    // Without the picture the row paints no background; its child widgets still show.
    if (sprite.isNull())
        return;
    int k = SpriteFrames::Normal;
    if (m_mouseState == PRO_MOUSE_HOVER)
        k = SpriteFrames::Hover;
    else if (m_mouseState == PRO_MOUSE_PRESSED)
        k = SpriteFrames::Pressed;
    QPainter p(this);
    // Exactly one frame.
    p.drawImage(QRect(0, 0, width(), height()), sprite, SpriteFrames::frameRect(sprite.size(), k));
}

void VideoProgressBar::mousePressEvent(QMouseEvent* event)
{
    if (m_mouseState != PRO_MOUSE_PRESSED) {
        m_mouseState = PRO_MOUSE_PRESSED;
        repaint();
    }
    // Directly connected listeners hear of the press before the menu request, so whatever they do
    // on a press is done by the time the menu is asked for.
    emit emitMousePress();
    if (event->button() == Qt::RightButton)
        emit emitshowTreeMenu();
    QWidget::mousePressEvent(event);
}

void VideoProgressBar::mouseMoveEvent(QMouseEvent* event)
{
    if (ui->m_btnclose->isHidden())
        ui->m_btnclose->show();
    QWidget::mouseMoveEvent(event);
}

void VideoProgressBar::enterEvent(QEvent* event)
{
    ui->m_btnclose->show();
    // A row already pressed stays so on entering; leaveEvent() or setMouseState() brings it back.
    if (m_mouseState != PRO_MOUSE_HOVER && m_mouseState != PRO_MOUSE_PRESSED) {
        m_mouseState = PRO_MOUSE_HOVER;
        repaint();
    }
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(event);
}

void VideoProgressBar::leaveEvent(QEvent* event)
{
    ui->m_btnclose->hide();
    if (m_mouseState != PRO_MOUSE_NORMAL) {
        m_mouseState = PRO_MOUSE_NORMAL;
        repaint();
    }
    QWidget::leaveEvent(event);
}

void VideoProgressBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        updateWidgetText();
    else
        QWidget::changeEvent(event);
}

void VideoProgressBar::updateWidgetText()
{
    // Just the fixed captions are set again here; the size line is translated afresh each time
    // showDownInfo() builds it.
    ui->m_labFail->setBtnText(tr("Failed"));
    ui->m_labWait->setBtnText(tr("Waiting"));
    ui->m_labAnlyzing->setText(tr("Analyzing"));
}

QString VideoProgressBar::getURL() const
{
    return m_downloadTask->getURL();
}

bool VideoProgressBar::getIsRtmpDownload() const
{
    return m_downloadTask->getIsRtmpDownload();
}

QString VideoProgressBar::outputPath() const
{
    return m_downloadTask->outputPath();
}

IDownload* VideoProgressBar::downloader() const
{
    return m_downloadTask->downloader();
}

bool VideoProgressBar::analysisFailed() const
{
    return m_downloadTask->analysisFailed();
}

bool VideoProgressBar::downloadFailed() const
{
    return m_downloadTask->downloadFailed();
}

bool VideoProgressBar::joinFailed() const
{
    return m_downloadTask->joinFailed();
}

void VideoProgressBar::setPause()
{
    // Takes the button's own path, so a caller also gets the log entry and, for a running stream,
    // the question to the user.
    OnBtnPause();
}

void VideoProgressBar::setStart()
{
    OnBtnStart();
}

bool VideoProgressBar::controlsHeld() const
{
    // setPause() and setStart() do not check the hold themselves, so a caller that must respect it
    // asks here first.
    return m_holdTimer->isActive();
}

QString VideoProgressBar::downInfoText() const
{
    return ui->m_labDownInfo->text();
}

QString VideoProgressBar::failureText() const
{
    // taskStateChanged() puts the reason into this tooltip, and the row keeps no other copy of it.
    return ui->m_labFail->toolTip();
}

float VideoProgressBar::progressValue() const
{
    return ui->m_progressBar->getValue();
}

void VideoProgressBar::adoptDownloaderForTesting(IDownload* downloader)
{
    m_downloadTask->adoptDownloaderForTesting(downloader);
}

// ---------------------------------------------------------------------------
// The task's road, as the row shows it and asks the user

void VideoProgressBar::closeOpenDialog()
{
    // The dialog is a local of runLoginDialog() or runChoiceDialog(): rejecting it makes its
    // exec() return there, and it must not be deleted here.
    if (m_openDialog)
        m_openDialog->reject();
}

void VideoProgressBar::setURL(QString url)
{
    ui->m_labVideoName->setTextEx(url);
    m_downloadTask->setURL(url);
}

// The task's worker wants a site login.
void VideoProgressBar::OnShow()
{
    queueDialog(true);
}

// The rows' login and choice dialogs show one at a time, each from the event
// loop: many analyses ending together never stack dialogs or hold the window.
void VideoProgressBar::queueDialog(bool login)
{
    // The row is held by QPointer because it may be deleted before its turn comes; runDialogs()
    // then finds null and skips it.
    dialogQueue().append({QPointer<VideoProgressBar>(this), login});
    runDialogs();
}

QList<VideoProgressBar::DialogRequest>& VideoProgressBar::dialogQueue()
{
    static QList<DialogRequest> s_queue;
    return s_queue;
}

void VideoProgressBar::runDialogs()
{
    // An open dialog runs an event loop in which other rows can call queueDialog(). If rows A, B
    // and C ask in turn, A's dialog shows, B and C stop at this flag and stay queued, and the
    // timer below brings up B after A and C after B.
    static bool s_running = false;
    if (s_running)
        return;
    QList<DialogRequest>& queue = dialogQueue();
    while (!queue.isEmpty()) {
        const DialogRequest next = queue.takeFirst();
        if (!next.row || next.row->m_downloadTask->isOver())
            continue;
        s_running = true;
        if (next.login)
            next.row->runLoginDialog();
        else
            next.row->runChoiceDialog();
        s_running = false;
        // The next call is tied to qApp and not to a row, since the row just served may be gone.
        // The zero delay lets the current call return before another dialog opens.
        if (!queue.isEmpty())
            QTimer::singleShot(0, qApp, &VideoProgressBar::runDialogs);
        return;
    }
}

void VideoProgressBar::runLoginDialog()
{
    // The request may have waited behind other dialogs, and the task may no longer want a login by
    // now.
    if (!m_downloadTask->loginPending())
        return;
    QString name;
    QString password;
    bool ok = false;
    QPointer<VideoProgressBar> self(this);
    {
        LoginYouTuBeDialog dialog;
        dialog.setPageUrl(m_downloadTask->getURL());
        m_openDialog = &dialog;
        ok = dialog.exec() == LoginYouTuBeDialog::RESULT_OK;
        if (ok) {
            name = dialog.GetUerName();
            password = dialog.GetPwd();
        }
        dialog.clearTexts();
    }
    // The row was deleted while the dialog was open, so no member may be touched.
    if (!self)
        return;
    m_openDialog = nullptr;
    // A cancelled dialog is answered too, with ok false and both texts empty, so that the task
    // hears of it.
    m_downloadTask->answerLogin(ok, name, password);
    name.fill(QLatin1Char(' '));
    password.fill(QLatin1Char(' '));
}

void VideoProgressBar::clearResources()
{
    // The list owns its items through plain pointers; qDeleteAll() frees the items but leaves the
    // pointers, so the list is cleared as well.
    qDeleteAll(m_resouredList);
    m_resouredList.clear();
}

void VideoProgressBar::taskRejected(DownloadTask::Rejection why)
{
    // The row may be gone when ShowMessage() returns, hence the check before the signal.
    // emitDelete is sent without the question that OnBtnDelete() asks.
    QPointer<VideoProgressBar> self(this);
    if (why == DownloadTask::LoginRefused)
        ShowMessage(tr("Login failed, Please check your user name or password!"), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
    else
        ShowMessage(tr("Cannot paste the video URL, please copy it again."), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
    if (self)
        emit emitDelete();
}

// The first usable analysis: the user chooses the entry and the folder, when
// no other dialog is showing.
void VideoProgressBar::offerChoice(const QString& title, const QString& extension, qint64 size)
{
    // A new offer replaces the old one, so the dialog is given exactly one entry.
    clearResources();
    m_resouredList.append(new ResourcedItem(title, extension, size));
    queueDialog(false);
}

void VideoProgressBar::runChoiceDialog()
{
    // By its turn in the queue the offer may have lapsed, and an empty list would leave nothing to
    // choose from.
    if (!m_downloadTask->choicePending() || m_resouredList.isEmpty())
        return;
    QPointer<VideoProgressBar> self(this);
    QString folder;
    {
        VideoResourceDialog dialog;
        dialog.setResoured(&m_resouredList);
        dialog.setURL(m_downloadTask->getURL());
        m_openDialog = &dialog;
        dialog.exec();
        // The task ended while the user was choosing.
        if (!self || m_downloadTask->isOver())
            return;
        m_openDialog = nullptr;
        m_resourceIndex = dialog.getIndex();
        folder = normalisedDownloadFolder(dialog.getDownPath());
    }
    // Index -1 stands for no choice made. The task is told first, then the deletion is asked for
    // as if by the button; when the user refuses it, the row stays with its choice declined.
    if (m_resourceIndex == -1) {
        m_downloadTask->declineChoice();
        OnBtnDelete();
        return;
    }
    // A refused folder gives a message, and the row keeps its name and icon. The row needs no
    // QPointer check after the message, since nothing of it is used any more.
    if (!m_downloadTask->acceptChoice(folder)) {
        ShowMessage(tr("The folder \"%1\" cannot be created or written.").arg(folder), QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
        return;
    }
    // Without an output path there is no file name to show, so the name label stays as it was.
    if (m_downloadTask->outputPath().isEmpty())
        return;
    ui->m_labVideoName->setTextEx(QFileInfo(m_downloadTask->outputPath()).fileName());
    ui->m_labUrlIcon->setPixmap(PictureCache::pixmap(imagePath("/image/icon_youtube.png")));
}

void VideoProgressBar::AnalysisOK(VideoInfo* info, int state, QList<unsigned long> size)
{
    m_downloadTask->AnalysisOK(info, state, size);
}

void VideoProgressBar::downOK(tagDownloadResult result)
{
    m_downloadTask->downOK(result);
}

void VideoProgressBar::combinDone(bool success)
{
    m_downloadTask->combinDone(success);
}

// The join reported: a complete file leaves the page for the finished list.
void VideoProgressBar::taskJoined(bool success)
{
    // A failed join keeps the row on the page; any new state reaches it through
    // taskStateChanged().
    if (!success)
        return;
    m_timer->stop();
    emit emitDowningOK(m_downloadTask->outputPath());
}

void VideoProgressBar::showDownInfo(qint64 received, qint64 total, qint64 speed, bool elide, int quietSeconds)
{
    // A total of 0 or less is shown as unknown. The other figures are raised to at least 0 before
    // the cast, because -1 as an unsigned number would show as an enormous size.
    const QString totalText = total > 0 ? QOvanUtil::size2String(static_cast<unsigned long long>(total))
                                        : VideoResourceModel::tr("Unknown");
    const QString receivedText = QOvanUtil::size2String(static_cast<unsigned long long>(qMax<qint64>(received, 0)));
    // A transfer that has gone quiet says so instead of showing a speed
    // falling towards nothing.
    const QString text = quietSeconds >= DownloadFailure::kStallSeconds
        ? tr("%1/%2 - no data for %3 s").arg(receivedText, totalText).arg(quietSeconds)
        : QStringLiteral("%1/%2 - %3/s")
              .arg(receivedText, totalText,
                   QOvanUtil::size2String(static_cast<unsigned long long>(qMax<qint64>(speed, 0))));
    if (elide)
        ui->m_labDownInfo->setTextEx(text);
    else
        ui->m_labDownInfo->setText(text);
}

void VideoProgressBar::timerDone()
{
    // Without a downloader there is nothing to read, and the last figures stay.
    IDownload* downloader = m_downloadTask->downloader();
    if (!downloader)
        return;
    const qint64 p = downloader->Progress();
    const qint64 t = downloader->Totol();
    const int quiet = m_downloadTask->secondsWithoutData();
    if (t > 0) {
        // 30 of 120 bytes give 25; 150 of 120 would give 125 and are held at 100, which can happen
        // because a stream's total is an estimate made once. Working in double also keeps the
        // product from overflowing.
        const double value = qBound(0.0, double(p) * 100.0 / double(t), 100.0);
        ui->m_progressBar->setValue(float(value));
    } else if (p <= 0 && quiet < DownloadFailure::kStallSeconds) {
        // Size unknown and nothing received: the line stays as it is until the silence has lasted
        // kStallSeconds, and from then on it is reported.
        return;
    }
    showDownInfo(p, t, downloader->Speed(), true, quiet);
}

// ---------------------------------------------------------------------------
// Controls

void VideoProgressBar::holdControls()
{
    ui->m_btnPause->setEnabled(false);
    ui->m_btnStart->setEnabled(false);
    // Starting a running timer restarts it, so several calls in a row hold the buttons until
    // kControlHoldMs after the last one.
    m_holdTimer->start(kControlHoldMs);
}

void VideoProgressBar::OnBtnPause()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PAUSE_DOWNLOAD, false, 0, nullptr);
    // Only a running task pauses.
    const tagProgressState shown = m_downloadTask->progressState();
    if (shown != PROGRESS_ANALYSING && shown != PROGRESS_DOWNLOADING)
        return;
    // A stream cannot be paused, so it is given up after a question. While it has no downloader,
    // the ordinary pause below applies.
    if (m_downloadTask->getIsRtmpDownload() && m_downloadTask->downloader()) {
        QPointer<VideoProgressBar> self(this);
        const int answer = ShowMessage(tr("This video does not support breakpoint continuingly.  Are you sure you want to cancel?"),
                                       tr("Warning"), MSG_STYLE_YES_NO);
        // The stream keeps running while the question is open, and the row may go meanwhile. Any
        // answer but Yes lets it run on.
        if (!self || answer != QMessageBox::Yes)
            return;
        m_downloadTask->cancelStream();
        return;
    }
    if (!m_downloadTask->pause())
        return;
    // Drops the speed or the silence notice, which mean nothing in a pause: "A/B - C/s" is cut at
    // its last dash to "A/B ". A text without a dash stays whole.
    const QString info = ui->m_labDownInfo->text();
    const int dash = info.lastIndexOf(QLatin1Char('-'));
    ui->m_labDownInfo->setText(dash >= 0 ? info.left(dash) : info);
}

void VideoProgressBar::OnBtnStart()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_RESUME_DOWNLOAD, false, 0, nullptr);
    m_downloadTask->resume();
}

void VideoProgressBar::OnBtnRefresh()
{
    m_downloadTask->refresh();
}

void VideoProgressBar::endTask()
{
    if (m_downloadTask->isOver())
        return;
    m_timer->stop();
    // The task ends before the dialog is closed: runChoiceDialog() then finds it over when exec()
    // returns and leaves, instead of taking the closing for a declined choice and asking about
    // deletion.
    m_downloadTask->endTask();
    closeOpenDialog();
}

void VideoProgressBar::OnBtnDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_DOWNLOAD, false, 0, nullptr);
    // The row may be gone once the question has been answered.
    QPointer<VideoProgressBar> self(this);
    if (!DeleteQuestion::confirm(1) || !self)
        return;
    // Ended first, so that a listener that deletes the row on emitDelete finds the task already
    // over.
    endTask();
    emit emitDelete();
}

// ---------------------------------------------------------------------------
// Restoring and saving

void VideoProgressBar::InitTaskStruct(tagDownloadTask task)
{
    qint64 received = 0;
    // A record the task does not take leaves just its address in the row, with no figures.
    if (!m_downloadTask->InitTaskStruct(task, &received)) {
        ui->m_labVideoName->setTextEx(task.url);
        return;
    }
    // What the task has on disk shows before any transfer: its share of the
    // size when the size is known, and the bytes either way.
    if (task.totalSize > 0)
        ui->m_progressBar->setValue(float(qBound(0.0, double(received) * 100.0 / double(task.totalSize), 100.0)));
    // The speed is 0 because nothing is being transferred yet, and the text is set unshortened.
    showDownInfo(received, task.totalSize, 0, false);
    ui->m_labVideoName->setTextEx(QFileInfo(m_downloadTask->outputPath()).fileName());
}

void VideoProgressBar::InitTaskUrl(QString url)
{
    ui->m_labVideoName->setTextEx(url);
    m_downloadTask->InitTaskUrl(url);
}

tagDownloadTask VideoProgressBar::GetTaskStruct()
{
    return m_downloadTask->GetTaskStruct();
}

bool VideoProgressBar::isJoining() const
{
    return m_downloadTask->isJoining();
}

bool VideoProgressBar::waitForJoin(int msecs)
{
    return m_downloadTask->waitForJoin(msecs);
}

bool VideoProgressBar::settleJoinAtExit()
{
    return m_downloadTask->settleJoinAtExit();
}

bool VideoProgressBar::MainWindowExit()
{
    // No further tick should read the downloader once the task begins to wind up.
    m_timer->stop();
    return m_downloadTask->MainWindowExit();
}
