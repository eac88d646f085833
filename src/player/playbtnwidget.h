#ifndef PLAYBTNWIDGET_H
#define PLAYBTNWIDGET_H

#include <QPixmap>
#include <QWidget>


class QAction;
class QMenu;
class SanpSsetDialog;

namespace Ui {
class PlayBtnWidget;
}

// The player's control bar: seek slider between back and fast, the transport
// buttons, mute and volume, the time label, and at the right the snapshot
// menu, snapshot, open files, full window and play list. It keeps no playback
// state beyond which member of each button pair is showing; every press
// becomes a signal to the player window, which drives the bar back.
class PlayBtnWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PlayBtnWidget(QWidget* parent = nullptr);
    ~PlayBtnWidget() override;

    void setTimeLabel(QString text);
    // Seek slider to the fraction; the time label shows above 0.0001 only.
    void setProcessValue(double x);
    void setProcessEnabledChange(bool enable);
    void setVolume(double v);
    bool IsMute();
    void VideoBeginPlay(bool playing);
    void VideoFinished();
    void setBtnScreenEnable(bool enable);
    void setDialogWindow(bool dialog);

    Ui::PlayBtnWidget* form() const { return ui; }
    QMenu* snapshotMenu() const { return m_menu; }
    QAction* openFolderAction() const { return m_actOpenFolder; }
    QAction* settingsAction() const { return m_actSetting; }
    SanpSsetDialog* settingsDialog() const { return m_settingDialog; }

signals:
    void emitBtnBack();
    void emitBtnFast();
    void emitBtnFullScreen();
    void emitBtnListset();
    void emitBtnNextVideo();
    void emitBtnOpenFloder();
    void emitBtnPause();
    void emitBtnPlay();
    void emitBtnSnapshoot();
    void emitBtnStop();
    void emitBtnVolume(bool muted);
    void emitBtnPreVideo();
    void sendVolumeValue(double fraction);
    void sendProgressValue(double fraction);

public slots:
    void OnBtnPalyOrPause();
    void OnBtnMute();
    void OnListSet();
    void OnBtnSnapSetting();
    void OnActOpenFolder();
    void OnActSetting();
    void OnBtnFullScreen();

protected:
    void enterEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    // The controls outside the form's layout are placed after every resize
    // and after every pass of the layout (which moves the volume button).
    void resizeEvent(QResizeEvent* e) override;
    bool event(QEvent* e) override;

private:
    void placeControls();

    Ui::PlayBtnWidget* ui;
    QPixmap m_background;
    QMenu* m_menu = nullptr;
    QAction* m_actOpenFolder = nullptr;
    QAction* m_actSetting = nullptr;
    SanpSsetDialog* m_settingDialog = nullptr;
};

#endif
