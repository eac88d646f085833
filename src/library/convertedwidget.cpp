/*
 * Runs the page that lists converted files, on top of the list handling of its base class.
 * createRow() builds each row and connects its signals to the respond... slots, which use sender()
 * to tell which row spoke. A press makes that row m_currentBar, the target of the menu's
 * single-row entries, while a row's own delete button goes through m_deleteBar instead. Both are
 * guarded pointers and are also dropped in forgetRows(). Adding, searching, resizing and removing
 * rows are handed on to base class methods, which report back through sendCount() and
 * sendChangeShowWindow().
 */
#include "convertedwidget.h"
#include "ui_convertedwidget.h"

#include "apppaths.h"
#include "convertedbar.h"
#include "csingleuserlog.h"
#include "deletequestion.h"
#include "medialistfile.h"
#include "qimagebutton.h"

#include <QAction>
#include <QCursor>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

ConvertedWidget::ConvertedWidget(QWidget* parent)
    : LibraryListPage(LibraryModel::Converted, parent)
    , ui(new Ui::ConvertedWidget)
{
    ui->setupUi(this);
    setLayout(ui->m_verticalLayout);
    ui->m_scrollAreaWidget->setLayout(ui->listLayout);
    // The base gets the form's widgets before Init(), which already sets the footer's count
    // through it. InitMenu() has to run before InitConnect(), because the actions are null until
    // then.
    attachForm(ui->scrollArea, ui->m_scrollAreaWidget, ui->m_listLayout, ui->m_labelMeg, ui->m_labTotalCount,
               ui->m_btnBigDisplay, ui->m_btnSmallDisplay, ui->m_searchEdit);

    Init();
    InitMenu();
    InitConnect();
}

ConvertedWidget::~ConvertedWidget()
{
    // Rows are deleted while the page's own members still exist; each one leaves its parent as it
    // goes, so Qt does not delete it a second time. m_showBarList is only emptied, as it refers to
    // rows of m_barList.
    qDeleteAll(m_barList);
    m_barList.clear();
    m_showBarList.clear();
    delete ui;
}

void ConvertedWidget::Init()
{
    ui->m_btnBigDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao_btn.png")));
    ui->m_btnSmallDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao2_btn.png")));
    ui->m_btnBigDisplay->setToolTip(tr("Medium Icons "));
    ui->m_btnSmallDisplay->setToolTip(tr("List"));
    QLabel* message = ui->m_labelMeg;
    message->setText(tr("Oops! No videos found. Please try again with other words."));
    // Wide enough for the whole sentence in the label's font.
    message->resize(qMax(message->width(), message->fontMetrics().horizontalAdvance(message->text()) + 16),
                    message->height());
    message->hide();
    setTotalCountText(0);
}

void ConvertedWidget::InitMenu()
{
    m_treeMenu = new QMenu(this);
    m_actionPlay = m_treeMenu->addAction(tr("Play"));
    m_actionRename = m_treeMenu->addAction(tr("Rename"));
    m_treeMenu->addSeparator();
    m_actionDelete = m_treeMenu->addAction(tr("Delete"));
    m_actionDeleteAll = m_treeMenu->addAction(tr("Delete ALL"));
    m_treeMenu->addSeparator();
    m_actionOpenFolder = m_treeMenu->addAction(tr("Open the converted folder"));
    m_actionClearInvalid = m_treeMenu->addAction(tr("Clear invalid files"));
}

