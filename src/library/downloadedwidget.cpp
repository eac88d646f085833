/*
 * Runs a list page of media rows: it builds each row for the page base, listens to the row's
 * signals and turns them, or the entries of one shared context menu, into playing, converting,
 * renaming and removing. A press on a row makes it the current one, and the menu's actions work on
 * that row. Deleting and converting from a row's own button remember their row separately, because
 * a question or the format chooser stands between the click and the act. Adding, searching and
 * removing go through the base class, which calls back into createRow, sendCount and forgetRows.
 */
#include "downloadedwidget.h"
#include "ui_downloadedwidget.h"

#include "apppaths.h"
#include "csingleuserlog.h"
#include "formatwidget.h"
#include "deletequestion.h"
#include "mediaconverterthread.h"
#include "qimagebutton.h"
#include "qovanutil.h"
#include "videoconvertbar.h"
#include "webaddress.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

DownloadedWidget::DownloadedWidget(QWidget* parent)
    : LibraryListPage(LibraryModel::Downloaded, parent)
    , ui(new Ui::DownloadedWidget)
{
    ui->setupUi(this);
    setLayout(ui->m_verticalLayout);
    ui->m_scrollAreaWidget->setLayout(ui->m_ConvertLayout);
    attachForm(ui->scrollArea, ui->m_scrollAreaWidget, ui->m_listLayout, ui->m_labelMeg, ui->m_labTotalCount,
               ui->m_btnBigDisplay, ui->m_btnSmallDisplay, ui->m_searchEdit);

    // The order matters: InitConnect connects the actions that InitMenu creates, and
    // updateWidgetText sets their texts, so both would meet null pointers if they ran earlier.
    InitBtn();
    InitMenu();
    InitConnect();
    updateWidgetText();
}

DownloadedWidget::~DownloadedWidget()
{
    // The shown list is emptied before the rows are deleted, so that it never holds pointers to
    // destroyed rows.
    m_showBarList.clear();
    qDeleteAll(m_barList);
    m_barList.clear();
    delete ui;
}

void DownloadedWidget::InitBtn()
{
    ui->m_btnBigDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao_btn.png")));
    ui->m_btnSmallDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao2_btn.png")));
}

// The actions are made without texts; updateWidgetText supplies them, so that a language change
// can set them again without rebuilding the menu. The page owns the menu and the actions as their
// parent.
void DownloadedWidget::InitMenu()
{
    m_treeMenu = new QMenu(this);
    // Takes the address of the member so that one call both fills the pointer and appends the
    // entry; the order of the calls is the order in the menu.
    auto add = [this](QAction** slot) {
        *slot = new QAction(this);
        m_treeMenu->addAction(*slot);
    };
    add(&m_actionPlay);
    add(&m_actionConvert);
    add(&m_actionRename);
    m_treeMenu->addSeparator();
    add(&m_actionDelete);
    add(&m_actionDeleteAll);
    m_treeMenu->addSeparator();
    add(&m_actionCopyURL);
    add(&m_actionToSourcePage);
    add(&m_actionOpenFolder);
    m_treeMenu->addSeparator();
    add(&m_actionImport);
    add(&m_actionClearInvalid);
    m_treeMenu->addSeparator();
}

void DownloadedWidget::InitConnect()
{
    connect(ui->m_btnBigDisplay, &QPushButton::clicked, this, &DownloadedWidget::OnBtnBigDisplay);
    connect(ui->m_btnSmallDisplay, &QPushButton::clicked, this, &DownloadedWidget::OnBtnSmallDisplay);
    connect(ui->m_searchEdit, &QLineEdit::textChanged, this, &DownloadedWidget::SearchTextChanged);
    connect(m_actionPlay, &QAction::triggered, this, &DownloadedWidget::OnACtionPlay);
    connect(m_actionConvert, &QAction::triggered, this, &DownloadedWidget::OnACtionConvert);
    connect(m_actionRename, &QAction::triggered, this, &DownloadedWidget::OnACtionRename);
    connect(m_actionDelete, &QAction::triggered, this, &DownloadedWidget::OnACtionDelete);
    connect(m_actionDeleteAll, &QAction::triggered, this, &DownloadedWidget::OnACtionDeleteAll);
    connect(m_actionCopyURL, &QAction::triggered, this, &DownloadedWidget::OnACtionCopyURL);
    connect(m_actionToSourcePage, &QAction::triggered, this, &DownloadedWidget::OnACtionTOSourcePage);
    connect(m_actionOpenFolder, &QAction::triggered, this, &DownloadedWidget::OnACtionOpenFolder);
    connect(m_actionImport, &QAction::triggered, this, &DownloadedWidget::OnACtionImport);
    connect(m_actionClearInvalid, &QAction::triggered, this, &DownloadedWidget::OnACtionClearInvalidFile);
}

