/*
 * Builds the control bar from its designer form, gives the buttons their pictures and turns
 * presses into signals; only the snapshot menu is acted on here. Play/pause, volume/mute,
 * full/normal screen and open/close list are button pairs, and which button of a pair is hidden is
 * the sole record of that state, read back with isHidden. The player window answers through the
 * setters, which must keep one button of each pair showing. Controls outside the form's layout are
 * positioned by placeControls, which has to run again whenever the volume button may have moved.
 */
#include "playbtnwidget.h"
#include "ui_playbtnwidget.h"

#include "apppaths.h"
#include "preferences.h"
#include "sanpssetdialog.h"

#include <QAction>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QUrl>

namespace {

QString playerPicture(const char* name)
{
    return AppPaths::resource(QStringLiteral("/image/PlayerImage/") + QLatin1String(name));
}

const char kTimeReset[] = "00:00:00 / 00:00:00";

} // namespace

PlayBtnWidget::PlayBtnWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PlayBtnWidget)
{
    ui->setupUi(this);
    // Installing the layout on the bar also moves its widgets there, so they no longer belong to
    // the container when it is deleted. Deleting the container first would destroy the layout and
    // its buttons with it.
    setLayout(ui->mainLayout); // taken over from the form's container
    delete ui->layoutWidget;
    ui->layoutWidget = nullptr;
    setMouseTracking(true);

    struct Pic {
        QImageButton* button;
        const char* picture;
    };
    const Pic pictures[] = {
        {ui->m_btnBack, "PLAY_BTN_Deceleration.png"},    {ui->m_btnFast, "PLAY_BTN_Aceleration.png"},
        {ui->m_btnStop, "Play_Stop_btn.png"},            {ui->m_btnPreVideo, "Play_previous_btn.png"},
        {ui->m_btnPlay, "Play_pase_PLAY_btn.png"},       {ui->m_btnPause, "Play_pase_btn.png"},
        {ui->m_btnNextVideo, "Play_next_btn.png"},       {ui->m_btnVolume, "Play_mute_on_btn.png"},
        {ui->m_btnMute, "Play_mute_btn.png"},            {ui->m_btnSnapshoot, "Play_btn_Snapshot.png"},
        {ui->m_btnSnapSetting, "Burst_shooting.png"},    {ui->m_btnOpenFloder, "Play_btn_Open_files.png"},
        {ui->m_btnFullScreen, "Play_btn_Full_Screen1.png"}, {ui->m_btnNormalScreen, "play_btn_Exit_Full_Screen.png"},
        {ui->m_btnOpenList, "Play_btn_playlist1.png"},   {ui->m_btnCloseList, "Play_btn_playlist.png"},
    };
    for (const Pic& p : pictures)
        p.button->setBtnImage(playerPicture(p.picture));

    ui->m_videoProSlider->setBottomImage(playerPicture("line.png"));
    ui->m_videoProSlider->setTopImage(playerPicture("line1.png"));
    // Pulling stays off for the seek slider until setProcessEnabledChange turns it on; the volume
    // slider accepts it from the start.
    ui->m_videoProSlider->setEnabledPull(false);
    ui->m_volumeSlider->setBottomImage(playerPicture("line.png"));
    ui->m_volumeSlider->setTopImage(playerPicture("line1.png"));
    ui->m_volumeSlider->setBtnImage(playerPicture("Play_mute_on_btn1.png"));
    ui->m_volumeSlider->setFixedSize(100, 10);
    ui->m_volumeSlider->setEnabledPull(true);

    QFont timeFont(QStringLiteral("Tahoma"));
    timeFont.setPointSize(10);
    ui->m_timeLabel->setFont(timeFont);
    QPalette pal = ui->m_timeLabel->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(208, 246, 255));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(208, 246, 255));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    ui->m_timeLabel->setPalette(pal);
    ui->m_timeLabel->setText(QStringLiteral("00:00/00:00"));
    ui->m_timeLabel->show();

    // The starting side of each pair: play, volume, full screen and open list show. The slots work
    // out the next state from this, so both buttons of a pair must not start visible.
    ui->m_btnPause->hide();
    ui->m_btnMute->hide();
    ui->m_btnNormalScreen->hide();
    ui->m_btnCloseList->hide();
    ui->m_btnPlay->setMouseTracking(true);
    ui->m_btnPause->setMouseTracking(true);

    m_background = QPixmap(playerPicture("bottom.PNG"));

    m_menu = new QMenu(this);
    m_actOpenFolder = new QAction(tr("Open Floder"), this);
    m_actSetting = new QAction(tr("Settings"), this);
    m_menu->addAction(m_actOpenFolder);
    m_menu->addAction(m_actSetting);
    connect(m_actOpenFolder, &QAction::triggered, this, &PlayBtnWidget::OnActOpenFolder);
    connect(m_actSetting, &QAction::triggered, this, &PlayBtnWidget::OnActSetting);

    connect(ui->m_btnBack, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnBack);
    connect(ui->m_btnFast, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnFast);
    connect(ui->m_btnStop, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnStop);
    connect(ui->m_btnPreVideo, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnPreVideo);
    connect(ui->m_btnPlay, &QPushButton::clicked, this, &PlayBtnWidget::OnBtnPalyOrPause);
    connect(ui->m_btnPause, &QPushButton::clicked, this, &PlayBtnWidget::OnBtnPalyOrPause);
    connect(ui->m_btnNextVideo, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnNextVideo);
    connect(ui->m_btnVolume, &QPushButton::clicked, this, &PlayBtnWidget::OnBtnMute);
    connect(ui->m_btnMute, &QPushButton::clicked, this, &PlayBtnWidget::OnBtnMute);
    connect(ui->m_btnSnapshoot, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnSnapshoot);
    connect(ui->m_btnSnapSetting, &QPushButton::clicked, this, &PlayBtnWidget::OnBtnSnapSetting);
    connect(ui->m_btnOpenFloder, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnOpenFloder);
    // Unlike the other pairs, a press here swaps nothing: only the signal goes out, and the
    // buttons change when OnBtnFullScreen is called.
    connect(ui->m_btnFullScreen, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnFullScreen);
    connect(ui->m_btnNormalScreen, &QPushButton::clicked, this, &PlayBtnWidget::emitBtnFullScreen);
    connect(ui->m_btnOpenList, &QPushButton::clicked, this, &PlayBtnWidget::OnListSet);
    connect(ui->m_btnCloseList, &QPushButton::clicked, this, &PlayBtnWidget::OnListSet);
    connect(ui->m_videoProSlider, &qSliderCtrl::sendProgressValue, this, &PlayBtnWidget::sendProgressValue);
    connect(ui->m_volumeSlider, &qSliderCtrl::sendProgressValue, this, &PlayBtnWidget::sendVolumeValue);
}

