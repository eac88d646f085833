/*
 * Drives a frameless player window as the view of one PlaybackSession: signals from the control
 * bar, the picture pane and the play list become calls on the session, and the session's signals
 * update the window. A file goes from the list's signal to PlayVideoFile, which starts an open
 * that ends later in FileOpened, where the window is sized, the pane shown and play begun. Stops,
 * ends and failed opens meet in ResetPlayback. Moving, edge resizing and maximizing are done here
 * from mouse events, with m_maximized, m_cursorState and m_drag deciding which applies.
 */
#include "playerwidget.h"

#include "ui_playerwidget.h"

#include "MediaCore.h"
#include "apppaths.h"
#include "csingleuserlog.h"
#include "enginepicture.h"
#include "framelesschrome.h"
#include "memoryrelease.h"
#include "playerrules.h"
#include "playlistwidget.h"
#include "preferences.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "qvideoshowwidget.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <limits>

PlayerWidget* PlayerWidget::s_playerWidget = nullptr;
// True until one file has used up the automatic window sizing in FileOpened. Being static, it is
// not set again by a new window.
bool PlayerWidget::s_resizeVideo = true;

namespace {

// Patterns separated by spaces make a single entry in the dialog; separate entries would need ";;"
// between them.
const char kOpenFilter[] =
    "*.mp4 *.avi *.wmv *.flv *.mov *.3gp *.3gp2 *.ts *.dv *.f4v *.mpg *.mkv *.m4v *.vob *.asf *.divx *.flac "
    "*.mka *.mp3 *.swf *.trp *.vimeo *.vivaz *.vivid *.wav *.wii *.wma";

// Callers take the width from here and the height from availableGeometry(), so a maximized window
// spans the full screen width but is only as high as the area the desktop leaves free. Without a
// primary screen both fall back to 1600 x 1000, so the size arithmetic never works on an empty
// rectangle.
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
    // Created without a lock, so calls belong on the GUI thread, as for any widget. The destructor
    // clears the pointer, and a call after that makes a new window.
    if (!s_playerWidget)
        s_playerWidget = new PlayerWidget(nullptr);
    return s_playerWidget;
}

PlayerWidget::PlayerWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PlayerWidget)
    , m_session(new PlaybackSession(this))
    , m_drag(1, std::numeric_limits<int>::max()) // any row below the top edge
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("PlayerWidget"));
    setWindowIcon(QIcon(AppPaths::resource(QStringLiteral("/image/IPAD_128.png"))));
    setWindowTitle(tr("Player"));
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setLayout(ui->m_VLayout); // taken over from the form's container
    // The container may go only now: setLayout() has moved the layout and the widgets in it to
    // this window. Deleted earlier, it would take them along as its children.
    delete ui->layoutWidget;
    ui->layoutWidget = nullptr;
    resize(990, 650);
    setMinimumSize(860, 565);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);
    // Without tracking, move events come only while a button is held, and mouseMoveEvent could not
    // show the resize cursor as the pointer passes over an edge.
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

    // Connections are made last, so whatever the widgets and the session emit while Init() sets
    // their starting values does not reach this window's slots.
    Init();
    InitBtn();
    InitConnect();
}

// The session is a child of this window and would otherwise be deleted in the base class
// destructor, after ui and this class's own members. Deleting it here takes it off the child list,
// so it is not deleted a second time.
PlayerWidget::~PlayerWidget()
{
    // No frame reaches the pane once the session has gone.
    delete m_session;
    m_session = nullptr;
    // Nothing may reach this window through GetPlayer() once it is gone.
    if (s_playerWidget == this)
        s_playerWidget = nullptr;
    // Frees only the structure of pointers; the widgets themselves are children of this window and
    // are deleted by the base class.
    delete ui;
}

