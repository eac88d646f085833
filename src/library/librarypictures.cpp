/*
 * Turns a relative resource name into a full path, then leaves loading to PictureCache and the
 * frame arithmetic to SpriteFrames.
 */
#include "librarypictures.h"

#include "apppaths.h"
#include "picturecache.h"
#include "spriteframes.h"

namespace LibraryPictures {

QPixmap get(const QString& relative)
{
    return load(AppPaths::resource(relative));
}

QPixmap load(const QString& path)
{
    return PictureCache::pixmap(path);
}

QRect spriteFrame(const QPixmap& sprite, int k)
{
    return SpriteFrames::frameRect(sprite.size(), k);
}

} // namespace LibraryPictures
