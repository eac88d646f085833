#include "videoprogressbar.h"
#include "ui_videoprogressbar.h"

#include "csingleuserlog.h"
#include "deletetipdialog.h"
#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "loginyoutubedialog.h"
#include "pathrules.h"
#include "preferences.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "singlevideopluginshandle.h"
#include "taskreaper.h"
#include "videoresourcedialog.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace {

QString imagePath(const char* name)
{
    return QOvanUtil::getResourcePath() + QLatin1String(name);
}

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
{
    ui->setupUi(this);
    setMinimumHeight(98);
    setMaximumHeight(98);
    setAttribute(Qt::WA_MouseTracking);
    Init();
    InitConnect();
    updateWidgetText();
    registerTypes();
}

VideoProgressBar::~VideoProgressBar()
{
    // Whatever still runs for this task goes on without the row; the reaper
    // deletes it when its thread has ended. Nothing here waits.
    closeOpenDialog();
    releaseInfo(m_pendingInfo);
    if (!m_ended) {
        // The files stay for a later run; the name stays held while the
        // transfer is still writing.
        DownloadingAnalyThread* worker = detachWorker();
        IDownload* downloader = detachDownloader();
        TaskReaper::instance()->retire(downloader, worker, QStringList(), m_outputPath);
        OutputPathReservations::release(m_outputPath);
    }
    clearResources();
    delete ui;
}

void VideoProgressBar::Init()
{
    m_timer = new QTimer(this);
    m_holdTimer = new QTimer(this);
    m_holdTimer->setSingleShot(true);

    ui->m_labUrlIcon->setPixmap(QPixmap(imagePath("/image/icon_web.png")));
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
}

// ---------------------------------------------------------------------------
// The row as a widget

void VideoProgressBar::setProgressState(tagProgressState state)
{
    if (int(state) == m_progressState)
        return;
    m_progressState = int(state);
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
    case PROGRESS_DOWNLOAD_PAUSED:
        ui->m_btnStart->show();
        ui->m_progressBar->show();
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
        ui->m_progressBar->setGeometry(150, midY(ui->m_progressBar), W - 300, ui->m_progressBar->height());
        ui->m_labVideoName->resize(W - 380, ui->m_labVideoName->height());
        ui->m_btnWait->move(W - 110, midY(ui->m_btnWait));
    } else {
        ui->m_progressBar->setGeometry(310, midY(ui->m_progressBar), W - 530, ui->m_progressBar->height());
        ui->m_labVideoName->resize(180, ui->m_labVideoName->height());
        ui->m_labWait->move(W - 210, midY(ui->m_labWait));
        ui->m_labAnlyzing->move(W - 210, midY(ui->m_labAnlyzing));
        ui->m_labDownInfo->setGeometry(W - 210, (H - ui->m_labWait->height()) / 2 + 2, 100, ui->m_labDownInfo->height());
    }
    refitTexts();
    QWidget::resizeEvent(event);
}

void VideoProgressBar::paintEvent(QPaintEvent*)
{
    const QImage sprite(m_barHeightMax ? imagePath("/image/Videoprogress_bg.png")
                                       : imagePath("/image/small_Videoprogress_bg.png"));
    if (sprite.isNull())
        return;
    const int q = sprite.width() / 4;
    int k = 0;
    if (m_mouseState == PRO_MOUSE_HOVER)
        k = 1;
    else if (m_mouseState == PRO_MOUSE_PRESSED)
        k = 2;
    QPainter p(this);
    // Exactly one frame: q columns from k * q.
    p.drawImage(QRect(0, 0, width(), height()), sprite, QRect(k * q, 0, q, sprite.height()));
}

void VideoProgressBar::mousePressEvent(QMouseEvent* event)
{
    if (m_mouseState != PRO_MOUSE_PRESSED) {
        m_mouseState = PRO_MOUSE_PRESSED;
        repaint();
    }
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
    ui->m_labFail->setBtnText(tr("Failed"));
    ui->m_labWait->setBtnText(tr("Waiting"));
    ui->m_labAnlyzing->setText(tr("Analyzing"));
}