void PlayerWidget::Init()
{
    // The session and the bar each keep a volume. Both start at 50 here and must be changed
    // together, or the bar shows a level that is not the one playing.
    m_session->setVolume(50);
    m_session->setFrameSink(ui->m_videoWidget);
    ui->m_playListWidget->setModel(m_session->playList());
    ui->m_playBtnWidget->setVolume(50);
    // A focused button takes Space as a click, which would maximize the window. The filter hands
    // the key to HandleKey first, so Space plays or pauses here too.
    ui->m_btnMax->installEventFilter(this);
    // The poll while playing is the session's timer, which the session alone
    // starts and stops. The paused-picture timer stays idle: the engine sends
    // the frame at a paused seek's target itself, so nothing starts it and it
    // is connected to nothing.
    m_frameTimer = new QTimer(this);
    m_frameTimer->setInterval(50);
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
    // The progress timer is the session's: its poll reports the position and the end.
    connect(m_session, &PlaybackSession::positionChanged, this, &PlayerWidget::ShowPosition);
    connect(m_session, &PlaybackSession::finished, this, &PlayerWidget::PlaybackFinished);
    connect(m_session, &PlaybackSession::openFinished, this, &PlayerWidget::FileOpened);
    // A saved snapshot shows nothing; only a failure is told.
    connect(m_session, &PlaybackSession::snapshotFailed, this, &PlayerWidget::SnapshotFailed);
}

void PlayerWidget::StartPlayVideo(QString path)
{
    // An empty path returns before the play is counted. Nothing is opened directly here: playback
    // starts when the list emits emitPlayVideo, which is connected to PlayVideoFile.
    if (path.isEmpty())
        return;
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PLAY, false, 0, nullptr);
    ui->m_playListWidget->AddOneVideo(path);
}

// ------------------------------------------------------------------ playback

void PlayerWidget::PlayVideoFile(QString fileName)
{
    // Holds only while the file is being opened: FileOpened sets the slider again from the
    // duration, and ResetPlayback disables it if the open fails. The name set below is not touched
    // by the reset, so it stays after a failure.
    ui->m_playBtnWidget->setProcessEnabledChange(true);
    ui->m_videoNameLab->setText(QFileInfo(fileName).fileName());
    // The file is opened off this thread; FileOpened goes on from there.
    if (!m_session->open(fileName))
        ResetPlayback(false);
}

// Second half of PlayVideoFile, run by the session's openFinished. The order matters: the window
// gets its size first, then the pane gets its place inside it, then the pane is shown, and only
// then does play start.
void PlayerWidget::FileOpened(const QString& fileName, bool ok)
{
    Q_UNUSED(fileName)
    if (!ok) {
        ResetPlayback(false);
        return;
    }
    const bool video = m_session->hasVideo();
    ui->m_playBtnWidget->setBtnScreenEnable(video);
    // An open in a maximized window uses up the first sizing as well, even for a sound file.
    // Resizing here would give the window another geometry while m_maximized still says it is
    // maximized.
    if (m_maximized) {
        s_resizeVideo = false;
    } else if (s_resizeVideo && video) {
        // The first video sizes the window; a sound file leaves that to the next video.
        ResizeWIndow();
        s_resizeVideo = false;
    }
    if (!ui->m_videoWidget->isFullScreen())
        ResizeVideoWindow();
    // Shown once it has its place: its surface is made and drawn once, at its size.
    ui->m_videoWidget->setVisible(video);
    if (m_session->play()) {
        ui->m_playBtnWidget->VideoBeginPlay(true);
        // Without a known duration there is nothing to seek along.
        ui->m_playBtnWidget->setProcessEnabledChange(m_session->duration() > 0);
    } else {
        qDebug() << "error :---------Play Fail--------";
        // The pane was made visible just above, so a refused play has to hide it again. False
        // keeps a full window as it is.
        ResetPlayback(false);
    }
}

void PlayerWidget::VideoWidgetPress()
{
    // A file on its way plays once open.
    if (m_session->isOpening())
        return;
    // The bar is told the new state only after the session has accepted it. A refused pause leaves
    // the bar as it was, while a refused play sets it to not playing.
    if (m_session->state() == PlaybackSession::StatePlaying) {
        if (PausePlayback())
            ui->m_playBtnWidget->VideoBeginPlay(false);
        return;
    }
    if (m_session->play()) {
        ui->m_playBtnWidget->VideoBeginPlay(true);
    } else {
        qDebug() << "error :---------Play Fail--------";
        ui->m_playBtnWidget->VideoBeginPlay(false);
    }
}

bool PlayerWidget::PausePlayback()
{
    if (!m_session->pause()) {
        qDebug() << "error :---------Pause Fail--------";
        return false;
    }
    return true;
}

