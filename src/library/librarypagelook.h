#ifndef LIBRARYPAGELOOK_H
#define LIBRARYPAGELOOK_H

#include <QPixmap>
#include <QString>
#include <QWidget>

// How both library pages look around their rows: the painted footer and the
// message centred over the list. GUI thread only.
namespace LibraryPageLook {

// The footer band over the bottom 39 pixels of the page and the frame of the
// search field at x 90, 32 pixels above the bottom.
void paintFooter(QWidget* page, const QPixmap& band, const QPixmap& searchFrame);

// Places the label in the middle of the widget that holds it.
void centreIn(QWidget* label, QWidget* holder);

} // namespace LibraryPageLook

#endif
