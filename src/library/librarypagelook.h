#ifndef LIBRARYPAGELOOK_H
#define LIBRARYPAGELOOK_H

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

// How both library pages look: the painted footer, the message centred over
// the list, the row heights with the two buttons that choose them. GUI
// thread only.
namespace LibraryPageLook {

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

} // namespace LibraryPageLook

#endif