// Runs once at construction and again on each language change. The count text is rebuilt as well,
// and the chooser is only touched if it has already been made.
void DownloadedWidget::updateWidgetText()
{
    m_actionPlay->setText(tr("Play"));
    m_actionConvert->setText(tr("Convert"));
    m_actionRename->setText(tr("Rename"));
    m_actionDelete->setText(tr("Delete"));
    m_actionDeleteAll->setText(tr("Delete ALL"));
    m_actionCopyURL->setText(tr("Copy URL"));
    m_actionToSourcePage->setText(tr("Go to Source Page"));
    m_actionOpenFolder->setText(tr("Open the downloaded folder"));
    m_actionImport->setText(tr("Import"));
    m_actionClearInvalid->setText(tr("Clear invalid files"));
    ui->m_btnBigDisplay->setToolTip(tr("Medium Icons "));
    ui->m_btnSmallDisplay->setToolTip(tr("List"));
    ui->m_labelMeg->setText(tr("Oops! No videos found. Please try again with other words."));
    setTotalCountText(m_model->shownCount());
    if (m_formatWidget)
        m_formatWidget->updateWidgetText();
}

// Makes the chooser on the first call and returns the same one afterwards. The cast lets a const
// getter do this late creation. The connection belongs inside the branch: made on every call, it
// would start the conversion several times for one chosen format.
FormatWidget* DownloadedWidget::formatWidget() const
{
    if (!m_formatWidget) {
        auto* self = const_cast<DownloadedWidget*>(this);
        self->m_formatWidget = FormatWidget::getFormatWidget(self);
        connect(m_formatWidget, &FormatWidget::emitChooseFormat, self, &DownloadedWidget::StartToConvertVideo);
        m_formatWidget->updateWidgetText();
    }
    return m_formatWidget;
}

void DownloadedWidget::changeEvent(QEvent* e)
{
    // Qt sends this event to widgets when a translator is installed or removed.
    if (e->type() == QEvent::LanguageChange)
        updateWidgetText();
    QWidget::changeEvent(e);
}

VideoConvertBar* DownloadedWidget::currentBar() const
{
    return m_currentBar.data();
}

// The static cast holds because createRow makes nothing but VideoConvertBar objects. A second row
// type would need a checked cast here and in shownRows.
QList<VideoConvertBar*> DownloadedWidget::rows() const
{
    QList<VideoConvertBar*> out;
    for (LibraryRow* row : m_barList)
        out << static_cast<VideoConvertBar*>(row);
    return out;
}

QList<VideoConvertBar*> DownloadedWidget::shownRows() const
{
    QList<VideoConvertBar*> out;
    for (LibraryRow* row : m_showBarList)
        out << static_cast<VideoConvertBar*>(row);
    return out;
}

void DownloadedWidget::sendCount(int count)
{
    emit emitDownedCount(count);
}

void DownloadedWidget::sendChangeShowWindow()
{
    emit emitChangeShowWindow();
}

// Drops the current, delete and convert rows if they are among those given. A QPointer clears
// itself only when its object is destroyed, so a row that has left the list but still exists would
// otherwise remain the target of a later action.
void DownloadedWidget::forgetRows(const QSet<LibraryRow*>& rows)
{
    if (m_currentBar && rows.contains(m_currentBar.data()))
        m_currentBar = nullptr;
    if (m_deleteBar && rows.contains(m_deleteBar.data()))
        m_deleteBar = nullptr;
    if (m_convertBar && rows.contains(m_convertBar.data()))
        m_convertBar = nullptr;
}

// ---------------------------------------------------------------------------
// Rows

LibraryRow* DownloadedWidget::createRow(const LibraryRecordPtr& record, QWidget* parent)
{
    // The row gets its model and record before any signal is connected, so nothing it might emit
    // while being filled reaches the page.
    VideoConvertBar* bar = new VideoConvertBar(parent);
    bar->setModel(m_model);
    bar->setRecord(record);
    // A new row takes the height mode in force, so rows made after a switch match the ones already
    // there.
    bar->setBarHeightMAX(m_bigDisplay);
    // The press, delete and convert slots find their row through sender(), so they must be reached
    // by a signal of the row itself; called as plain functions they would get null or another
    // object.
    connect(bar, &VideoConvertBar::emitMousePress, this, &DownloadedWidget::respondMouseStateEmit);
    connect(bar, &VideoConvertBar::emitDelete, this, &DownloadedWidget::respondDeleteEmit);
    connect(bar, &VideoConvertBar::emitVideoPlay, this, &DownloadedWidget::respondVideoPlayEmit);
    connect(bar, &VideoConvertBar::emitConvert, this, &DownloadedWidget::respondConvert);
    connect(bar, &VideoConvertBar::emitshowTreeMenu, this, &DownloadedWidget::respondShowTreeMenu);
    connect(bar, &VideoConvertBar::emitConvertedVideo, this, &DownloadedWidget::emitVideo);
    return bar;
}

