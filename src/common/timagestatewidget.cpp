/*
 * Shows one frame of a sprite and moves between frames as the mouse enters, leaves and presses.
 * m_state picks the frame: the handlers change it, repaint and then emit their signal, so a slot
 * that calls setWidgetState() has the last word.
 */
#include "timagestatewidget.h"
#include "picturecache.h"
#include "spriteframes.h"

#include <QMouseEvent>
#include <QPainter>

TImageStateWidget::TImageStateWidget(QWidget* parent)
    : QWidget(parent)
{
}

TImageStateWidget::~TImageStateWidget() = default;

bool TImageStateWidget::setWidgetImage(QString path)
{
    m_sprite = PictureCache::pixmap(path);
    update();
    return m_sprite.width() != 0;
}

bool TImageStateWidget::setWidgetState(int state)
{
    if (state < 0 || state > 2)
        return false;
    m_state = state;
    repaint();
    return true;
}

void TImageStateWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && m_state != 2) {
        m_state = 2;
        repaint();
    }
    emit emitPressEvent();
}

void TImageStateWidget::mouseReleaseEvent(QMouseEvent*)
{
    emit emitReleseEvent();
}

void TImageStateWidget::enterEvent(QEvent*)
{
    // Hover is entered only from normal and left only from hover, so a pressed widget stays
    // pressed as the mouse passes.
    if (m_state == 0) {
        m_state = 1;
        repaint();
    }
    emit emitEnterEvent();
}

void TImageStateWidget::leaveEvent(QEvent*)
{
    if (m_state == 1) {
        m_state = 0;
        repaint();
    }
    emit emitLeaveEvent();
}

void TImageStateWidget::paintEvent(QPaintEvent*)
{
    if (m_sprite.isNull())
        return;
    // One frame exactly: a frame wider by one column would show a sliver of the next.
    QPainter p(this);
    // The frame is scaled to the widget's whole rectangle.
    p.drawPixmap(rect(), m_sprite, SpriteFrames::frameRect(m_sprite.size(), m_state));
}
