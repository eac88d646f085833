/*
 * Stateless helpers for the library pages: painting and centring act on the widgets passed in,
 * while playing, opening a folder and renaming start from a file path.
 */
#include "librarylistparts.h"

#include "playerwidget.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QUrl>

namespace LibraryListParts {

void paintFooter(QWidget* page, const QPixmap& band, const QPixmap& searchFrame)
{
    // Qt lets a widget be painted only during its paint event, so call this from the page's
    // paintEvent.
    QPainter p(page);
    const int h = page->height();
    if (!band.isNull())
        p.drawPixmap(QRect(0, h - 39, page->width(), 39), band);
    if (!searchFrame.isNull())
        p.drawPixmap(90, h - 32, searchFrame);
}

void centreIn(QWidget* label, QWidget* holder)
{
    // Positions are relative to the parent, so holder must be the label's parent: widths 400 and
    // 100 give x 150.
    label->move((holder->width() - label->width()) / 2, (holder->height() - label->height()) / 2);
    label->raise();
}

void playInPlayer(const QString& path)
{
    PlayerWidget* player = PlayerWidget::GetPlayer();
    player->StartPlayVideo(path);
    // Shown first, since activateWindow() works only on a visible window.
    player->show();
    player->activateWindow();
}

void openFolderOf(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

bool renameInFolder(const QString& path, const QString& newName, QString* newPath)
{
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName.contains(QDir::separator())
        || newName == QLatin1String(".") || newName == QLatin1String(".."))
        return false;
    // With "/" as separator, "/a/b.mp4" and "c.mp4" give "/a/c.mp4".
    const QString target = path.left(path.lastIndexOf(QDir::separator()) + 1) + newName;
    if (target == path)
        return false;
    // QFile::rename would not replace a file, but a dangling link counts as free to it.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return false;
    if (!QFile::rename(path, target))
        return false;
    // Written only on success; may be null.
    if (newPath)
        *newPath = target;
    return true;
}

} // namespace LibraryListParts
