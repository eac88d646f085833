/*
 * Builds the dialog of supported sites by pairing the list from AppSettings::supportedSites() with
 * the labels of linkLabels() by index. The constructor fills everything once, so a later change of
 * the list shows only in a new dialog.
 */
#include "videositesdialog.h"
#include "apppaths.h"
#include "ui_videositesdialog.h"

#include "appsettings.h"
#include "qovanutil.h"

#include <QUrl>

VideoSitesDialog::VideoSitesDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::VideoSitesDialog)
{
    ui->setupUi(this);
    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/supported_video_sites_BG.png")));
    connect(ui->m_btnClose, SIGNAL(clicked()), this, SLOT(close()));
    ui->m_btnClose->move(10, 8);
    ui->m_title->setAlignment(Qt::AlignCenter);
    ui->m_title->move((width() - ui->m_title->width()) / 2, ui->m_title->y());
    ui->m_title->setText(tr("Supported Video sites"));

    // Each link shows the site's host name and leads to its home page.
    const QList<QPair<QString, QString>> sites = AppSettings::supportedSites();
    const QList<QLabel*> labels = linkLabels();
    for (int i = 0; i < labels.size(); ++i) {
        // With 12 sites, labels 0 to 11 get links and the other three are emptied; sites beyond
        // the fifteenth are not shown.
        if (i >= sites.size()) {
            labels[i]->clear();
            continue;
        }
        const QUrl target(sites[i].second);
        labels[i]->setToolTip(sites[i].first);
        // Both values go into one arg() call. Chained calls would also replace a "%2" inside the
        // encoded address, as in "%2F", with the host name.
        labels[i]->setText(tr("<html><head/><body><p><a href=\"%1\"><span style=\" text-decoration: underline; "
                              "color:#3a8193;\">%2</span></a></p></body></html>")
                               .arg(target.toString(QUrl::FullyEncoded).toHtmlEscaped(), target.host().toHtmlEscaped()));
    }
}

VideoSitesDialog::~VideoSitesDialog()
{
    delete ui;
}

QList<QLabel*> VideoSitesDialog::linkLabels() const
{
    // The order is that on screen, not that of the label numbers; the constructor relies on it to
    // place the sites.
    return {ui->label,   ui->label_10, ui->label_11, ui->label_9,  ui->label_3,
            ui->label_5, ui->label_2,  ui->label_4,  ui->label_15, ui->label_7,
            ui->label_6, ui->label_13, ui->label_8,  ui->label_14, ui->label_12};
}
