#ifndef VIDEOIMAGEWINDOW_H
#define VIDEOIMAGEWINDOW_H

#include "playbacksession.h"

#include <QPoint>
#include <QWidget>


class QVideoShowWidget;

namespace Ui {
class VideoImageWindow;
}

// The black video pane of the player window, a view of the PlaybackSession:
// it is the session's frame sink (or the engine's, through its static callback), keeps the OpenGL view at the video's aspect
// ratio inside itself, turns a click into play/pause and a double click into
// the full-window toggle. Its own full-screen flag (the window-state bit; the
// pane stays a child) says whether the player is in full window.
class VideoImageWindow : public QWidget, public VideoFrameSink
{
    Q_OBJECT
public:
    explicit VideoImageWindow(QWidget* parent = nullptr);
    ~VideoImageWindow() override;

    // The engine's frame callback; user is the pane.
    static int VideoFrameLoops(void* user, void* frame);
    // Hands one engine frame to the view; 1 for the two known formats, else 0.
    int DrawVideoFrame(void* frame);
    // The session's frames (engine thread): DrawVideoFrame.
    int takeFrame(void* frame) override { return DrawVideoFrame(frame); }

    // Fits the view to a video of that size (sizes below 1 are ignored).
    void setVideoSize(int width, int height);
    // Leaves the full-screen flag and refits.
    void showNormal();

    Ui::VideoImageWindow* form() const { return ui; }
    QVideoShowWidget* glView() const { return m_glView; }
    int videoWidth() const { return m_videoWidth; }
    int videoHeight() const { return m_videoHeight; }

signals:
    void emitFullScreen();
    void emitShowBtn(bool flag);
    void emitPlayOrPause();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void enterEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refit();

    Ui::VideoImageWindow* ui;
    int m_videoWidth = 0;
    int m_videoHeight = 0;
    QVideoShowWidget* m_glView = nullptr;
    QPoint m_pressPos;
};

#endif
