/*
 * Paints a page's footer at offsets counted up from its bottom edge, and centres a label by
 * halving the spare width and height, then raises it over its siblings.
 */
#include "librarypagelook.h"

#include <QPainter>

namespace LibraryPageLook {

void paintFooter(QWidget* page, const QPixmap& band, const QPixmap& searchFrame)
{
    QPainter p(page);
    const int h = page->height();
    if (!band.isNull())
        p.drawPixmap(QRect(0, h - 39, page->width(), 39), band);
    if (!searchFrame.isNull())
        p.drawPixmap(90, h - 32, searchFrame);
}

void centreIn(QWidget* label, QWidget* holder)
{
    label->move((holder->width() - label->width()) / 2, (holder->height() - label->height()) / 2);
    label->raise();
}

} // namespace LibraryPageLook
