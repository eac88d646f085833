#include "downloadedwidget.h"
#include "ui_downloadedwidget.h"

#include "apppaths.h"
#include "csingleuserlog.h"
#include "formatwidget.h"
#include "librarylistparts.h"
#include "librarypictures.h"
#include "listpageparts.h"
#include "mediaconverterthread.h"
#include "mediafiletable.h"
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
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>

namespace {
// The rows of the start-up list are made once the main window (or the page)
// is on screen, in batches of this many milliseconds with a pause between
// them for the rest of the event loop.
const int kBatchMs = 15;
const int kBatchPauseMs = 2;
}

QString DownloadedWidget::listPath()
{
    return AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
}

DownloadedWidget::DownloadedWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DownloadedWidget)
{
    ui->setupUi(this);
    setLayout(ui->m_verticalLayout);
    setMouseTracking(true);
    m_formatWidget = FormatWidget::getFormatWidget(this);
    connect(m_formatWidget, &FormatWidget::emitChooseFormat, this, &DownloadedWidget::StartToConvertVideo);

    ListPageParts::dressListArea(ui->scrollArea, ui->m_scrollAreaWidget);
    ui->m_scrollAreaWidget->setLayout(ui->m_ConvertLayout);
    ui->m_scrollAreaWidget->installEventFilter(this);

    InitBtn();
    InitMenu();
    InitConnect();
    updateWidgetText();
}

DownloadedWidget::~DownloadedWidget()
{
    m_pending.clear();
    qDeleteAll(m_barList);
    m_barList.clear();
    m_showBarList.clear();
    delete ui;
}

void DownloadedWidget::InitBtn()
{
    m_footPixmap = LibraryPictures::get(QStringLiteral("/image/FOOT_2.png"));
    m_searchPixmap = LibraryPictures::get(QStringLiteral("/image/search_image.png"));
    ui->m_btnBigDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao_btn.png")));
    ui->m_btnSmallDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao2_btn.png")));
    ui->m_btnBigDisplay->setEnabled(false);
    ui->m_labelMeg->hide();
}

void DownloadedWidget::InitMenu()
{
    m_treeMenu = new QMenu(this);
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
    ui->m_searchEdit->setStyleSheet(QStringLiteral("QLineEdit {background-color:transparent;border:none}"));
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
    setTotalCountText(m_showBarList.size());
    m_formatWidget->updateWidgetText();
}

void DownloadedWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        updateWidgetText();
    QWidget::changeEvent(e);
}

VideoConvertBar* DownloadedWidget::currentBar() const
{
    return m_currentBar.data();
}

QString DownloadedWidget::countText() const
{
    return ui->m_labTotalCount->text();
}

void DownloadedWidget::setTotalCountText(int n)
{
    ui->m_labTotalCount->setText(MediaFileTable::totalCountText(n));
}

QStringList DownloadedWidget::filePaths() const
{
    QStringList paths;
    for (VideoConvertBar* bar : m_barList)
        paths << bar->getVideoPath();
    for (const MediaListEntry& e : m_pending)
        paths << e.filePath;
    return paths;
}

// ---------------------------------------------------------------------------
// Rows

VideoConvertBar* DownloadedWidget::makeBar(const QString& path, const QString& url)
{
    VideoConvertBar* bar = new VideoConvertBar(ui->m_scrollAreaWidget);
    m_barList.append(bar);
    bar->setVideoPath(path);
    bar->setURL(url);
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
    MediaListFile list(listPath(), true);
    m_pending = list.load();
    // The count also when nothing is listed, so the tab shows 0.
    emit emitDownedCount(rowCount());
    setTotalCountText(rowCount());
    if (m_pending.isEmpty())
        return;
    if (window()->isVisible())
        scheduleFill();
    else
        window()->installEventFilter(this);
}

void DownloadedWidget::scheduleFill()
{
    if (!m_pending.isEmpty() && !m_fillQueued) {
        m_fillQueued = true;
        QTimer::singleShot(kBatchPauseMs, this, &DownloadedWidget::fillSome);
    }
}

