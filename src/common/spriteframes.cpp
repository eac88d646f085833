/*
 * Computes frame rectangles from a sprite's size alone, without touching pixels; negative sizes
 * count as 0.
 */
#include "spriteframes.h"

namespace SpriteFrames {

namespace {

int clampFrame(int frame)
{
    return frame >= 0 && frame < kFrameCount ? frame : Normal;
}

} // namespace

QSize frameSize(const QSize& sprite)
{
    return QSize(qMax(0, sprite.width()) / kFrameCount, qMax(0, sprite.height()));
}

QRect frameRect(const QSize& sprite, int frame)
{
    // The division drops leftover columns: a sprite 103 wide gives w = 25, and frame 2 starts at
    // column 50.
    const int w = qMax(0, sprite.width()) / kFrameCount;
    return QRect(clampFrame(frame) * w, 0, w, qMax(0, sprite.height()));
}

QRect tailFrom(const QSize& sprite, int frame, int step)
{
    if (sprite.width() <= 0 || sprite.height() <= 0)
        return QRect();
    // The product is 64-bit so that a large step cannot overflow before the comparison.
    const qint64 x = qint64(clampFrame(frame)) * qMax(0, step);
    if (x >= sprite.width())
        return QRect();
    return QRect(int(x), 0, sprite.width() - int(x), sprite.height());
}

} // namespace SpriteFrames