QString VideoProgressBar::getURL() const
{
    return m_task.url;
}

bool VideoProgressBar::getIsRtmpDownload() const
{
    return m_isRtmp;
}

void VideoProgressBar::setPause()
{
    OnBtnPause();
}

void VideoProgressBar::setStart()
{
    OnBtnStart();
}

bool VideoProgressBar::controlsHeld() const
{
    return m_holdTimer->isActive();
}

QString VideoProgressBar::downInfoText() const
{
    return ui->m_labDownInfo->text();
}

float VideoProgressBar::progressValue() const
{
    return ui->m_progressBar->getValue();
}

void VideoProgressBar::adoptDownloaderForTesting(IDownload* downloader)
{
    startDownloader(downloader, false);
}

// ---------------------------------------------------------------------------
// The task's road

void VideoProgressBar::makeWorker()
{
    m_downingAnalyThread = new DownloadingAnalyThread();
    m_downingAnalyThread->setUrl(m_task.url);
    // The worker waits for the answer on its own thread; the window never
    // blocks it, and a cancelled worker no longer waits.
    connect(m_downingAnalyThread, &DownloadingAnalyThread::showLoginDlg, this, &VideoProgressBar::OnShow);
    connect(m_downingAnalyThread, &DownloadingAnalyThread::emitAnalysisOK, this, &VideoProgressBar::AnalysisOK);
    connect(m_downingAnalyThread, &DownloadingAnalyThread::emitCombinFinish, this, &VideoProgressBar::combinDone);
}

void VideoProgressBar::startAnalysis()
{
    if (!m_downingAnalyThread)
        makeWorker();
    m_loginCancelled = false;
    if (!m_downingAnalyThread->Start())
        failAnalysis();
}

// Lets go of the worker: it is cancelled, reports nothing more to the row, and
// the reaper deletes it once its run has ended.
DownloadingAnalyThread* VideoProgressBar::detachWorker()
{
    DownloadingAnalyThread* worker = m_downingAnalyThread;
    m_downingAnalyThread = nullptr;
    m_loginRequested = false;
    m_loginAsker = nullptr;
    m_joining = false;
    if (worker) {
        disconnect(worker, nullptr, this, nullptr);
        worker->Cancel();
    }
    return worker;
}

void VideoProgressBar::abandonWorker()
{
    if (DownloadingAnalyThread* worker = detachWorker())
        TaskReaper::instance()->retire(nullptr, worker, QStringList(), QString());
}

void VideoProgressBar::closeOpenDialog()
{
    if (m_openDialog)
        m_openDialog->reject();
}

void VideoProgressBar::setURL(QString url)
{
    setProgressState(PROGRESS_ANALYSING);
    ui->m_labVideoName->setTextEx(url);
    m_task.url = url;
    startAnalysis();
}

void VideoProgressBar::OnShow()
{
    // A request of a worker this row has let go of is not the user's business.
    DownloadingAnalyThread* asking = qobject_cast<DownloadingAnalyThread*>(sender());
    if (!asking || asking != m_downingAnalyThread || m_loginRequested)
        return;
    m_loginRequested = true;
    m_loginAsker = asking;
    queueDialog(true);
}

// The rows' login and choice dialogs show one at a time, each from the event
// loop: many analyses ending together never stack dialogs or hold the window.
void VideoProgressBar::queueDialog(bool login)
{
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
    static bool s_running = false;
    if (s_running)
        return;
    QList<DialogRequest>& queue = dialogQueue();
    while (!queue.isEmpty()) {
        const DialogRequest next = queue.takeFirst();
        if (!next.row || next.row->m_ended)
            continue;
        s_running = true;
        if (next.login)
            next.row->runLoginDialog();
        else
            next.row->runChoiceDialog();
        s_running = false;
        if (!queue.isEmpty())
            QTimer::singleShot(0, qApp, &VideoProgressBar::runDialogs);
        return;
    }
}