void DownloadedWidget::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    scheduleFill();
}

void DownloadedWidget::fillSome()
{
    m_fillQueued = false;
    if (m_pending.isEmpty())
        return;
    QElapsedTimer t;
    t.start();
    while (!m_pending.isEmpty() && t.elapsed() < kBatchMs) {
        const MediaListEntry e = m_pending.takeFirst();
        VideoConvertBar* bar = makeBar(e.filePath, e.url);
        bar->setBarHeightMAX(m_bigDisplay);
        ui->m_listLayout->addWidget(bar);
        // Polished now, in the batch, rather than all at once when the page
        // is first shown.
        bar->ensurePolished();
        const bool shown = QFileInfo(e.filePath).fileName().contains(m_searchText, Qt::CaseInsensitive);
        if (shown)
            m_showBarList.append(bar);
        else
            bar->hide();
    }
    setTotalCountText(m_showBarList.size() + (m_searchText.isEmpty() ? m_pending.size() : 0));
    scheduleFill();
}

void DownloadedWidget::finishFilling()
{
    while (!m_pending.isEmpty())
        fillSome();
}

void DownloadedWidget::addNewItemBar(QString filePath, QString url)
{
    finishFilling();
    if (!MediaListFile::canStore(filePath)) {
        qWarning() << "Downloaded: not listed, the path cannot be stored:" << filePath;
        return;
    }
    VideoConvertBar* bar = makeBar(filePath, url);
    bar->setBarHeightMAX(m_bigDisplay);
    ui->m_listLayout->addWidget(bar);
    applySearch(m_searchText, false); // the count follows at once
    emit emitDownedCount(m_barList.size());
    if (m_barList.size() == 1)
        emit emitChangeShowWindow();
    MediaListFile list(listPath(), true);
    list.append(filePath, url);
}

void DownloadedWidget::AddDragFiles(QStringList files)
{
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

void DownloadedWidget::applySearch(const QString& text, bool sendCount)
{
    finishFilling();
    m_searchText = text;
    m_showBarList.clear();
    for (VideoConvertBar* bar : qAsConst(m_barList)) {
        if (bar->getVideoName().contains(text, Qt::CaseInsensitive)) {
            bar->show();
            m_showBarList.append(bar);
        } else {
            bar->hide();
        }
    }
    if (sendCount)
        emit emitDownedCount(m_barList.size());
    setTotalCountText(m_showBarList.size());
    ui->m_labelMeg->setVisible(m_showBarList.isEmpty());
    centreMessage();
}

void DownloadedWidget::OnBtnBigDisplay()
{
    finishFilling();
    m_bigDisplay = true;
    LibraryListParts::setRowHeights(m_bigDisplay, ui->m_btnBigDisplay, ui->m_btnSmallDisplay, m_barList);
}

void DownloadedWidget::OnBtnSmallDisplay()
{
    finishFilling();
    m_bigDisplay = false;
    LibraryListParts::setRowHeights(m_bigDisplay, ui->m_btnBigDisplay, ui->m_btnSmallDisplay, m_barList);
}

void DownloadedWidget::respondMouseStateEmit()
{
    VideoConvertBar* sender = qobject_cast<VideoConvertBar*>(QObject::sender());
    if (m_currentBar && m_currentBar != sender && m_showBarList.contains(m_currentBar))
        m_currentBar->setMouseState(CONVERT_MOUSE_NORMAL);
    m_currentBar = sender;
}

// ---------------------------------------------------------------------------
// The menu

void DownloadedWidget::prepareMenu(VideoConvertBar* row)
{
    const bool idle = ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE;
    if (row) {
        const bool hasUrl = !row->getURL().isEmpty();
        const bool exists = row->getFilePathDidExist();
        m_actionCopyURL->setEnabled(hasUrl);
        m_actionToSourcePage->setEnabled(hasUrl && isWebAddress(QUrl(row->getURL(), QUrl::TolerantMode)));
        m_actionPlay->setEnabled(exists);
        m_actionConvert->setEnabled(idle && exists);
        m_actionRename->setEnabled(idle && exists);
        m_actionDelete->setEnabled(true);
        m_actionOpenFolder->setEnabled(true);
    } else {
        for (QAction* a : {m_actionPlay, m_actionConvert, m_actionRename, m_actionDelete, m_actionCopyURL,
                           m_actionToSourcePage, m_actionOpenFolder})
            a->setEnabled(false);
    }
    m_actionDeleteAll->setEnabled(true);
    m_actionImport->setEnabled(true);
    m_actionClearInvalid->setEnabled(true);
}

void DownloadedWidget::respondShowTreeMenu()
{
    prepareMenu(m_currentBar);
    m_treeMenu->popup(QCursor::pos());
}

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
    LibraryListParts::playInPlayer(path);
}

