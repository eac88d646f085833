/*
 * Styles a frameless dialog with the application's images and colours and edits two stored
 * preferences, the snapshot folder and the picture format. The folder line and the combo box are
 * the working copy: fillFromPreferences loads them at construction, OnBtnOK writes them back, and
 * OnBtnClose overwrites them with the stored values. Both of those slots end in hide() rather than
 * in destruction, so the same widgets, with whatever they then hold, appear the next time the
 * dialog is shown.
 */
#include "sanpssetdialog.h"
#include "ui_sanpssetdialog.h"

#include "apppaths.h"
#include "playerrules.h"
#include "preferences.h"

#include <QFileDialog>

namespace {

// Sets both WindowText and Text because labels paint with the first while line edits use the
// second. Active and Inactive get the same colour, so the text does not change when the window
// loses focus. The palette is a copy of the widget's own, so roles not named here keep their
// colours.
void setTextColours(QWidget* w, const QColor& normal, const QColor& disabled)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, normal);
    pal.setColor(QPalette::Inactive, QPalette::WindowText, normal);
    pal.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    pal.setColor(QPalette::Active, QPalette::Text, normal);
    pal.setColor(QPalette::Inactive, QPalette::Text, normal);
    pal.setColor(QPalette::Disabled, QPalette::Text, disabled);
    w->setPalette(pal);
}

} // namespace

SanpSsetDialog::SanpSsetDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::SanpSsetDialog)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground, false);
    SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/bg_settings_snapshot.png")));
    setWindowTitle(tr("Snapshot Settings"));

    ui->m_title->setText(tr("Snapshot Settings"));
    // Centres the title from the widths at this moment: a dialog 400 wide and a title 100 wide
    // give x = (400 - 100) / 2 = 150.
    ui->m_title->move((width() - ui->m_title->width()) / 2, 5);
    QFont titleFont(QStringLiteral("Tahoma"));
    titleFont.setStyleStrategy(QFont::PreferAntialias);
    ui->m_title->setFont(titleFont);
    setTextColours(ui->m_title, QColor(255, 255, 255), QColor(118, 116, 108));

    QFont labelFont(QStringLiteral("Tahoma"));
    labelFont.setWeight(QFont::Normal);
    for (QLabel* l : {ui->label, ui->label_2}) {
        l->setFont(labelFont);
        setTextColours(l, QColor(36, 134, 147), QColor(120, 120, 120));
    }
    ui->label->setText(tr("Format:"));
    ui->label_2->setText(tr("Save to:"));

    // The casts give the braced list one element type; a QComboBox pointer and a QLineEdit pointer
    // side by side would not compile.
    for (QWidget* w : {static_cast<QWidget*>(ui->m_comboBox), static_cast<QWidget*>(ui->m_lineEdit)}) {
        w->setFont(QFont(QStringLiteral("Tahoma")));
        setTextColours(w, QColor(0, 55, 66), QColor(118, 116, 108));
        // The folder line shows the dialog through; the combo box keeps a
        // light face, which the platform style would otherwise paint black
        // under a transparent button colour.
        const QColor face = w == ui->m_comboBox ? QColor(255, 255, 255) : QColor(Qt::transparent);
        // Read again after setTextColours, so that the text colours just set are carried into the
        // palette written back below.
        QPalette pal = w->palette();
        for (QPalette::ColorRole role : {QPalette::Button, QPalette::Base, QPalette::Window})
            pal.setColor(role, face);
        w->setPalette(pal);
    }
    // Entries that came with the form are dropped first, so that jpg is 0, png 1 and bmp 2.
    // fillFromPreferences selects by index, so this order has to agree with
    // PlayerRules::snapshotFormatIndex.
    ui->m_comboBox->clear();
    ui->m_comboBox->addItems({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("bmp")});
    // The path cannot be typed; it changes through the folder picker or a reload from the
    // preferences.
    ui->m_lineEdit->setReadOnly(true);
    ui->m_lineEdit->setStyleSheet(QStringLiteral("QLineEdit {background-color:transparent;border:none}\n"));

    ui->m_btnOpen->setBtnImage(AppPaths::resource(QStringLiteral("/image/btn_play_about.png")));
    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    const QColor teal(36, 134, 147);
    ui->m_btnOK->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_small_light.png")));
    ui->m_btnOK->setTextColor(teal);
    ui->m_btnOK->setBtnText(tr("OK"));
    ui->m_btnCancel->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_small_light.png")));
    ui->m_btnCancel->setTextColor(teal);
    ui->m_btnCancel->setBtnText(tr("Cancal"));

    connect(ui->m_btnOK, &QPushButton::clicked, this, &SanpSsetDialog::OnBtnOK);
    connect(ui->m_btnOpen, &QPushButton::clicked, this, &SanpSsetDialog::OnBtnOPen);
    connect(ui->m_btnCancel, &QPushButton::clicked, this, &SanpSsetDialog::OnBtnClose);
    connect(ui->m_btnClose, &QPushButton::clicked, this, &SanpSsetDialog::OnBtnClose);

    // Comes last because the combo box needs its entries before an index can be selected.
    fillFromPreferences();
}

SanpSsetDialog::~SanpSsetDialog()
{
    // Frees just the form's struct of pointers; the widgets are children of the dialog and go with
    // it in the base destructor.
    delete ui;
}

void SanpSsetDialog::fillFromPreferences()
{
    Preferences* prefs = Preferences::Instance();
    ui->m_lineEdit->setText(prefs->GetUserPreferences(KEY_SNAPSHOT_PATH).toString());
    ui->m_comboBox->setCurrentIndex(
        PlayerRules::snapshotFormatIndex(prefs->GetUserPreferences(KEY_IMAGE_FORMAT).toString()));
}

// Stores the format as its text, such as "png", not as an index; fillFromPreferences turns that
// text back into an index.
void SanpSsetDialog::OnBtnOK()
{
    Preferences* prefs = Preferences::Instance();
    prefs->SetUserPreferences(KEY_SNAPSHOT_PATH, QVariant(ui->m_lineEdit->text()));
    prefs->SetUserPreferences(KEY_IMAGE_FORMAT, QVariant(ui->m_comboBox->currentText()));
    hide();
}

// Puts the chosen folder in the line and nowhere else, so it is stored by OK and dropped by
// Cancel. A cancelled picker returns an empty string, and the line then keeps its path.
void SanpSsetDialog::OnBtnOPen()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, tr("Open Directory"), QStringLiteral("."),
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    if (!folder.isEmpty())
        ui->m_lineEdit->setText(folder);
}

// Reloads before hiding, since the dialog is reused: otherwise an abandoned choice would still be
// there at the next showing, and OK would store it.
void SanpSsetDialog::OnBtnClose()
{
    fillFromPreferences();
    hide();
}