void DownloadedWidget::InitVideoConbarList()
{
    loadList();
}

// A path that addRecord refuses leaves only a warning in the log; the caller is not told.
void DownloadedWidget::addNewItemBar(QString filePath, QString url)
{
    if (!addRecord(filePath, url))
        qWarning() << "Downloaded: not listed, the path cannot be stored:" << filePath;
}

void DownloadedWidget::AddDragFiles(QStringList files)
{
    // Files listed before the drop are left out (a file twice in the drop
    // comes twice).
    const QStringList listed = filePaths();
    for (const QString& path : qAsConst(files)) {
        if (!listed.contains(path))
            addNewItemBar(path, QString());
    }
}

void DownloadedWidget::SearchTextChanged(QString text)
{
    applySearch(text, true);
}

void DownloadedWidget::OnBtnBigDisplay()
{
    setRowHeights(true);
}

void DownloadedWidget::OnBtnSmallDisplay()
{
    setRowHeights(false);
}

// The former current row goes back to its normal look only if another row was pressed and the
// search still shows it. Pressing the same row again leaves its state alone. The comparison must
// come before the assignment, which overwrites the former row.
void DownloadedWidget::respondMouseStateEmit()
{
    VideoConvertBar* sender = qobject_cast<VideoConvertBar*>(QObject::sender());
    if (m_currentBar && m_currentBar != sender && m_showBarList.contains(m_currentBar.data()))
        m_currentBar->setMouseState(CONVERT_MOUSE_NORMAL);
    m_currentBar = sender;
}

// ---------------------------------------------------------------------------
// The menu

void DownloadedWidget::prepareMenu(VideoConvertBar* row)
{
    // Converting and renaming are offered only while the converter is idle. For example, with a
    // conversion running, a row whose file exists but which has no URL offers play, delete and
    // open folder, while convert, rename, copy URL and source page are greyed.
    const bool idle = ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE;
    if (row) {
        const bool hasUrl = !row->getURL().isEmpty();
        const bool exists = row->getFilePathDidExist();
        m_actionCopyURL->setEnabled(hasUrl);
        // An address that is not a web page can still be copied, but not opened;
        // OnACtionTOSourcePage applies the same test.
        m_actionToSourcePage->setEnabled(hasUrl && isWebAddress(QUrl(row->getURL(), QUrl::TolerantMode)));
        m_actionPlay->setEnabled(exists);
        m_actionConvert->setEnabled(idle && exists);
        m_actionRename->setEnabled(idle && exists);
        m_actionDelete->setEnabled(true);
        m_actionOpenFolder->setEnabled(true);
    } else {
        // The current row is not reset when the menu opens outside the rows, so disabling these
        // entries is what keeps them from acting on the row pressed last.
        for (QAction* a : {m_actionPlay, m_actionConvert, m_actionRename, m_actionDelete, m_actionCopyURL,
                           m_actionToSourcePage, m_actionOpenFolder})
            a->setEnabled(false);
    }
    // These three work on the page as a whole and need no row.
    m_actionDeleteAll->setEnabled(true);
    m_actionImport->setEnabled(true);
    m_actionClearInvalid->setEnabled(true);
}

// Relies on the row having announced its press first, since the menu is prepared for the current
// row and not for the sender.
void DownloadedWidget::respondShowTreeMenu()
{
    prepareMenu(m_currentBar);
    m_treeMenu->popup(QCursor::pos());
}

// Handles right clicks that reach the page itself; the menu then opens without a row. Other
// buttons do nothing here.
void DownloadedWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::RightButton) {
        prepareMenu(nullptr);
        m_treeMenu->popup(QCursor::pos());
    }
}

void DownloadedWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

// ---------------------------------------------------------------------------
// Play and convert

void DownloadedWidget::respondVideoPlayEmit(QString path)
{
    emit playRequested(path);
}

void DownloadedWidget::OnACtionPlay()
{
    // The file is looked up again because it may have disappeared since the menu was opened.
    if (m_currentBar && m_currentBar->getFilePathDidExist())
        respondVideoPlayEmit(m_currentBar->getVideoPath());
}

// Places the chooser over the right edge of the page, in screen coordinates, and brings it to the
// front. The caller must have set m_convertBar, which StartToConvertVideo reads once a format is
// chosen.
void DownloadedWidget::showChooser(bool fromButton)
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    // Called for its side effect: it makes sure m_formatWidget exists before the lines below use
    // it.
    formatWidget();
    // The chooser is 40 pixels shorter than the page but at least 200 high: a page of 600 gives
    // 560, a page of 220 gives 200 and not 180.
    m_formatWidget->resize(m_formatWidget->width(), qMax(200, height() - 40));
    // Aligns the right edges. With the page at x 100 and 900 wide and a chooser 300 wide, x is
    // 700, or 701 when opened from a row's button. It must follow the resize so that the final
    // width is used.
    m_formatWidget->move(topLeft.x() + width() - m_formatWidget->width() + (fromButton ? 1 : 0), topLeft.y());
    m_formatWidget->show();
    m_formatWidget->raise();
    m_formatWidget->activateWindow();
}

