#ifndef DELETETIPDIALOG_H
#define DELETETIPDIALOG_H

#include "qimagedialog.h"

namespace Ui {
class DeleteTipDialog;
}

// The question asked before entries are removed from a list. exec() answers
// 1 (delete) or 0 (keep). Ticking "Don't show it again" and pressing OK turns
// the preference key_show_delete_tip off; the callers read that preference and
// do not ask while it is off.
class DeleteTipDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit DeleteTipDialog(QWidget* parent = nullptr);
    ~DeleteTipDialog() override;

    // The number of entries the question speaks of; call before exec().
    void SetDeleteCount(int count);


protected slots:
    void OnBtnOK();
    void OnBtnClose();

protected:
    void showEvent(QShowEvent* e) override;

private:
    Ui::DeleteTipDialog* ui;
    int m_deleteCount = 1;
};

#endif
