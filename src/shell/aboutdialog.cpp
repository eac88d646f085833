/*
 * Fills a frameless about box with images, fixed product texts, a version line and an optional
 * site link. Everything is set once in the constructor; setSiteLink can be called again later to
 * replace or remove the link, and both buttons lead to close().
 */
#include "aboutdialog.h"
#include "apppaths.h"
#include "ui_aboutdialog.h"

#include "appsettings.h"
#include "qovanutil.h"

#include <QPixmap>

AboutDialog::AboutDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::AboutDialog)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    // Replaces the window's flags and removes the system title bar, which is why the form brings
    // its own title and close button.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/about.png")));

    ui->m_btnOK->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_default.png")));
    ui->m_btnOK->setBtnText(tr("OK"));
    connect(ui->m_btnOK, SIGNAL(clicked()), this, SLOT(close()));
    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    connect(ui->m_btnClose, SIGNAL(clicked()), this, SLOT(close()));

    ui->m_labSoftName->setText(QStringLiteral("Reelkit"));
    ui->m_copyrightInfo->setText(QStringLiteral("Copyright \u00A9 2018 Lumenforge. All rights reserved."));
    setSiteLink(AppSettings::aboutLink());
    ui->m_title->setText(QStringLiteral("Reelkit"));
    ui->m_logo->setPixmap(QPixmap(AppPaths::resource(QStringLiteral("/image/logo_64.png"))));
    ui->m_brandName->setText(QStringLiteral("Lumenforge"));
    ui->m_productName->setText(QStringLiteral("Reelkit"));
    // Both values go in through one arg call, so a percent sign inside the first is not taken for
    // a place marker.
    ui->m_version->setText(tr("Version %1 Date %2").arg(versionText(), buildDate()));

    ui->m_btnClose->move(10, 8);
    ui->m_title->setAlignment(Qt::AlignCenter);
    ui->m_title->move((width() - ui->m_title->width()) / 2, ui->m_title->y());
}

AboutDialog::~AboutDialog()
{
    delete ui;
}

QString AboutDialog::versionText()
{
    return QStringLiteral("1.0.1.0");
}

QString AboutDialog::buildDate()
{
    return QStringLiteral("02-03-2018");
}

// The address is escaped because it lands inside HTML, both in the quoted href and as visible
// text: "x=1&y=2" becomes "x=1&amp;y=2", and a quote cannot end the attribute early. The single
// arg call fills both %1 markers.
void AboutDialog::setSiteLink(const QString& address)
{
    if (address.isEmpty()) {
        // The maker has no site: no line that would lead nowhere.
        ui->m_siteInfo->clear();
        return;
    }
    const QString shown = address.toHtmlEscaped();
    ui->m_siteInfo->setText(tr("<html><head/><body><p>Website: <a href=\"%1\"><span style=\" text-decoration: underline; "
                               "color:#099fca;\">%1</span></a></p></body></html>")
                                .arg(shown));
}