void PlayerWidget::OnBtnPause()
{
    if (m_session->isOpening()) {
        // The file on its way plays once open: the bar shows that again.
        ui->m_playBtnWidget->VideoBeginPlay(true);
        return;
    }
    if (!PausePlayback()) {
        // The bar flipped its buttons already; show what is really going on.
        ui->m_playBtnWidget->VideoBeginPlay(m_session->state() == PlaybackSession::StatePlaying);
    }
}

void PlayerWidget::OnBtnPlay()
{
    if (m_session->isOpening())
        return;
    const bool video = m_session->hasVideo();
    // With neither picture nor sound there is nothing to play, so the bar, whose button was just
    // pressed, is put back to its finished state.
    if (!video && !m_session->hasAudio()) {
        ui->m_playBtnWidget->VideoFinished();
        return;
    }
    if (!m_session->play()) {
        // A failed play never shows as playing.
        qDebug() << "error :---------Play Fail--------";
        ui->m_playBtnWidget->VideoBeginPlay(false);
        return;
    }
    // Play may follow a stop or an end, where ResetPlayback hid the pane and disabled the
    // full-screen button and the slider. These lines bring back what the open file supports.
    ui->m_videoWidget->setVisible(video);
    ui->m_playBtnWidget->setBtnScreenEnable(video);
    ui->m_playBtnWidget->setProcessEnabledChange(m_session->duration() > 0);
}

void PlayerWidget::OnBtnStop()
{
    // When stop() returns false the window is left untouched. DeleteVideo therefore checks for a
    // file that is still active and does the reset itself.
    if (!m_session->stop())
        return;
    ResetPlayback(true);
}

void PlayerWidget::ResetPlayback(bool leaveFullWindow)
{
    ui->m_playBtnWidget->VideoFinished();
    // Asked while the pane is still in its state, before it is hidden below. A failed open passes
    // false, so the user stays in full window.
    if (leaveFullWindow && ui->m_videoWidget->isFullScreen()) {
        ui->m_videoWidget->showNormal();
        showNormal();
        ui->m_playBtnWidget->setDialogWindow(false);
        ui->m_playBtnWidget->OnBtnFullScreen();
        ui->m_playBtnWidget->show();
    }
    // Must come after showNormal(), which makes the pane visible again; hidden earlier, it would
    // reappear without a picture.
    ui->m_videoWidget->hide();
    ui->m_playBtnWidget->setBtnScreenEnable(false);
    ui->m_playBtnWidget->setProcessValue(0);
    ui->m_playBtnWidget->setProcessEnabledChange(false);
}

void PlayerWidget::UpdateTime()
{
    m_session->poll();
}

void PlayerWidget::PlaybackFinished()
{
    qDebug() << "paly__finish---";
    // The end of a file gets the same reset as a stop, full window included. No next file is
    // started from here.
    ResetPlayback(true);
}

void PlayerWidget::ShowPosition(qint64 positionUs, qint64 durationUs)
{
    // Negative times are raised to 0 before the unsigned conversion; -1 would otherwise become
    // 18446744073709551615 and count as an enormous duration.
    const quint64 d = quint64(qMax<qint64>(0, durationUs));
    const quint64 p = quint64(qMax<qint64>(0, positionUs));
    double fraction = 0.0;
    // A time under a millisecond is the start (after Back, or a seek to 0), shown as such.
    if (!PlayerRules::progressFraction(p, d, &fraction))
        fraction = 0.0;
    // Times are in microseconds, so a duration below one millisecond, such as 500, is handled as
    // unknown.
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
    // The current picture once more; the engine sends every new one itself.
    if (!m_session->hasVideo() || m_session->isCompleted())
        return;
    m_session->refreshFrame();
}

void PlayerWidget::OnBtnBack()
{
    m_session->back();
}

void PlayerWidget::OnBtnFast()
{
    m_session->fast();
}

void PlayerWidget::ProgressValueChange(double x)
{
    m_session->seekToFraction(x);
}

void PlayerWidget::VolumeValueChange(double x)
{
    // The fraction is cut to a whole percent and then held in range: 0.557 gives 55, and 1.2 gives
    // 120 and so 100.
    const int volume = qBound(0, int(x * 100), 100);
    m_session->setVolume(volume);
}

