/*
 * Gives a scroll area and its content their common look, working only on the two widgets passed
 * in.
 */
#include "skinnedlistarea.h"

#include "apppaths.h"
#include "qimagebutton.h" // scrollbar.h needs the complete button type
#include "scrollbar.h"

#include <QScrollArea>

namespace SkinnedListArea {

void dress(QScrollArea* area, QWidget* content)
{
    area->setFrameShape(QFrame::NoFrame);
    // The palette is copied and changed in one role, so the content keeps its other colours.
    QPalette pal = content->palette();
    pal.setColor(QPalette::All, QPalette::Window, Qt::white);
    content->setPalette(pal);
    content->setAutoFillBackground(true);

    ScrollBar* bar = new ScrollBar(area);
    bar->setImageBackground(AppPaths::resource(QStringLiteral("/image/Slider.png")));
    bar->setImageDownallow(AppPaths::resource(QStringLiteral("/image/btn_down.png")));
    bar->setImageSlider(AppPaths::resource(QStringLiteral("/image/scroll_Slider.png")));
    bar->setImageSliderMiddle(AppPaths::resource(QStringLiteral("/image/Slider_middle.png")));
    bar->setImageUpallow(AppPaths::resource(QStringLiteral("/image/btn_up.png")));
    // The area takes ownership of the bar and deletes the vertical bar it had before.
    area->setVerticalScrollBar(bar);
}

} // namespace SkinnedListArea
