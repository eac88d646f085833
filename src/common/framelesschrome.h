#ifndef FRAMELESSCHROME_H
#define FRAMELESSCHROME_H

#include <QPoint>
#include <QRect>
#include <QSize>

#include <limits>

// Moving and resizing a window that has no frame of the system's: the zones
// along its edges that resize it, the geometry one resize step gives, and
// drag-to-move by a band of its rows. Plain values, no widget: each window
// feeds in its pointer events and applies the geometry it gets back.
namespace FramelessChrome {

// The resize zones, numbered as the windows store them.
enum Zone {
    ZoneNone = 0,
    ZoneLeft = 1,
    ZoneTopLeft = 2,
    ZoneTop = 3,
    ZoneTopRight = 4,
    ZoneRight = 5,
    ZoneBottomRight = 6,
    ZoneBottom = 7,
    ZoneBottomLeft = 8,
};

// The bands along the edges (W x H the window's size, positions relative to
// its top-left): every band is `width` pixels wide from the edge pixel inward;
// a corner is where two bands meet. The top and bottom bands run between the
// side bands (x width..W-width-1); the side bands run from below the top band
// down to `sideBottomGap` rows above the bottom row (y width..H-1-sideBottomGap).
struct Bands {
    int width = 5;
    int sideBottomGap = 5;
};

// What an edge may do in a resize step. The span of an edge is the distance
// between it and the opposite edge in inclusive coordinates (width - 1 or
// height - 1). An edge follows the pointer only while its span stays greater
// than the minimum and less than the maximum; otherwise it stays.
struct Limits {
    QSize minimum;
    QSize maximum{std::numeric_limits<int>::max(), std::numeric_limits<int>::max()};
    // The bottom edge always follows the pointer, and the height is then
    // raised to the minimum height if it fell below.
    bool bottomAlwaysFollows = false;
    // The bottom-left zone moves its left edge with the minimum test only.
    bool bottomLeftIgnoresMaxWidth = false;
};

// The zone under a pointer at `pos` (relative to the window's top-left) in a
// window of `size`. `offset` receives the pointer's distance from the
// grabbed edge(s), each 0 to width-1 (0 on an axis the zone does not grab,
// and both 0 outside every zone): kept during the resize, so that an edge
// grabbed inside its band does not jump to the pointer.
Zone zoneAt(const QSize& size, const QPoint& pos, const Bands& bands, QPoint* offset = nullptr);

// The cursor shown over a zone: horizontal or vertical resize on the sides,
// the falling diagonal on the top-left and bottom-right corners, the rising
// one on the others, the arrow elsewhere (and for any other value).
Qt::CursorShape cursorFor(int zone);

// The window's geometry after one resize step: the edges the zone grabs
// follow the pointer (global position) at the offsets zoneAt() gave (left
// = x - offset.x, right = x + offset.x, top = y - offset.y, bottom = y +
// offset.y), each within the limits. A null rectangle for ZoneNone or any
// value outside the zones.
QRect resized(const QRect& window, int zone, const QPoint& global, const QPoint& offset, const Limits& limits);

// Drag-to-move by a band of rows: a press remembers the pointer's offset from
// the window's top-left; while the press is held, the window's top-left
// follows the pointer at that offset, when the press fell on a row of the band
// (rows counted from the window's top edge, both ends included).
class WindowDrag
{
public:
    explicit WindowDrag(int firstRow = std::numeric_limits<int>::min(),
                        int lastRow = std::numeric_limits<int>::max());

    void setBand(int firstRow, int lastRow);
    int firstRow() const { return m_firstRow; }
    int lastRow() const { return m_lastRow; }

    // A press at `global` on a window whose top-left is `topLeft`. Every press
    // records its offset; only an armed press (the caller decides: the left
    // button, say) starts a drag.
    void press(const QPoint& global, const QPoint& topLeft, bool arm = true);
    void release();

    bool isHeld() const { return m_held; }
    QPoint pressOffset() const { return m_pressOffset; }
    // The last press fell on a row of the band.
    bool pressInBand() const;

    // Where the window's top-left goes for the pointer at `global`: true and
    // `topLeft` set while a drag is held and its press fell in the band.
    bool follow(const QPoint& global, QPoint* topLeft) const;

private:
    int m_firstRow;
    int m_lastRow;
    QPoint m_pressOffset;
    bool m_held = false;
};

} // namespace FramelessChrome

#endif
