// The about box: product and maker names, version, the maker's site and the
// copyright notice.
#ifndef REELKIT_ABOUTDIALOG_H
#define REELKIT_ABOUTDIALOG_H

#include "qimagedialog.h"

namespace Ui {
class AboutDialog;
}
class QLabel;

class AboutDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // Shows the maker's site as a link; an empty address shows no link.
    void setSiteLink(const QString& address);

    static QString versionText();
    static QString buildDate();

private:
    Ui::AboutDialog* ui;
};

#endif
