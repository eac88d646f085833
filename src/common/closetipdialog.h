#ifndef CLOSETIPDIALOG_H
#define CLOSETIPDIALOG_H

#include "qimagedialog.h"

namespace Ui {
class CloseTipDialog;
}

// The question asked when the main window's close button is pressed: minimise
// to the tray or exit, and whether to ask again. OK stores both answers
// (key_close_to_tray, key_show_close_tip) and then sends emitResult(); Cancel
// and the close button only hide the dialog.
class CloseTipDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit CloseTipDialog(QWidget* parent = nullptr);
    ~CloseTipDialog() override;


signals:
    void emitResult();

public slots:
    void OnClose();
    void OnOK();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Ui::CloseTipDialog* ui;
};

#endif
