#ifndef SANPSSETDIALOG_H
#define SANPSSETDIALOG_H

#include "qimagedialog.h"

namespace Ui {
class SanpSsetDialog;
}

// "Snapshot Settings": the picture format and the folder of the player's
// snapshots. Modeless, made once by the control bar and shown again on each
// "Settings". Its only results are the two preferences it stores on OK.
class SanpSsetDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit SanpSsetDialog(QWidget* parent = nullptr);
    ~SanpSsetDialog() override;

    Ui::SanpSsetDialog* form() const { return ui; }

protected slots:
    void OnBtnOK();
    void OnBtnOPen();
    void OnBtnClose();

private:
    void fillFromPreferences();

    Ui::SanpSsetDialog* ui;
};

#endif
