/*
 * Gives a list's scroll area its look and asks before rows go, as two independent functions
 * without shared state.
 */
#include "listpageparts.h"

#include "apppaths.h"
#include "deletetipdialog.h"
#include "preferences.h"
#include "qimagebutton.h" // scrollbar.h needs the complete button type
#include "scrollbar.h"

#include <QScrollArea>

namespace ListPageParts {

void dressListArea(QScrollArea* area, QWidget* content)
{
    area->setFrameShape(QFrame::NoFrame);
    // This is a copy of the widget's palette, so the white takes effect only once it is set back,
    // and shows only with the background fill switched on.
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
    // The area takes ownership of the bar and deletes the one it had, so nothing here frees it.
    area->setVerticalScrollBar(bar);
}

bool confirmDelete(int count)
{
    if (!Preferences::Instance()->GetUserPreferences(KEY_SHOW_DELETE_TIP).toBool())
        return true;
    DeleteTipDialog question;
    question.SetDeleteCount(count);
    // Blocks until the question is answered; 0, which is QDialog's Rejected, keeps the entries.
    return question.exec() != 0;
}

} // namespace ListPageParts
