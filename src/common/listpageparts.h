#ifndef REELKIT_LISTPAGEPARTS_H
#define REELKIT_LISTPAGEPARTS_H

class QScrollArea;
class QWidget;

// Pieces every page with a list of rows shares: the dressing of the scrolled
// list and the question asked before rows are deleted. GUI thread only.
namespace ListPageParts {

// A frameless list area over a white content widget, with the skinned
// vertical scroll bar and its five pictures.
void dressListArea(QScrollArea* area, QWidget* content);

// Asks before count entries leave a list, while key_show_delete_tip is on;
// true when the entries may go.
bool confirmDelete(int count);

} // namespace ListPageParts

#endif