void DownloadedWidget::OnACtionPlay()
{
    if (m_currentBar && m_currentBar->getFilePathDidExist())
        respondVideoPlayEmit(m_currentBar->getVideoPath());
}

void DownloadedWidget::showChooser(bool fromButton)
{
    const QPoint topLeft = mapToGlobal(QPoint(0, 0));
    m_formatWidget->resize(m_formatWidget->width(), qMax(200, height() - 40));
    m_formatWidget->move(topLeft.x() + width() - m_formatWidget->width() + (fromButton ? 1 : 0), topLeft.y());
    m_formatWidget->show();
    m_formatWidget->raise();
    m_formatWidget->activateWindow();
}

void DownloadedWidget::respondConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_CONVERT, false, 0, nullptr);
    m_convertBar = qobject_cast<VideoConvertBar*>(sender());
    showChooser(true);
}

void DownloadedWidget::OnACtionConvert()
{
    m_convertBar = m_currentBar;
    showChooser(false);
}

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

void DownloadedWidget::deleteXml(QString path, bool all)
{
    MediaListFile list(listPath(), true);
    if (all)
        list.removeAll();
    else
        list.removeFirst(path);
}

void DownloadedWidget::respondDeleteEmit()
{
    finishFilling();
    m_deleteBar = qobject_cast<VideoConvertBar*>(sender());
    if (!ListPageParts::confirmDelete(1))
        return;
    OnBarbtnDelete();
}

void DownloadedWidget::OnBarbtnDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    removeBar(m_deleteBar);
}

void DownloadedWidget::OnACtionDelete()
{
    finishFilling();
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    if (!ListPageParts::confirmDelete(1))
        return;
    ActionDeleteBar();
}

void DownloadedWidget::ActionDeleteBar()
{
    removeBar(m_currentBar);
}

void DownloadedWidget::removeBar(VideoConvertBar* bar)
{
    if (!bar)
        return;
    if (m_showBarList.contains(bar)) {
        ui->m_listLayout->removeWidget(bar);
        m_currentBar = nullptr;
        deleteXml(bar->getVideoPath(), false);
        m_barList.removeOne(bar);
        m_showBarList.removeOne(bar);
        delete bar;
    }
    emit emitDownedCount(m_barList.size());
    setTotalCountText(m_showBarList.size());
    if (m_showBarList.isEmpty())
        applySearch(m_searchText, false);
    if (m_barList.isEmpty())
        emit emitChangeShowWindow();
}

void DownloadedWidget::OnACtionDeleteAll()
{
    finishFilling();
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    if (!ListPageParts::confirmDelete(m_barList.size()))
        return;
    ActionDeleteALL();
}

