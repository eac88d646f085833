// The list of video sites the downloader supports: fifteen links in a grid of
// five rows and three columns.
#ifndef REELKIT_VIDEOSITESDIALOG_H
#define REELKIT_VIDEOSITESDIALOG_H

#include "qimagedialog.h"

#include <QList>

namespace Ui {
class VideoSitesDialog;
}
class QLabel;

class VideoSitesDialog : public QImageDialog
{
    Q_OBJECT
public:
    explicit VideoSitesDialog(QWidget* parent = nullptr);
    ~VideoSitesDialog() override;

    // The link labels in reading order (rows left to right, top to bottom).
    QList<QLabel*> linkLabels() const;

private:
    Ui::VideoSitesDialog* ui;
};

#endif