void ConvertedWidget::InitConnect()
{
    connect(ui->m_btnBigDisplay, &QPushButton::clicked, this, &ConvertedWidget::OnBtnBigDisplay);
    connect(ui->m_btnSmallDisplay, &QPushButton::clicked, this, &ConvertedWidget::OnBtnSmallDisplay);
    // textChanged also fires when the text is set by code, so clearing the field that way runs the
    // search again too.
    connect(ui->m_searchEdit, &QLineEdit::textChanged, this, &ConvertedWidget::SearchTextChanged);
    connect(m_actionPlay, &QAction::triggered, this, &ConvertedWidget::OnACtionPlay);
    connect(m_actionRename, &QAction::triggered, this, &ConvertedWidget::OnACtionRename);
    connect(m_actionDelete, &QAction::triggered, this, &ConvertedWidget::OnACtionDelete);
    connect(m_actionDeleteAll, &QAction::triggered, this, &ConvertedWidget::OnACtionDeleteAll);
    connect(m_actionOpenFolder, &QAction::triggered, this, &ConvertedWidget::OnACtionOpenFolder);
    connect(m_actionClearInvalid, &QAction::triggered, this, &ConvertedWidget::OnACtionClearInvalidFile);
}

// The cast needs no check because createRow() makes nothing but ConvertedBar. The caller gets a
// copy of the list, but the rows still belong to the page.
QList<ConvertedBar*> ConvertedWidget::rows() const
{
    QList<ConvertedBar*> out;
    for (LibraryRow* row : m_barList)
        out << static_cast<ConvertedBar*>(row);
    return out;
}

QList<ConvertedBar*> ConvertedWidget::shownRows() const
{
    QList<ConvertedBar*> out;
    for (LibraryRow* row : m_showBarList)
        out << static_cast<ConvertedBar*>(row);
    return out;
}

// The base decides when to report; the signal itself is declared in this class, so the override
// only passes the number on.
void ConvertedWidget::sendCount(int count)
{
    emit emitConvertCount(count);
}

void ConvertedWidget::sendChangeShowWindow()
{
    emit emitChangeShowWindow();
}

// A QPointer turns null only when its row is destroyed. Clearing both here keeps a row that has
// left the list but is still alive from being played, renamed or deleted through the menu.
void ConvertedWidget::forgetRows(const QSet<LibraryRow*>& rows)
{
    if (m_currentBar && rows.contains(m_currentBar.data()))
        m_currentBar = nullptr;
    if (m_deleteBar && rows.contains(m_deleteBar.data()))
        m_deleteBar = nullptr;
}

ConvertedBar* ConvertedWidget::currentBar() const
{
    return m_currentBar.data();
}

// ---------------------------------------------------------------------------
// Rows in and out

LibraryRow* ConvertedWidget::createRow(const LibraryRecordPtr& record, QWidget* parent)
{
    ConvertedBar* bar = new ConvertedBar(parent);
    bar->setModel(m_model);
    bar->setRecord(record);
    // A row created after the user switched sizes has to take the page's present size, since its
    // constructor starts it tall.
    bar->setBarHeightMAX(m_bigDisplay);
    connect(bar, &ConvertedBar::emitMousePress, this, &ConvertedWidget::respondMouseStateEmit);
    connect(bar, &ConvertedBar::emitDelete, this, &ConvertedWidget::respondDeleteEmit);
    connect(bar, &ConvertedBar::emitVideoPlay, this, &ConvertedWidget::respondVideoPlayEmit);
    connect(bar, &ConvertedBar::emitshowTreeMenu, this, &ConvertedWidget::respondShowTreeMenu);
    return bar;
}

void ConvertedWidget::InitVideoList()
{
    loadList();
}

void ConvertedWidget::AddNewItemBar(QString fileName)
{
    if (!MediaListFile::canStore(fileName)) {
        qWarning() << "vorek converted page: not listed, the path cannot be stored:" << fileName;
        return;
    }
    // Only a finished conversion's output belongs here: a file that is not
    // there, or holds nothing, is not listed.
    const QFileInfo file(fileName);
    // isFile() is also false for a directory, so only a regular file, or a link to one, with at
    // least one byte gets through.
    if (!file.isFile() || file.size() <= 0) {
        qWarning() << "vorek converted page: not listed, the file is missing or empty:" << fileName;
        return;
    }
    addRecord(fileName, QString());
}

