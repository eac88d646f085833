#ifndef LIBRARYLISTPARTS_H
#define LIBRARYLISTPARTS_H

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

// Pieces that both library pages and their rows share: the painted footer,
// the row heights and opening a file's folder. GUI thread only.
namespace LibraryListParts {

// The footer band over the bottom 39 pixels of the page and the frame of the
// search field at x 90, 32 pixels above the bottom.
void paintFooter(QWidget* page, const QPixmap& band, const QPixmap& searchFrame);

// Places the label in the middle of the widget that holds it.
void centreIn(QWidget* label, QWidget* holder);

// Gives every row the large (big) or the small height; the button of the
// height in use is the one disabled.
template <typename Row>
void setRowHeights(bool big, QWidget* bigButton, QWidget* smallButton, const QList<Row*>& rows)
{
    bigButton->setEnabled(!big);
    smallButton->setEnabled(big);
    for (Row* row : rows)
        row->setBarHeightMAX(big);
}

// Opens the folder that holds the file at path in the desktop's file manager.
void openFolderOf(const QString& path);

} // namespace LibraryListParts

#endif