void DownloadedWidget::respondConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_CONVERT, false, 0, nullptr);
    // The row is kept apart from the current one, so that pressing another row while the chooser
    // is open does not redirect the conversion.
    m_convertBar = qobject_cast<VideoConvertBar*>(sender());
    showChooser(true);
}

void DownloadedWidget::OnACtionConvert()
{
    m_convertBar = m_currentBar;
    showChooser(false);
}

// The remembered row is kept afterwards, so a further choice without a new convert request goes to
// the same row.
void DownloadedWidget::StartToConvertVideo(QString FormatName)
{
    // The row may be gone since the chooser opened: then nothing starts.
    if (m_convertBar)
        m_convertBar->StartToConvertVideo(FormatName);
}

void DownloadedWidget::OnACtionRename()
{
    if (m_currentBar)
        m_currentBar->OnBtnEdit();
}

// ---------------------------------------------------------------------------
// Removing rows

void DownloadedWidget::respondDeleteEmit()
{
    // The sender is stored before the question is asked. Being a QPointer, it turns null if the
    // row is destroyed while the question is open.
    m_deleteBar = qobject_cast<VideoConvertBar*>(sender());
    if (!DeleteQuestion::confirm(1))
        return;
    OnBarbtnDelete();
}

void DownloadedWidget::OnBarbtnDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    removeRow(m_deleteBar);
}

// The menu's path to deletion: after a yes it removes the current row, whereas the row's own
// button goes through m_deleteBar.
void DownloadedWidget::OnACtionDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    if (!DeleteQuestion::confirm(1))
        return;
    ActionDeleteBar();
}

void DownloadedWidget::ActionDeleteBar()
{
    removeRow(m_currentBar);
}

void DownloadedWidget::OnACtionDeleteAll()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    if (!DeleteQuestion::confirm(rowCount()))
        return;
    ActionDeleteALL();
}

void DownloadedWidget::ActionDeleteALL()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    removeShownRows();
}

void DownloadedWidget::OnACtionClearInvalidFile()
{
    clearMissingRows();
}

// ---------------------------------------------------------------------------
// Addresses, folders, import

void DownloadedWidget::OnACtionCopyURL()
{
    if (m_currentBar)
        QApplication::clipboard()->setText(m_currentBar->getURL());
}

// The address is tested here as well as in prepareMenu, because this slot is public and can be
// called without the menu.
void DownloadedWidget::OnACtionTOSourcePage()
{
    if (!m_currentBar)
        return;
    const QUrl url(m_currentBar->getURL(), QUrl::TolerantMode);
    // The address comes from the list file: only web pages are opened.
    if (!isWebAddress(url)) {
        qWarning() << "not a web page address, not opened:" << m_currentBar->getURL();
        return;
    }
    QDesktopServices::openUrl(url);
}

void DownloadedWidget::OnACtionOpenFolder()
{
    if (!m_currentBar)
        return;
    openFolderOf(m_currentBar->getVideoPath());
}

void DownloadedWidget::OnACtionImport()
{
    // All patterns stand in one filter without ";;" between them, so the dialog shows every listed
    // type together instead of offering a choice of filters.
    const QString filter = QStringLiteral(
        "*.mp4 *.avi *.wmv *.flv *.mov *.3gp *.3gp2 *.ts *.dv *.f4v *.mpg *.mkv *.m4v *.vob *.asf *.divx "
        "*.flac *.mka *.mp3 *.swf *.trp *.vimeo *.vivaz *.vivid *.wav *.wii *.wma");
    // Cancelling returns an empty list; then no row is added, and the last folder and the counts
    // stay as they were.
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QOvanUtil::getInstance()->LastOpenPath(),
                                                            filter, nullptr, QFileDialog::DontUseNativeDialog);
    // Unlike AddDragFiles, this does not look for files that are already listed. The empty URL
    // leaves copy URL and source page disabled for these rows.
    for (const QString& f : files)
        addNewItemBar(f, QString());
    if (!files.isEmpty()) {
        const QString first = files.first();
        QOvanUtil::getInstance()->UpdateLastOpenPath(first.left(first.lastIndexOf(QDir::separator())));
        // The total and the footer are brought up to date once, after the whole batch.
        emit emitDownedCount(rowCount());
        setTotalCountText(m_model->shownCount());
    }
}