void VideoProgressBar::runLoginDialog()
{
    DownloadingAnalyThread* asking = m_downingAnalyThread;
    if (!asking || m_loginAsker != asking)
        return;
    m_loginAsker = nullptr;
    m_loginRequested = false;
    QString name;
    QString password;
    bool ok = false;
    QPointer<VideoProgressBar> self(this);
    {
        LoginYouTuBeDialog dialog;
        dialog.setPageUrl(m_task.url);
        m_openDialog = &dialog;
        ok = dialog.exec() == LoginYouTuBeDialog::RESULT_OK;
        if (ok) {
            name = dialog.GetUerName();
            password = dialog.GetPwd();
        }
        dialog.clearTexts();
    }
    if (!self)
        return;
    m_openDialog = nullptr;
    if (asking != m_downingAnalyThread)
        return;
    // Closing the dialog or Cancel is a cancel, not an empty login.
    m_loginCancelled = !ok;
    if (ok)
        m_downingAnalyThread->setLoginInfo(name, password);
    else
        m_downingAnalyThread->setLoginCancelled();
    name.fill(QLatin1Char(' '));
    password.fill(QLatin1Char(' '));
}

void VideoProgressBar::releaseInfo(VideoInfo*& info)
{
    if (!info)
        return;
    if (IVideoPlugins* plugins = SingleVideoPluginsHandle::getInstance()->VideoPlugins())
        plugins->ReleaseVideoInfo(&info);
    info = nullptr;
}

void VideoProgressBar::clearResources()
{
    qDeleteAll(m_resouredList);
    m_resouredList.clear();
}

void VideoProgressBar::failAnalysis()
{
    m_analysisFailed = true;
    setProgressState(PROGRESS_FAILED);
    emit emitTaskChanged();
}

void VideoProgressBar::setOutputPath(const QString& path)
{
    if (path == m_outputPath)
        return;
    OutputPathReservations::release(m_outputPath);
    m_outputPath = path;
    OutputPathReservations::reserve(m_outputPath);
}

void VideoProgressBar::AnalysisOK(VideoInfo* info, int state, QList<unsigned long> size)
{
    Q_UNUSED(size);
    if (!m_downingAnalyThread || sender() != m_downingAnalyThread) {
        releaseInfo(info);
        return;
    }
    const bool paused = m_progressState == PROGRESS_ANALYSIS_PAUSED;

    if (state != 0 || !info) {
        releaseInfo(info);
        if (state == -2 && !m_loginCancelled) {
            m_analysisFailed = true;
            setProgressState(PROGRESS_FAILED);
            QPointer<VideoProgressBar> self(this);
            ShowMessage(tr("Login failed, Please check your user name or password!"), QString(), 0x12);
            if (self)
                emit emitDelete();
            return;
        }
        // Any other failure, a cancelled login and a missing record leave a
        // failed row that Refresh analyses again.
        failAnalysis();
        return;
    }
    if (info->size == 0) {
        releaseInfo(info);
        QPointer<VideoProgressBar> self(this);
        ShowMessage(tr("Cannot paste the video URL, please copy it again."), QString(), 0x12);
        if (self)
            emit emitDelete();
        return;
    }

    const qint64 previousTotal = m_task.totalSize;
    m_task.totalSize = info->size;
    const QString extension = DownloadNaming::cleanExtension(QString::fromUtf8(info->extension ? info->extension : ""));
    const QString title = DownloadNaming::cleanTitle(QString::fromUtf8(info->title ? info->title : ""), extension);
    clearResources();
    m_resouredList.append(new ResourcedItem(title, extension, info->size));

    if (!m_task.local.isEmpty() && !m_outputPath.isEmpty()) {
        // A later analysis: the task keeps its output path and its name.
        IDownload* downloader = CreateDownloadObject(info, m_outputPath);
        releaseInfo(info);
        if (!downloader) {
            failAnalysis();
            return;
        }
        // Pieces of a download whose shape changed would be resumed with the
        // wrong bytes: they start again.
        QStringList stale;
        if (m_downloader)
            stale = m_downloader->GetFileList();
        if (!stale.isEmpty() && (previousTotal != m_task.totalSize || stale != downloader->GetFileList())) {
            for (const QString& f : stale)
                QFile::remove(f);
        }
        if (m_downloader)
            retireDownloader(false);
        m_task.local = m_outputPath;
        startDownloader(downloader, !paused);
        setProgressState(paused ? PROGRESS_DOWNLOAD_PAUSED : PROGRESS_DOWNLOADING);
        if (!paused)
            m_timer->start(1000);
        emit emitTaskChanged();
        return;
    }

    // The first analysis: the user chooses the entry and the folder, when
    // no other dialog is showing.
    releaseInfo(m_pendingInfo);
    m_pendingInfo = info;
    queueDialog(false);
}

