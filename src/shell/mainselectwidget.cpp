/*
 * Wires the download pages and browser pages together and decides which one is visible. On the
 * download side, finished items flow from Downloading to Downloaded and on to Converted, counts
 * flow back to the tab strip, and ChanceShowDownWidget picks the page from the active tab and its
 * count. On the browser side, m_webWidgetList holds the open pages and m_currentWebWidget the one
 * in use, which may be hidden behind the start page. Exit sets m_exiting, which blocks new pages,
 * and a timer then deletes the listed ones until emitWebviewCloseOK reports the end.
 */
#include "mainselectwidget.h"

#include "ui_mainselectwidget.h"

#include "appsettings.h"
#include "convertedwidget.h"
#include "csingleuserlog.h"
#include "downcentrewidget.h"
#include "downloadedwidget.h"
#include "downloadheadwidget.h"
#include "downloadingwidget.h"
#include "memoryrelease.h"
#include "onlinebottomwidget.h"
#include "onlineheadtabwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlinewebwidget.h"
#include "onlingtabbutton.h"
#include "pasteurlwidget.h"
#include "playerwidget.h"

#include <QDebug>
#include <QLayout>
#include <QTimer>

// Set at the end of the constructor and cleared in the destructor, so mainWidget() can return null
// and gives no access to this widget while its lists are still loading.
MainSelectWidget* MainSelectWidget::s_mainSelectWidget = nullptr;

MainSelectWidget::MainSelectWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::MainSelectWidget)
{
    ui->setupUi(this);
    // InitContrl adds its widgets through layout(), so the form's column has to be installed on
    // this widget first.
    setLayout(ui->m_verticalLayout);
    ui->verticalLayoutWidget->hide();
    setMouseTracking(true);
    InitContrl();
    InitConnect();
    s_mainSelectWidget = this;
}

MainSelectWidget::~MainSelectWidget()
{
    // Clears the pointer just when it names this object, so destroying one instance does not
    // unregister another.
    if (s_mainSelectWidget == this)
        s_mainSelectWidget = nullptr;
    // Deleting a child directly also takes it off its parent, so Qt does not delete it a second
    // time. The explicit order matters because these widgets are connected to and use one another.
    delete m_downloadHeadWidget;
    delete m_downloadingWidget;
    delete m_downloadedWidget;
    delete m_pasteUrlWidget;
    delete m_convertedWidget;
    delete m_onlineHeadTabWidget;
    m_currentDownWidget = nullptr;
    m_currentWebWidget = nullptr;
    // The content area takes the remaining browser pages with it; it goes
    // before the shared toolbar, which the pages talk to until they are gone.
    m_webWidgetList.clear();
    delete m_onlineBottomWidget;
    delete m_onlineHeadToolWidget;
    delete ui;
}

MainSelectWidget* MainSelectWidget::mainWidget()
{
    return s_mainSelectWidget;
}

// Creates the widgets without connecting them. Those given this widget as parent are moved to the
// centre widget when they enter its layout. The program starts in download mode with the paste
// page visible, matching m_currentDownWidget.
void MainSelectWidget::InitContrl()
{
    m_downloadHeadWidget = new DownloadHeadWidget(this);
    m_pasteUrlWidget = new PasteURLWidget(this);
    m_downloadingWidget = new DownloadingWidget(this);
    m_downloadedWidget = new DownloadedWidget(this);
    m_downCentreWidget = new DownCentreWidget(this);
    m_convertedWidget = new ConvertedWidget(this);
    m_downloadingWidget->hide();
    m_downloadedWidget->hide();
    m_convertedWidget->hide();
    m_currentDownWidget = m_pasteUrlWidget;

    layout()->addWidget(m_downloadHeadWidget);
    layout()->addWidget(m_downCentreWidget);
    // The centre widget must bring its own layout; a null one would crash on the first addWidget.
    QLayout* centre = m_downCentreWidget->layout();
    centre->addWidget(m_pasteUrlWidget);
    centre->addWidget(m_downloadingWidget);
    centre->addWidget(m_downloadedWidget);
    centre->addWidget(m_convertedWidget);

    m_onlineHeadTabWidget = new OnlineHeadTabWidget(this);
    m_onlineHeadToolWidget = OnlineHeadToolWidget::GetToolWidget(this);
    m_onlineBottomWidget = new OnlineBottomWidget(this);
    layout()->addWidget(m_onlineHeadTabWidget);
    layout()->addWidget(m_onlineHeadToolWidget);
    layout()->addWidget(m_onlineBottomWidget);
    // Both modes share one column. Hidden widgets take no room in a layout, so switching modes
    // needs nothing but show and hide.
    m_onlineHeadTabWidget->hide();
    m_onlineHeadToolWidget->hide();
    m_onlineBottomWidget->hide();
}

