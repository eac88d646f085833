// The site login dialog: a user name and a password for a site that asks for
// them while a page address is analysed.
#ifndef REELKIT_LOGINYOUTUBEDIALOG_H
#define REELKIT_LOGINYOUTUBEDIALOG_H

#include "qimagedialog.h"

namespace Ui {
class LoginYouTuBeDialog;
}

class LoginYouTuBeDialog : public QImageDialog
{
    Q_OBJECT
public:
    // exec() results.
    enum { RESULT_OK = 1024, RESULT_CANCEL = 4194304, RESULT_CLOSED = 0 };

    explicit LoginYouTuBeDialog(QWidget* parent = nullptr);
    ~LoginYouTuBeDialog() override;

    // The texts as typed (not trimmed).
    QString GetUerName() const;
    QString GetPwd() const;
    // Shows which page asks for the login (plain text, elided).
    void setPageUrl(const QString& url);
    // Empties both lines, so that no typed secret outlives its use.
    void clearTexts();

public slots:
    void OnClickedOk();
    void OnClickedCancel();

private:
    void initControl();
    void initConnects();

    Ui::LoginYouTuBeDialog* ui;
};

#endif
