/*
 * Keeps decoded pictures by path in one QCache, with costs in KiB, behind one mutex that every
 * public function takes. Files are decoded with the mutex released, so a slow one does not hold up
 * other threads. image() stores an entry with the decoded picture only; pixmap() adds the screen
 * version to the same entry and puts it back at its higher cost.
 */
#include "picturecache.h"

#include <QCache>
#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

const int kDefaultKiB = 64 * 1024;

struct Entry {
    QImage image;
    QPixmap pixmap;
};

QMutex s_lock;

QCache<QString, Entry>& pictures()
{
    static QCache<QString, Entry> cache(kDefaultKiB);
    return cache;
}

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    // Without an application object any thread passes as the GUI thread.
    return !app || QThread::currentThread() == app->thread();
}

int kibOf(qint64 bytes)
{
    // At least 1, so even a null picture counts; the upper cap keeps the sum of two such values in
    // costOf() within int.
    return int(std::min<qint64>(std::max<qint64>(bytes / 1024, 1), std::numeric_limits<int>::max() / 4));
}

// An entry's cost, capped by the bound so that QCache keeps the newest
// picture even when it alone exceeds the bound.
int costOf(const Entry& e, int capacity)
{
    int cost = kibOf(e.image.sizeInBytes());
    if (!e.pixmap.isNull())
        cost += kibOf(e.image.sizeInBytes());
    return std::min(cost, capacity);
}

} // namespace

namespace PictureCache {

QImage image(const QString& path)
{
    {
        QMutexLocker lock(&s_lock);
        // object() also marks the entry as recently used. The image is copied under the lock and
        // shares its pixels, so it outlives an eviction.
        if (const Entry* kept = pictures().object(path))
            return kept->image;
    }
    const QImage decoded(path);
    if (!onGuiThread())
        return decoded;
    QMutexLocker lock(&s_lock);
    auto* entry = new Entry{decoded, QPixmap()};
    pictures().insert(path, entry, costOf(*entry, pictures().maxCost()));
    return decoded;
}

QPixmap pixmap(const QString& path)
{
    Q_ASSERT(onGuiThread());
    QMutexLocker lock(&s_lock);
    // take() removes the entry without deleting it: QCache fixes a cost at insertion, so a grown
    // entry must be inserted again.
    Entry* kept = pictures().take(path);
    if (!kept) {
        lock.unlock();
        const QImage decoded(path);
        lock.relock();
        kept = new Entry{decoded, QPixmap()};
    }
    if (kept->pixmap.isNull() && !kept->image.isNull())
        kept->pixmap = QPixmap::fromImage(kept->image);
    // Copied first, because from insert() on the cache owns the entry.
    const QPixmap result = kept->pixmap;
    pictures().insert(path, kept, costOf(*kept, pictures().maxCost()));
    return result;
}

void clear()
{
    QMutexLocker lock(&s_lock);
    pictures().clear();
}

void setCapacityKiB(int kib)
{
    QMutexLocker lock(&s_lock);
    pictures().setMaxCost(std::max(1, kib));
}

int capacityKiB()
{
    QMutexLocker lock(&s_lock);
    return pictures().maxCost();
}

int usedKiB()
{
    QMutexLocker lock(&s_lock);
    return pictures().totalCost();
}

bool contains(const QString& path)
{
    QMutexLocker lock(&s_lock);
    return pictures().contains(path);
}

} // namespace PictureCache