void VideoProgressBar::runChoiceDialog()
{
    VideoInfo* info = m_pendingInfo;
    m_pendingInfo = nullptr;
    if (!info || m_resouredList.isEmpty())
        return;
    const QString title = m_resouredList.first()->name;
    const QString extension = m_resouredList.first()->type;
    QPointer<VideoProgressBar> self(this);
    QString folder;
    {
        VideoResourceDialog dialog;
        dialog.setResoured(&m_resouredList);
        dialog.setURL(m_task.url);
        m_openDialog = &dialog;
        dialog.exec();
        if (!self || m_ended) {
            // The task ended while the user was choosing.
            releaseInfo(info);
            return;
        }
        m_openDialog = nullptr;
        m_resourceIndex = dialog.getIndex();
        folder = normalisedDownloadFolder(dialog.getDownPath());
    }
    if (m_resourceIndex == -1) {
        releaseInfo(info);
        m_analysisFailed = true;
        setProgressState(PROGRESS_FAILED);
        OnBtnDelete();
        return;
    }
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        releaseInfo(info);
        failAnalysis();
        ShowMessage(tr("The folder \"%1\" cannot be created or written.").arg(folder), QString(), 0x12);
        return;
    }

    // A row paused while the user chose starts paused.
    const bool paused = m_progressState == PROGRESS_ANALYSIS_PAUSED;
    setOutputPath(DownloadNaming::uniqueOutputPath(folder, title, extension, OutputPathReservations::all()));
    ui->m_labVideoName->setTextEx(QFileInfo(m_outputPath).fileName());
    ui->m_labUrlIcon->setPixmap(QPixmap(imagePath("/image/icon_youtube.png")));
    m_task.local = m_outputPath;
    IDownload* downloader = CreateDownloadObject(info, m_outputPath);
    releaseInfo(info);
    if (!downloader) {
        failAnalysis();
        return;
    }
    setProgressState(paused ? PROGRESS_DOWNLOAD_PAUSED : PROGRESS_DOWNLOADING);
    startDownloader(downloader, !paused);
    if (!paused)
        m_timer->start(1000);
    emit emitTaskChanged();
}

void VideoProgressBar::startDownloader(IDownload* downloader, bool startNow)
{
    m_downloader = downloader;
    m_isRtmp = !downloader->CanBeSuspend();
    m_joining = false;
    connect(downloader, &IDownload::DownloadFinish, this, &VideoProgressBar::downOK);
    if (startNow) {
        m_notStarted = false;
        downloader->start(QThread::InheritPriority);
    } else {
        m_notStarted = true;
    }
}

// Lets go of the downloader: its result no longer reaches the row, it is told
// to stop, and the reaper deletes it once its thread has ended.
IDownload* VideoProgressBar::detachDownloader()
{
    IDownload* downloader = m_downloader;
    m_downloader = nullptr;
    if (downloader) {
        disconnect(downloader, nullptr, this, nullptr);
        downloader->Stop();
    }
    return downloader;
}

void VideoProgressBar::retireDownloader(bool removeFiles)
{
    if (!m_downloader)
        return;
    QStringList files;
    QString reservation;
    if (removeFiles) {
        files = m_downloader->GetFileList();
        if (!m_outputPath.isEmpty() && !files.contains(m_outputPath))
            files << m_outputPath;
        // The name stays held until its files are gone.
        reservation = m_outputPath;
    }
    IDownload* downloader = detachDownloader();
    TaskReaper::instance()->retire(downloader, nullptr, files, reservation);
}

