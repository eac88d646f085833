#include "convertedwidget.h"
#include "ui_convertedwidget.h"

#include "apppaths.h"
#include "convertedbar.h"
#include "csingleuserlog.h"
#include "librarylistparts.h"
#include "librarypictures.h"
#include "listpageparts.h"
#include "mediafiletable.h"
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

QString ConvertedWidget::listPath()
{
    return AppPaths::dataFile(AppPaths::DataFile::ConvertedList);
}

ConvertedWidget::ConvertedWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ConvertedWidget)
{
    ui->setupUi(this);
    setLayout(ui->m_verticalLayout);
    ui->m_scrollAreaWidget->setLayout(ui->listLayout);
    setMouseTracking(true);
    ListPageParts::dressListArea(ui->scrollArea, ui->m_scrollAreaWidget);
    ui->m_scrollAreaWidget->installEventFilter(this);

    Init();
    InitMenu();
    InitConnect();
}

ConvertedWidget::~ConvertedWidget()
{
    qDeleteAll(m_barList);
    m_barList.clear();
    m_showBarList.clear();
    delete ui;
}

void ConvertedWidget::Init()
{
    m_footPixmap = LibraryPictures::get(QStringLiteral("/image/FOOT_2.png"));
    m_searchPixmap = LibraryPictures::get(QStringLiteral("/image/search_image.png"));
    ui->m_btnBigDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao_btn.png")));
    ui->m_btnSmallDisplay->setBtnImage(AppPaths::resource(QStringLiteral("/image/lliebiao2_btn.png")));
    ui->m_btnBigDisplay->setToolTip(tr("Medium Icons "));
    ui->m_btnSmallDisplay->setToolTip(tr("List"));
    ui->m_btnBigDisplay->setEnabled(false);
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
    ui->m_searchEdit->setStyleSheet(QStringLiteral("QLineEdit {background-color:transparent;border:none}"));
    connect(ui->m_btnBigDisplay, &QPushButton::clicked, this, &ConvertedWidget::OnBtnBigDisplay);
    connect(ui->m_btnSmallDisplay, &QPushButton::clicked, this, &ConvertedWidget::OnBtnSmallDisplay);
    connect(ui->m_searchEdit, &QLineEdit::textChanged, this, &ConvertedWidget::SearchTextChanged);
    connect(m_actionPlay, &QAction::triggered, this, &ConvertedWidget::OnACtionPlay);
    connect(m_actionRename, &QAction::triggered, this, &ConvertedWidget::OnACtionRename);
    connect(m_actionDelete, &QAction::triggered, this, &ConvertedWidget::OnACtionDelete);
    connect(m_actionDeleteAll, &QAction::triggered, this, &ConvertedWidget::OnACtionDeleteAll);
    connect(m_actionOpenFolder, &QAction::triggered, this, &ConvertedWidget::OnACtionOpenFolder);
    connect(m_actionClearInvalid, &QAction::triggered, this, &ConvertedWidget::OnACtionClearInvalidFile);
}

QStringList ConvertedWidget::filePaths() const
{
    QStringList paths;
    for (ConvertedBar* bar : m_barList)
        paths << bar->getVideoPath();
    return paths;
}

ConvertedBar* ConvertedWidget::currentBar() const
{
    return m_currentBar.data();
}

QString ConvertedWidget::countText() const
{
    return ui->m_labTotalCount->text();
}

void ConvertedWidget::setTotalCountText(int n)
{
    ui->m_labTotalCount->setText(MediaFileTable::totalCountText(n));
}

void ConvertedWidget::deleteXml(QString path, bool all)
{
    MediaListFile list(listPath(), false);
    if (all)
        list.removeAll();
    else
        list.removeFirst(path);
}

// ---------------------------------------------------------------------------
// Rows in and out