PlayBtnWidget::~PlayBtnWidget()
{
    // The actions are children of the bar, as addAction does not take ownership. Deleting a child
    // also removes it from its parent's list, so the QWidget destructor does not delete it a
    // second time.
    delete m_menu;
    delete m_actOpenFolder;
    delete m_actSetting;
    delete m_settingDialog;
    delete ui;
}

void PlayBtnWidget::setTimeLabel(QString text)
{
    ui->m_timeLabel->setText(text);
}

// The slider counts in percent while x is a fraction: 0.25 sets it to 25. At 0.0001 or less the
// label is reset as well as hidden, so no old time reappears when it is next shown.
void PlayBtnWidget::setProcessValue(double x)
{
    ui->m_videoProSlider->setValue(float(100.0 * x));
    if (x > 0.0001) {
        ui->m_timeLabel->show();
    } else {
        ui->m_timeLabel->hide();
        ui->m_timeLabel->setText(QLatin1String(kTimeReset));
    }
}

void PlayBtnWidget::setProcessEnabledChange(bool enable)
{
    ui->m_videoProSlider->setEnabledPull(enable);
}

// Goes to the slider unscaled, unlike setProcessValue, which multiplies by 100.
void PlayBtnWidget::setVolume(double v)
{
    ui->m_volumeSlider->setValue(float(v));
}

// isHidden reports an explicit hide only, so the answer stays right while the whole bar is
// invisible; isVisible would then be false for both buttons.
bool PlayBtnWidget::IsMute()
{
    return ui->m_btnVolume->isHidden();
}

// Sets the pair without emitting emitBtnPlay or emitBtnPause, so the player window can call it
// from its own handlers without starting a loop.
void PlayBtnWidget::VideoBeginPlay(bool playing)
{
    ui->m_btnPause->setVisible(playing);
    ui->m_btnPlay->setVisible(!playing);
}

// Resets the button pair and the label; the seek slider keeps its place until setProcessValue is
// called.
void PlayBtnWidget::VideoFinished()
{
    ui->m_btnPause->hide();
    ui->m_btnPlay->show();
    ui->m_timeLabel->setText(QLatin1String(kTimeReset));
    ui->m_timeLabel->hide();
}

void PlayBtnWidget::setBtnScreenEnable(bool enable)
{
    ui->m_btnFullScreen->setEnabled(enable);
    ui->m_btnNormalScreen->setEnabled(enable);
}

