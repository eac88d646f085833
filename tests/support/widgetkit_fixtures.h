// Small picture fixtures for the widget kit's tests.
#ifndef WIDGETKIT_FIXTURES_H
#define WIDGETKIT_FIXTURES_H

#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace WidgetKitFixtures {

// A picture of the given height made of blocks side by side, block i filled
// with colours[i] and widths[i] wide; written as PNG into dir.
inline QString writeBlocks(const QString& dir, const QString& name, const QList<QColor>& colours, const QList<int>& widths, int height)
{
    int total = 0;
    for (int w : widths)
        total += w;
    QImage img(total, height, QImage::Format_ARGB32);
    QPainter p(&img);
    int x = 0;
    for (int i = 0; i < colours.size(); ++i) {
        p.fillRect(QRect(x, 0, widths[i], height), colours[i]);
        x += widths[i];
    }
    p.end();
    const QString path = QDir(dir).filePath(name);
    img.save(path);
    return path;
}

// A four-frame sprite, frame i of colour colours[i], each frame frameW wide.
inline QString writeSprite(const QString& dir, const QString& name, const QList<QColor>& colours, int frameW, int height)
{
    return writeBlocks(dir, name, colours, {frameW, frameW, frameW, frameW}, height);
}

inline QString writePlain(const QString& dir, const QString& name, const QColor& colour, int w, int h)
{
    return writeBlocks(dir, name, {colour}, {w}, h);
}

// The standard frame colours of the sprites: normal, hover, pressed, disabled.
inline QList<QColor> frameColours()
{
    return {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(90, 90, 90)};
}

inline bool containsColour(const QImage& img, const QColor& c, const QRect& area = QRect())
{
    const QRect r = area.isNull() ? img.rect() : area.intersected(img.rect());
    const QRgb want = c.rgb();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if ((img.pixel(x, y) & 0xffffff) == (want & 0xffffff) && qAlpha(img.pixel(x, y)) == 255)
                return true;
    return false;
}

// Horizontal extent (left, right) of the columns where a colour drawn over the
// background bg covers at least half a pixel; (-1, -1) when none.
inline QPair<int, int> columnsOf(const QImage& img, const QColor& c, const QColor& bg)
{
    // The channel where ink and background differ most tells the coverage.
    const int dr = c.red() - bg.red(), dg = c.green() - bg.green(), db = c.blue() - bg.blue();
    int channel = 0, diff = dr;
    if (qAbs(dg) > qAbs(diff)) { channel = 1; diff = dg; }
    if (qAbs(db) > qAbs(diff)) { channel = 2; diff = db; }
    const int base = channel == 0 ? bg.red() : channel == 1 ? bg.green() : bg.blue();
    int left = -1, right = -1;
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y) {
            const QRgb px = img.pixel(x, y);
            const int v = channel == 0 ? qRed(px) : channel == 1 ? qGreen(px) : qBlue(px);
            if (diff != 0 && double(v - base) / diff >= 0.5) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    return {left, right};
}

inline QImage grabImage(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace WidgetKitFixtures

#endif
