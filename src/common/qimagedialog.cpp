/*
 * Implements a frameless, translucent message dialog that paints a background picture, places a
 * label beside an optional icon, follows a mouse drag and can fade itself out. A resize, a new
 * background and a new icon all go through layoutMessage. setTranslucentStart begins the fade, and
 * UpdateTime lowers the opacity at each timer tick until the dialog hides.
 */
#include "qimagedialog.h"
#include "picturecache.h"

#include "qimagewidget.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

bool QImageDialog::m_isinstall = false;
QPointer<QImageDialog> QImageDialog::m_myself;

QImageDialog::QImageDialog(QWidget* parent, Qt::WindowFlags f)
    : QDialog(parent, f)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Frameless, but still a window of its own even when it has a parent
    // (without the dialog type a parented dialog would become an embedded child,
    // which can neither be placed on the screen nor fade).
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_labMessage = new QLabel(this);
    m_labMessage->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_labMessage->setWordWrap(true);
    layoutMessage();
}

QImageDialog::~QImageDialog()
{
    // Only the shared instance clears the registration; other dialogs of this class leave it
    // alone.
    if (m_myself == this) {
        m_myself = nullptr;
        m_isinstall = false;
    }
}

bool QImageDialog::SetImageBackgroud(QString path)
{
    m_background = PictureCache::image(path);
    if (m_background.width() == 0) {
        m_background = QImage();
        update();
        return false;
    }
    setFixedSize(m_background.size());
    layoutMessage();
    update();
    return true;
}

void QImageDialog::setIconImage(QString path)
{
    if (!m_icon)
        m_icon = new QImageWidget(this);
    m_icon->SetImageBackgroud(path, true);
    m_icon->show();
    layoutMessage();
    update();
}

void QImageDialog::setLabMessage(QString message)
{
    m_labMessage->setText(message);
}

void QImageDialog::setCanGrad(bool enable)
{
    m_dragEnabled = enable;
}

QImageDialog* QImageDialog::GetSingle(QWidget* parent)
{
    // The parent counts only when an instance is created; later calls return the existing one and
    // ignore it.
    if (!m_myself) {
        m_myself = new QImageDialog(parent);
        m_isinstall = true;
    }
    return m_myself;
}

void QImageDialog::setTranslucentStart()
{
    if (!m_fadeTimer) {
        m_fadeTimer = new QTimer(this);
        m_fadeTimer->setSingleShot(false);
        connect(m_fadeTimer, SIGNAL(timeout()), this, SLOT(UpdateTime()));
    }
    m_fadeTimer->start(1500);
    setWindowOpacity(1.0);
}

void QImageDialog::UpdateTime()
{
    const qreal p = windowOpacity();
    // The first tick ends the 1500 ms wait at full opacity and switches to steps of 200 ms. At 0.1
    // a step, the fade takes about two seconds.
    if (p > 0.9 && m_fadeTimer)
        m_fadeTimer->start(200);
    if (p < 0.1) {
        if (m_fadeTimer)
            m_fadeTimer->stop();
        hide();
    }
    // A hidden dialog ends at opacity 0, so it must be raised again, as setTranslucentStart does,
    // before the dialog can be seen.
    setWindowOpacity(qMax<qreal>(0.0, p - 0.1));
}

void QImageDialog::layoutMessage()
{
    const int W = width();
    const int H = height();
    // The label takes the middle half of the height: H = 200 gives y 50 to 149. An icon 40 wide
    // moves its left edge from 30 to 90.
    const int top = H / 4;
    const int bottom = H / 4 + H / 2 - 1;
    if (m_icon) {
        m_icon->move(30, (H - m_icon->height()) / 2);
        m_labMessage->setGeometry(QRect(QPoint(30 + m_icon->width() + 20, top), QPoint(W - 31, bottom)));
    } else {
        m_labMessage->setGeometry(QRect(QPoint(30, top), QPoint(W - 1, bottom)));
    }
}

void QImageDialog::resizeEvent(QResizeEvent* e)
{
    layoutMessage();
    QDialog::resizeEvent(e);
}

void QImageDialog::paintEvent(QPaintEvent*)
{
    if (!m_background.isNull()) {
        QPainter p(this);
        p.drawImage(rect(), m_background);
    }
}

void QImageDialog::mousePressEvent(QMouseEvent* e)
{
    m_drag.press(e->globalPos(), pos(), e->button() == Qt::LeftButton);
    QDialog::mousePressEvent(e);
}

void QImageDialog::mouseReleaseEvent(QMouseEvent* e)
{
    m_drag.release();
    QDialog::mouseReleaseEvent(e);
}

void QImageDialog::mouseMoveEvent(QMouseEvent* e)
{
    QPoint topLeft;
    // Global positions are used because the window moves under the pointer, which would change
    // local ones during the drag.
    if (m_dragEnabled && m_drag.follow(e->globalPos(), &topLeft))
        move(topLeft);
    QDialog::mouseMoveEvent(e);
}
