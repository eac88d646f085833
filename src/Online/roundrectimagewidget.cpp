/*
 * Paints a tile's picture and reports presses on the tile and clicks on its close button. setImage
 * settles which picture is held, so paintEvent only has to place it through imageRect. The enter
 * and leave events drive the overlay, through a flag, and the close button together.
 */
#include "roundrectimagewidget.h"

#include "apppaths.h"
#include "picturecache.h"
#include "qimagebutton.h"

#include <QFileInfo>
#include <QPainter>

RoundRectImageWidget::RoundRectImageWidget(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_topPixmap = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/urlitem_top.png")));
    m_btnClose = new QImageButton(this);
    m_btnClose->setObjectName(QStringLiteral("m_btnClose"));
    m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    m_btnClose->move(5, 3);
    m_btnClose->hide();
    connect(m_btnClose, &QPushButton::clicked, this, &RoundRectImageWidget::emitBtnClose);
}

RoundRectImageWidget::~RoundRectImageWidget() = default;

void RoundRectImageWidget::setImage(QString path)
{
    // Cleared first, so that a path that is skipped leads to the fallback instead of leaving the
    // previous picture.
    m_pixmap = QPixmap();
    // Only a regular file is opened (a FIFO would block); one that does not
    // decode shows the fallback picture too.
    if (!path.isEmpty() && QFileInfo(path).isFile())
        m_pixmap = QPixmap(path);
    if (m_pixmap.isNull()) {
        path = AppPaths::resource(QStringLiteral("/image/web_icon_nothing.png"));
        m_pixmap = PictureCache::pixmap(path);
    }
    // This is the path of the picture in use, so after a fallback imagePath returns the fallback's
    // path and not the one asked for.
    m_path = path;
    update();
}

void RoundRectImageWidget::setImage(QString path, int margin)
{
    // Stored before the repaint is requested; the overload without a margin keeps the last one
    // set.
    m_margin = margin;
    setImage(path);
}

bool RoundRectImageWidget::hasPixmap() const
{
    return !m_pixmap.isNull() && m_pixmap.width() > 0 && m_pixmap.height() > 0;
}

QRect RoundRectImageWidget::imageRect(const QSize& widget, const QSize& picture, int margin)
{
    // Both sides must fit. A picture of 60 x 40 in a widget of 100 x 80 is drawn unscaled at (20,
    // 20).
    if (picture.width() <= widget.width() && picture.height() <= widget.height())
        return QRect(QPoint((widget.width() - picture.width()) / 2, (widget.height() - picture.height()) / 2), picture);
    // The proportions are not kept. With margin 6, a widget of 100 x 80 gives a rectangle at (6,
    // 3) of 88 x 68, which leaves 9 below.
    return QRect(margin, margin / 2, widget.width() - 2 * margin, widget.height() - 2 * margin);
}

void RoundRectImageWidget::mousePressEvent(QMouseEvent* e)
{
    Q_UNUSED(e)
    emit emitPress();
}

void RoundRectImageWidget::enterEvent(QEvent* e)
{
    Q_UNUSED(e)
    m_hover = true;
    m_btnClose->show();
    setCursor(Qt::PointingHandCursor);
    update();
}

void RoundRectImageWidget::leaveEvent(QEvent* e)
{
    Q_UNUSED(e)
    m_hover = false;
    m_btnClose->hide();
    setCursor(Qt::ArrowCursor);
    update();
}

void RoundRectImageWidget::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    if (!hasPixmap())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(imageRect(size(), m_pixmap.size(), m_margin), m_pixmap);
    // Drawn after the picture to lie over it, stretched to the widget's width but at its own
    // height.
    if (m_hover && !m_topPixmap.isNull())
        p.drawPixmap(QRect(0, 0, width(), m_topPixmap.height()), m_topPixmap);
}