void PlayerWidget::OnBtnVolume(bool flag)
{
    m_session->setMuted(flag);
    // While muted the bar shows 0. On unmuting, the level is read from the session and not from
    // the bar, which no longer has it.
    ui->m_playBtnWidget->setVolume(flag ? 0 : m_session->volume());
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
    // A file that had just ended or was paused (no stop was needed) leaves the window idle too.
    const bool wasActive = m_session->isActive();
    // Closed only after isActive() was read, since the answer is about the file that goes away
    // here.
    m_session->close();
    if (wasActive)
        ResetPlayback(true);
}

void PlayerWidget::OnBtnOpenFile()
{
    const QStringList files = QFileDialog::getOpenFileNames(
        this, QString(), QOvanUtil::getInstance()->LastOpenPath(), QLatin1String(kOpenFilter), nullptr,
        QFileDialog::DontUseNativeDialog);
    // A cancelled dialog returns an empty list; returning here keeps the remembered folder as it
    // was, and first() is not called on an empty list.
    if (files.isEmpty())
        return;
    QOvanUtil::getInstance()->UpdateLastOpenPath(QFileInfo(files.first()).absolutePath());
    ui->m_playListWidget->AddVideos(files, false);
}

void PlayerWidget::OnBtnSnapshoot()
{
    // Without a picture or an active file the click is ignored silently; no message appears, as
    // that comes only from the session's snapshotFailed.
    if (!m_session->hasVideo() || !m_session->isActive())
        return;
    Preferences* prefs = Preferences::Instance();
    m_session->takeSnapshot(prefs->GetUserPreferences(KEY_SNAPSHOT_PATH).toString(),
                            prefs->GetUserPreferences(KEY_IMAGE_FORMAT).toString());
}

void PlayerWidget::SnapshotFailed(const QString& message)
{
    // One dialog is made at the first failure, reused for later ones and deleted with this window
    // as its child. It is not modal, so the player can still be used, and raise() brings it
    // forward if it was already open.
    if (!m_snapshotMessage) {
        m_snapshotMessage = new QMessageDlg(this);
        m_snapshotMessage->setModal(false);
    }
    m_snapshotMessage->SetMessageStyle(MSG_STYLE_ICON | MSG_ICON_ERROR);
    m_snapshotMessage->SetMessage(message);
    m_snapshotMessage->show();
    m_snapshotMessage->raise();
}

// ------------------------------------------------------------------ window

void PlayerWidget::ResizeWIndow()
{
    const QSize video = m_session->videoSize();
    const QRect g = PlayerRules::videoWindowGeometry(video.width(), video.height(),
                                                     ui->m_playListWidget->width(), desktopGeometry().width(),
                                                     availableGeometry().height());
    setGeometry(g);
}

void PlayerWidget::ResizeVideoWindow()
{
    const int listWidth = ui->m_playListWidget->isHidden() ? 0 : ui->m_playListWidget->width();
    // Moving a widget clears its full-screen bit, which is the pane's full-window flag.
    const bool flagged = ui->m_videoWidget->isFullScreen();
    // The pane fills what the top strip (30 rows), the list on the right, the bar and the border
    // leave. In a 990 x 650 window with the list hidden and a bar 60 high it gets 988 x 558 at (1,
    // 30). It ends at row 588, where paintEvent starts the bottom strip (650 - 60 - 2).
    ui->m_videoWidget->setGeometry(1, 30, width() - listWidth - 2, height() - ui->m_playBtnWidget->height() - 32);
    // Only the state bit is put back. showFullScreen() would also show the pane, which may be
    // hidden at this point.
    if (flagged && !ui->m_videoWidget->isFullScreen())
        ui->m_videoWidget->setWindowState(ui->m_videoWidget->windowState() | Qt::WindowFullScreen);
    const QSize video = m_session->videoSize();
    ui->m_videoWidget->setVideoSize(video.width(), video.height());
}

void PlayerWidget::OnBtnListset()
{
    // isHidden() is the list's own flag. isVisible() is also false while the window is hidden, so
    // it would not tell whether the list was switched off.
    ui->m_playListWidget->setVisible(ui->m_playListWidget->isHidden());
    // Toggling the list does not change the window's size, so no resize event comes to fit the
    // pane to the new width.
    ResizeVideoWindow();
}

