#ifndef LIBRARYPICTURES_H
#define LIBRARYPICTURES_H

#include <QPixmap>
#include <QRect>
#include <QString>

// The pictures of the library pages, the format chooser and their rows, from
// the widget kit's picture cache (decoded once, shared by every widget that
// shows them) and its sprite frames. GUI thread only.
namespace LibraryPictures {

// The picture at the resources folder + a relative path such as image/a.png; a null
// pixmap when it cannot be read.
QPixmap get(const QString& relative);
// The same for a full path.
QPixmap load(const QString& path);

// Frame k of a horizontal sprite of four equal frames: the k-th quarter of
// the width (integer division) at the full height. Outside 0..3: frame 0.
QRect spriteFrame(const QPixmap& sprite, int k);

} // namespace LibraryPictures

#endif
