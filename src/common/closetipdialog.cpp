/*
 * Asks whether closing the window should exit the program or keep it in the tray, and stores the
 * answer. The constructor sets the radio buttons from the stored preference. OK writes the
 * preferences, announces the result and then hides the dialog, while Cancel and the close button
 * only hide it.
 */
#include "closetipdialog.h"
#include "apppaths.h"

#include "ui_closetipdialog.h"

#include "picturecache.h"
#include "preferences.h"
#include "qimagebutton.h"

#include <QPainter>
#include <QPointer>

namespace {
QString picture(const char* name)
{
    return AppPaths::resource(QLatin1String(name));
}
}

CloseTipDialog::CloseTipDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::CloseTipDialog)
{
    ui->setupUi(this);
    // With no frame and a see-through background, the window's visible shape comes from the
    // picture drawn in paintEvent.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    const QColor teal(36, 134, 147);
    ui->m_btnCancel->setBtnImage(picture("/image/button_small_light.png"));
    ui->m_btnCancel->setBtnText(tr("Cancel"));
    ui->m_btnCancel->setTextColor(teal);
    ui->m_btnOK->setBtnImage(picture("/image/button_small_light.png"));
    ui->m_btnOK->setBtnText(tr("OK"));
    ui->m_btnOK->setTextColor(teal);
    ui->m_btnClose->setBtnImage(picture("/image/button_close.png"));

    connect(ui->m_btnClose, SIGNAL(clicked()), this, SLOT(OnClose()));
    connect(ui->m_btnOK, SIGNAL(clicked()), this, SLOT(OnOK()));
    // Cancel shares the close button's slot, so neither stores anything or emits emitResult.
    connect(ui->m_btnCancel, SIGNAL(clicked()), this, SLOT(OnClose()));

    if (Preferences::Instance()->GetUserPreferences(KEY_CLOSE_TO_TRAY).toBool())
        ui->m_btnRadioMin->setChecked(true);
    else
        ui->m_btnRadioExit->setChecked(true);

    ui->m_btnClose->move(10, 8);
    ui->m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // Centred across only, the height coming from the form: a title 200 wide in a dialog 400 wide
    // starts at x = 100.
    ui->m_title->move((width() - ui->m_title->width()) / 2, ui->m_title->y());
}

CloseTipDialog::~CloseTipDialog()
{
    delete ui;
}

void CloseTipDialog::OnClose()
{
    hide();
}

void CloseTipDialog::OnOK()
{
    Preferences* prefs = Preferences::Instance();
    // A choice the user could not make (no tray on this desktop: the tray
    // option is off) leaves the stored one, which holds where there is a tray.
    if (ui->m_btnRadioMin->isEnabled())
        prefs->SetUserPreferences(KEY_CLOSE_TO_TRAY, QVariant(!ui->m_btnRadioExit->isChecked()));
    // Stored inverted: a ticked box writes false, which turns the tip off.
    prefs->SetUserPreferences(KEY_SHOW_CLOSE_TIP, QVariant(!ui->m_checkBox->isChecked()));
    // The receiver runs at once and may tear the application down.
    QPointer<CloseTipDialog> self(this);
    // Both preferences are written by now, so the receiver can read the new choice from them.
    emit emitResult();
    if (!self)
        return;
    // The dialog is hidden and not deleted here, so the box is cleared for the next time it is
    // shown.
    ui->m_checkBox->setChecked(false);
    hide();
}

void CloseTipDialog::paintEvent(QPaintEvent*)
{
    const QImage background = PictureCache::image(picture("/image/Close_message.png"));
    // Without the picture nothing is drawn behind the controls, which still paint themselves.
    if (background.isNull())
        return;
    QPainter p(this);
    p.drawImage(rect(), background);
}
