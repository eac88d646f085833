#include "playerwidget.h"
#include "ui_playerwidget.h"

#include "MediaCore.h"
#include "apppaths.h"
#include "csingleuserlog.h"
#include "enginepicture.h"
#include "framelesschrome.h"
#include "playerrules.h"
#include "playlistwidget.h"
#include "preferences.h"
#include "qovanutil.h"
#include "qvideoshowwidget.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <limits>

PlayerWidget* PlayerWidget::s_playerWidget = nullptr;
bool PlayerWidget::s_resizeVideo = true;

namespace {

// The paused picture's refresh: quick right after a seek, slow otherwise.
const int kPausedQuickMs = 50;
const int kPausedQuickRefreshes = 10;
const int kPausedSlowMs = 250;

const char kOpenFilter[] =
    "*.mp4 *.avi *.wmv *.flv *.mov *.3gp *.3gp2 *.ts *.dv *.f4v *.mpg *.mkv *.m4v *.vob *.asf *.divx *.flac "
    "*.mka *.mp3 *.swf *.trp *.vimeo *.vivaz *.vivid *.wav *.wii *.wma";

QRect desktopGeometry()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1600, 1000);
}

QRect availableGeometry()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1600, 1000);
}

} // namespace

PlayerWidget* PlayerWidget::GetPlayer()
{
    if (!s_playerWidget)
        s_playerWidget = new PlayerWidget(nullptr);
    return s_playerWidget;
}

PlayerWidget::PlayerWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PlayerWidget)
    , m_drag(1, std::numeric_limits<int>::max()) // any row below the top edge
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("PlayerWidget"));
    setWindowIcon(QIcon(AppPaths::resource(QStringLiteral("/image/IPAD_128.png"))));
    setWindowTitle(tr("Player"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setLayout(ui->m_VLayout); // taken over from the form's container
    delete ui->layoutWidget;
    ui->layoutWidget = nullptr;
    resize(990, 650);
    setMinimumSize(860, 565);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    setMouseTracking(true);

    QFont nameFont(QStringLiteral("Tahoma"));
    nameFont.setPointSize(10);
    ui->m_videoNameLab->setFont(nameFont);
    ui->m_videoNameLab->setAlignment(Qt::AlignCenter);
    ui->m_videoNameLab->setTextFormat(Qt::PlainText);
    QPalette namePal = ui->m_videoNameLab->palette();
    namePal.setColor(QPalette::Active, QPalette::WindowText, Qt::white);
    namePal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::white);
    namePal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    ui->m_videoNameLab->setPalette(namePal);
    ui->m_videoNameLab->setFixedSize(541, 20);

    Init();
    InitBtn();
    InitConnect();
}

PlayerWidget::~PlayerWidget()
{
    m_progressTimer->stop();
    m_frameTimer->stop();
    if (m_player) {
        // No frame reaches the pane once these have returned.
        Player_Close(m_player);
        Player_Release(m_player);
        m_player = 0;
    }
    // Nothing may reach this window through GetPlayer() once it is gone.
    if (s_playerWidget == this)
        s_playerWidget = nullptr;
    delete ui;
}

void PlayerWidget::Init()
{
    m_player = Player_Create(27);
    Player_SetAudioVolume(m_player, m_volume);
    ui->m_playBtnWidget->setVolume(50);
    ui->m_btnMax->installEventFilter(this);
    m_progressTimer = new QTimer(this);
    m_frameTimer = new QTimer(this);
    m_topPixmap = QPixmap(AppPaths::resource(QStringLiteral("/image/PlayerImage/top.png")));
    m_bottomPixmap = QPixmap(AppPaths::resource(QStringLiteral("/image/PlayerImage/bottom.PNG")));
    ui->m_labWinIcon->setPixmap(QPixmap(AppPaths::resource(QStringLiteral("/image/PlayerImage/IPAD.png"))));
    ui->m_btnClose->move(10, 8);
    ui->m_btnMin->move(30, 8);
    ui->m_btnMax->move(50, 8);
    ui->m_labPlayer->hide();
    ui->m_labWinIcon->hide();
    // Nothing is open yet: no picture, no full window, no seeking.
    ui->m_videoWidget->hide();
    ui->m_playBtnWidget->setBtnScreenEnable(false);
}

