/*
 * Asks which entry of a list to download and into which folder, using a frameless dialog with a
 * table model behind it. setResoured hands the caller's list to the model, which reads and ticks
 * the entries in place. The download button checks the folder, stores the row of the first ticked
 * entry in m_index and hides the dialog; the close button and Escape set m_index to -1 and hide
 * it. The answer is then read through getIndex and getDownPath. The ticks live in the entries
 * themselves, so the list must outlive its use here.
 */
#include "videoresourcedialog.h"
#include "apppaths.h"
#include "ui_videoresourcedialog.h"

#include "preferences.h"
#include "qmessagedlg.h"
#include "qovanutil.h"
#include "qwindowtitle.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardPaths>

namespace {
// Also the highest role data() answers: anything above 10 gets an empty value.
const int kCheckRole = Qt::CheckStateRole;  // 10

QString chooseFolderWithPlatform(QWidget* parent, const QString& startFolder)
{
    // A symbolic link is kept as chosen instead of being replaced by its target. The result is
    // empty when the user cancels.
    return QFileDialog::getExistingDirectory(parent, VideoResourceDialog::tr("Open Directory"), startFolder,
                                             QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
}
}

// Shared by all dialogs of this class; while it is null, OnBtnOpen uses the platform's folder
// chooser.
VideoResourceDialog::FolderChooser VideoResourceDialog::s_folderChooser = nullptr;

// ---------------------------------------------------------------------------
ResourcedItem::ResourcedItem(const QString& name_, const QString& type_, qint64 size_)
    : name(name_)
    , type(type_)
    , size(size_)
    , checked(false)
{
}

// ---------------------------------------------------------------------------
VideoResourceModel::VideoResourceModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void VideoResourceModel::setCheckBoxColumn(int column)
{
    m_checkBoxColumn = column;
}

// Keeps the pointer, not a copy, and takes no ownership. Ticks left from an earlier showing are
// cleared inside the reset, so views read the new rows and the cleared ticks together. A null list
// gives a table of 0 rows and 0 columns.
void VideoResourceModel::setRoot(QList<ResourcedItem*>* list)
{
    beginResetModel();
    m_root = list;
    if (m_root) {
        for (ResourcedItem* item : *m_root)
            if (item)
                item->checked = false;
    }
    endResetModel();
}

// For entries changed from outside: the empty reset makes attached views read everything again,
// and the ticks stay as they are.
void VideoResourceModel::refresh()
{
    beginResetModel();
    endResetModel();
}

int VideoResourceModel::rowCount(const QModelIndex&) const
{
    return m_root ? m_root->size() : 0;
}

int VideoResourceModel::columnCount(const QModelIndex&) const
{
    return m_root ? 3 : 0;
}

QVariant VideoResourceModel::data(const QModelIndex& index, int role) const
{
    if (!m_root || index.row() < 0 || index.row() >= m_root->size() || role > kCheckRole)
        return QVariant();
    // A null entry still takes up a row, shown blank, so row numbers stay equal to list indexes.
    ResourcedItem* item = m_root->at(index.row());
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 0: return item->name;
        case 1: return item->type;
        // A size of 0 or less means it is not known, so the cast to unsigned sees positive values
        // only.
        case 2: return item->size > 0 ? QOvanUtil::size2String(static_cast<unsigned long long>(item->size)) : tr("Unknown");
        default: return QVariant();
        }
    case Qt::BackgroundRole:
        return index.row() % 2 ? QColor(Qt::white) : QColor(219, 233, 236);
    case Qt::ForegroundRole:
        return QColor(0, 55, 66);
    case Qt::CheckStateRole: {
        if (index.column() != m_checkBoxColumn)
            return QVariant();
        // The table never shows a state without a ticked entry.
        bool anyTicked = false;
        // Reading can change the list: if no entry is ticked, the row being asked about becomes
        // ticked. With three fresh entries, a query for row 0 ticks row 0, and later queries for
        // rows 1 and 2 find that tick and return unticked. Unticking the last ticked entry
        // likewise lasts only until the next query.
        for (ResourcedItem* other : *m_root)
            anyTicked = anyTicked || (other && other->checked);
        if (!anyTicked)
            item->checked = true;
        return item->checked ? Qt::Checked : Qt::Unchecked;
    }
    default:
        return QVariant();
    }
}