void VideoProgressBar::downOK(tagDownloadResult result)
{
    if (!m_downloader || sender() != m_downloader)
        return;
    qDebug("vorek ----------- %d", int(result));
    switch (result) {
    case DOWNLOAD_RESULT_OK:
        m_reanalyseCount = 0;
        startJoin();
        break;
    case DOWNLOAD_RESULT_FAILED:
        m_downloadFailed = true;
        setProgressState(PROGRESS_FAILED);
        emit emitTaskChanged();
        break;
    case DOWNLOAD_RESULT_REANALYSE:
        if (++m_reanalyseCount > kMaxReanalyse) {
            // The site keeps sending the task back: it fails, and Refresh
            // tries again from a fresh analysis.
            m_reanalyseCount = 0;
            failAnalysis();
            break;
        }
        // A task the user paused stays paused: the new analysis runs, and
        // its downloader waits for the user's start.
        setProgressState(m_progressState == PROGRESS_DOWNLOAD_PAUSED ? PROGRESS_ANALYSIS_PAUSED : PROGRESS_ANALYSING);
        startAnalysis();
        break;
    }
}

void VideoProgressBar::startJoin()
{
    if (!m_downloader)
        return;
    if (!m_downingAnalyThread)
        makeWorker();
    m_joining = true;
    m_joinFailed = false;
    m_downingAnalyThread->combineFiles(m_outputPath, m_downloader->GetFileList());
}

void VideoProgressBar::combinDone(bool success)
{
    if (!m_downingAnalyThread || sender() != m_downingAnalyThread || !m_joining)
        return;
    m_joining = false;
    if (!success) {
        m_joinFailed = true;
        setProgressState(PROGRESS_FAILED);
        emit emitTaskChanged();
        return;
    }
    // The task is over: its output file belongs to the Downloaded list now.
    m_timer->stop();
    m_ended = true;
    abandonWorker();
    IDownload* downloader = m_downloader;
    m_downloader = nullptr;
    if (downloader) {
        disconnect(downloader, nullptr, this, nullptr);
        TaskReaper::instance()->retire(downloader, nullptr, QStringList(), QString());
    }
    OutputPathReservations::release(m_outputPath);
    emit emitDowningOK(m_outputPath);
}

void VideoProgressBar::showDownInfo(qint64 received, qint64 total, qint64 speed, bool elide)
{
    const QString totalText = total > 0 ? QOvanUtil::size2String(static_cast<unsigned long long>(total))
                                        : VideoResourceModel::tr("Unknown");
    const QString text = QStringLiteral("%1/%2 - %3/s")
                             .arg(QOvanUtil::size2String(static_cast<unsigned long long>(qMax<qint64>(received, 0))),
                                  totalText,
                                  QOvanUtil::size2String(static_cast<unsigned long long>(qMax<qint64>(speed, 0))));
    if (elide)
        ui->m_labDownInfo->setTextEx(text);
    else
        ui->m_labDownInfo->setText(text);
}

void VideoProgressBar::timerDone()
{
    if (!m_downloader)
        return;
    const qint64 p = m_downloader->Progress();
    const qint64 t = m_downloader->Totol();
    if (t > 0) {
        const double value = qBound(0.0, double(p) * 100.0 / double(t), 100.0);
        ui->m_progressBar->setValue(float(value));
    } else if (p <= 0) {
        return;
    }
    showDownInfo(p, t, m_downloader->Speed(), true);
}

// ---------------------------------------------------------------------------
// Controls

void VideoProgressBar::holdControls()
{
    ui->m_btnPause->setEnabled(false);
    ui->m_btnStart->setEnabled(false);
    m_holdTimer->start(kControlHoldMs);
}

