#include "librarypictures.h"

#include "apppaths.h"

#include <QHash>

namespace LibraryPictures {

QPixmap get(const QString& relative)
{
    return load(AppPaths::resource(relative));
}

QPixmap load(const QString& path)
{
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(path);
    if (it != cache.constEnd())
        return it.value();
    QPixmap pixmap(path);
    if (!pixmap.isNull())
        cache.insert(path, pixmap);
    return pixmap;
}

QRect spriteFrame(const QPixmap& sprite, int k)
{
    if (k < 0 || k > 3)
        k = 0;
    const int q = sprite.width() / 4;
    return QRect(k * q, 0, q, sprite.height());
}

} // namespace LibraryPictures
