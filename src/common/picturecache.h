#ifndef PICTURECACHE_H
#define PICTURECACHE_H

#include <QImage>
#include <QPixmap>
#include <QString>

// The one cache of pictures read from files: each is decoded once and kept,
// so that paint handlers draw without reading or decoding anything. Keyed by
// path: the pictures are the bundle's read-only ones, so a path read once
// keeps its picture (a file that could not be read stays a null picture)
// until it is evicted or clear() runs. It is bounded: at most capacityKiB()
// of decoded pixels (64 MiB unless set) are kept, the least recently used
// going first; a picture larger than the whole bound is still returned, but
// only kept until the next one comes in.
namespace PictureCache {

// The picture at `path`. Safe on any thread; off the GUI thread a picture
// not yet kept is decoded and returned without being kept (only the GUI
// thread changes what is kept, so a screen pixmap is never released
// elsewhere).
QImage image(const QString& path);

// The same picture as a pixmap, made once and shared by every widget that
// shows it (its pixels count twice against the bound). GUI thread only.
QPixmap pixmap(const QString& path);

// Forgets every picture. GUI thread only, as is setCapacityKiB().
void clear();

// The bound in KiB (at least 1); a smaller bound evicts at once.
void setCapacityKiB(int kib);
int capacityKiB();
// What the kept pictures cost now, in KiB (each at least 1).
int usedKiB();
bool contains(const QString& path);

} // namespace PictureCache

#endif