void PlayerWidget::InitBtn()
{
    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    ui->m_btnMin->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_min.png")));
    ui->m_btnMax->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_BIG.png")));
}

void PlayerWidget::InitConnect()
{
    connect(ui->m_btnMax, &QPushButton::clicked, this, &PlayerWidget::OnBtnMax);
    connect(ui->m_btnMin, &QPushButton::clicked, this, &PlayerWidget::OnBtnMin);
    connect(ui->m_btnClose, &QPushButton::clicked, this, &PlayerWidget::OnBtnClose);
    connect(ui->m_videoWidget, &VideoImageWindow::emitFullScreen, this, &PlayerWidget::repondFullScreen);
    connect(ui->m_videoWidget, &VideoImageWindow::emitShowBtn, this, &PlayerWidget::ShowPlayBtn);
    connect(ui->m_videoWidget, &VideoImageWindow::emitPlayOrPause, this, &PlayerWidget::VideoWidgetPress);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnBack, this, &PlayerWidget::OnBtnBack);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnFast, this, &PlayerWidget::OnBtnFast);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnFullScreen, this, &PlayerWidget::OnBtnFullScreen);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnListset, this, &PlayerWidget::OnBtnListset);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnNextVideo, this, &PlayerWidget::OnBtnNextVideo);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnPreVideo, this, &PlayerWidget::OnBtnPreVideo);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnOpenFloder, this, &PlayerWidget::OnBtnOpenFile);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnPause, this, &PlayerWidget::OnBtnPause);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnPlay, this, &PlayerWidget::OnBtnPlay);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnSnapshoot, this, &PlayerWidget::OnBtnSnapshoot);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnStop, this, &PlayerWidget::OnBtnStop);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::emitBtnVolume, this, &PlayerWidget::OnBtnVolume);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::sendProgressValue, this, &PlayerWidget::ProgressValueChange);
    connect(ui->m_playBtnWidget, &PlayBtnWidget::sendVolumeValue, this, &PlayerWidget::VolumeValueChange);
    connect(ui->m_playListWidget, &PlayListWidget::emitDeleteVideo, this, &PlayerWidget::DeleteVideo);
    connect(ui->m_playListWidget, &PlayListWidget::emitPlayVideo, this, &PlayerWidget::PlayVideoFile);
    connect(m_progressTimer, &QTimer::timeout, this, &PlayerWidget::UpdateTime);
    connect(m_frameTimer, &QTimer::timeout, this, &PlayerWidget::UpdataScreen);
}

void PlayerWidget::StartPlayVideo(QString path)
{
    if (path.isEmpty())
        return;
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PLAY, false, 0, nullptr);
    ui->m_playListWidget->AddOneVideo(path);
}

// ------------------------------------------------------------------ playback

void PlayerWidget::StartTimersPlaying()
{
    m_frameTimer->stop();
    m_progressTimer->start(500);
}

void PlayerWidget::PlayVideoFile(QString fileName)
{
    if (!m_player)
        return;
    if (!Player_IsCompleted(m_player))
        Player_Stop(m_player);
    ui->m_playBtnWidget->setProcessEnabledChange(true);
    ui->m_videoNameLab->setText(QFileInfo(fileName).fileName());

    const QByteArray utf8 = fileName.toUtf8();
    if (!Player_Open(m_player, utf8.constData())) {
        m_playState = StateStopped;
        ResetPlayback(false);
        return;
    }
    const bool video = Player_HasVideo(m_player) != 0;
    ui->m_videoWidget->setVisible(video);
    ui->m_playBtnWidget->setBtnScreenEnable(video);
    m_currentFile = fileName;
    if (m_maximized) {
        s_resizeVideo = false;
    } else if (s_resizeVideo && video) {
        // The first video sizes the window; a sound file leaves that to the next video.
        ResizeWIndow();
        s_resizeVideo = false;
    }
    if (!ui->m_videoWidget->isFullScreen())
        ResizeVideoWindow();
    Player_SetVideoFrameHandle(m_player, &VideoImageWindow::VideoFrameLoops, ui->m_videoWidget);
    Player_EnableVideoCropBorder(m_player, 0);
    if (Player_Play(m_player)) {
        Player_SetAudioVolume(m_player, m_muted ? 0 : m_volume);
        m_playState = StatePlaying;
        ui->m_playBtnWidget->VideoBeginPlay(true);
        // Without a known duration there is nothing to seek along.
        ui->m_playBtnWidget->setProcessEnabledChange(Player_GetDuration(m_player) > 0);
        StartTimersPlaying();
    } else {
        m_playState = StatePlayFailed;
        qDebug() << "error :---------Play Fail--------";
        ResetPlayback(false);
    }
}