// False replaces all window flags instead of adding one. If the bar is a top-level window, Qt
// hides it on such a change and it must be shown again.
void PlayBtnWidget::setDialogWindow(bool dialog)
{
    if (!dialog)
        setWindowFlags(Qt::FramelessWindowHint);
}

// The pair is swapped before the signal goes out, so a directly connected slot that calls
// VideoBeginPlay, for instance after a refused play, has the last word on which button shows.
void PlayBtnWidget::OnBtnPalyOrPause()
{
    if (ui->m_btnPause->isHidden()) {
        ui->m_btnPause->show();
        ui->m_btnPlay->hide();
        emit emitBtnPlay();
    } else {
        ui->m_btnPause->hide();
        ui->m_btnPlay->show();
        emit emitBtnPause();
    }
}

// Works from the button showing before the press: with volume showing, mute appears and the signal
// carries true; the next press brings volume back and carries false. The slider hangs on whichever
// of the two shows, so it is placed again at once.
void PlayBtnWidget::OnBtnMute()
{
    const bool muteShown = !ui->m_btnMute->isHidden();
    ui->m_btnMute->setVisible(!muteShown);
    ui->m_btnVolume->setVisible(muteShown);
    placeControls();
    emit emitBtnVolume(ui->m_btnVolume->isHidden());
}

void PlayBtnWidget::OnListSet()
{
    const bool openShown = !ui->m_btnOpenList->isHidden();
    ui->m_btnOpenList->setVisible(!openShown);
    ui->m_btnCloseList->setVisible(openShown);
    emit emitBtnListset();
}

// Swaps the pair without a signal. While setBtnScreenEnable has the buttons disabled, it does
// nothing, so the pair keeps its state.
void PlayBtnWidget::OnBtnFullScreen()
{
    if (!ui->m_btnFullScreen->isEnabled())
        return;
    const bool fullShown = !ui->m_btnFullScreen->isHidden();
    ui->m_btnFullScreen->setVisible(!fullShown);
    ui->m_btnNormalScreen->setVisible(fullShown);
}

void PlayBtnWidget::OnBtnSnapSetting()
{
    m_menu->popup(QCursor::pos());
}

// Does nothing while no snapshot folder is set. A folder that does not exist yet is created with
// its parents first, and a relative one is made absolute for the address.
void PlayBtnWidget::OnActOpenFolder()
{
    const QString folder = Preferences::Instance()->GetUserPreferences(KEY_SNAPSHOT_PATH).toString();
    if (folder.isEmpty())
        return;
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    // A local-file address: characters such as '#', '?' or '%' in a folder
    // name stay part of the path.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).absolutePath()));
}

// The dialog is made on first use and kept, so later calls show the same one again.
void PlayBtnWidget::OnActSetting()
{
    if (!m_settingDialog)
        m_settingDialog = new SanpSsetDialog(this);
    m_settingDialog->show();
}

// A widget without a cursor of its own uses its parent's, so the arrow is set here to keep a
// parent's shape from showing over the bar.
void PlayBtnWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

// Right-hand controls keep a fixed distance from the right edge: at a width of 900 the snapshot
// button is at 679 and the list buttons at 830. Two buttons of a pair share one spot, so a swap
// does not shift anything. right() is the button's last pixel column, so adding 9 leaves a gap of
// 8 pixels before the volume slider.
void PlayBtnWidget::placeControls()
{
    const int W = width();
    QImageButton* volume = ui->m_btnVolume->isHidden() ? ui->m_btnMute : ui->m_btnVolume;
    ui->m_volumeSlider->move(volume->geometry().right() + 9, 26);
    ui->m_timeLabel->move(17, 14);
    ui->m_btnSnapshoot->move(W - 221, 19);
    ui->m_btnSnapSetting->move(W - 194, 19);
    ui->m_btnOpenFloder->move(W - 150, 23);
    ui->m_btnFullScreen->move(W - 110, 23);
    ui->m_btnNormalScreen->move(W - 110, 23);
    ui->m_btnOpenList->move(W - 70, 23);
    ui->m_btnCloseList->move(W - 70, 23);
}

void PlayBtnWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    placeControls();
}

// Swapping volume and mute makes the layout run again, which can move the button the slider
// follows. Placing the controls afterwards reads its new geometry.
bool PlayBtnWidget::event(QEvent* e)
{
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::LayoutRequest)
        placeControls();
    return handled;
}

// The picture is stretched to the bar's size; if it failed to load, nothing is drawn.
void PlayBtnWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_background.isNull())
        p.drawPixmap(rect(), m_background);
}
