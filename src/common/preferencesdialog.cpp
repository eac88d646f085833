/*
 * Shows the preferences on three pages, one visible at a time. Init() skins and connects the
 * widgets and loads the stored values into them. Edits then live in the widgets until OnbtnOK()
 * writes them to the store, while Cancel and Close leave the store alone. The three tip settings
 * bypass that path: Default and Reset write them at once, and a later Cancel does not take that
 * back. Both combo boxes stand for numbers by position, so the order of their entries matters.
 */
#include "preferencesdialog.h"
#include "apppaths.h"

#include "ui_preferencesdialog.h"

#include "picturecache.h"
#include "preferences.h"
#include "qimagebutton.h"
#include "qimagewidget.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPainter>

namespace {
QString picture(const char* name)
{
    return AppPaths::resource(QLatin1String(name));
}

// Update interval in days by list entry: Never, Every Day, Every Week, Every Month.
const int kUpdateDays[] = {0, 1, 7, 30};
// The task number behind the last list entry, "all"; the entries before it stand for 1 to 15.
const int kAllTasks = 16;
}

PreferencesDialog::PreferencesDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::PreferencesDialog)
{
    // Has to come first: it creates the widgets that everything below uses.
    ui->setupUi(this);
    // Lets the transparent parts of the picture drawn in paintEvent() show what is behind the
    // window.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(445, 410);
    // The pages go into the form's layout, which the dialog takes over.
    setLayout(ui->m_Layout);
    Init();
    updateWidgetText();
}

PreferencesDialog::~PreferencesDialog()
{
    // This frees only the form's struct of pointers; the widgets are children of the dialog and go
    // with it.
    delete ui;
}

void PreferencesDialog::Init()
{
    const QColor teal(36, 134, 157);
    for (QImageButton* b : {ui->m_btnGeneral, ui->m_btnDownload, ui->m_btnLocation}) {
        b->setBtnImage(picture("/image/button_control_preferences.png"));
        b->setTextStyle(TEXT_STYLE_DARK_FIXED);
    }
    ui->m_btnClose->setBtnImage(picture("/image/button_close.png"));
    for (QImageButton* b : {ui->m_btnCancel, ui->m_btnDefault}) {
        b->setBtnImage(picture("/image/button_default_light.png"));
        b->setTextColor(teal);
    }
    ui->m_btnOK->setBtnImage(picture("/image/button_default.png"));
    for (QImageButton* b : {ui->m_btnDownChange, ui->m_btnConChange, ui->m_btnRepair}) {
        b->setBtnImage(picture("/image/button_small_light.png"));
        b->setTextColor(teal);
    }
    ui->m_btnReset->setBtnImage(picture("/image/button_long_light.png"));
    ui->m_btnReset->setTextColor(teal);
    ui->m_generalWid->SetImageBackgroud(picture("/image/bg_pre_genral.png"), true);
    ui->m_downWid->SetImageBackgroud(picture("/image/bg_pre_download.png"), true);
    ui->m_locationWid->SetImageBackgroud(picture("/image/bg_pre_location.png"), true);

    // All three pages share one layout, where hidden widgets take no room, so the visible page
    // gets the space.
    ui->m_Layout->addWidget(ui->m_locationWid);
    ui->m_Layout->addWidget(ui->m_downWid);
    ui->m_Layout->addWidget(ui->m_generalWid);
    ui->m_locationWid->hide();
    ui->m_downWid->hide();
    // The same state showPage() would set for the general page: its button disabled, the other two
    // enabled.
    ui->m_btnGeneral->setEnabled(false);

    // These names are matched at run time: after renaming a slot the code still compiles, and the
    // button does nothing but cause a warning in the log.
    connect(ui->m_btnClose, SIGNAL(clicked()), this, SLOT(OnbtnClose()));
    connect(ui->m_btnCancel, SIGNAL(clicked()), this, SLOT(OnbtnCancel()));
    connect(ui->m_btnDefault, SIGNAL(clicked()), this, SLOT(OnbtnDefault()));
    connect(ui->m_btnOK, SIGNAL(clicked()), this, SLOT(OnbtnOK()));
    connect(ui->m_btnReset, SIGNAL(clicked()), this, SLOT(OnbtnReset()));
    connect(ui->m_btnRepair, SIGNAL(clicked()), this, SLOT(OnbtnRepair()));
    connect(ui->m_btnLocation, SIGNAL(clicked()), this, SLOT(OnbtnLocation()));
    connect(ui->m_btnDownload, SIGNAL(clicked()), this, SLOT(OnbtnDownload()));
    connect(ui->m_btnGeneral, SIGNAL(clicked()), this, SLOT(OnbtnGeneral()));
    connect(ui->m_btnConChange, SIGNAL(clicked()), this, SLOT(OnbtnConChange()));
    connect(ui->m_btnDownChange, SIGNAL(clicked()), this, SLOT(OnbtnDownChange()));

    const Preferences* prefs = Preferences::Instance();
    if (prefs->GetUserPreferences(KEY_CLOSE_TO_TRAY).toBool())
        ui->m_btnRadioMin->setChecked(true);
    else
        ui->m_btnRadioExit->setChecked(true);

    // Folder names are shown as they are, never read as markup.
    ui->m_textEditConvert->setPlainText(prefs->GetUserPreferences(KEY_CONVERTER_PATH).toString());
    ui->m_textEditDown->setPlainText(prefs->GetUserPreferences(KEY_DOWNLOAD_PATH).toString());

    // The entry at index n stands for n + 1 tasks, which OnbtnOK() and OnbtnDefault() rely on.
    for (int i = 1; i < kAllTasks; ++i)
        ui->m_comboMaxTask->addItem(QString::number(i));
    ui->m_comboMaxTask->addItem(tr("all"));
    // A stored 5 selects index 4; 16 and anything above selects index 15, "all".
    const int maxTasks = prefs->GetUserPreferences(KEY_MAXTASK_NUMBER).toInt();
    // Below 1 nothing is selected (index -1).
    ui->m_comboMaxTask->setCurrentIndex(maxTasks < kAllTasks ? qMax(-1, maxTasks - 1) : kAllTasks - 1);

    // Same order as kUpdateDays, which is indexed by the position chosen here.
    ui->m_comboUpdata->addItem(tr("Never"));
    ui->m_comboUpdata->addItem(tr("Every Day"));
    ui->m_comboUpdata->addItem(tr("Every Week"));
    ui->m_comboUpdata->addItem(tr("Every Month"));
    // Only after the entries are added, as an index cannot be selected in a list that lacks it.
    selectUpdateInterval(prefs->GetUserPreferences(KEY_UPDATE_TIME).toInt());

    ui->m_btnClose->move(10, 8);
    ui->m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // width() is already the final 445 here, because the constructor fixes the size before it
    // calls Init().
    ui->m_title->move((width() - ui->m_title->width()) / 2, ui->m_title->y());

    // An empty style sheet removes the one set on the box itself, if the form gave it any.
    ui->m_comboUpdata->setStyleSheet(QString());
    ui->m_comboMaxTask->setStyleSheet(QString());
}

