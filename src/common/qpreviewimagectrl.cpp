/*
 * Previews a picture file and plays it when its first bytes mark it as a GIF. SetImage picks the
 * kind, loads the first frame and repaints; the paint starts the timer, and each tick steps the
 * movie and repaints. The QMovie is never started: it only decodes frames, while m_timer sets the
 * pace.
 */
#include "qpreviewimagectrl.h"

#include <QFile>
#include <QFileInfo>
#include <QMovie>
#include <QPainter>

namespace {
// A GIF may ask for no delay at all; the preview does not spin on it.
const int kMinFrameDelay = 20;
}

QPreviewImageCtrl::QPreviewImageCtrl(QWidget* parent)
    : QWidget(parent)
{
    m_timer.setSingleShot(false);
    connect(&m_timer, SIGNAL(timeout()), this, SLOT(OnTimer()));
}

QPreviewImageCtrl::~QPreviewImageCtrl()
{
    m_timer.stop();
    delete m_movie;
}

int QPreviewImageCtrl::currentFrameNumber() const
{
    return m_movie ? m_movie->currentFrameNumber() : 0;
}

void QPreviewImageCtrl::SetImage(QString path)
{
    if (path == m_path)
        return;
    if (m_timer.isActive())
        m_timer.stop();
    // Must come before LoadPreviewImage(), which reads m_animated to choose between a movie and a
    // plain pixmap.
    m_animated = isDynamic(path);
    LoadPreviewImage(path);
    m_path = path;
    repaint();
}

bool QPreviewImageCtrl::isDynamic(QString path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(6);
    return head == "GIF87a" || head == "GIF89a";
}

bool QPreviewImageCtrl::LoadPreviewImage(QString path)
{
    ++m_loads;
    m_frame = QPixmap();
    if (m_animated) {
        delete m_movie;
        m_movie = new QMovie(path);
        // Decoded frames are kept, so later rounds of the loop can reuse them.
        m_movie->setCacheMode(QMovie::CacheAll);
        m_movie->jumpToFrame(0);
        m_frame = m_movie->currentPixmap();
    } else {
        m_frame = QPixmap(path);
    }
    followFrameSize();
    return !m_frame.isNull();
}

void QPreviewImageCtrl::SetShowStyle(tagPreviewImageStyle style)
{
    m_style = style;
    followFrameSize();
}

void QPreviewImageCtrl::followFrameSize()
{
    if (m_style == PREVIEW_STYLE_NATURAL && !m_frame.isNull())
        resize(m_frame.size());
}

void QPreviewImageCtrl::SetEnableDynamic(bool enable)
{
    m_allowAnimation = enable;
    if (!enable)
        m_timer.stop();
}

bool QPreviewImageCtrl::GetEffective()
{
    return !m_frame.isNull() && m_frame.width() != 0 && m_frame.height() != 0;
}

void QPreviewImageCtrl::GetDrawRect(QRect& rect)
{
    if (m_style == PREVIEW_STYLE_NATURAL)
        resize(m_frame.width(), m_frame.height());
    rect = drawRect();
}

QRect QPreviewImageCtrl::drawRect() const
{
    const int w = m_frame.width();
    const int h = m_frame.height();
    if (m_style != PREVIEW_STYLE_FIT)
        return QRect(0, 0, width(), height());
    // An empty frame would cause a division by zero below.
    if (w == 0 || h == 0)
        return QRect();
    const int W = width();
    const int H = height();
    // Compares the proportions of frame and widget. A 200 by 100 frame in a 300 by 300 widget
    // gives 0.5, so the full width is used with a height of 150, starting at 75. The products are
    // taken in 64 bits so that large sizes do not overflow.
    if (double(h) * W / (double(w) * H) >= 1.0) {
        const int fitWidth = int(qint64(w) * H / h);
        return QRect((W - fitWidth) / 2, 0, fitWidth, H);
    }
    const int fitHeight = int(qint64(h) * W / w);
    return QRect(0, (H - fitHeight) / 2, W, fitHeight);
}

void QPreviewImageCtrl::paintEvent(QPaintEvent*)
{
    if (!m_frame.isNull()) {
        // The natural style's size follows the frame where the frame changes.
        const QRect target = drawRect();
        if (!target.isEmpty()) {
            QPainter p(this);
            p.drawPixmap(target, m_frame);
        }
    }
    // The first frame waits for a paint; the timer takes over from there.
    if (m_allowAnimation && m_animated && !m_timer.isActive())
        m_timer.start(0);
}

void QPreviewImageCtrl::OnTimer()
{
    if (!m_animated || !m_movie)
        return;
    m_timer.stop();
    // A single-frame GIF stops here; a later paint starts the timer again for one tick that ends
    // the same way.
    if (m_movie->frameCount() == 1 || !m_allowAnimation)
        return;
    // Restarted before repaint(): paintEvent would otherwise find the timer idle and start it with
    // 0, losing the frame's delay.
    m_timer.start(qMax(kMinFrameDelay, m_movie->nextFrameDelay()));
    const int count = m_movie->frameCount();
    // With 5 frames, frame 4 is followed by 0. A count of 0 means the number is unknown; the loop
    // then restarts when jumpToNextFrame() fails.
    if ((count > 0 && m_movie->currentFrameNumber() >= count - 1) || !m_movie->jumpToNextFrame())
        m_movie->jumpToFrame(0);
    m_frame = m_movie->currentPixmap();
    followFrameSize();
    repaint();
}