void DownloadedWidget::ActionDeleteALL()
{
    finishFilling();
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    m_currentBar = nullptr;
    for (VideoConvertBar* bar : qAsConst(m_showBarList))
        ui->m_listLayout->removeWidget(bar);
    if (m_showBarList.size() == m_barList.size()) {
        m_showBarList.clear();
        qDeleteAll(m_barList);
        m_barList.clear();
        emit emitDownedCount(0);
        emit emitChangeShowWindow();
        deleteXml(QString(), true);
        setTotalCountText(0);
        return;
    }
    for (int i = m_barList.size() - 1; i >= 0; --i) {
        VideoConvertBar* bar = m_barList[i];
        if (!m_showBarList.isEmpty() && m_showBarList.last() == bar) {
            deleteXml(bar->getVideoPath(), false);
            m_showBarList.removeLast();
            m_barList.removeAt(i);
            delete bar;
        }
    }
    emit emitDownedCount(m_barList.size());
    applySearch(m_searchText, false);
    if (m_barList.isEmpty())
        emit emitChangeShowWindow();
}

void DownloadedWidget::OnACtionClearInvalidFile()
{
    finishFilling();
    auto report = [this]() {
        emit emitDownedCount(m_barList.size());
        if (m_barList.isEmpty())
            emit emitChangeShowWindow();
        setTotalCountText(m_showBarList.size());
    };
    auto drop = [this](int i) {
        VideoConvertBar* bar = m_barList.takeAt(i);
        ui->m_listLayout->removeWidget(bar);
        if (m_currentBar == bar)
            m_currentBar = nullptr;
        m_showBarList.removeOne(bar);
        delete bar;
    };
    if (m_showBarList.size() == m_barList.size()) {
        for (int i = m_barList.size() - 1; i >= 0; --i) {
            if (!QFile::exists(m_barList[i]->getVideoPath()))
                drop(i);
        }
        report();
        return;
    }
    for (int i = m_showBarList.size() - 1; i >= 0; --i) {
        if (!QFile::exists(m_showBarList[i]->getVideoPath()))
            m_showBarList.removeAt(i);
    }
    report();
    for (int i = m_barList.size() - 1; i >= 0; --i) {
        if (!QFile::exists(m_barList[i]->getVideoPath()))
            drop(i);
    }
    report();
}

// ---------------------------------------------------------------------------
// Addresses, folders, import

void DownloadedWidget::OnACtionCopyURL()
{
    if (m_currentBar)
        QApplication::clipboard()->setText(m_currentBar->getURL());
}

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
    LibraryListParts::openFolderOf(m_currentBar->getVideoPath());
}

void DownloadedWidget::OnACtionImport()
{
    finishFilling();
    const QString filter = QStringLiteral(
        "*.mp4 *.avi *.wmv *.flv *.mov *.3gp *.3gp2 *.ts *.dv *.f4v *.mpg *.mkv *.m4v *.vob *.asf *.divx "
        "*.flac *.mka *.mp3 *.swf *.trp *.vimeo *.vivaz *.vivid *.wav *.wii *.wma");
    const QStringList files = QFileDialog::getOpenFileNames(this, QString(), QOvanUtil::getInstance()->LastOpenPath(),
                                                            filter, nullptr, QFileDialog::DontUseNativeDialog);
    for (const QString& f : files)
        addNewItemBar(f, QString());
    if (!files.isEmpty()) {
        const QString first = files.first();
        QOvanUtil::getInstance()->UpdateLastOpenPath(first.left(first.lastIndexOf(QDir::separator())));
        emit emitDownedCount(m_barList.size());
        setTotalCountText(m_showBarList.size());
    }
}

// ---------------------------------------------------------------------------
// Painting

void DownloadedWidget::centreMessage()
{
    LibraryListParts::centreIn(ui->m_labelMeg, ui->m_scrollAreaWidget);
}

bool DownloadedWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->m_scrollAreaWidget && event->type() == QEvent::Resize)
        centreMessage();
    if (watched != ui->m_scrollAreaWidget && watched == window() && event->type() == QEvent::Show) {
        // The main window is up and answering: the rows may come now.
        watched->removeEventFilter(this);
        scheduleFill();
    }
    return QWidget::eventFilter(watched, event);
}

void DownloadedWidget::paintEvent(QPaintEvent*)
{
    LibraryListParts::paintFooter(this, m_footPixmap, m_searchPixmap);
}