void MainSelectWidget::InitConnect()
{
    connect(m_pasteUrlWidget, &PasteURLWidget::emitAddFiles, m_downloadedWidget, &DownloadedWidget::AddDragFiles);
    connect(m_downloadHeadWidget, &DownloadHeadWidget::emitShowWindow, this, &MainSelectWidget::ChanceShowDownWidget);
    connect(m_downloadHeadWidget, &DownloadHeadWidget::emitAddDowningBar, m_downloadingWidget, &DownloadingWidget::AddDowningBar);
    connect(m_downloadingWidget, &DownloadingWidget::emitChangeShowWindow, this, &MainSelectWidget::ChanceShowDownWidget);
    connect(m_downloadingWidget, &DownloadingWidget::emitDowningCount, this, &MainSelectWidget::setDowningCount);
    connect(m_downloadingWidget, &DownloadingWidget::emitOkBarInfo, m_downloadedWidget, &DownloadedWidget::addNewItemBar);
    connect(m_downloadedWidget, &DownloadedWidget::emitChangeShowWindow, this, &MainSelectWidget::ChanceShowDownWidget);
    connect(m_downloadedWidget, &DownloadedWidget::emitDownedCount, this, &MainSelectWidget::setDownedCount);
    connect(m_downloadedWidget, &DownloadedWidget::emitVideo, m_convertedWidget, &ConvertedWidget::AddNewItemBar);
    connect(m_convertedWidget, &ConvertedWidget::emitConvertCount, this, &MainSelectWidget::setConvertedCount);
    connect(m_convertedWidget, &ConvertedWidget::emitChangeShowWindow, this, &MainSelectWidget::ChanceShowDownWidget);
    connect(m_downCentreWidget, &DownCentreWidget::emitDragFiles, m_downloadedWidget, &DownloadedWidget::AddDragFiles);
    // The library pages ask for a file to be played; the player is the shell's.
    auto play = [](const QString& path) {
        PlayerWidget* player = PlayerWidget::GetPlayer();
        player->StartPlayVideo(path);
        player->show();
        player->activateWindow();
    };
    // Passing this as the context ends the connection together with this widget.
    connect(m_downloadedWidget, &LibraryListPage::playRequested, this, play);
    connect(m_convertedWidget, &LibraryListPage::playRequested, this, play);

    // The lists are loaded after the connections above, so that counts and page changes announced
    // while loading reach the tab strip and this widget.
    m_downloadedWidget->InitVideoConbarList();
    m_convertedWidget->InitVideoList();
    m_downloadingWidget->InitDownloadTask();

    connect(m_onlineHeadTabWidget, &OnlineHeadTabWidget::emitOnlyAddNewTab, this, &MainSelectWidget::OnAddWebTab);
    connect(m_onlineHeadTabWidget, &OnlineHeadTabWidget::emitTabChange, this, &MainSelectWidget::ChangewShowOnlineWidget);
    connect(m_onlineHeadTabWidget, &OnlineHeadTabWidget::emitTabClose, this, &MainSelectWidget::CloseOnlineWidget);
    connect(m_onlineHeadToolWidget, &OnlineHeadToolWidget::emitHomePage, this, &MainSelectWidget::OnHomePage);
    connect(m_onlineHeadToolWidget, &OnlineHeadToolWidget::emitAfterPage, this, &MainSelectWidget::OnAfterPage);
    connect(m_onlineHeadToolWidget, &OnlineHeadToolWidget::emitPrevPage, this, &MainSelectWidget::OnPrevPage);
    connect(m_onlineHeadToolWidget, &OnlineHeadToolWidget::emitRefreshPage, this, &MainSelectWidget::OnRefreshPage);
    connect(m_onlineHeadToolWidget, &OnlineHeadToolWidget::emitLoadUrl, this, &MainSelectWidget::OnlineOpenUrl);
    connect(m_onlineBottomWidget, &OnlineBottomWidget::OpenUrl, this, &MainSelectWidget::OnlineOpenUrl);
}