void PlayerWidget::VideoWidgetPress()
{
    if (!m_player)
        return;
    if (m_playState == StatePlaying) {
        if (PausePlayback())
            ui->m_playBtnWidget->VideoBeginPlay(false);
        return;
    }
    if (Player_Play(m_player)) {
        m_playState = StatePlaying;
        StartTimersPlaying();
        ui->m_playBtnWidget->VideoBeginPlay(true);
    } else {
        m_playState = StatePlayFailed;
        qDebug() << "error :---------Play Fail--------";
        ui->m_playBtnWidget->VideoBeginPlay(false);
    }
}

bool PlayerWidget::PausePlayback()
{
    if (!Player_Pause(m_player)) {
        qDebug() << "error :---------Pause Fail--------";
        return false;
    }
    m_playState = StatePaused;
    m_pausedFrameTime = -1;
    m_frameTimer->start(kPausedQuickMs);
    m_progressTimer->stop();
    UpdateTime(); // the label shows where the picture stopped
    return true;
}

void PlayerWidget::OnBtnPause()
{
    if (!m_player)
        return;
    if (!PausePlayback()) {
        // The bar flipped its buttons already; show what is really going on.
        ui->m_playBtnWidget->VideoBeginPlay(m_playState == StatePlaying);
    }
}

void PlayerWidget::OnBtnPlay()
{
    if (!m_player)
        return;
    const bool video = Player_HasVideo(m_player) != 0;
    if (!video && !Player_HasAudio(m_player)) {
        ui->m_playBtnWidget->VideoFinished();
        return;
    }
    if (!Player_Play(m_player)) {
        // A failed play never shows as playing.
        m_playState = StatePlayFailed;
        qDebug() << "error :---------Play Fail--------";
        m_progressTimer->stop();
        m_frameTimer->stop();
        ui->m_playBtnWidget->VideoBeginPlay(false);
        return;
    }
    m_playState = StatePlaying;
    ui->m_videoWidget->setVisible(video);
    ui->m_playBtnWidget->setBtnScreenEnable(video);
    StartTimersPlaying();
    ui->m_playBtnWidget->setProcessEnabledChange(Player_GetDuration(m_player) > 0);
}

void PlayerWidget::OnBtnStop()
{
    if (!m_player)
        return;
    if ((!Player_HasVideo(m_player) && !Player_HasAudio(m_player)) || Player_IsCompleted(m_player))
        return;
    if (!Player_Stop(m_player)) {
        qDebug() << "error :---------Stop Fail--------";
        return;
    }
    m_playState = StateStopped;
    ResetPlayback(true);
}

void PlayerWidget::ResetPlayback(bool leaveFullWindow)
{
    ui->m_playBtnWidget->VideoFinished();
    m_progressTimer->stop();
    m_frameTimer->stop();
    if (leaveFullWindow && ui->m_videoWidget->isFullScreen()) {
        ui->m_videoWidget->showNormal();
        showNormal();
        ui->m_playBtnWidget->setDialogWindow(false);
        ui->m_playBtnWidget->OnBtnFullScreen();
        ui->m_playBtnWidget->show();
    }
    ui->m_videoWidget->hide();
    ui->m_playBtnWidget->setBtnScreenEnable(false);
    ui->m_playBtnWidget->setProcessValue(0);
    ui->m_playBtnWidget->setProcessEnabledChange(false);
}