bool VideoResourceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_root || !index.isValid() || index.row() < 0 || index.column() < 0 || index.row() >= m_root->size())
        return false;
    if (role == kCheckRole && index.column() == m_checkBoxColumn) {
        ResourcedItem* item = m_root->at(index.row());
        // Other entries keep their ticks, so several can be ticked at once; OnBtnDown then takes
        // the first in list order.
        if (item)
            item->checked = value.toInt() == Qt::Checked;
    }
    return true;
}

QVariant VideoResourceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case 0: return tr("Name");
    case 1: return tr("Type");
    case 2: return tr("Size");
    default: return QVariant();
    }
}

Qt::ItemFlags VideoResourceModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The name column carries the check box, and the user can toggle it only because of the
    // checkable flag here.
    if (index.column() == m_checkBoxColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---------------------------------------------------------------------------
QString normalisedDownloadFolder(const QString& text)
{
    // Returns a clean absolute path, or an empty string when the text does not give one. With home
    // /home/u, "~/a//b/../c" becomes /home/u/a/c, while "videos" and "~bob/x" are rejected as
    // relative. Whether the folder exists is not checked.
    QString t = text.trimmed();
    if (t == QLatin1String("~"))
        t = QDir::homePath();
    else if (t.startsWith(QLatin1String("~/")))
        t = QDir::homePath() + t.mid(1);
    if (t.isEmpty() || !QDir::isAbsolutePath(t))
        return QString();
    return QDir::cleanPath(t);
}

VideoResourceDialog::VideoResourceDialog(QWidget* parent)
    : QImageDialog(parent)
    , ui(new Ui::VideoResourceDialog)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("VideoResourceDialog"));
    ui->setupUi(this);
    // Without a window frame the system offers no close button, so the dialog supplies its own.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    SetImageBackgroud(AppPaths::resource(QStringLiteral("/image/news_bg.png")));
    Init();
}

VideoResourceDialog::~VideoResourceDialog()
{
    // The model is created without a parent, so it has to be deleted here. The entries stay with
    // whoever owns the list.
    delete m_model;
    delete ui;
}

QTableView* VideoResourceDialog::tableView() const
{
    return ui->m_tableView;
}

void VideoResourceDialog::Init()
{
    const QColor teal(36, 134, 147);

    ui->m_btnDown->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_long_light.png")));
    ui->m_btnDown->setBtnText(tr("Download Now"));
    ui->m_btnDown->setTextColor(teal);
    ui->m_btnDown->setFontSize(9);
    connect(ui->m_btnDown, &QPushButton::clicked, this, &VideoResourceDialog::OnBtnDown);

    ui->m_btnCustomize->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_small_light.png")));
    ui->m_btnCustomize->setBtnText(tr("Reset"));
    ui->m_btnCustomize->setTextColor(teal);
    ui->m_btnCustomize->setFontSize(9);
    connect(ui->m_btnCustomize, &QPushButton::clicked, this, &VideoResourceDialog::OnBtnCustomize);

    ui->m_btnOpen->setBtnImage(AppPaths::resource(QStringLiteral("/image/btn_folder.png")));
    connect(ui->m_btnOpen, &QPushButton::clicked, this, &VideoResourceDialog::OnBtnOpen);

    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_close.png")));
    connect(ui->m_btnClose, &QPushButton::clicked, this, &VideoResourceDialog::CloseWindow);

    ui->m_titleBar->setBtnMinHidden();
    ui->m_titleBar->setBtnMaxHidden();
    ui->m_titleBar->setBtnAboutHidden();
    ui->m_titleBar->setBtnSetHidden();
    connect(ui->m_titleBar, &QWindowTitle::emitMove, this, &VideoResourceDialog::MoveWindow);
    connect(ui->m_titleBar, &QWindowTitle::emitOnbtnClose, this, &VideoResourceDialog::CloseWindow);
    ui->m_titleBar->hide();

    QTableView* table = ui->m_tableView;
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Stops cell text from being edited; check boxes still toggle, as they do not need an editor.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setStyleSheet(QStringLiteral("QTableView::item{selection-background-color:rgb(100,166,182);min-height: 17px;}"));
    table->horizontalHeader()->setMinimumHeight(19);
    table->horizontalHeader()->setStyleSheet(QStringLiteral(
        " QHeaderView::section  { background-color: qlineargradient(x1:0, y1:0, x2:0, y2:2,stop:0 #2994B9, stop: 0.5 #23869C,stop: 0.6 #1E7388, stop:2 #1B5B68); color: white; border: 1px solid #1A7889; }"));
    table->setShowGrid(false);
    table->horizontalHeader()->setStretchLastSection(true);

    ui->m_labDownPath->setStyleSheet(QStringLiteral("QLineEdit {background-color:transparent;border:none}"));
    ui->m_labDownPath->setText(Preferences::Instance()->GetUserPreferences(KEY_DOWNLOAD_PATH).toString());

    // Shows the address literally, even if it contains characters that would read as rich text.
    ui->m_labURL->setTextFormat(Qt::PlainText);
    ui->m_title->setText(QStringLiteral("Reelkit"));
    ui->m_btnClose->move(10, 8);
    ui->m_title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    ui->m_title->move((width() - ui->m_title->width()) / 2, 5);
    ui->m_title->setText(QStringLiteral("Reelkit"));
    // Makes Enter act as the download button.
    ui->m_btnDown->setDefault(true);
}

