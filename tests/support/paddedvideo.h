// A downloadable fixture that is real media. Downloads are checked to be
// media before they are listed, so a file a test downloads to the end must be
// one; these are sized like the byte fixtures they replace.
#ifndef REELKIT_PADDEDVIDEO_H
#define REELKIT_PADDEDVIDEO_H

#include "mediafixtures.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// A real video of exactly size bytes: a one-second test pattern made by
// ffmpeg (an MP4 with its index at the end), followed by filler bytes that
// the media engine reads past. Empty when it cannot be made that small.
inline QByteArray paddedVideo(qint64 size, quint32 seed = 1)
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/clip.mp4");
    if (!dir.isValid() || !MediaFixtures::makeVideo(path, 1.0))
        return QByteArray();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray bytes = f.readAll();
    if (bytes.isEmpty() || bytes.size() > size)
        return QByteArray();
    bytes += MediaFixtures::patternBytes(size - bytes.size(), seed);
    return bytes;
}

#endif