// The single place that picks the download page after start-up. It reads the state of the tab
// strip, so a sender must update the tab and its count before asking for a switch.
void MainSelectWidget::ChanceShowDownWidget()
{
    if (m_currentDownWidget)
        m_currentDownWidget->hide();
    m_currentDownWidget = nullptr;

    const QString key = m_downloadHeadWidget->getNotEnableBtnName();
    const int count = m_downloadHeadWidget->getFileCount(key);
    // A tab with nothing in it shows the paste page with a background chosen by key: Downloaded
    // with count 0 gives the paste page, with count 3 the Downloaded list. The empty key needs its
    // own test because its count is -1, not 0.
    if (key.isEmpty() || count == 0) {
        m_pasteUrlWidget->setBackgroundImage(key);
        m_currentDownWidget = m_pasteUrlWidget;
    } else if (key == QLatin1String("Downloading")) {
        m_currentDownWidget = m_downloadingWidget;
    } else if (key == QLatin1String("Downloaded")) {
        m_currentDownWidget = m_downloadedWidget;
    } else if (key == QLatin1String("Converted")) {
        m_currentDownWidget = m_convertedWidget;
    } else {
        m_currentDownWidget = m_pasteUrlWidget;
    }
    m_currentDownWidget->show();
}

// Changes the number on the tab but not the page. A list that drops to 0 stays visible until
// ChanceShowDownWidget runs; the other two count slots behave alike.
void MainSelectWidget::setDowningCount(int count)
{
    m_downloadHeadWidget->setDowningCount(count);
}

void MainSelectWidget::setDownedCount(int count)
{
    m_downloadHeadWidget->setDownedCount(count);
}

void MainSelectWidget::setConvertedCount(int count)
{
    m_downloadHeadWidget->setConvertCount(count);
}

// Hiding the browser widgets keeps their pages and tabs, so OnBtnOnline brings them back as they
// were. The centre widget likewise keeps its chosen page.
void MainSelectWidget::OnBtnDownload()
{
    m_onlineHeadTabWidget->hide();
    m_onlineHeadToolWidget->hide();
    m_onlineBottomWidget->hide();
    m_downloadHeadWidget->show();
    m_downCentreWidget->show();
}

void MainSelectWidget::OnBtnOnline()
{
    CSingleUserLog::getInstance()->AddUserLog(15000, false, 0, nullptr);
    m_downloadHeadWidget->hide();
    m_downCentreWidget->hide();
    m_onlineHeadTabWidget->show();
    m_onlineHeadToolWidget->show();
    m_onlineBottomWidget->show();
}

// Registers the page in the list that closing and exit work from; a page made elsewhere would be
// ignored by both. It is a child of this widget until the caller adds it to the bottom widget's
// layout.
OnlineWebWidget* MainSelectWidget::makeWebPage()
{
    auto* page = new OnlineWebWidget(this);
    m_webWidgetList.append(page);
    return page;
}

void MainSelectWidget::showWebPage(QWidget* page)
{
    // QWidget::setHidden is not virtual, so the call has to go through the OnlineWebWidget type to
    // reach that class's own version. A null page does nothing.
    if (auto* web = qobject_cast<OnlineWebWidget*>(page))
        web->setHidden(false); // also brings the toolbar up to date
    else if (page)
        page->show();
}

// Leaves m_currentWebWidget pointing at the hidden page; the caller sets the new value.
void MainSelectWidget::hideCurrentWebPage()
{
    if (m_currentWebWidget)
        m_currentWebWidget->hide();
}

// With no page in front there is no history to move through, so both buttons are turned off before
// the start page is uncovered.
void MainSelectWidget::showStartPage()
{
    m_onlineHeadToolWidget->setbBtnBackEnable(false);
    m_onlineHeadToolWidget->setbBtnForwardEnable(false);
    m_onlineBottomWidget->setWebTagWidgetHide(false);
}

// Three cases: a tab that has a page loads the address in that page, a tab without one gets a new
// page, and with no tab both are created.
void MainSelectWidget::OnlineOpenUrl(QString address)
{
    qDebug() << "vorek ----------- OnlineOpenUrl";
    m_url = QUrl(address, QUrl::TolerantMode);
    OnlingTabButton* tab = m_onlineHeadTabWidget->getBtnWebTab();
    if (tab) {
        if (auto* page = qobject_cast<OnlineWebWidget*>(tab->getWidget())) {
            page->loadLink(m_url);
            ChangewShowOnlineWidget(page);
            return;
        }
        qDebug() << "vorek ----------- 2222222222";
        CreateWebPage(m_url);
        return;
    }
    qDebug() << "vorek ----------- 11111111";
    CreateWebPageAndTab(m_url);
}

