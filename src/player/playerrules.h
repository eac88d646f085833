#ifndef PLAYERRULES_H
#define PLAYERRULES_H

// The player's rules that need no window: time texts, texture sizes, the
// aspect fit, seek targets, the frameless window's resize zones and limits,
// snapshot names and formats. Every player widget goes through these.

#include "mediaclock.h"

#include <QDateTime>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

// The smallest power of two that is at least v (v itself when it is one); 0 and
// negative values give 1.
int powceil(int v);

namespace PlayerRules {

constexpr quint64 kMicro = MediaClock::kMicro;

// The time label of the control bar: "<play> / <duration>", both sides with
// the pattern chosen by the duration ("hh:mm:ss" from an hour on, else
// "mm:ss"). Empty when the duration is below a millisecond (unknown).
QString timeLabelText(quint64 playUs, quint64 durationUs);

// Where the seek slider goes for a play time and a duration, as a fraction
// 0..1. False when nothing is to be updated (play time under a millisecond);
// an unknown duration (under a millisecond) gives 0.
bool progressFraction(quint64 playUs, quint64 durationUs, double* fraction);

// Seek targets. Back: five seconds earlier, not before 0. Fast: five seconds
// later, but not past one second before the end; a file of a second or less
// keeps its play time. Slider: the fraction (clamped to 0..1) of the duration.
quint64 backTarget(quint64 playUs);
quint64 fastTarget(quint64 playUs, quint64 durationUs);
quint64 sliderTarget(double fraction, quint64 durationUs);

// The view of a video of vw x vh fitted into a pane of W x H at the video's
// aspect ratio and centred. An empty rectangle when vw or vh is below 1.
QRect fitVideo(int vw, int vh, int paneWidth, int paneHeight);

// Texture sizes (powers of two, at least 128) for a packed frame of 32-bit
// pixels and for the luminance plane of a planar frame (the chroma planes take
// half of each side).
QSize packedTextureSize(uint height, uint stride);
QSize planarTextureSize(uint height, uint stride0, uint stride1, uint stride2);

// Resize zones of the frameless window (0 none, 1 left, 2 top-left, 3 top,
// 4 top-right, 5 right, 6 bottom-right, 7 bottom, 8 bottom-left) for a global
// pointer position; offset receives the pointer's distance from the grabbed
// edge(s) as the window keeps it during the resize.
int resizeZone(const QRect& window, const QPoint& global, QPoint* offset);

// The window's geometry after one resize step in a zone; an edge follows the
// pointer only while the size stays within the minimum and the screen.
QRect resizeStep(int zone, const QRect& window, const QPoint& global, const QPoint& offset,
                 const QSize& minimum, int desktopWidth, int availableHeight);

// The window sized to the first video: video plus list width + 2 and plus 84
// rows, limited to the desktop width - 304 and the available height - 200,
// and centred.
QRect videoWindowGeometry(int videoWidth, int videoHeight, int listWidth, int desktopWidth,
                          int availableHeight);

// The snapshot's file name: "Reelkit_dd-MM-yyyy hh-mm-ss.zzz.<format>".
QString snapshotFileName(const QDateTime& when, const QString& format);

// The snapshot settings' format list: "jpg" 0, "png" 1, anything else 2
// ("bmp"); and back.
int snapshotFormatIndex(const QString& format);
QString snapshotFormatAt(int index);

} // namespace PlayerRules

#endif