void PlayerWidget::OnBtnMax()
{
    // Maximizing is done with a plain geometry, not with Qt's window state, so m_maximized is the
    // one record of it. The normal geometry has to be saved before setGeometry() replaces it.
    if (!m_maximized) {
        m_normalGeometry = geometry();
        setGeometry(0, 0, desktopGeometry().width(), availableGeometry().height());
    } else {
        setGeometry(m_normalGeometry);
    }
    // Clears an edge zone left from hovering. mouseMoveEvent resizes a maximized window whenever
    // this is not 0, so after a double click on an edge the next move would start to resize it.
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
    // The pane is hidden when idle and for sound files, so full window is refused then.
    if (ui->m_videoWidget->isVisible())
        OnBtnMax();
}

void PlayerWidget::ShowPlayBtn(bool flag)
{
    ui->m_playBtnWidget->setVisible(flag);
}

void PlayerWidget::repondFullScreen()
{
    // On this path the bar's OnBtnFullScreen() runs twice: here and at the end of OnBtnMax().
    ui->m_playBtnWidget->OnBtnFullScreen();
    OnBtnMax();
}

void PlayerWidget::OnBtnClose()
{
    OnBtnStop();
    m_session->close();
    // Hidden last, because the reset in OnBtnStop() may call showNormal(), which would bring the
    // window back.
    hide();
    // The decoders and the picture's buffers have gone with the file.
    MemoryRelease::soon();
}

void PlayerWidget::closeEvent(QCloseEvent* e)
{
    // A close requested by the system ends in the same steps as the close button. The event is
    // accepted, but the window object stays for the next GetPlayer().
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
        // Escape counts as handled in a normal window too, so it is not passed on to the base
        // class.
        return true;
    }
    return false;
}

bool PlayerWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The cast is valid only once the type is known to be KeyPress. Returning true keeps the key
    // from the button; other keys still reach it.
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
    // Both points are in screen coordinates, since the window has no parent. Presses of other
    // buttons are passed on too, but marked as not left.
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
    // With no press held, the pointer's zone and cursor follow each move. During a press the zone
    // stays as it was, so the drag keeps to what it began as: zone 0 moves the window, any other
    // zone resizes it.
    if (!m_drag.isHeld() && !m_maximized) {
        m_cursorState = PlayerRules::resizeZone(geometry(), g, &m_edgeOffset);
        setCursor(FramelessChrome::cursorFor(m_cursorState));
    } else if (m_cursorState != 0) {
        // Every second move event resizes.
        const int before = m_moveCount++;
        // The counter starts at 1, so the first move is skipped (1 is odd) and the second resizes
        // (2 is even). It is not reset between drags, so a later drag may begin with either.
        if (before % 2 == 1)
            return;
        // m_edgeOffset comes from the last resizeZone() call before the press, so the edge is
        // worked out from where it was grabbed.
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
    // At 990 wide the label, 541 wide, lands at x = 224 (449 / 2, rounded down). The bar keeps its
    // height and gets 986 pixels of width, which leaves the border line free.
    ui->m_videoNameLab->move((width() - ui->m_videoNameLab->width()) / 2, 4);
    ui->m_playBtnWidget->setGeometry(2, height() - ui->m_playBtnWidget->height() - 1, width() - 4,
                                 ui->m_playBtnWidget->height());
}

void PlayerWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    PlaceChildren();
    // isHidden() looks at the pane's own flag, so a shown pane is still fitted while the whole
    // window is hidden.
    if (!ui->m_videoWidget->isHidden() && !ui->m_videoWidget->isFullScreen())
        ResizeVideoWindow();
}

void PlayerWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int barHeight = ui->m_playBtnWidget->height();
    // An image that could not be loaded is left out, and the black background from the constructor
    // shows in its place.
    if (!m_topPixmap.isNull())
        p.drawPixmap(QRect(0, 0, width(), 30), m_topPixmap);
    if (!m_bottomPixmap.isNull())
        p.drawPixmap(QRect(0, height() - barHeight - 2, width(), barHeight + 2), m_bottomPixmap);
    p.setPen(QColor(19, 100, 116));
    // The outline is drawn last, over both strips. A one-pixel outline reaches one pixel past the
    // given size, so the size is reduced by 1 to keep the right and bottom lines inside the
    // window.
    p.drawRect(0, 0, width() - 1, height() - 1);
}
