#ifndef SPRITEFRAMES_H
#define SPRITEFRAMES_H

#include <QRect>
#include <QSize>

// The program's sprites hold four frames side by side, each a quarter of the
// picture's width (rounded down) at its full height: normal, hover, pressed,
// disabled. Every widget that shows a sprite takes its frames from here.
namespace SpriteFrames {

enum Frame { Normal = 0, Hover = 1, Pressed = 2, Disabled = 3 };
constexpr int kFrameCount = 4;

// One frame's size: a quarter of the sprite's width by its height.
QSize frameSize(const QSize& sprite);

// Frame `frame` of the sprite, exactly one frame wide. A frame outside 0..3
// gives the normal frame.
QRect frameRect(const QSize& sprite, int frame);

// The part of the sprite from frame `frame`'s left edge to the sprite's end,
// the frames taken `step` columns apart (the width of the widget that shows
// it, clipped by that widget). Empty when that edge lies at or past the
// sprite's end. A frame outside 0..3 gives the normal frame.
QRect tailFrom(const QSize& sprite, int frame, int step);

} // namespace SpriteFrames

#endif
