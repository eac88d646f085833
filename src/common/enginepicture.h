// The pictures the media engine hands out: a 54-byte bitmap header followed
// by 32-bit pixels, rows of width * 4 bytes.
#ifndef REELKIT_ENGINEPICTURE_H
#define REELKIT_ENGINEPICTURE_H

#include <QImage>
#include <QSize>

namespace EnginePicture {

// A copy of the engine's picture, or a null image when there is none or when
// the buffer's own header does not agree with width and height (so the copy
// never reads past the buffer).
QImage fromBuffer(const unsigned char* buffer, int width, int height);

// The size the engine gives a picture of `picture` asked to fit inside
// `limit` (Info_GetVideoImage's maxWidth and maxHeight): the aspect kept,
// never enlarged, at least one pixel each way. An empty limit gives an empty
// size (no picture fits).
QSize fittedSize(const QSize& picture, const QSize& limit);

} // namespace EnginePicture

#endif
