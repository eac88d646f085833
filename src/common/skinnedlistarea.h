#ifndef REELKIT_SKINNEDLISTAREA_H
#define REELKIT_SKINNEDLISTAREA_H

class QScrollArea;
class QWidget;

// The scrolled list of rows every list page shows. GUI thread only.
namespace SkinnedListArea {

// A frameless list area over a white content widget, with the skinned
// vertical scroll bar and its five pictures.
void dress(QScrollArea* area, QWidget* content);

} // namespace SkinnedListArea

#endif
