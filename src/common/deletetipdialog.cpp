/*
 * Builds the delete question from its form, dresses it with pictures from the application's
 * resources, and turns its buttons into the answer of exec(). The cancel and close buttons share
 * OnBtnClose, which ends with 0, while OnBtnOK ends with 1. The message is not chosen until
 * showEvent, from the count that SetDeleteCount left behind.
 */
#include "deletetipdialog.h"
#include "apppaths.h"

#include "ui_deletetipdialog.h"

#include "preferences.h"
#include "qimagebutton.h"
#include "qimagewidget.h"

namespace {
QString picture(const char* name)
{
    return AppPaths::resource(QLatin1String(name));
}
const QString kProductName = QStringLiteral("Reelkit");
}

DeleteTipDialog::DeleteTipDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::DeleteTipDialog)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DeleteTipDialog"));
    ui->setupUi(this);
    ui->m_title->setText(kProductName);

    SetImageBackgroud(picture("/image/bg_message_size_default.png"));
    setAttribute(Qt::WA_TranslucentBackground);
    // Without a window frame there is no system close button; m_btnClose takes its place.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    ui->m_btnOK->setBtnImage(picture("/image/button_default.png"));
    ui->m_btnOK->setBtnText(tr("OK"));
    ui->m_btnCancel->setBtnImage(picture("/image/button_default_light.png"));
    ui->m_btnCancel->setBtnText(tr("Cancel"));
    ui->m_btnCancel->setTextColor(QColor(36, 134, 157));
    ui->m_btnClose->setBtnImage(picture("/image/button_close.png"));
    ui->m_iconImageWidget->SetImageBackgroud(picture("/image/icon_question.png"), true);

    connect(ui->m_btnCancel, SIGNAL(clicked()), this, SLOT(OnBtnClose()));
    connect(ui->m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnClose()));
    connect(ui->m_btnOK, SIGNAL(clicked()), this, SLOT(OnBtnOK()));

    ui->m_btnClose->move(10, 8);
    ui->m_title->setText(kProductName);
    ui->m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Centres the title by the dialog's current width, so this has to come after setupUi.
    ui->m_title->move((width() - ui->m_title->width()) / 2, ui->m_title->y());
}

DeleteTipDialog::~DeleteTipDialog()
{
    delete ui;
}

void DeleteTipDialog::SetDeleteCount(int count)
{
    m_deleteCount = count;
}

void DeleteTipDialog::OnBtnOK()
{
    // The checkbox is read only here: ticking it and then cancelling leaves the preference as it
    // was.
    if (ui->checkBox->isChecked())
        Preferences::Instance()->SetUserPreferences(KEY_SHOW_DELETE_TIP, QVariant(false));
    done(1);
}

void DeleteTipDialog::OnBtnClose()
{
    done(0);
}

void DeleteTipDialog::showEvent(QShowEvent* e)
{
    // Any count other than 1, including 0, gets the plural text; without a call to SetDeleteCount
    // the default of 1 gives the singular.
    if (m_deleteCount == 1)
        ui->m_msg->setText(tr("Are you sure you want to delete the task from the list?"));
    else
        ui->m_msg->setText(tr("Are you sure you want to delete the tasks from the list?"));
    QImageDialog::showEvent(e);
}