ConvertedBar* ConvertedWidget::makeBar(const QString& path)
{
    ConvertedBar* bar = new ConvertedBar(ui->m_scrollAreaWidget);
    m_barList.append(bar);
    bar->SetVideoPath(path);
    bar->setBarHeightMAX(m_bigDisplay);
    connect(bar, &ConvertedBar::emitMousePress, this, &ConvertedWidget::respondMouseStateEmit);
    connect(bar, &ConvertedBar::emitDelete, this, &ConvertedWidget::respondDeleteEmit);
    connect(bar, &ConvertedBar::emitVideoPlay, this, &ConvertedWidget::respondVideoPlayEmit);
    connect(bar, &ConvertedBar::emitshowTreeMenu, this, &ConvertedWidget::respondShowTreeMenu);
    ui->m_listLayout->addWidget(bar);
    return bar;
}

void ConvertedWidget::InitVideoList()
{
    MediaListFile list(listPath(), false);
    const QList<MediaListEntry> entries = list.load();
    for (const MediaListEntry& e : entries)
        m_showBarList.append(makeBar(e.filePath));
    // The count also when nothing is listed, so the tab shows 0.
    emit emitConvertCount(m_barList.size());
    setTotalCountText(m_barList.size());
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
    if (!file.isFile() || file.size() <= 0) {
        qWarning() << "vorek converted page: not listed, the file is missing or empty:" << fileName;
        return;
    }
    makeBar(fileName);
    applySearch(m_searchText, false); // the count follows at once
    emit emitConvertCount(m_barList.size());
    if (m_barList.size() == 1)
        emit emitChangeShowWindow();
    MediaListFile list(listPath(), false);
    list.append(fileName);
}

void ConvertedWidget::SearchTextChanged(QString text)
{
    applySearch(text, true);
}

void ConvertedWidget::applySearch(const QString& text, bool sendCount)
{
    m_searchText = text;
    m_showBarList.clear();
    for (ConvertedBar* bar : qAsConst(m_barList)) {
        const bool match = bar->getVideoName().contains(text, Qt::CaseSensitive);
        bar->setVisible(match);
        if (match)
            m_showBarList.append(bar);
    }
    if (sendCount)
        emit emitConvertCount(m_barList.size());
    setTotalCountText(m_showBarList.size());
    ui->m_labelMeg->setVisible(m_showBarList.isEmpty());
    LibraryListParts::centreIn(ui->m_labelMeg, ui->m_scrollAreaWidget);
}

void ConvertedWidget::OnBtnBigDisplay()
{
    m_bigDisplay = true;
    LibraryListParts::setRowHeights(m_bigDisplay, ui->m_btnBigDisplay, ui->m_btnSmallDisplay, m_barList);
}

void ConvertedWidget::OnBtnSmallDisplay()
{
    m_bigDisplay = false;
    LibraryListParts::setRowHeights(m_bigDisplay, ui->m_btnBigDisplay, ui->m_btnSmallDisplay, m_barList);
}

void ConvertedWidget::respondMouseStateEmit()
{
    ConvertedBar* pressed = qobject_cast<ConvertedBar*>(sender());
    if (m_currentBar && m_currentBar != pressed && m_showBarList.contains(m_currentBar))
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
    prepareMenu(row ? row : m_currentBar.data());
    m_treeMenu->popup(QCursor::pos());
}

void ConvertedWidget::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::RightButton)
        return;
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
    LibraryListParts::playInPlayer(path);
}

void ConvertedWidget::OnACtionPlay()
{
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
    LibraryListParts::openFolderOf(m_currentBar->getVideoPath());
}

// ---------------------------------------------------------------------------
// Removing rows

void ConvertedWidget::respondDeleteEmit()
{
    m_deleteBar = qobject_cast<ConvertedBar*>(sender());
    if (!ListPageParts::confirmDelete(1))
        return;
    OnBarbtnDelete();
}

void ConvertedWidget::OnBarbtnDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    removeBar(m_deleteBar);
}

void ConvertedWidget::OnACtionDelete()
{
    // Counted as asked for, whatever the answer.
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_DELETE_VIDEO, false, 0, nullptr);
    if (!ListPageParts::confirmDelete(1))
        return;
    ActionDeleteBar();
}

void ConvertedWidget::ActionDeleteBar()
{
    removeBar(m_currentBar);
}

void ConvertedWidget::reportCount()
{
    emit emitConvertCount(m_barList.size());
    if (m_barList.isEmpty())
        emit emitChangeShowWindow();
}

