/*
 * Passes decoded frames to the OpenGL view and turns mouse and key input on the pane into signals.
 * Frames arrive through VideoFrameLoops or takeFrame, and both lead to DrawVideoFrame, which picks
 * the view's call by pixel format. Geometry takes a separate path: a new video size, a resize or a
 * full-screen change ends in refit, which places the view inside the pane.
 */
#include "videoimagewindow.h"
#include "ui_videoimagewindow.h"

#include "MediaCore.h"
#include "playerrules.h"
#include "qvideoshowwidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

VideoImageWindow::VideoImageWindow(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::VideoImageWindow)
{
    ui->setupUi(this);
    ui->m_mediaWidget_WIN->hide();
    m_glView = ui->m_mediaWidget_OS;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    // Without tracking, move events come only while a button is held, and plain pointer movement
    // would never reach emitShowBtn.
    setMouseTracking(true);
    // Clicks and keys on the picture are the pane's.
    m_glView->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Lets the pane take focus by click or Tab, which keyPressEvent needs to receive Escape and
    // Space.
    setFocusPolicy(Qt::StrongFocus);
}

VideoImageWindow::~VideoImageWindow()
{
    delete ui;
}

// The user pointer must have been a VideoImageWindow pointer when it became void*. The class has
// two bases, so a VideoFrameSink pointer may hold a different address, which this cast would not
// adjust. A null user gives 0.
int VideoImageWindow::VideoFrameLoops(void* user, void* frame)
{
    auto* pane = static_cast<VideoImageWindow*>(user);
    return pane ? pane->DrawVideoFrame(frame) : 0;
}

// The result tells whether the format is known, not whether the frame was shown: a hidden view
// skips the copy and still yields 1.
int VideoImageWindow::DrawVideoFrame(void* frame)
{
    const int format = Frame_GetVideoFormat(frame);
    const int width = Frame_GetVideoWidth(frame);
    const int height = Frame_GetVideoHeight(frame);
    if (format == MEDIACORE_FORMAT_YUV420P) {
        uint strides[3] = {uint(Frame_GetVideoStride0(frame)), uint(Frame_GetVideoStride1(frame)),
                           uint(Frame_GetVideoStride2(frame))};
        unsigned char* planes[3] = {Frame_GetVideoData0(frame), Frame_GetVideoData1(frame),
                                    Frame_GetVideoData2(frame)};
        if (m_glView->wantsFrames())
            m_glView->showYUVImage(planes, uint(width), uint(height), strides);
        return 1;
    }
    if (format == MEDIACORE_FORMAT_BGRX) {
        const uint stride = uint(Frame_GetVideoStride0(frame));
        unsigned char* data = Frame_GetVideoData0(frame);
        if (m_glView->wantsFrames())
            m_glView->showImage(data, uint(width), uint(height), stride);
        return 1;
    }
    return 0;
}

// A size such as 0 by 0 leaves the last good size and the view's place untouched.
void VideoImageWindow::setVideoSize(int width, int height)
{
    if (width < 1 || height < 1)
        return;
    m_videoWidth = width;
    m_videoHeight = height;
    refit();
}

// A null rectangle from fitVideo leaves the view where it is.
void VideoImageWindow::refit()
{
    const QRect r = PlayerRules::fitVideo(m_videoWidth, m_videoHeight, this->width(), this->height());
    if (!r.isNull())
        m_glView->setGeometry(r);
}

// Hides the base function, which is not virtual: a call through a QWidget pointer would skip the
// refit.
void VideoImageWindow::showNormal()
{
    QWidget::showNormal();
    refit();
}

void VideoImageWindow::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    refit();
}

void VideoImageWindow::mousePressEvent(QMouseEvent* e)
{
    m_pressPos = e->globalPos();
    QWidget::mousePressEvent(e);
}

// A click counts when the left button comes up on the very pixel of the press, so a press at (200,
// 100) released at (201, 100) is a drag. Qt delivers a double click as press, release, double
// click, release; with a still pointer the signal therefore goes out twice, around emitFullScreen.
void VideoImageWindow::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && e->globalPos() == m_pressPos)
        emit emitPlayOrPause();
    QWidget::mouseReleaseEvent(e);
}

// The state changes before the signal, so directly connected receivers already read the new
// isFullScreen(). The base's showNormal is called so that one refit serves both branches.
void VideoImageWindow::mouseDoubleClickEvent(QMouseEvent*)
{
    if (isFullScreen())
        QWidget::showNormal();
    else
        QWidget::showFullScreen();
    refit();
    emit emitFullScreen();
}

void VideoImageWindow::mouseMoveEvent(QMouseEvent* e)
{
    if (isFullScreen())
        emit emitShowBtn(true);
    QWidget::mouseMoveEvent(e);
}

void VideoImageWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && isFullScreen()) {
        QWidget::showNormal();
        refit();
        emit emitFullScreen();
        e->accept();
        return;
    }
    // Space and an Escape the pane has no use for go on to the window
    // (play/pause, leaving a full window entered from the bar); others stop here.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Space)
        e->ignore();
    else
        e->accept();
}

void VideoImageWindow::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

// Whatever the view does not cover stays black, which makes the bars beside or above the picture.
void VideoImageWindow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}