// Touches button texts only, no values, so it can run again whenever the widgets exist.
void PreferencesDialog::updateWidgetText()
{
    ui->m_btnGeneral->setBtnText(tr("General"));
    ui->m_btnDownload->setBtnText(tr("Download"));
    ui->m_btnLocation->setBtnText(tr("Location"));
    ui->m_btnCancel->setBtnText(tr("Cancel"));
    ui->m_btnDefault->setBtnText(tr("Default"));
    ui->m_btnOK->setBtnText(tr("OK"));
    ui->m_btnRepair->setBtnText(tr("Repair"));
    ui->m_btnReset->setBtnText(tr("Reset warning"));
    ui->m_btnDownChange->setBtnText(tr("Change"));
    ui->m_btnConChange->setBtnText(tr("Change"));
}

void PreferencesDialog::selectUpdateInterval(int days)
{
    // An interval outside the list leaves the selection as it is.
    for (int i = 0; i < 4; ++i) {
        if (kUpdateDays[i] == days) {
            ui->m_comboUpdata->setCurrentIndex(i);
            return;
        }
    }
}

void PreferencesDialog::showPage(QWidget* page)
{
    // A further page needs a row here, or it is neither shown nor hidden by the buttons.
    const struct {
        QImageButton* button;
        QWidget* page;
    } pages[] = {{ui->m_btnGeneral, ui->m_generalWid}, {ui->m_btnDownload, ui->m_downWid}, {ui->m_btnLocation, ui->m_locationWid}};
    for (const auto& p : pages) {
        // The open page's button is disabled, which marks it and keeps it from being clicked
        // again.
        p.button->setEnabled(p.page != page);
        p.page->setVisible(p.page == page);
    }
}

void PreferencesDialog::OnbtnLocation()
{
    showPage(ui->m_locationWid);
}

void PreferencesDialog::OnbtnGeneral()
{
    showPage(ui->m_generalWid);
}

void PreferencesDialog::OnbtnDownload()
{
    showPage(ui->m_downWid);
}

void PreferencesDialog::OnbtnClose()
{
    reject();
}

void PreferencesDialog::OnbtnCancel()
{
    reject();
}

