/*
 * Reads the preference anew on each call, so a tick stored by the dialog counts from the next
 * question on.
 */
#include "deletequestion.h"

#include "deletetipdialog.h"
#include "preferences.h"

namespace DeleteQuestion {

bool confirm(int count)
{
    if (!Preferences::Instance()->GetUserPreferences(KEY_SHOW_DELETE_TIP).toBool())
        return true;
    DeleteTipDialog question;
    question.SetDeleteCount(count);
    return question.exec() != 0;
}

} // namespace DeleteQuestion
