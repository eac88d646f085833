/*
 * Turns pointer positions into window geometry for windows that draw their own frame. A press goes
 * through zoneAt(), which gives a zone and the pointer's distance from the grabbed edges; the
 * caller keeps both and passes them to resized() on each move, while cursorFor() maps the same
 * zone to a cursor. Those three hold no state. WindowDrag does: press() must come before follow(),
 * and release() ends the drag.
 */
#include "framelesschrome.h"

namespace FramelessChrome {

Zone zoneAt(const QSize& size, const QPoint& pos, const Bands& bands, QPoint* offset)
{
    const int w = size.width();
    const int h = size.height();
    const int x = pos.x();
    const int y = pos.y();
    const int b = bands.width;
    const bool left = x >= 0 && x < b;
    const bool right = x >= w - b && x <= w - 1;
    const bool top = y >= 0 && y < b;
    const bool bottom = y >= h - b && y <= h - 1;
    const bool midX = x >= b && x <= w - b - 1;
    // A gap larger than the band width leaves dead rows above the bottom corners: with height 100,
    // width 5 and gap 20 the sides cover y 5 to 79, the corners start at 95, and rows 80 to 94
    // give ZoneNone.
    const bool sideRows = y >= b && y <= h - 1 - bands.sideBottomGap;

    Zone zone = ZoneNone;
    // Corners go first. In a window narrower than two bands both left and right can hold, and then
    // left wins.
    if (left && top)
        zone = ZoneTopLeft;
    else if (right && top)
        zone = ZoneTopRight;
    else if (right && bottom)
        zone = ZoneBottomRight;
    else if (left && bottom)
        zone = ZoneBottomLeft;
    else if (left && sideRows)
        zone = ZoneLeft;
    else if (right && sideRows)
        zone = ZoneRight;
    else if (top && midX)
        zone = ZoneTop;
    else if (bottom && midX)
        zone = ZoneBottom;

    if (offset) {
        int dx = 0;
        int dy = 0;
        if (zone != ZoneNone) {
            // Measured inward from the edge pixel: in a window 100 wide, a press at x 97 gives dx
            // = 2, and resized() adds that 2 back to find the right edge.
            if (zone == ZoneLeft || zone == ZoneTopLeft || zone == ZoneBottomLeft)
                dx = x;
            else if (zone == ZoneRight || zone == ZoneTopRight || zone == ZoneBottomRight)
                dx = w - 1 - x;
            if (zone == ZoneTop || zone == ZoneTopLeft || zone == ZoneTopRight)
                dy = y;
            else if (zone == ZoneBottom || zone == ZoneBottomLeft || zone == ZoneBottomRight)
                dy = h - 1 - y;
        }
        *offset = QPoint(dx, dy);
    }
    return zone;
}

Qt::CursorShape cursorFor(int zone)
{
    switch (zone) {
    case ZoneLeft:
    case ZoneRight:
        return Qt::SizeHorCursor;
    case ZoneTop:
    case ZoneBottom:
        return Qt::SizeVerCursor;
    case ZoneTopLeft:
    case ZoneBottomRight:
        return Qt::SizeFDiagCursor;
    case ZoneTopRight:
    case ZoneBottomLeft:
        return Qt::SizeBDiagCursor;
    default:
        return Qt::ArrowCursor;
    }
}

QRect resized(const QRect& window, int zone, const QPoint& global, const QPoint& offset, const Limits& limits)
{
    // The range test relies on the zones being numbered 1 to 8 without a hole.
    if (zone < ZoneLeft || zone > ZoneBottomLeft)
        return QRect();
    const bool grabsLeft = zone == ZoneLeft || zone == ZoneTopLeft || zone == ZoneBottomLeft;
    const bool grabsRight = zone == ZoneRight || zone == ZoneTopRight || zone == ZoneBottomRight;
    const bool grabsTop = zone == ZoneTop || zone == ZoneTopLeft || zone == ZoneTopRight;
    const bool grabsBottom = zone == ZoneBottom || zone == ZoneBottomLeft || zone == ZoneBottomRight;

    // Spans in inclusive coordinates, computed in 64 bits so that the
    // unbounded maximum cannot overflow.
    const auto within = [](qint64 span, int minimum, int maximum) { return span > minimum && span < maximum; };
    const int L = window.left(), R = window.right(), T = window.top(), B = window.bottom();
    int left = L, right = R, top = T, bottom = B;
    if (grabsLeft) {
        const int l = global.x() - offset.x();
        const qint64 span = qint64(R) - l;
        const bool free = zone == ZoneBottomLeft && limits.bottomLeftIgnoresMaxWidth;
        if (free ? span > limits.minimum.width() : within(span, limits.minimum.width(), limits.maximum.width()))
            left = l;
    }
    if (grabsRight) {
        const int r = global.x() + offset.x();
        if (within(qint64(r) - L, limits.minimum.width(), limits.maximum.width()))
            right = r;
    }
    if (grabsTop) {
        const int t = global.y() - offset.y();
        if (within(qint64(B) - t, limits.minimum.height(), limits.maximum.height()))
            top = t;
    }
    if (grabsBottom) {
        const int b = global.y() + offset.y();
        // No maximum applies here. With top 50 and minimum height 100, a pointer too high puts
        // bottom at 149, exactly 100 rows.
        if (limits.bottomAlwaysFollows) {
            bottom = b;
            if (qint64(bottom) - top + 1 < limits.minimum.height())
                bottom = top + limits.minimum.height() - 1;
        } else if (within(qint64(b) - T, limits.minimum.height(), limits.maximum.height())) {
            bottom = b;
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

WindowDrag::WindowDrag(int firstRow, int lastRow)
    : m_firstRow(firstRow)
    , m_lastRow(lastRow)
{
}

void WindowDrag::setBand(int firstRow, int lastRow)
{
    m_firstRow = firstRow;
    m_lastRow = lastRow;
}

// An unarmed press during a held drag doesn't end it, but replaces the offset that pressInBand()
// and follow() use.
void WindowDrag::press(const QPoint& global, const QPoint& topLeft, bool arm)
{
    m_pressOffset = global - topLeft;
    if (arm)
        m_held = true;
}

void WindowDrag::release()
{
    m_held = false;
}

bool WindowDrag::pressInBand() const
{
    return m_pressOffset.y() >= m_firstRow && m_pressOffset.y() <= m_lastRow;
}

// On false, topLeft is left untouched. A press at (230, 110) on a window at (200, 100) keeps (30,
// 10), so a pointer at (250, 120) gives (220, 110).
bool WindowDrag::follow(const QPoint& global, QPoint* topLeft) const
{
    if (!m_held || !pressInBand())
        return false;
    if (topLeft)
        *topLeft = global - m_pressOffset;
    return true;
}

} // namespace FramelessChrome