void PreferencesDialog::OnbtnDefault()
{
    const Preferences* prefs = Preferences::Instance();
    // From here to the folder fields only widgets change; the store follows with OK. The default
    // of 7 days selects "Every Week", and 5 tasks select index 4.
    selectUpdateInterval(prefs->GetDefaultPreferences(KEY_UPDATE_TIME).toInt());
    ui->m_comboMaxTask->setCurrentIndex(prefs->GetDefaultPreferences(KEY_MAXTASK_NUMBER).toInt() - 1);
    if (prefs->GetDefaultPreferences(KEY_CLOSE_TO_TRAY).toBool())
        ui->m_btnRadioMin->setChecked(true);
    else
        ui->m_btnRadioExit->setChecked(true);
    ui->m_textEditConvert->setPlainText(prefs->GetDefaultPreferences(KEY_CONVERTER_PATH).toString());
    ui->m_textEditDown->setPlainText(prefs->GetDefaultPreferences(KEY_DOWNLOAD_PATH).toString());

    Preferences* store = Preferences::Instance();
    // OnbtnOK() does not write these three, so they go to the store right away.
    for (tagPreferencesDataType kind : {KEY_SHOW_DELETE_TIP, KEY_SHOW_CLOSE_TIP, KEY_SHOW_SUCCESS_NOTE})
        store->SetUserPreferences(kind, store->GetDefaultPreferences(kind));
}

void PreferencesDialog::OnbtnOK()
{
    Preferences* prefs = Preferences::Instance();
    // Each value is wrapped in exactly the type its kind takes, bool, string or int, since
    // SetUserPreferences() drops anything else.
    prefs->SetUserPreferences(KEY_CLOSE_TO_TRAY, QVariant(ui->m_btnRadioMin->isChecked()));
    prefs->SetUserPreferences(KEY_DOWNLOAD_PATH, QVariant(ui->m_textEditDown->toPlainText()));
    prefs->SetUserPreferences(KEY_CONVERTER_PATH, QVariant(ui->m_textEditConvert->toPlainText()));
    const int updateIndex = ui->m_comboUpdata->currentIndex();
    // With nothing selected the index is -1, and 0 is stored, which means "Never".
    prefs->SetUserPreferences(KEY_UPDATE_TIME, QVariant(updateIndex >= 0 && updateIndex < 4 ? kUpdateDays[updateIndex] : 0));
    // Index 4 stores 5 and "all" stores 16, which Init() maps back to the same entries. No
    // selection stores 0 and comes back as no selection.
    prefs->SetUserPreferences(KEY_MAXTASK_NUMBER, QVariant(ui->m_comboMaxTask->currentIndex() + 1));
    // Last, so that code waiting for the dialog to be accepted already reads the new values.
    accept();
}

void PreferencesDialog::OnbtnReset()
{
    Preferences* prefs = Preferences::Instance();
    // Turns the three notes back on at once, without waiting for OK and whatever the defaults are.
    prefs->SetUserPreferences(KEY_SHOW_CLOSE_TIP, QVariant(true));
    prefs->SetUserPreferences(KEY_SHOW_DELETE_TIP, QVariant(true));
    prefs->SetUserPreferences(KEY_SHOW_SUCCESS_NOTE, QVariant(true));
}

void PreferencesDialog::OnbtnRepair()
{
}

QString PreferencesDialog::chooserStartFolder(const QString& fieldText)
{
    const QString text = fieldText.trimmed();
    // Empty or relative text has no sure place to start from, so it leads to the home folder.
    if (!text.isEmpty() && QDir::isAbsolutePath(text)) {
        // A folder that does not exist yet (the default ones are made on first
        // use): its nearest existing parent.
        QString path = QDir::cleanPath(text);
        // If only "/home/me" exists, "/home/me/a/b" climbs by "/home/me/a" to "/home/me". A path
        // that names a file leads to the file's folder.
        while (!QFileInfo(path).isDir()) {
            const QString up = QFileInfo(path).path();
            // The root is its own parent; without this test the loop would not end when even the
            // root is no folder.
            if (up == path)
                break;
            path = up;
        }
        // Asked again because the loop can also end through the break.
        if (QFileInfo(path).isDir())
            return path;
    }
    return QDir::homePath();
}

void PreferencesDialog::chooseFolder(QTextEdit* field)
{
    // With DontResolveSymlinks a chosen link keeps its own name instead of turning into its
    // target.
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Open Directory"), chooserStartFolder(field->toPlainText()),
                                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // A cancelled chooser returns an empty string, and the field keeps its text. A chosen folder
    // only fills the field until OK stores it.
    if (!folder.isEmpty())
        field->setPlainText(folder);
}

void PreferencesDialog::OnbtnConChange()
{
    chooseFolder(ui->m_textEditConvert);
}

void PreferencesDialog::OnbtnDownChange()
{
    chooseFolder(ui->m_textEditDown);
}

void PreferencesDialog::paintEvent(QPaintEvent*)
{
    // Comes from the cache after the first call, so a repaint does not read the file again.
    const QImage background = PictureCache::image(picture("/image/bg_pre_main.png"));
    if (background.isNull())
        return;
    QPainter p(this);
    const int pw = background.width();
    const int ph = background.height();
    // The order matters: the part of the picture from row 115 down is stretched over everything
    // below y = 70, then the top 100 rows go over it unscaled. The two overlap from y = 70 to 99,
    // where the unscaled top has to lie above.
    p.drawImage(QRect(0, 70, width(), height() - 70), background, QRect(0, 115, pw, ph - 115));
    p.drawImage(QRect(0, 0, pw, 100), background, QRect(0, 0, pw, 100));
}