void PlayerWidget::UpdateTime()
{
    if (!m_player)
        return;
    if (Player_IsCompleted(m_player)) {
        m_playState = StateFinished;
        qDebug() << "paly__finish---";
        m_progressTimer->stop();
        ResetPlayback(true);
        return;
    }
    const quint64 d = quint64(qMax<qint64>(0, Player_GetDuration(m_player)));
    const quint64 p = quint64(qMax<qint64>(0, Player_GetPlayTime(m_player)));
    double fraction = 0.0;
    if (!PlayerRules::progressFraction(p, d, &fraction))
        return;
    if (d < 1000) {
        // Unknown duration: the slider stays at the start and cannot seek.
        ui->m_playBtnWidget->setProcessEnabledChange(false);
        ui->m_playBtnWidget->setProcessValue(0);
        ui->m_playBtnWidget->setTimeLabel(QString());
        return;
    }
    ui->m_playBtnWidget->setProcessValue(fraction);
    ui->m_playBtnWidget->setTimeLabel(PlayerRules::timeLabelText(p, d));
}

void PlayerWidget::UpdataScreen()
{
    if (!m_player || !Player_HasVideo(m_player) || Player_IsCompleted(m_player))
        return;
    if (m_playState == StatePaused) {
        // A paused picture changes only when the user seeks. Refresh quickly
        // for half a second after the time moved, then look four times a
        // second: redrawing the same frame twenty times a second costs a
        // core with a software renderer.
        const qint64 t = Player_GetPlayTime(m_player);
        if (t != m_pausedFrameTime) {
            m_pausedFrameTime = t;
            m_pausedRefreshes = kPausedQuickRefreshes;
            if (m_frameTimer->interval() != kPausedQuickMs)
                m_frameTimer->start(kPausedQuickMs);
        }
        if (m_pausedRefreshes <= 0) {
            if (m_frameTimer->interval() != kPausedSlowMs)
                m_frameTimer->start(kPausedSlowMs);
            return;
        }
        --m_pausedRefreshes;
    }
    Player_ShowVideoFrame(m_player);
}

void PlayerWidget::OnBtnBack()
{
    if (!m_player || (m_playState != StatePlaying && m_playState != StatePaused))
        return;
    Player_Seek(m_player, qint64(PlayerRules::backTarget(quint64(qMax<qint64>(0, Player_GetPlayTime(m_player))))));
}

void PlayerWidget::OnBtnFast()
{
    if (!m_player || (m_playState != StatePlaying && m_playState != StatePaused))
        return;
    const quint64 p = quint64(qMax<qint64>(0, Player_GetPlayTime(m_player)));
    const quint64 d = quint64(qMax<qint64>(0, Player_GetDuration(m_player)));
    Player_Seek(m_player, qint64(PlayerRules::fastTarget(p, d)));
}

void PlayerWidget::ProgressValueChange(double x)
{
    if (!m_player)
        return;
    const quint64 d = quint64(qMax<qint64>(0, Player_GetDuration(m_player)));
    if (d == 0)
        return;
    Player_Seek(m_player, qint64(PlayerRules::sliderTarget(x, d)));
}

void PlayerWidget::VolumeValueChange(double x)
{
    m_volume = qBound(0, int(x * 100), 100);
    if (!ui->m_playBtnWidget->IsMute())
        Player_SetAudioVolume(m_player, m_volume);
}

void PlayerWidget::OnBtnVolume(bool flag)
{
    if (!m_player)
        return;
    m_muted = flag;
    if (m_muted) {
        Player_SetAudioVolume(m_player, 0);
        ui->m_playBtnWidget->setVolume(0);
    } else {
        Player_SetAudioVolume(m_player, m_volume);
        ui->m_playBtnWidget->setVolume(m_volume);
    }
}

// ------------------------------------------------------------------ list, files, snapshots

void PlayerWidget::OnBtnNextVideo()
{
    ui->m_playListWidget->NextVideoPlay();
}

