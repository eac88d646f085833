#ifndef ADDNEWWEBDIALOG_H
#define ADDNEWWEBDIALOG_H

#include "qimagedialog.h"

#include <QString>

namespace Ui {
class AddNewWebDialog;
}

// The modal dialog in which the user types the address and, optionally, the
// title of a favourite site to add. OK keeps what was typed; Cancel, the close
// button and Escape give empty results.
class AddNewWebDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit AddNewWebDialog(QWidget* parent = nullptr);
    ~AddNewWebDialog() override;

    QString getUrl() const { return m_url; }
    QString getTitle() const { return m_title; }

public slots:
    void OnBtnOK();
    void OnBtnCancel();
    void OnbtnClose();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Ui::AddNewWebDialog* ui;
    QString m_url;
    QString m_title;
};

#endif
