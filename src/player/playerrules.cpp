#include "playerrules.h"

#include "mediaclock.h"

#include <QtGlobal>

#include <cmath>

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

quint64 fastTarget(quint64 playUs, quint64 durationUs)
{
    if (durationUs <= kMicro)
        return qMin(playUs, durationUs);
    return qMin(playUs + 5 * kMicro, durationUs - kMicro);
}

quint64 sliderTarget(double fraction, quint64 durationUs)
{
    if (!(fraction > 0.0)) // also NaN
        return 0;
    if (fraction >= 1.0)
        return durationUs;
    return quint64(double(durationUs) * fraction);
}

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

QSize planarTextureSize(uint height, uint stride0, uint stride1, uint stride2)
{
    const uint wide = qMax(stride0, 2 * qMax(stride1, stride2));
    return QSize(qMax(128, powceil(int(wide))), qMax(128, powceil(int(height))));
}

int resizeZone(const QRect& win, const QPoint& g, QPoint* offset)
{
    const int L = win.left(), R = win.right(), T = win.top(), B = win.bottom();
    const int x = g.x(), y = g.y();
    const bool leftBand = L <= x && x <= L + 2;
    const bool rightBand = R - 2 <= x && x <= R;
    const bool topBand = T <= y && y <= T + 2;
    const bool bottomBand = B - 2 <= y && y <= B;
    const bool midRows = T + 2 < y && y < B - 4;
    const bool midColumns = L + 2 < x && x < R - 2;
    // The offsets are the pointer's distance inside the grabbed edge, so the
    // edge keeps that distance while it follows the pointer.
    if (leftBand && midRows) {
        *offset = QPoint(x - L, 0);
        return 1;
    }
    if (leftBand && topBand) {
        *offset = QPoint(x - L, y - T);
        return 2;
    }
    if (topBand && midColumns) {
        *offset = QPoint(0, y - T);
        return 3;
    }
    if (rightBand && topBand) {
        *offset = QPoint(R - x, y - T);
        return 4;
    }
    if (rightBand && midRows) {
        *offset = QPoint(R - x, 0);
        return 5;
    }
    if (rightBand && bottomBand) {
        *offset = QPoint(R - x, B - y);
        return 6;
    }
    if (bottomBand && midColumns) {
        *offset = QPoint(0, B - y);
        return 7;
    }
    if (leftBand && bottomBand) {
        *offset = QPoint(x - L, B - y);
        return 8;
    }
    *offset = QPoint();
    return 0;
}

QRect resizeStep(int zone, const QRect& win, const QPoint& g, const QPoint& off, const QSize& minimum,
                 int desktopWidth, int availableHeight)
{
    int L = win.left(), R = win.right(), T = win.top(), B = win.bottom();
    const int l = g.x() - off.x(), t = g.y() - off.y();
    const int r = g.x() + off.x(), b = g.y() + off.y();
    const bool grabsLeft = zone == 1 || zone == 2 || zone == 8;
    const bool grabsRight = zone == 4 || zone == 5 || zone == 6;
    const bool grabsTop = zone == 2 || zone == 3 || zone == 4;
    const bool grabsBottom = zone == 6 || zone == 7 || zone == 8;
    const int oldR = R, oldL = L, oldB = B, oldT = T;
    if (grabsLeft && oldR - l > minimum.width() && (zone == 8 || oldR - l < desktopWidth - 4))
        L = l;
    if (grabsRight && r - oldL > minimum.width() && r - oldL < desktopWidth - 4)
        R = r;
    if (grabsTop && oldB - t > minimum.height() && oldB - t < availableHeight)
        T = t;
    if (grabsBottom && b - oldT > minimum.height() && b - oldT < availableHeight)
        B = b;
    return QRect(QPoint(L, T), QPoint(R, B));
}

QRect videoWindowGeometry(int videoWidth, int videoHeight, int listWidth, int desktopWidth,
                          int availableHeight)
{
    int w = videoWidth + listWidth + 2;
    int h = videoHeight + 84;
    w = qMax(1, qMin(w, desktopWidth - 304));
    h = qMax(1, qMin(h, availableHeight - 200));
    return QRect((desktopWidth - w) / 2, (availableHeight - h) / 2, w, h);
}

QString snapshotFileName(const QDateTime& when, const QString& format)
{
    return QStringLiteral("%1_%2.%3")
        .arg(QStringLiteral("Reelkit"), when.toString(QStringLiteral("dd-MM-yyyy hh-mm-ss.zzz")), format);
}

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