void VideoProgressBar::OnBtnPause()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PAUSE_DOWNLOAD, false, 0, nullptr);
    // Only a running task pauses.
    if (m_progressState != PROGRESS_ANALYSING && m_progressState != PROGRESS_DOWNLOADING)
        return;
    if (m_isRtmp && m_downloader) {
        QPointer<VideoProgressBar> self(this);
        const int answer = ShowMessage(tr("This video does not support breakpoint continuingly.  Are you sure you want to cancel?"),
                                       tr("Warning"), 0x400);
        if (!self || answer != QMessageBox::Yes)
            return;
        // The partial file goes once the transfer has really ended; Refresh
        // analyses the address again.
        retireDownloader(true);
        m_isRtmp = false;
        m_timer->stop();
        m_analysisFailed = true;
        setProgressState(PROGRESS_FAILED);
        emit emitTaskChanged();
        return;
    }
    ui->m_btnPause->hide();
    ui->m_btnStart->show();
    if (m_progressState == PROGRESS_DOWNLOADING)
        setProgressState(PROGRESS_DOWNLOAD_PAUSED);
    else if (m_progressState == PROGRESS_ANALYSING)
        setProgressState(PROGRESS_ANALYSIS_PAUSED);
    const QString info = ui->m_labDownInfo->text();
    const int dash = info.lastIndexOf(QLatin1Char('-'));
    ui->m_labDownInfo->setText(dash >= 0 ? info.left(dash) : info);
    m_timer->stop();
    if (m_downloader) {
        m_downloader->Suspend();
        holdControls();
    }
    emit emitTaskChanged();
}

void VideoProgressBar::OnBtnStart()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_RESUME_DOWNLOAD, false, 0, nullptr);
    // Only a paused task resumes.
    if (m_progressState != PROGRESS_ANALYSIS_PAUSED && m_progressState != PROGRESS_DOWNLOAD_PAUSED)
        return;
    ui->m_btnPause->show();
    ui->m_btnStart->hide();
    if (m_progressState == PROGRESS_DOWNLOAD_PAUSED)
        setProgressState(PROGRESS_DOWNLOADING);
    else if (m_progressState == PROGRESS_ANALYSIS_PAUSED)
        setProgressState(PROGRESS_ANALYSING);
    if (m_downloader && m_joining) {
        // Every piece is on disk and being joined: the transfer is over and
        // must not run again under the join.
        m_timer->start(1000);
    } else if (m_downloader) {
        if (m_notStarted || !m_downloader->isRunning()) {
            m_notStarted = false;
            m_downloader->Resume();
            if (!m_downloader->isRunning())
                m_downloader->start(QThread::InheritPriority);
        } else {
            m_downloader->Resume();
            holdControls();
        }
        m_timer->start(1000);
    } else if (m_downingAnalyThread) {
        qDebug("m_downingAnalyThread->resume()");
    }
    emit emitTaskChanged();
}

void VideoProgressBar::OnBtnRefresh()
{
    if (m_analysisFailed) {
        setProgressState(PROGRESS_ANALYSING);
        m_analysisFailed = false;
        m_reanalyseCount = 0;
        startAnalysis();
    } else if (m_downloadFailed) {
        setProgressState(PROGRESS_DOWNLOADING);
        m_downloadFailed = false;
        if (m_downloader && !m_downloader->isRunning()) {
            m_notStarted = false;
            // A task that failed while paused would otherwise start suspended
            // and show "downloading" for ever.
            m_downloader->Resume();
            m_downloader->start(QThread::InheritPriority);
        }
        m_timer->start(1000);
    } else if (m_joinFailed) {
        setProgressState(PROGRESS_DOWNLOADING);
        m_joinFailed = false;
        startJoin();
    }
}

void VideoProgressBar::endTask()
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer->stop();
    closeOpenDialog();
    releaseInfo(m_pendingInfo);
    // The task's files go once its transfer and a join in progress have
    // ended; the name stays held until then.
    QStringList files = m_downloader ? m_downloader->GetFileList() : QStringList();
    if (!m_outputPath.isEmpty() && !files.contains(m_outputPath))
        files << m_outputPath;
    DownloadingAnalyThread* worker = detachWorker();
    IDownload* downloader = detachDownloader();
    TaskReaper::instance()->retire(downloader, worker, files, m_outputPath);
    OutputPathReservations::release(m_outputPath);
}

