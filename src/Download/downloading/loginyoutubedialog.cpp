/*
 * Asks for a user name and a password and reports through the dialog's result how it was left. The
 * constructor builds the widgets first, then dresses and connects them. The typed texts stay in
 * the line edits after the dialog ends, so the caller reads them then; they are emptied on request
 * or on destruction.
 */
#include "loginyoutubedialog.h"
#include "apppaths.h"
#include "ui_loginyoutubedialog.h"

#include "qovanutil.h"

LoginYouTuBeDialog::LoginYouTuBeDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::LoginYouTuBeDialog)
{
    ui->setupUi(this);
    ui->m_title->setText(QStringLiteral("Reelkit"));
    SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/bg_login_YouTube.png")));
    initControl();
    initConnects();
}

LoginYouTuBeDialog::~LoginYouTuBeDialog()
{
    // Must come before the delete, since the line edits are reached through ui.
    clearTexts();
    delete ui;
}

void LoginYouTuBeDialog::initControl()
{
    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    ui->m_btnOK->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_default.png")));
    ui->m_btnOK->setBtnText(tr("OK"));
    ui->m_btnCancel->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_default_light.png")));
    ui->m_btnCancel->setBtnText(tr("Cancel"));
    ui->m_btnCancel->setTextColor(QColor(36, 134, 147));
    ui->m_btnOK->setFontSize(9);
    ui->m_btnCancel->setFontSize(9);
    ui->m_btnClose->move(10, 8);
    ui->m_title->setText(QStringLiteral("Reelkit"));
    ui->m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Centres the title for the width at construction: 600 wide with a title of 200 gives x = 200.
    // A later resize does not move it.
    ui->m_title->move((width() - ui->m_title->width()) / 2, ui->m_title->y());
    ui->label_3->setTextFormat(Qt::PlainText);
    ui->m_btnOK->setDefault(true);
}

void LoginYouTuBeDialog::initConnects()
{
    // UniqueConnection keeps a repeated call from making one click fire twice.
    connect(ui->m_btnOK, &QPushButton::clicked, this, &LoginYouTuBeDialog::OnClickedOk, Qt::UniqueConnection);
    connect(ui->m_btnClose, &QPushButton::clicked, this, &QWidget::close, Qt::UniqueConnection);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &LoginYouTuBeDialog::OnClickedCancel, Qt::UniqueConnection);
}

QString LoginYouTuBeDialog::GetUerName() const
{
    return ui->m_lineEditName->text();
}

QString LoginYouTuBeDialog::GetPwd() const
{
    return ui->m_lineEditPassword->text();
}

void LoginYouTuBeDialog::setPageUrl(const QString& url)
{
    ui->label_3->setToolTip(url.toHtmlEscaped());
}

void LoginYouTuBeDialog::clearTexts()
{
    ui->m_lineEditName->clear();
    ui->m_lineEditPassword->clear();
}

void LoginYouTuBeDialog::OnClickedOk()
{
    // Accepts empty fields as well; checking them is left to the caller.
    done(RESULT_OK);
}

void LoginYouTuBeDialog::OnClickedCancel()
{
    done(RESULT_CANCEL);
}
