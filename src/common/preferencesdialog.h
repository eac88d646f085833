#ifndef PREFERENCESDIALOG_H
#define PREFERENCESDIALOG_H

#include "qimagedialog.h"

class QTextEdit;

namespace Ui {
class PreferencesDialog;
}

// The modal dialog in which the user edits the preferences: General (update
// interval, what closing the main window does), Download (maximum tasks, the
// reset of the dialog warnings) and Location (download and converter folders).
// Changes in the controls are stored by OK only; Reset warning and Default
// store the three warning flags at once.
class PreferencesDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit PreferencesDialog(QWidget* parent = nullptr);
    ~PreferencesDialog() override;

    void updateWidgetText();


    // The folder the folder chooser starts in for a field's text: the folder
    // itself, else its nearest existing parent, else the home folder.
    static QString chooserStartFolder(const QString& fieldText);

protected slots:
    void OnbtnLocation();
    void OnbtnGeneral();
    void OnbtnDownload();
    void OnbtnClose();
    void OnbtnCancel();
    void OnbtnDefault();
    void OnbtnOK();
    void OnbtnReset();
    void OnbtnRepair();
    void OnbtnConChange();
    void OnbtnDownChange();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void Init();
    void showPage(QWidget* page);
    void selectUpdateInterval(int days);
    void chooseFolder(QTextEdit* field);

    Ui::PreferencesDialog* ui;
};

#endif