void ConvertedWidget::removeBar(ConvertedBar* bar)
{
    if (bar && m_showBarList.contains(bar)) {
        ui->m_listLayout->removeWidget(bar);
        m_currentBar = nullptr;
        deleteXml(bar->getVideoPath(), false);
        m_barList.removeOne(bar);
        m_showBarList.removeOne(bar);
        delete bar;
    }
    emit emitConvertCount(m_barList.size());
    setTotalCountText(m_showBarList.size());
    if (m_showBarList.isEmpty())
        applySearch(m_searchText, false);
    if (m_barList.isEmpty())
        emit emitChangeShowWindow();
}

void ConvertedWidget::OnACtionDeleteAll()
{
    // The question speaks of every row, also of those the search hides.
    if (!ListPageParts::confirmDelete(m_barList.size()))
        return;
    ActionDeleteALL();
}

void ConvertedWidget::ActionDeleteALL()
{
    m_currentBar = nullptr;
    for (ConvertedBar* bar : qAsConst(m_showBarList))
        ui->m_listLayout->removeWidget(bar);
    if (m_showBarList.size() == m_barList.size()) {
        m_showBarList.clear();
        qDeleteAll(m_barList);
        m_barList.clear();
        setTotalCountText(0);
        emit emitConvertCount(0);
        emit emitChangeShowWindow();
        deleteXml(QString(), true);
        return;
    }
    // Only what the search shows goes; both lists keep page order, so the
    // shown rows are met from the back of the full list.
    for (int i = m_barList.size() - 1; i >= 0 && !m_showBarList.isEmpty(); --i) {
        ConvertedBar* bar = m_barList.at(i);
        if (bar != m_showBarList.last())
            continue;
        deleteXml(bar->getVideoPath(), false);
        m_barList.removeAt(i);
        m_showBarList.removeLast();
        delete bar;
    }
    if (!m_showBarList.isEmpty()) {
        qDebug() << "error in OnACtionDeleteAll";
        for (ConvertedBar* bar : qAsConst(m_showBarList))
            ui->m_listLayout->addWidget(bar);
    }
    applySearch(m_searchText, false);
    emit emitConvertCount(m_barList.size());
    setTotalCountText(0);
}

void ConvertedWidget::dropBar(ConvertedBar* bar)
{
    ui->m_listLayout->removeWidget(bar);
    if (m_currentBar == bar)
        m_currentBar = nullptr;
    m_barList.removeOne(bar);
    m_showBarList.removeOne(bar);
    delete bar;
}

void ConvertedWidget::OnACtionClearInvalidFile()
{
    // The list file is left alone: the next start-up load drops the items of
    // files that are still gone then.
    const bool everyRowShown = m_showBarList.size() == m_barList.size();
    for (int i = m_showBarList.size() - 1; i >= 0; --i) {
        ConvertedBar* bar = m_showBarList.at(i);
        if (QFile::exists(bar->getVideoPath()))
            continue;
        if (everyRowShown)
            dropBar(bar);
        else
            m_showBarList.removeAt(i);
    }
    reportCount();
    setTotalCountText(m_showBarList.size());
    ui->m_labelMeg->setVisible(m_showBarList.isEmpty() && !m_barList.isEmpty());
    if (everyRowShown)
        return;
    for (int i = m_barList.size() - 1; i >= 0; --i) {
        ConvertedBar* bar = m_barList.at(i);
        if (!QFile::exists(bar->getVideoPath()))
            dropBar(bar);
    }
    reportCount();
    ui->m_labelMeg->setVisible(m_showBarList.isEmpty() && !m_barList.isEmpty());
}

// ---------------------------------------------------------------------------
// Painting

bool ConvertedWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->m_scrollAreaWidget && event->type() == QEvent::Resize)
        LibraryListParts::centreIn(ui->m_labelMeg, ui->m_scrollAreaWidget);
    return QWidget::eventFilter(watched, event);
}

void ConvertedWidget::paintEvent(QPaintEvent*)
{
    LibraryListParts::paintFooter(this, m_footPixmap, m_searchPixmap);
}
