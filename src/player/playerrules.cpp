/*
 * Pure calculations for the player: each result depends on the arguments alone, with no state kept
 * between calls. Times are unsigned microseconds, so the seek targets compare before they
 * subtract; a difference below zero would wrap to a huge time. The resize functions set the
 * window's bands and limits and leave the geometry to FramelessChrome.
 */
#include "playerrules.h"

#include "framelesschrome.h"
#include "mediaclock.h"

#include <QtGlobal>

#include <cmath>

// Counts the bits and how many are set; a single set bit means v is already a power of two. 100
// has 7 bits, 3 of them set, giving 128; 128 has 8 bits, one set, and stays 128. The result fits
// an int for v up to 1 << 30.
int powceil(int v)
{
    if (v <= 0)
        return 1;
    int bits = 0;
    int set = 0;
    for (unsigned int u = unsigned(v); u; u >>= 1) {
        ++bits;
        set += int(u & 1u);
    }
    return set == 1 ? (1 << (bits - 1)) : (1 << bits);
}

namespace PlayerRules {

QString timeLabelText(quint64 playUs, quint64 durationUs)
{
    if (durationUs < 1000)
        return QString();
    const bool hours = durationUs / kMicro >= 3600;
    return MediaClock::clockText(playUs / kMicro, hours) + QStringLiteral(" / ")
        + MediaClock::clockText(durationUs / kMicro, hours);
}

// When this returns false, fraction is left untouched.
bool progressFraction(quint64 playUs, quint64 durationUs, double* fraction)
{
    if (playUs < 1000)
        return false;
    const quint64 d = durationUs / 1000;
    if (d == 0) {
        *fraction = 0.0;
        return true;
    }
    *fraction = qBound(0.0, double(playUs / 1000) / double(d), 1.0);
    return true;
}

quint64 backTarget(quint64 playUs)
{
    return playUs <= 5 * kMicro ? 0 : playUs - 5 * kMicro;
}

// For a 60 s file, 57 s goes to 59 s, not 62 s.
quint64 fastTarget(quint64 playUs, quint64 durationUs)
{
    if (durationUs <= kMicro)
        return qMin(playUs, durationUs);
    return qMin(playUs + 5 * kMicro, durationUs - kMicro);
}

quint64 sliderTarget(double fraction, quint64 durationUs)
{
    // Converting NaN to an integer is undefined, so it must be caught here.
    if (!(fraction > 0.0)) // also NaN
        return 0;
    if (fraction >= 1.0)
        return durationUs;
    return quint64(double(durationUs) * fraction);
}

// 1920x1080 in an 800x600 pane is the wider shape: it keeps width 800, gets height 450 and starts
// at y 75. With no pane height the ratios count as equal, which avoids dividing by zero.
QRect fitVideo(int vw, int vh, int W, int H)
{
    if (vw < 1 || vh < 1)
        return QRect();
    const float videoRatio = float(double(vw) / double(vh));
    const float paneRatio = H > 0 ? float(double(W) / double(H)) : videoRatio;
    int w = W;
    int h = H;
    if (videoRatio > paneRatio)
        h = int(double(vh * W) / double(vw));
    else if (videoRatio < paneRatio)
        w = int(double(vw * H) / double(vh));
    return QRect((W - w) / 2, (H - h) / 2, w, h);
}

QSize packedTextureSize(uint height, uint stride)
{
    return QSize(qMax(128, powceil(int(stride / 4))), qMax(128, powceil(int(height))));
}

// Half the width must also hold the chroma strides: 1024, 520 and 520 give 1040, hence 2048; 1024
// alone would leave 512 for 520.
QSize planarTextureSize(uint height, uint stride0, uint stride1, uint stride2)
{
    const uint wide = qMax(stride0, 2 * qMax(stride1, stride2));
    return QSize(qMax(128, powceil(int(wide))), qMax(128, powceil(int(height))));
}

namespace {

// The player window's chrome: 3-pixel bands, the side bands stopping five
// rows above the bottom row.
FramelessChrome::Bands frameBands()
{
    FramelessChrome::Bands bands;
    bands.width = 3;
    bands.sideBottomGap = 5;
    return bands;
}

} // namespace

int resizeZone(const QRect& win, const QPoint& g, QPoint* offset)
{
    return FramelessChrome::zoneAt(win.size(), g - win.topLeft(), frameBands(), offset);
}

QRect resizeStep(int zone, const QRect& win, const QPoint& g, const QPoint& off, const QSize& minimum,
                 int desktopWidth, int availableHeight)
{
    FramelessChrome::Limits limits;
    limits.minimum = minimum;
    limits.maximum = QSize(desktopWidth - 4, availableHeight);
    limits.bottomLeftIgnoresMaxWidth = true;
    const QRect next = FramelessChrome::resized(win, zone, g, off, limits);
    // A null result keeps the window as it is.
    return next.isNull() ? win : next;
}

QRect videoWindowGeometry(int videoWidth, int videoHeight, int listWidth, int desktopWidth,
                          int availableHeight)
{
    int w = videoWidth + listWidth + 2;
    int h = videoHeight + 84;
    // Width and height are limited separately, so the video's aspect ratio may be lost here.
    w = qMax(1, qMin(w, desktopWidth - 304));
    h = qMax(1, qMin(h, availableHeight - 200));
    return QRect((desktopWidth - w) / 2, (availableHeight - h) / 2, w, h);
}

QString snapshotFileName(const QDateTime& when, const QString& format)
{
    return QStringLiteral("%1_%2.%3")
        .arg(QStringLiteral("Reelkit"), when.toString(QStringLiteral("dd-MM-yyyy hh-mm-ss.zzz")), format);
}

// Case matters: "JPG" gives 2.
int snapshotFormatIndex(const QString& format)
{
    if (format == QLatin1String("jpg"))
        return 0;
    if (format == QLatin1String("png"))
        return 1;
    return 2;
}

QString snapshotFormatAt(int index)
{
    switch (index) {
    case 0: return QStringLiteral("jpg");
    case 1: return QStringLiteral("png");
    default: return QStringLiteral("bmp");
    }
}

} // namespace PlayerRules
