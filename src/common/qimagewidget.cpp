/*
 * Paints one picture stretched over the panel and, once grabbing is enabled and a press has armed
 * it, moves the panel on mouse moves. The picture comes from PictureCache, and each load asks for
 * a repaint.
 */
#include "qimagewidget.h"
#include "picturecache.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QMouseEvent>
#include <QPainter>

QString QImageWidget::s_strAppPath;

QImageWidget::QImageWidget(QWidget* parent)
    : QWidget(parent)
{
    // Filled by the first panel built; until then GetApplicationPath() returns an empty string.
    if (s_strAppPath.isEmpty())
        s_strAppPath = QCoreApplication::applicationDirPath() + QDir::separator();
}

QImageWidget::~QImageWidget() = default;

bool QImageWidget::SetImageBackgroud(QString path, bool fixedSize)
{
    // The previous picture goes in any case; an unreadable one leaves none.
    m_image = PictureCache::image(path);
    // A null image has width 0, so this is the test for a failed load.
    if (m_image.width() == 0) {
        m_image = QImage();
        update();
        return false;
    }
    if (fixedSize)
        setFixedSize(m_image.size());
    update();
    return true;
}

void QImageWidget::SetGrabEnable(bool enable)
{
    // Switching off also disarms, so an earlier press cannot resume the move when grabbing is
    // enabled again.
    m_grabEnabled = enable;
    if (!enable)
        m_grabArmed = false;
}

bool QImageWidget::GetGrabEnable()
{
    return m_grabEnabled;
}

void QImageWidget::SatrtMovie()
{
}

void QImageWidget::StopMovie()
{
}

QString QImageWidget::GetApplicationPath()
{
    return s_strAppPath;
}

void QImageWidget::mousePressEvent(QMouseEvent* e)
{
    if (m_grabEnabled)
        m_grabArmed = true;
    QWidget::mousePressEvent(e);
}

void QImageWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (m_grabEnabled)
        m_grabArmed = false;
    QWidget::mouseReleaseEvent(e);
}

void QImageWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (m_grabEnabled && m_grabArmed) {
        const QPoint global = e->globalPos();
        move(global);
        qDebug("%d %d %d", int(e->buttons()), global.x(), global.y());
    }
    QWidget::mouseMoveEvent(e);
}

void QImageWidget::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    // Proportions are not kept; the picture shows unscaled when the panel has its size.
    p.drawImage(rect(), m_image);
}