void VideoResourceDialog::setResoured(QList<ResourcedItem*>* list)
{
    m_resoured = list;
    // The model is built once and reused for later lists, with the check box in the name column.
    if (!m_model) {
        m_model = new VideoResourceModel();
        m_model->setCheckBoxColumn(0);
    }
    m_model->setRoot(list);
    ui->m_tableView->setModel(m_model);
    // Widths are set after setModel because the header has no columns to size before it has a
    // model. The last one stretches to fill the table regardless of its 50.
    ui->m_tableView->setColumnWidth(0, 265);
    ui->m_tableView->setColumnWidth(1, 50);
    ui->m_tableView->setColumnWidth(2, 50);
}

void VideoResourceDialog::setURL(QString url)
{
    ui->m_labURL->setText(url);
}

int VideoResourceDialog::getIndex() const
{
    return m_index;
}

QString VideoResourceDialog::getDownPath() const
{
    // After a successful OnBtnDown this is the normalised absolute path; otherwise it is the text
    // as it stands in the field.
    return ui->m_labDownPath->text();
}

void VideoResourceDialog::setFolderChooserForTesting(FolderChooser chooser)
{
    s_folderChooser = chooser;
}

void VideoResourceDialog::MoveWindow(int x, int y)
{
    move(x, y);
}

void VideoResourceDialog::CloseWindow()
{
    // -1 tells the caller that nothing was chosen. Hiding keeps the dialog object alive so that
    // this can still be read.
    m_index = -1;
    hide();
}

void VideoResourceDialog::OnBtnDown()
{
    // The task needs an absolute folder: anything else would land in whatever
    // folder the program happens to run in.
    const QString folder = normalisedDownloadFolder(ui->m_labDownPath->text());
    // The dialog stays open with the text selected, ready to be typed over, and m_index is
    // untouched.
    if (folder.isEmpty()) {
        ShowMessage(tr("Please enter the full path of the download folder, such as %1.")
                        .arg(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)),
                    QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
        ui->m_labDownPath->setFocus();
        ui->m_labDownPath->selectAll();
        return;
    }
    ui->m_labDownPath->setText(folder);
    // The ticks as the table shows them (it always shows one).
    if (m_resoured && m_model) {
        for (int i = 0; i < m_resoured->size(); ++i) {
            // Asks the model instead of reading the tick directly, because data() ticks an entry
            // when none is. Thus a non-empty list without ticks yields row 0, and with rows 1 and
            // 3 ticked the result is 1.
            if (m_model->data(m_model->index(i, 0), Qt::CheckStateRole).toInt() == Qt::Checked) {
                m_index = i;
                break;
            }
        }
    }
    hide();
}

void VideoResourceDialog::OnBtnCustomize()
{
    // Drops whatever was typed and returns to the stored download folder.
    ui->m_labDownPath->setText(Preferences::Instance()->GetUserPreferences(KEY_DOWNLOAD_PATH).toString());
}

void VideoResourceDialog::OnBtnOpen()
{
    QString start = normalisedDownloadFolder(ui->m_labDownPath->text());
    // Starts browsing at home when the typed folder is invalid or does not exist yet.
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    const QString chosen = s_folderChooser ? s_folderChooser(this, start) : chooseFolderWithPlatform(this, start);
    // An empty result means the chooser was cancelled, so the typed path stays.
    if (!chosen.isEmpty()) {
        ui->m_labDownPath->setText(chosen);
        qDebug() << chosen;
    }
}

void VideoResourceDialog::keyPressEvent(QKeyEvent* event)
{
    // Routed through CloseWindow so that Escape also leaves the index at -1.
    if (event->key() == Qt::Key_Escape) {
        CloseWindow();
        return;
    }
    QImageDialog::keyPressEvent(event);
}
