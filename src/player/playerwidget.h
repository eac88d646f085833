#ifndef PLAYERWIDGET_H
#define PLAYERWIDGET_H

#include "framelesschrome.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>


class QTimer;

namespace Ui {
class PlayerWidget;
}

// The built-in player: one frameless top-level window per process, without a
// parent. It owns the media engine's player handle and decides every change of
// playback; the control bar and the video pane only report what the user did,
// and the play list only decides which file is current.
//
// Made hidden by the first GetPlayer() and alive until the main window deletes
// it at the end of the shutdown; closing it only stops playback and hides it.
class PlayerWidget : public QWidget
{
    Q_OBJECT
public:
    // Playback states.
    enum { StateNone = 0, StatePlaying = 1, StatePaused = 2, StateFinished = 3, StateStopped = 4,
           StatePlayFailed = 5 };

    // The process-wide player window, made (hidden, parentless) on the first call.
    static PlayerWidget* GetPlayer();
    ~PlayerWidget() override;

    // Counts the play, puts the file on the play list (once), makes it current
    // and plays it. It does not show the window.
    void StartPlayVideo(QString path);

    // The file last opened successfully; empty while none was.
    QString currentFile() const { return m_currentFile; }
    int playState() const { return m_playState; }
    int playerHandle() const { return m_player; }
    bool isMuted() const { return m_muted; }
    int volume() const { return m_volume; }
    bool isFullWindow() const { return m_maximized; }
    int cursorState() const { return m_cursorState; }
    // The pointer's offset from the window's top-left at the last press, and
    // whether a left press is held (the window's drag keeps both).
    QPoint pressOffset() const { return m_drag.pressOffset(); }
    bool isPressed() const { return m_drag.isHeld(); }
    QTimer* progressTimer() const { return m_progressTimer; }
    QTimer* frameTimer() const { return m_frameTimer; }
    Ui::PlayerWidget* form() const { return ui; }

protected slots:
    void OnBtnClose();
    void OnBtnBack();
    void OnBtnFast();
    void OnBtnFullScreen();
    void OnBtnListset();
    void OnBtnMax();
    void OnBtnMin();
    void OnBtnNextVideo();
    void OnBtnPreVideo();
    void OnBtnOpenFile();
    void OnBtnSnapshoot();
    void OnBtnPause();
    void OnBtnPlay();
    void OnBtnStop();
    void OnBtnVolume(bool flag);
    void ProgressValueChange(double x);
    void VolumeValueChange(double x);
    void UpdateTime();
    void UpdataScreen();
    void PlayVideoFile(QString fileName);
    void DeleteVideo();
    void ShowPlayBtn(bool flag);
    void repondFullScreen();
    void VideoWidgetPress();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    explicit PlayerWidget(QWidget* parent = nullptr);
    void Init();
    void InitBtn();
    void InitConnect();
    void ResizeWIndow();
    void ResizeVideoWindow();
    // The window after a stop, a finish or a failed open; leaving full window
    // only after a stop or a finish.
    void ResetPlayback(bool leaveFullWindow);
    // Space and Escape, from whichever control had the focus.
    bool HandleKey(int key);
    void PlaceChildren();
    void StartTimersPlaying();
    // Pauses the engine and the timers; false (and nothing changed) when the engine refuses.
    bool PausePlayback();

    Ui::PlayerWidget* ui;
    int m_playState = StateNone;
    int m_cursorState = 0;
    QRect m_normalGeometry;
    QPoint m_edgeOffset;
    QPixmap m_topPixmap;
    QPixmap m_bottomPixmap;
    // Drag-to-move: the press offset and whether a left press is held.
    FramelessChrome::WindowDrag m_drag;
    bool m_maximized = false;
    bool m_muted = false;
    int m_volume = 50;
    int m_moveCount = 1;
    QString m_currentFile;
    int m_player = 0;
    QTimer* m_progressTimer = nullptr;
    QTimer* m_frameTimer = nullptr;
    // While paused: the play time of the frame last refreshed, and how many
    // quick refreshes are left before the timer slows down.
    qint64 m_pausedFrameTime = -1;
    int m_pausedRefreshes = 0;

    static PlayerWidget* s_playerWidget;
    static bool s_resizeVideo;
};

#endif
