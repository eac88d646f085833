/*
 * Arranges items in rows whose breaks depend on the available width. Measuring and placing share
 * one routine, doLayout(), so the height reported for a width matches the rows later produced by
 * setGeometry(). Spacing is settled in steps: the constructor's value, then the parent's, then the
 * style's value for the single item. The layout owns its items until takeAt() hands one out.
 */
#include "flowlayout.h"

#include <QWidget>

FlowLayout::FlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing)
    : QLayout(parent)
    , m_hSpace(hSpacing)
    , m_vSpace(vSpacing)
{
    setContentsMargins(margin, margin, margin, margin);
}

FlowLayout::~FlowLayout()
{
    // takeAt() gives null once the list is empty, which ends the loop. Deleting an item that wraps
    // a widget leaves the widget itself alive.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

int FlowLayout::horizontalSpacing() const
{
    return m_hSpace >= 0 ? m_hSpace : smartSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int FlowLayout::verticalSpacing() const
{
    return m_vSpace >= 0 ? m_vSpace : smartSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int FlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // The caller becomes the owner of the returned item, and later items move down one index. Qt's
    // own code takes items until it gets null, so an index out of range must not fail.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    // A trial run at the origin: no item moves, and the zero height is harmless because rows are
    // broken by width alone.
    return doLayout(QRect(0, 0, width, 0), true);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    doLayout(rect, false);
}

QSize FlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize FlowLayout::minimumSize() const
{
    QSize size(-1, -1);
    // Takes the largest width and the largest height separately, since in the narrowest case each
    // item has a row to itself: 80 x 20 and 60 x 30 give 80 x 30, or 100 x 50 with four margins of
    // 10.
    for (const QLayoutItem* item : m_items)
        size = size.expandedTo(item->minimumSize());
    const QMargins m = contentsMargins();
    const int common = (m.left() == m.top() && m.top() == m.right() && m.right() == m.bottom()) ? m.left() : -1;
    return size + QSize(2 * common, 2 * common);
}

int FlowLayout::doLayout(const QRect& rect, bool testOnly) const
{
    const QMargins m = contentsMargins();
    const QRect content = rect.adjusted(m.left(), m.top(), -m.right(), -m.bottom());
    int x = content.x();
    int y = content.y();
    int lineHeight = 0;
    for (QLayoutItem* item : m_items) {
        const QWidget* w = item->widget();
        int spaceX = horizontalSpacing();
        // A spacing still at -1 means that neither the constructor nor the parent gave one. The
        // style is then asked as if two push buttons were neighbours, which needs a widget.
        if (spaceX == -1 && w)
            spaceX = w->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int spaceY = verticalSpacing();
        if (spaceY == -1 && w)
            spaceY = w->style()->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);
        const QSize hint = item->sizeHint();
        // The lineHeight test keeps an item wider than the whole row in place when it comes first,
        // instead of leaving an empty row above it.
        if (x + hint.width() > content.right() && lineHeight > 0) {
            x = content.x();
            y = y + lineHeight + spaceY;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = x + hint.width() + spaceX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    // For width 200, margins 10, spacing 5 and three items of 80 x 20, the third would end at 260,
    // past 189, so it wraps to y = 35; the result is 35 + 20 + 10 = 65. Subtracting rect.y() makes
    // this a height, not a position.
    return y + lineHeight - rect.y() + m.bottom();
}

int FlowLayout::smartSpacing(QStyle::PixelMetric pm) const
{
    QObject* parent = this->parent();
    if (!parent)
        return -1;
    // A layout's parent is either a widget or another layout, which is what makes the cast at the
    // end valid. A nested layout takes over the outer one's spacing.
    if (parent->isWidgetType()) {
        auto* pw = static_cast<QWidget*>(parent);
        return pw->style()->pixelMetric(pm, nullptr, pw);
    }
    return static_cast<QLayout*>(parent)->spacing();
}