void PlayerWidget::OnBtnPreVideo()
{
    ui->m_playListWidget->PreVideoPlay();
}

void PlayerWidget::DeleteVideo()
{
    OnBtnStop();
    if (m_player)
        Player_Close(m_player);
    // A file that had just ended (no stop was needed) leaves the window idle too.
    if (m_progressTimer->isActive() || m_frameTimer->isActive()) {
        m_playState = StateStopped;
        ResetPlayback(true);
    }
}

void PlayerWidget::OnBtnOpenFile()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QString(), QOvanUtil::getInstance()->LastOpenPath(), QLatin1String(kOpenFilter), nullptr,
        QFileDialog::DontUseNativeDialog);
    if (files.isEmpty())
        return;
    QOvanUtil::getInstance()->UpdateLastOpenPath(QFileInfo(files.first()).absolutePath());
    ui->m_playListWidget->AddVideos(files, false);
}

void PlayerWidget::OnBtnSnapshoot()
{
    if (!m_player || !Player_HasVideo(m_player)
        || (m_playState != StatePlaying && m_playState != StatePaused))
        return;
    const int info = Info_Create(3);
    const QByteArray utf8 = m_currentFile.toUtf8();
    Info_Open(info, utf8.constData());
    const unsigned char* buffer = Info_GetVideoImage(info, Player_GetPlayTime(m_player), 0, 0, 0);
    if (buffer) {
        const QImage picture = EnginePicture::fromBuffer(buffer, Info_GetVideoWidth(info), Info_GetVideoHeight(info));
        if (!picture.isNull()) {
            Preferences* prefs = Preferences::Instance();
            const QString format = prefs->GetUserPreferences(KEY_IMAGE_FORMAT).toString();
            const QString folder = prefs->GetUserPreferences(KEY_SNAPSHOT_PATH).toString();
            const QString name = PlayerRules::snapshotFileName(QDateTime::currentDateTime(), format);
            if (!QDir(folder).exists())
                QDir().mkpath(folder);
            const QString path = folder + QDir::separator() + name;
            const QByteArray formatName = format.toUtf8();
            if (!picture.save(path, formatName.constData()))
                qDebug() << "snapshot not saved:" << path;
        }
    }
    Info_Close(info);
    Info_Release(info);
}

// ------------------------------------------------------------------ window

void PlayerWidget::ResizeWIndow()
{
    if (!m_player)
        return;
    const QRect g = PlayerRules::videoWindowGeometry(Player_GetVideoWidth(m_player), Player_GetVideoHeight(m_player),
                                                     ui->m_playListWidget->width(), desktopGeometry().width(),
                                                     availableGeometry().height());
    setGeometry(g);
}

void PlayerWidget::ResizeVideoWindow()
{
    if (!m_player)
        return;
    const int listWidth = ui->m_playListWidget->isHidden() ? 0 : ui->m_playListWidget->width();
    // Moving a widget clears its full-screen bit, which is the pane's full-window flag.
    const bool flagged = ui->m_videoWidget->isFullScreen();
    ui->m_videoWidget->setGeometry(1, 30, width() - listWidth - 2, height() - ui->m_playBtnWidget->height() - 32);
    if (flagged && !ui->m_videoWidget->isFullScreen())
        ui->m_videoWidget->setWindowState(ui->m_videoWidget->windowState() | Qt::WindowFullScreen);
    ui->m_videoWidget->setVideoSize(Player_GetVideoWidth(m_player), Player_GetVideoHeight(m_player));
}

void PlayerWidget::OnBtnListset()
{
    ui->m_playListWidget->setVisible(ui->m_playListWidget->isHidden());
    ResizeVideoWindow();
}

void PlayerWidget::OnBtnMax()
{
    if (!m_maximized) {
        m_normalGeometry = geometry();
        setGeometry(0, 0, desktopGeometry().width(), availableGeometry().height());
    } else {
        setGeometry(m_normalGeometry);
    }
    m_cursorState = 0;
    ResizeVideoWindow();
    m_maximized = !m_maximized;
    ui->m_playBtnWidget->OnBtnFullScreen();
}

