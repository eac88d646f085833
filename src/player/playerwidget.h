#ifndef PLAYERWIDGET_H
#define PLAYERWIDGET_H

#include "framelesschrome.h"
#include "playbacksession.h"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>


class QMessageDlg;
class QTimer;

namespace Ui {
class PlayerWidget;
}

// The built-in player: one frameless top-level window per process, without a
// parent. It is the view of a PlaybackSession, which holds the media engine's
// player handle and the play state; the window turns what the user did on the
// control bar, the video pane and the play list into the session's calls and
// shows what the session reports.
//
// Made hidden by the first GetPlayer() and alive until the main window deletes
// it at the end of the shutdown; closing it only stops playback and hides it.
class PlayerWidget : public QWidget
{
    Q_OBJECT
public:
    // Playback states (the session's).
    enum { StateNone = PlaybackSession::StateNone, StatePlaying = PlaybackSession::StatePlaying,
           StatePaused = PlaybackSession::StatePaused, StateFinished = PlaybackSession::StateFinished,
           StateStopped = PlaybackSession::StateStopped, StatePlayFailed = PlaybackSession::StatePlayFailed };

    // The process-wide player window, made (hidden, parentless) on the first call.
    static PlayerWidget* GetPlayer();
    ~PlayerWidget() override;

    // Counts the play, puts the file on the play list (once), makes it current
    // and plays it. It does not show the window.
    void StartPlayVideo(QString path);

    // The file last opened successfully; empty while none was.
    // Accessors over the session.
    QString currentFile() const { return m_session->currentFile(); }
    int playState() const { return m_session->state(); }
    int playerHandle() const { return m_session->handle(); }
    bool isMuted() const { return m_session->isMuted(); }
    int volume() const { return m_session->volume(); }
    PlaybackSession* session() const { return m_session; }
    bool isFullWindow() const { return m_maximized; }
    int cursorState() const { return m_cursorState; }
    // The pointer's offset from the window's top-left at the last press, and
    // whether a left press is held (the window's drag keeps both).
    QPoint pressOffset() const { return m_drag.pressOffset(); }
    bool isPressed() const { return m_drag.isHeld(); }
    // The session's poll while playing; the paused picture needs no timer (the
    // engine sends the frame at a seek's target), so frameTimer stays idle.
    QTimer* progressTimer() const { return m_session->progressTimer(); }
    QTimer* frameTimer() const { return m_frameTimer; }
    Ui::PlayerWidget* form() const { return ui; }
    // The message of a snapshot that failed (null until one did).
    QMessageDlg* snapshotMessage() const { return m_snapshotMessage; }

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
    // The session's open of a file has ended (ok: ready to play).
    void FileOpened(const QString& fileName, bool ok);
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
    // Pauses the session; false (and nothing changed) when the engine refuses.
    bool PausePlayback();
    void ShowPosition(qint64 positionUs, qint64 durationUs);
    void PlaybackFinished();
    void SnapshotFailed(const QString& message);

    Ui::PlayerWidget* ui;
    PlaybackSession* m_session = nullptr;
    int m_cursorState = 0;
    QRect m_normalGeometry;
    QPoint m_edgeOffset;
    QPixmap m_topPixmap;
    QPixmap m_bottomPixmap;
    // Drag-to-move: the press offset and whether a left press is held.
    FramelessChrome::WindowDrag m_drag;
    bool m_maximized = false;
    int m_moveCount = 1;
    QTimer* m_frameTimer = nullptr;
    QMessageDlg* m_snapshotMessage = nullptr;

    static PlayerWidget* s_playerWidget;
    static bool s_resizeVideo;
};

#endif
