/*
 * Paints a thumbnail in three layers, background, borrowed frame and then the mark cut from its
 * sprite, and turns mouse events into the state number that picks the sprite's part. The state is
 * 0 at rest, 1 under the pointer and 2 while the left button is down. A left release is only
 * signalled, so what a click does is up to the owner.
 */
#include "mouseimagewidget.h"

#include "picturecache.h"
#include "spriteframes.h"

#include <QMouseEvent>
#include <QPainter>

MouseImageWidget::MouseImageWidget(QWidget* parent)
    : QWidget(parent)
{
}

MouseImageWidget::~MouseImageWidget() = default;

void MouseImageWidget::setAllImage(QString background, QImage* frame, QString sprite)
{
    m_backgroundPixmap = PictureCache::pixmap(background);
    m_spritePixmap = PictureCache::pixmap(sprite);
    m_frameImage = frame;
    // The big form takes its size from the background, and one that did not load leaves the size
    // alone.
    if (m_isMax && !m_backgroundPixmap.isNull())
        resize(m_backgroundPixmap.size());
    update();
}

void MouseImageWidget::setMAX(bool big)
{
    m_isMax = big;
    if (big)
        resize(m_backgroundPixmap.size());
    else
        resize(52, 36);
    update();
}

QRect MouseImageWidget::frameRect() const
{
    const int W = width();
    const int H = height();
    // The small form of 52 by 36 gives a frame of 40 by 30 at (6, 3).
    return m_isMax ? QRect(11, 5, W - 22, H - 10) : QRect(6, 3, W - 12, H - 6);
}

QRect MouseImageWidget::markRect() const
{
    const int s = m_isMax ? 54 : 30;
    return QRect((width() - s) / 2, (height() - s) / 2, s, s);
}

void MouseImageWidget::setState(int state)
{
    if (m_imageState == state)
        return;
    m_imageState = state;
    update();
}

void MouseImageWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::PointingHandCursor);
    setState(1);
    QWidget::enterEvent(e);
}

void MouseImageWidget::leaveEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    m_imageState = 0;
    update();
    QWidget::leaveEvent(e);
}

void MouseImageWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    setState(2);
}

void MouseImageWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    // A leave during the press has set 0 already, and that stays.
    if (m_imageState == 2)
        setState(1);
    emit emitMouseRelease();
}

void MouseImageWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_backgroundPixmap.isNull())
        p.drawPixmap(rect(), m_backgroundPixmap);
    if (m_frameImage && !m_frameImage->isNull()) {
        // Stretched over the whole frame, whatever its shape.
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(frameRect(), *m_frameImage);
    }
    if (!m_spritePixmap.isNull())
        p.drawPixmap(markRect(), m_spritePixmap, SpriteFrames::frameRect(m_spritePixmap.size(), m_imageState));
}
