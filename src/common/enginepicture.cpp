/*
 * Checks and copies engine pictures, and computes the size they shrink to.
 */
#include "enginepicture.h"

#include <QtEndian>

namespace EnginePicture {

QImage fromBuffer(const unsigned char* buffer, int width, int height)
{
    if (!buffer || width < 1 || height < 1)
        return QImage();
    const qint32 headerWidth = qFromLittleEndian<qint32>(buffer + 18);
    const qint32 headerHeight = qFromLittleEndian<qint32>(buffer + 22);
    // A bitmap's height may be negative, marking rows stored top-down, so only its magnitude is
    // compared.
    if (headerWidth != width || qAbs(headerHeight) != height)
        return QImage();
    // QImage merely wraps the buffer; copy() makes the result independent of its lifetime.
    return QImage(buffer + 54, width, height, width * 4, QImage::Format_RGB32).copy();
}

QSize fittedSize(const QSize& picture, const QSize& limit)
{
    if (picture.isEmpty() || limit.isEmpty())
        return QSize();
    if (picture.width() <= limit.width() && picture.height() <= limit.height())
        return picture;
    // 1000x1 inside 100x100 scales to 100x0, which is raised to 100x1.
    return picture.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

} // namespace EnginePicture