void MainSelectWidget::CreateWebPageAndTab(QUrl url)
{
    // Checked before anything changes, so a refusal leaves the current page visible. During exit a
    // new page would add to the list that closeWebView is emptying.
    if (m_exiting || !m_onlineHeadTabWidget->roomForTab())
        return;
    m_onlineBottomWidget->setWebTagWidgetHide(true);
    hideCurrentWebPage();
    OnlineWebWidget* page = makeWebPage();
    m_onlineHeadTabWidget->addNewTab(url, page);
    page->loadLink(url);
    m_onlineBottomWidget->layout()->addWidget(page);
    showWebPage(page);
    // A download found in a page enters the same slot as a pasted link.
    connect(page, &OnlineWebWidget::emitDownUrl, m_downloadingWidget, &DownloadingWidget::AddDowningBar);
    // An address the page asks to open gets a tab of its own, subject to the same room and exit
    // checks.
    connect(page, &OnlineWebWidget::openUrl, this, &MainSelectWidget::CreateWebPageAndTab);
    m_currentWebWidget = page;
}

// Fills an existing tab, so no room check is needed. Without a tab it hands over to
// CreateWebPageAndTab, which does not call back here.
void MainSelectWidget::CreateWebPage(QUrl url)
{
    if (m_exiting)
        return;
    OnlingTabButton* tab = m_onlineHeadTabWidget->getBtnWebTab();
    if (!tab) {
        CreateWebPageAndTab(url);
        return;
    }
    m_onlineBottomWidget->setWebTagWidgetHide(true);
    hideCurrentWebPage();
    OnlineWebWidget* page = makeWebPage();
    tab->setWebWidget(page);
    // This path does not go through addNewTab, so the title is connected here, ahead of the load,
    // and a title sent during loading is not missed.
    connect(page, &OnlineWebWidget::emitWebTitle, tab, &OnlingTabButton::TitleChange);
    page->loadLink(url);
    m_onlineBottomWidget->layout()->addWidget(page);
    showWebPage(page);
    connect(page, &OnlineWebWidget::openUrl, this, &MainSelectWidget::CreateWebPageAndTab);
    connect(page, &OnlineWebWidget::emitDownUrl, m_downloadingWidget, &DownloadingWidget::AddDowningBar);
    m_currentWebWidget = page;
}

// Same steps as CreateWebPageAndTab but with an empty address and no load. Changes to the
// connections in one belong in the other too.
void MainSelectWidget::CreateEmptyWebPageAndTab()
{
    if (m_exiting || !m_onlineHeadTabWidget->roomForTab())
        return;
    m_onlineBottomWidget->setWebTagWidgetHide(true);
    hideCurrentWebPage();
    OnlineWebWidget* page = makeWebPage();
    m_onlineHeadTabWidget->addNewTab(QUrl(), page);
    m_onlineBottomWidget->layout()->addWidget(page);
    showWebPage(page);
    connect(page, &OnlineWebWidget::emitDownUrl, m_downloadingWidget, &DownloadingWidget::AddDowningBar);
    connect(page, &OnlineWebWidget::openUrl, this, &MainSelectWidget::CreateWebPageAndTab);
    m_currentWebWidget = page;
}

// A null page stands for a tab that has no page yet and leads to the start page. The current page
// is not hidden when it is also the requested one.
void MainSelectWidget::ChangewShowOnlineWidget(QWidget* page)
{
    if (m_currentWebWidget && m_currentWebWidget != page)
        m_currentWebWidget->hide();
    m_currentWebWidget = page;
    if (page) {
        m_onlineBottomWidget->setWebTagWidgetHide(true);
        showWebPage(page);
    } else {
        showStartPage();
    }
}

void MainSelectWidget::OnAddWebTab()
{
    hideCurrentWebPage();
    m_currentWebWidget = nullptr;
    showStartPage();
}

void MainSelectWidget::CloseOnlineWidget(QWidget* page)
{
    if (!page)
        return;
    auto* web = qobject_cast<OnlineWebWidget*>(page);
    // A widget of another type casts to null and is not found in the list. A second close of the
    // same page also stops here, because the first one removed it.
    const int index = m_webWidgetList.indexOf(web);
    if (index < 0)
        return;
    m_onlineBottomWidget->layout()->removeWidget(web);
    web->MainWindowExit();
    // Once off the list, the page cannot also be deleted by closeWebView while its deferred
    // deletion is pending.
    m_webWidgetList.removeAt(index);
    // The QPointer would stay set until the deferred deletion runs, and Back or Refresh could
    // still reach the closing page.
    if (m_currentWebWidget == page)
        m_currentWebWidget = nullptr;
    web->hide();
    // The tab strip is still inside its own signal: the page goes once it returns.
    web->deleteLater();
    MemoryRelease::soon();
    // The start page appears when the last page is gone. While others remain, none of them is
    // chosen here.
    if (m_webWidgetList.isEmpty()) {
        m_currentWebWidget = nullptr;
        showStartPage();
    }
}