void PlayerWidget::OnBtnMin()
{
    showMinimized();
}

void PlayerWidget::OnBtnFullScreen()
{
    if (ui->m_videoWidget->isVisible())
        OnBtnMax();
}

void PlayerWidget::ShowPlayBtn(bool flag)
{
    ui->m_playBtnWidget->setVisible(flag);
}

void PlayerWidget::repondFullScreen()
{
    ui->m_playBtnWidget->OnBtnFullScreen();
    OnBtnMax();
}

void PlayerWidget::OnBtnClose()
{
    OnBtnStop();
    if (m_player)
        Player_Close(m_player);
    m_progressTimer->stop();
    m_frameTimer->stop();
    hide();
}

void PlayerWidget::closeEvent(QCloseEvent* e)
{
    QWidget::closeEvent(e);
    OnBtnClose();
}

bool PlayerWidget::HandleKey(int key)
{
    if (key == Qt::Key_Space) {
        ui->m_playBtnWidget->OnBtnPalyOrPause();
        return true;
    }
    if (key == Qt::Key_Escape) {
        // Escape leaves full window, however it was entered.
        if (ui->m_videoWidget->isFullScreen()) {
            ui->m_videoWidget->showNormal();
            repondFullScreen();
        } else if (m_maximized) {
            OnBtnMax();
        }
        return true;
    }
    return false;
}

bool PlayerWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->m_btnMax && event->type() == QEvent::KeyPress
        && HandleKey(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return QWidget::eventFilter(watched, event);
}

void PlayerWidget::keyPressEvent(QKeyEvent* e)
{
    if (!HandleKey(e->key()))
        QWidget::keyPressEvent(e);
}

void PlayerWidget::mousePressEvent(QMouseEvent* e)
{
    m_drag.press(e->globalPos(), geometry().topLeft(), e->button() == Qt::LeftButton);
    QWidget::mousePressEvent(e);
}

void PlayerWidget::mouseReleaseEvent(QMouseEvent* e)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(e);
}

void PlayerWidget::mouseDoubleClickEvent(QMouseEvent*)
{
    OnBtnMax();
}

void PlayerWidget::mouseMoveEvent(QMouseEvent* e)
{
    QWidget::mouseMoveEvent(e);
    const QPoint g = e->globalPos();
    if (!m_drag.isHeld() && !m_maximized) {
        m_cursorState = PlayerRules::resizeZone(geometry(), g, &m_edgeOffset);
        setCursor(FramelessChrome::cursorFor(m_cursorState));
    } else if (m_cursorState != 0) {
        // Every second move event resizes.
        const int before = m_moveCount++;
        if (before % 2 == 1)
            return;
        const QRect g2 = PlayerRules::resizeStep(m_cursorState, geometry(), g, m_edgeOffset, minimumSize(),
                                                 desktopGeometry().width(), availableGeometry().height());
        setGeometry(g2);
        ResizeVideoWindow();
        update();
        return;
    }
    QPoint topLeft;
    if (!m_maximized && m_drag.follow(g, &topLeft))
        move(topLeft);
}

void PlayerWidget::PlaceChildren()
{
    ui->m_videoNameLab->move((width() - ui->m_videoNameLab->width()) / 2, 4);
    ui->m_playBtnWidget->setGeometry(2, height() - ui->m_playBtnWidget->height() - 1, width() - 4,
                                 ui->m_playBtnWidget->height());
}

void PlayerWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    PlaceChildren();
    if (m_player && !ui->m_videoWidget->isHidden() && !ui->m_videoWidget->isFullScreen())
        ResizeVideoWindow();
}

void PlayerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int barHeight = ui->m_playBtnWidget->height();
    if (!m_topPixmap.isNull())
        p.drawPixmap(QRect(0, 0, width(), 30), m_topPixmap);
    if (!m_bottomPixmap.isNull())
        p.drawPixmap(QRect(0, height() - barHeight - 2, width(), barHeight + 2), m_bottomPixmap);
    p.setPen(QColor(19, 100, 116));
    p.drawRect(0, 0, width() - 1, height() - 1);
}
