#ifndef PICTURECACHE_H
#define PICTURECACHE_H

#include <QImage>
#include <QString>

// Pictures read from files, decoded once and kept, so that paint handlers
// draw without reading or decoding anything. Keyed by path: the pictures are
// the bundle's read-only ones, so a path read once keeps its picture (a file
// that could not be read stays a null picture) until clear(). At most 64 MiB
// of decoded pixels are kept; the least recently used go first.
// Safe on any thread.
namespace PictureCache {

QImage image(const QString& path);
void clear();

} // namespace PictureCache

#endif
