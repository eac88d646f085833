#include "picturecache.h"

#include <QCache>
#include <QMutex>

#include <algorithm>

namespace {

const int kMaxKiB = 64 * 1024;

QMutex s_lock;

QCache<QString, QImage>& pictures()
{
    static QCache<QString, QImage> cache(kMaxKiB);
    return cache;
}

} // namespace

namespace PictureCache {

QImage image(const QString& path)
{
    {
        QMutexLocker lock(&s_lock);
        if (const QImage* kept = pictures().object(path))
            return *kept;
    }
    const QImage decoded(path);
    const qint64 kib = decoded.sizeInBytes() / 1024;
    const int cost = int(std::min<qint64>(std::max<qint64>(kib, 1), kMaxKiB));
    QMutexLocker lock(&s_lock);
    pictures().insert(path, new QImage(decoded), cost);
    return decoded;
}

void clear()
{
    QMutexLocker lock(&s_lock);
    pictures().clear();
}

} // namespace PictureCache