void VideoProgressBar::OnBtnDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_DOWNLOAD, false, 0, nullptr);
    if (Preferences::Instance()->GetUserPreferences(KEY_SHOW_DELETE_TIP).toBool()) {
        QPointer<VideoProgressBar> self(this);
        DeleteTipDialog tip;
        tip.SetDeleteCount(1);
        const int answer = tip.exec();
        if (!self || answer == 0)
            return;
    }
    endTask();
    emit emitDelete();
}

// ---------------------------------------------------------------------------
// Restoring and saving

void VideoProgressBar::InitTaskStruct(tagDownloadTask task)
{
    m_task.url = task.url;
    m_task.local = task.local;
    m_task.state = task.state;
    m_task.totalSize = task.totalSize;
    m_task.subItems = task.subItems;

    // Only a stored download with pieces of its own output can be resumed;
    // anything else is analysed again.
    QStringList urls;
    QStringList files;
    qint64 received = 0;
    for (const tagDownloadSubItem& sub : task.subItems) {
        urls << sub.url;
        files << sub.local;
        received += sub.ReciveSize;
    }
    bool resumable = task.state == QLatin1String("Download") && !task.local.isEmpty()
        && QDir::isAbsolutePath(task.local) && !urls.isEmpty();
    for (const QString& f : files) {
        if (!resumable)
            break;
        resumable = f == task.local || DownloadNaming::isPieceFileOf(f, task.local);
    }
    if (!resumable) {
        // Analysed again from the start, the user choosing the folder again:
        // a stored path is not taken on trust.
        m_task.subItems.clear();
        m_task.local.clear();
        InitTaskUrl(task.url);
        return;
    }

    setProgressState(PROGRESS_DOWNLOAD_PAUSED);
    if (task.totalSize > 0)
        ui->m_progressBar->setValue(float(qBound(0.0, double(received) * 100.0 / double(task.totalSize), 100.0)));
    m_notStarted = true;
    showDownInfo(received, task.totalSize, 0, false);
    setOutputPath(QDir::cleanPath(task.local));
    IDownload* downloader = CreateDownloadObject(urls, files);
    if (downloader)
        startDownloader(downloader, false);
    ui->m_labVideoName->setTextEx(QFileInfo(m_outputPath).fileName());
}

void VideoProgressBar::InitTaskUrl(QString url)
{
    m_analysisFailed = true;
    m_task.url = url;
    ui->m_labVideoName->setTextEx(url);
    if (!m_downingAnalyThread)
        makeWorker();
    setProgressState(PROGRESS_FAILED);
}

tagDownloadTask VideoProgressBar::GetTaskStruct()
{
    const QStringList files = m_downloader ? m_downloader->GetFileList() : QStringList();
    const QStringList urls = m_downloader ? m_downloader->GetUrlList() : QStringList();
    // A transfer that cannot resume (no addresses to fetch again) is stored
    // for a new analysis.
    if (m_downloader && !files.isEmpty() && !urls.isEmpty()) {
        m_task.state = QStringLiteral("Download");
        m_task.subItems.clear();
        const int n = qMin(files.size(), urls.size());
        for (int i = 0; i < n; ++i) {
            tagDownloadSubItem sub;
            sub.url = urls.at(i);
            sub.local = files.at(i);
            const QFileInfo fi(sub.local);
            sub.ReciveSize = fi.exists() ? fi.size() : 0;
            m_task.subItems.append(sub);
        }
    } else {
        m_task.state = QStringLiteral("Analysis");
        if (!m_downloader || urls.isEmpty())
            m_task.subItems.clear();
    }
    return m_task;
}

bool VideoProgressBar::MainWindowExit()
{
    m_timer->stop();
    abandonWorker();
    if (m_downloader && m_downloader->isRunning()) {
        // The task is stored as it stands; its transfer ends without a result.
        disconnect(m_downloader, &IDownload::DownloadFinish, this, &VideoProgressBar::downOK);
        m_downloader->Stop();
    }
    return true;
}