void ConvertedWidget::SearchTextChanged(QString text)
{
    applySearch(text, true);
}

void ConvertedWidget::OnBtnBigDisplay()
{
    setRowHeights(true);
}

void ConvertedWidget::OnBtnSmallDisplay()
{
    setRowHeights(false);
}

// Returns the previous row to its normal look, but only if it is another row and still shown. The
// pressed look of the new row is not set here. Called without a signal, sender() is null and the
// page ends up with no current row.
void ConvertedWidget::respondMouseStateEmit()
{
    ConvertedBar* pressed = qobject_cast<ConvertedBar*>(sender());
    if (m_currentBar && m_currentBar != pressed && m_showBarList.contains(m_currentBar.data()))
        m_currentBar->setMouseState(CONVERTED_MOUSE_NORMAL);
    m_currentBar = pressed;
}

// ---------------------------------------------------------------------------
// The menu

void ConvertedWidget::prepareMenu(ConvertedBar* row)
{
    const bool exists = row && row->getFilePathDidExist();
    m_actionPlay->setEnabled(exists);
    m_actionRename->setEnabled(exists);
    m_actionDelete->setEnabled(row != nullptr);
    m_actionOpenFolder->setEnabled(row != nullptr);
    m_actionDeleteAll->setEnabled(true);
    m_actionClearInvalid->setEnabled(true);
}

void ConvertedWidget::respondShowTreeMenu()
{
    ConvertedBar* row = qobject_cast<ConvertedBar*>(sender());
    // The entries are enabled for the row that asked, yet they act on m_currentBar. The row
    // therefore has to signal its press before it asks for the menu, or the two would differ.
    prepareMenu(row ? row : m_currentBar.data());
    m_treeMenu->popup(QCursor::pos());
}

void ConvertedWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::RightButton)
        return;
    // Null is passed even when a current row exists, so a click beside the rows cannot start an
    // action on a row chosen earlier; m_currentBar itself is kept.
    prepareMenu(nullptr);
    m_treeMenu->popup(QCursor::pos());
}

void ConvertedWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

// ---------------------------------------------------------------------------
// Play, rename, folder

void ConvertedWidget::respondVideoPlayEmit(QString path)
{
    emit playRequested(path);
}

void ConvertedWidget::OnACtionPlay()
{
    // popup() returns at once and the entry keeps the state it had when the menu opened, so the
    // file is asked about again here.
    if (m_currentBar && m_currentBar->getFilePathDidExist())
        respondVideoPlayEmit(m_currentBar->getVideoPath());
}

void ConvertedWidget::OnACtionRename()
{
    if (m_currentBar)
        m_currentBar->OnBtnEdit();
}

void ConvertedWidget::OnACtionOpenFolder()
{
    if (!m_currentBar)
        return;
    openFolderOf(m_currentBar->getVideoPath());
}

// ---------------------------------------------------------------------------
// Removing rows

void ConvertedWidget::respondDeleteEmit()
{
    m_deleteBar = qobject_cast<ConvertedBar*>(sender());
    if (!DeleteQuestion::confirm(1))
        return;
    OnBarbtnDelete();
}

void ConvertedWidget::OnBarbtnDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    removeRow(m_deleteBar);
}

void ConvertedWidget::OnACtionDelete()
{
    // Counted as asked for, whatever the answer.
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    if (!DeleteQuestion::confirm(1))
        return;
    ActionDeleteBar();
}

void ConvertedWidget::ActionDeleteBar()
{
    removeRow(m_currentBar);
}

void ConvertedWidget::OnACtionDeleteAll()
{
    // The question speaks of every row, also of those the search hides.
    if (!DeleteQuestion::confirm(rowCount()))
        return;
    ActionDeleteALL();
}

void ConvertedWidget::ActionDeleteALL()
{
    removeShownRows();
}

// Runs without a question or a log entry here, unlike deleting a single row.
void ConvertedWidget::OnACtionClearInvalidFile()
{
    clearMissingRows();
}