void MainSelectWidget::OnHomePage()
{
    const QString home = AppSettings::browserHomePage();
    OnlineOpenUrl(home);
    // Written after the opening, so the home address is what remains in the line even if opening
    // the page changed it.
    m_onlineHeadToolWidget->setLineEditUrl(home);
}

void MainSelectWidget::OnUsualUrl(QString address)
{
    OnlineOpenUrl(address);
    m_onlineHeadToolWidget->setLineEditUrl(address);
}

void MainSelectWidget::OnPrevPage()
{
    auto* page = qobject_cast<OnlineWebWidget*>(m_currentWebWidget.data());
    if (!page)
        return;
    // When PrevPage reports that it could not go back, the start page acts as the entry before the
    // first one. The page is hidden but stays current, so Forward can return to it.
    if (!page->PrevPage()) {
        m_onlineBottomWidget->setWebTagWidgetHide(false);
        page->hide();
        m_onlineHeadToolWidget->setbBtnForwardEnable(true);
    }
}

void MainSelectWidget::OnAfterPage()
{
    auto* page = qobject_cast<OnlineWebWidget*>(m_currentWebWidget.data());
    if (!page)
        return;
    // If the start page is hidden, the web page is in front and moves forward in its own history.
    // Otherwise the user had gone back to the start page, and the same page is shown again without
    // loading.
    if (m_onlineBottomWidget->getWebTabWidgetHide()) {
        page->NextPage();
        return;
    }
    showWebPage(page);
    m_onlineBottomWidget->setWebTagWidgetHide(true);
    // Comes after showWebPage, which updates the toolbar and could undo it. Back must be on here
    // because the start page lies behind this page.
    m_onlineHeadToolWidget->setbBtnBackEnable(true);
}

void MainSelectWidget::OnRefreshPage()
{
    if (auto* page = qobject_cast<OnlineWebWidget*>(m_currentWebWidget.data()))
        page->refreshWeb();
}

bool MainSelectWidget::MainWindowExit()
{
    if (m_exiting)
        return true;
    // Asked before m_exiting is set, so after a refusal the widget stays usable and exit can be
    // tried again.
    if (!m_downloadingWidget->MainWindowExit())
        return false;
    m_exiting = true;
    // Nothing new may enter the lists once they are saved.
    setEnabled(false);
    if (m_webWidgetList.isEmpty()) {
        // With no pages the signal is sent before this call returns, so the caller must be
        // connected beforehand.
        emit emitWebviewCloseOK();
        return true;
    }
    m_exitTimer = new QTimer(this);
    connect(m_exitTimer, &QTimer::timeout, this, &MainSelectWidget::closeWebView);
    // The interval is read here, so setExitInterval has to be called earlier. With three pages and
    // 200 ms, deletions come at about 200, 400 and 600 ms and the closing signal at about 800 ms.
    m_exitTimer->start(m_exitInterval);
    return true;
}

// Deletes one page per timer tick, newest first, returning to the event loop in between. The tick
// that finds the list empty finishes the exit.
void MainSelectWidget::closeWebView()
{
    if (!m_webWidgetList.isEmpty()) {
        // Taken off the list before deletion, so nothing that runs during the delete finds a
        // half-destroyed page there.
        OnlineWebWidget* page = m_webWidgetList.takeLast();
        if (m_currentWebWidget == page)
            m_currentWebWidget = nullptr;
        delete page;
        return;
    }
    if (m_exitTimer) {
        m_exitTimer->stop();
        // The timer is still delivering its timeout when this runs, so it is stopped now, which
        // keeps the signal from repeating, and deleted later.
        m_exitTimer->deleteLater();
        m_exitTimer = nullptr;
    }
    emit emitWebviewCloseOK();
}

// Leaves m_exiting and the pages alone. The save is followed by a bounded wait for the write, and
// a failure is logged rather than shown, since nobody may be there to answer a dialog.
void MainSelectWidget::saveForSessionEnd()
{
    m_downloadingWidget->saveTaskList();
    // The process may be killed soon after: the list is on disk on return.
    if (!m_downloadingWidget->flushTaskList(3000))
        qWarning("session end: the download list could not be written in time");
}
