/*
 * Builds a frameless window that does the work of a system frame itself: it paints its band,
 * places its buttons after a resize and turns mouse moves into resizing or moving. A close request
 * passes through OnBtnClose() and CloseWind() to exitApplication(); once the switchboard reports
 * back, WebViewCLoseOK() deletes the pages and the player and lets the window close. The flags
 * m_askingExit, m_exiting, m_closed and m_sessionEnding keep these steps from starting twice. At a
 * session end, endSession() saves and stops the event loops first, and the caller runs
 * WebViewCLoseOK() afterwards.
 */
#include "mainwindow.h"
#include "apppaths.h"
#include "ui_mainwindow.h"

#include "aboutdialog.h"
#include "appsettings.h"
#include "closetipdialog.h"
#include "convertedwidget.h"
#include "downloadedwidget.h"
#include "downloadingwidget.h"
#include "mainselectwidget.h"
#include "picturecache.h"
#include "playerwidget.h"
#include "preferences.h"
#include "preferencesdialog.h"
#include "qovanutil.h"
#include "taskreaper.h"
#include "videositesdialog.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QMetaType>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QSessionManager>
#include <QUrl>
#include <QWebSettings>
#include <QWindow>

#include <limits>

// WebViewCLoseOK() sets this just before its own close(); until then closeEvent() turns down each
// request.
bool closeOk = false;

// -1 lets canHideToTray() ask the desktop; 0 or 1 replaces that answer for every window, since the
// value is static.
int MainWindow::s_trayOverride = -1;

namespace {
const int kMoveBand = 92; // presses this far below the top edge move the window
const int kZoneBand = 5;

QString picture(const char* path)
{
    return AppPaths::resource(QLatin1String(path));
}

// An invalid QVariant converts to false, so a preference without a value counts as switched off
// here.
bool preference(tagPreferencesDataType kind)
{
    return Preferences::Instance()->GetUserPreferences(kind).toBool();
}

void openPage(const QString& address)
{
    // The maker's pages may be unset: an empty one opens nothing.
    if (!address.isEmpty())
        QDesktopServices::openUrl(QUrl(address));
}
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_titleDrag(std::numeric_limits<int>::min(), kMoveBand)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Reelkit"));
    // Without the system frame there is no title bar, so the window brings its own buttons. The
    // hints still tell the window system that it has a system menu and can be minimized and
    // maximized.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint);
    setAcceptDrops(false);
    // Move events must arrive with no button down, or the cursor could not change as the pointer
    // passes over an edge. The central widget covers the window, so it needs tracking as well for
    // its moves to reach mouseMoveEvent().
    setMouseTracking(true);
    setWindowIcon(QIcon(picture("/image/IPAD_128.png")));

    ui->m_centralWidget->setMouseTracking(true);
    // The central widget takes over the form's layout, so the switchboard that InitContrl() adds
    // to it follows the window's size.
    ui->m_centralWidget->setLayout(ui->m_mainLayout);
    ui->verticalLayoutWidget->hide();

    Preferences::Instance();

    // The order matters: InitBtn() connects to the switchboard made in InitContrl(), and
    // updateWidgetText() writes to the menu and actions made in InitMenu().
    InitSystemTray();
    InitContrl();
    InitBtn();
    InitMenu();
    updateWidgetText();

    // A direct connection runs the slot inside the signal. A queued one would save only after the
    // session manager had been told that the program is done.
    connect(qApp, &QGuiApplication::commitDataRequest, this, &MainWindow::onCommitData, Qt::DirectConnection);
}

MainWindow::~MainWindow()
{
    // A deleted child removes itself from its parent, so QWidget's destructor does not delete
    // these a second time. Deleting a null pointer does nothing, which covers a close dialog that
    // was not opened. The form object is no QObject and has no parent, so it must be deleted by
    // hand.
    delete m_closeTipDialog;
    delete m_mainMenu;
    for (QAction* action : {m_actionPreferences, m_actionSupport, m_actionUpdate, m_actionHelp, m_actionProduct,
                            m_actionAbout, m_actionMenuQuit})
        delete action;
    delete m_trayMenu;
    for (QAction* action : {m_actionHide, m_actionShow, m_actionQuit})
        delete action;
    delete ui;
}

void MainWindow::InitSystemTray()
{
    m_trayIcon = new QSystemTrayIcon(this);
    m_trayIcon->setIcon(QIcon(picture("/image/logo_64.png")));
    m_trayIcon->setToolTip(QStringLiteral("Reelkit"));

    m_actionHide = new QAction(tr("Hidden(&H)"), this);
    m_actionShow = new QAction(tr("Show Window(&S)"), this);
    m_actionQuit = new QAction(tr("Quit(&Q)"), this);
    m_trayMenu = new QMenu(this);
    m_trayMenu->addAction(m_actionHide);
    m_trayMenu->addAction(m_actionShow);
    m_trayMenu->addSeparator();
    m_trayMenu->addAction(m_actionQuit);
    // The tray icon does not take ownership of its menu, so the destructor deletes the menu
    // itself.
    m_trayIcon->setContextMenu(m_trayMenu);

    connect(m_actionHide, &QAction::triggered, this, &QWidget::hide);
    connect(m_actionShow, &QAction::triggered, this, &MainWindow::bringToFront);
    connect(m_actionQuit, &QAction::triggered, this, &MainWindow::OnActionQuit);
    m_trayIcon->show();
    connect(m_trayIcon, &QSystemTrayIcon::activated, this, &MainWindow::iconActivated);
}

void MainWindow::InitContrl()
{
    // The player window comes in finishStartup().
    m_mainSelectWidget = new MainSelectWidget(this);
    ui->m_mainLayout->addWidget(m_mainSelectWidget);
    // Connected once, and queued: the switchboard sends it from inside its own
    // slots, and the receiver deletes it.
    connect(m_mainSelectWidget, &MainSelectWidget::emitWebviewCloseOK, this, &MainWindow::WebViewCLoseOK,
            Qt::QueuedConnection);

    // Queued connections carry their arguments by registered type name. The check skips a name
    // that is known already, for example when a second window is made.
    if (QMetaType::type("CursorAndState") == QMetaType::UnknownType)
        qRegisterMetaType<MainWindow::CursorAndState>("CursorAndState");
    if (QMetaType::type("QList<unsigned long>") == QMetaType::UnknownType)
        qRegisterMetaType<QList<unsigned long>>("QList<unsigned long>");
    // Gives the buttons a place straight away, before the first resize event arrives.
    AdjustButtonPos();
}

void MainWindow::InitBtn()
{
    ui->m_btnClose->setBtnImage(picture("/image/button_close.png"));
    ui->m_btnMin->setBtnImage(picture("/image/button_min.png"));
    ui->m_btnMax->setBtnImage(picture("/image/button_BIG.png"));
    ui->m_btnAbout->setBtnImage(picture("/image/button_freeback.png"));
    ui->m_btnSetting->setBtnImage(picture("/image/button_main_menu.png"));
    ui->m_btnDown->setBtnImage(picture("/image/button_control_downloaded.png"));
    ui->m_btnOnline->setBtnImage(picture("/image/button_control_online.png"));
    // The disabled tab is the one whose page is showing, so the window starts on the Download
    // page.
    ui->m_btnDown->setEnabled(false);
    ui->m_btnDown->setTextStyle(TEXT_STYLE_LIGHT);
    ui->m_btnOnline->setTextStyle(TEXT_STYLE_LIGHT);

    connect(ui->m_btnClose, &QPushButton::clicked, this, &MainWindow::OnBtnClose);
    connect(ui->m_btnMax, &QPushButton::clicked, this, &MainWindow::OnBtnMaxSize);
    connect(ui->m_btnMin, &QPushButton::clicked, this, &QWidget::showMinimized);
    connect(ui->m_btnAbout, &QPushButton::clicked, this, &MainWindow::OnBtnAbout);
    connect(ui->m_btnSetting, &QPushButton::clicked, this, &MainWindow::OnBtnSetting);
    connect(ui->m_btnDown, &QPushButton::clicked, this, &MainWindow::OnBtnDown);
    connect(ui->m_btnOnline, &QPushButton::clicked, this, &MainWindow::OnBtnOnline);
    // The tabs do not call the switchboard directly: OnBtnDown() and OnBtnOnline() first update
    // the tabs, then these signals ask it to change the page.
    connect(this, &MainWindow::emitOnBtnDown, m_mainSelectWidget, &MainSelectWidget::OnBtnDownload);
    connect(this, &MainWindow::emitOnBtnOnline, m_mainSelectWidget, &MainSelectWidget::OnBtnOnline);
}

void MainWindow::InitMenu()
{
    m_mainMenu = new QMenu(this);
    m_actionPreferences = new QAction(this);
    m_actionSupport = new QAction(this);
    m_actionUpdate = new QAction(this);
    m_actionHelp = new QAction(this);
    m_actionProduct = new QAction(this);
    m_actionAbout = new QAction(this);
    m_actionAbout->setMenuRole(QAction::AboutRole);
    m_actionMenuQuit = new QAction(this);
    m_actionMenuQuit->setMenuRole(QAction::QuitRole);

    m_mainMenu->addAction(m_actionPreferences);
    m_mainMenu->addAction(m_actionSupport);
    m_mainMenu->addAction(m_actionProduct);
    m_mainMenu->addAction(m_actionHelp);
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(m_actionAbout);
    // The window's own menu is the one menu every desktop shows (a system
    // tray may be missing), so it also carries the tray's Quit.
    m_mainMenu->addSeparator();
    m_mainMenu->addAction(m_actionMenuQuit);
    // Pages that do not exist are not offered.
    m_actionHelp->setVisible(!AppSettings::helpPage().isEmpty());
    m_actionProduct->setVisible(!AppSettings::productPage().isEmpty());

    connect(m_actionPreferences, &QAction::triggered, this, &MainWindow::OnActionPreferences);
    connect(m_actionSupport, &QAction::triggered, this, &MainWindow::OnActionSupport);
    connect(m_actionUpdate, &QAction::triggered, this, &MainWindow::OnActionCheckUpdate);
    connect(m_actionHelp, &QAction::triggered, this, &MainWindow::OnActionHelp);
    connect(m_actionProduct, &QAction::triggered, this, &MainWindow::OnActionProduct);
    connect(m_actionAbout, &QAction::triggered, this, &MainWindow::OnActionAbout);
    connect(m_actionMenuQuit, &QAction::triggered, this, &MainWindow::OnActionQuit);
    // No in-window menu bar: it would cover the painted title band; the menu
    // opens from the "Main Menu" button instead.
}

// Runs once from the constructor and again for each language change, so a text set here follows
// the language. The menu and its actions must exist by then.
void MainWindow::updateWidgetText()
{
    ui->m_btnClose->setToolTip(tr("Close"));
    ui->m_btnMax->setToolTip(tr("Maximize"));
    ui->m_btnMin->setToolTip(tr("Minimize"));
    ui->m_btnAbout->setToolTip(tr("About"));
    ui->m_btnSetting->setToolTip(tr("Main Menu"));
    for (QImageButton* tab : {ui->m_btnDown, ui->m_btnOnline}) {
        tab->setTextPOS(0, 15);
        tab->setFontWeight(QFont::DemiBold);
    }
    ui->m_btnDown->setBtnText(tr("Download"));
    ui->m_btnOnline->setBtnText(tr("Online Video"));
    m_mainMenu->setTitle(tr("Menu"));
    m_actionPreferences->setText(tr("Preferences"));
    m_actionSupport->setText(tr("Supported Video Sites"));
    m_actionUpdate->setText(tr("Updates"));
    m_actionHelp->setText(tr("Help"));
    m_actionProduct->setText(tr("Product Page"));
    m_actionAbout->setText(tr("About"));
    m_actionMenuQuit->setText(tr("Quit(&Q)"));
}

// No layout manages these buttons. The menu button and the tabs depend on the window's width, so
// resizeEvent() calls this for each new size.
void MainWindow::AdjustButtonPos()
{
    ui->m_btnClose->move(10, 8);
    ui->m_btnMin->move(30, 8);
    ui->m_btnMax->move(50, 8);
    // About is reached through the main menu instead.
    ui->m_btnAbout->hide();
    // The menu button sits in the top right corner of the band.
    ui->m_btnSetting->move(width() - 10 - ui->m_btnSetting->width(), 8);
    ui->m_btnSetting->show();
    ui->m_btnSetting->raise();
    // In a window 1000 wide with a Download tab 120 wide, that tab starts at 500 - 120 - 10 = 370
    // and ends at 490. The other starts at 505, which leaves a gap of 15 pixels around the middle.
    ui->m_btnDown->move(downTabX(width(), ui->m_btnDown->width()), 30);
    ui->m_btnOnline->move(onlineTabX(width()), 30);
}

// Exactly one tab is disabled after this or OnBtnOnline(), so the tab of the current page cannot
// be clicked again.
void MainWindow::OnBtnDown()
{
    ui->m_btnDown->setEnabled(false);
    ui->m_btnOnline->setEnabled(true);
    emit emitOnBtnDown();
}

void MainWindow::OnBtnOnline()
{
    ui->m_btnOnline->setEnabled(false);
    ui->m_btnDown->setEnabled(true);
    emit emitOnBtnOnline();
}

void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    // A right click has another reason and is left to the context menu. Some desktops report a
    // double click as both reasons; calling bringToFront() twice does no harm.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        bringToFront();
}

void MainWindow::bringToFront()
{
    // A window that is shutting down must not be shown again by the tray or by a second start.
    if (m_exiting || m_closed || m_sessionEnding)
        return;
    // A window already on screen keeps its state. Maximizing is a mere change of geometry in
    // OnBtnMaxSize(), so showNormal() does not undo it.
    if (isMinimized() || isHidden())
        showNormal();
    // raise() only changes the stacking order; activateWindow() asks for the keyboard focus.
    raise();
    activateWindow();
}

void MainWindow::OnActionPreferences()
{
    PreferencesDialog dialog(this);
    // exec() runs its own event loop, so tray actions and endSession() can arrive while the dialog
    // is open.
    dialog.exec();
}

void MainWindow::OnActionSupport()
{
    VideoSitesDialog dialog(this);
    // The flags are set before the dialog is shown, because changing them hides a visible widget.
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog.exec();
}

void MainWindow::OnActionCheckUpdate()
{
}

void MainWindow::OnActionHelp()
{
    // InitMenu() has hidden this action if the page was empty at the start; openPage() tests the
    // address again at each call.
    openPage(AppSettings::helpPage());
}

void MainWindow::OnActionProduct()
{
    openPage(AppSettings::productPage());
}

void MainWindow::OnActionAbout()
{
    AboutDialog dialog(this);
    dialog.exec();
}

void MainWindow::OnBtnAbout()
{
    OnActionAbout();
}

void MainWindow::OnBtnSetting()
{
    // The menu opens under its button, its right edge on the button's, so it
    // stays over the window instead of running off its corner.
    QWidget* button = ui->m_btnSetting;
    // With a button 30 wide and 24 high and a menu 180 wide, the point is (-150, 26) in the
    // button's coordinates. The menu then ends at x = 30, level with the button.
    const QPoint below(button->width() - m_mainMenu->sizeHint().width(), button->height() + 2);
    m_mainMenu->popup(button->mapToGlobal(below));
}

// ---- close flow -------------------------------------------------------------

bool MainWindow::canHideToTray() const
{
    if (s_trayOverride >= 0)
        return s_trayOverride == 1;
    // A tray alone is not enough: if our icon is not showing, nothing is left to click on.
    return QSystemTrayIcon::isSystemTrayAvailable() && m_trayIcon && m_trayIcon->isVisible();
}

void MainWindow::setTrayAvailableForTesting(int available)
{
    s_trayOverride = available;
}

// Requests from outside, such as the window system's close command, arrive here, as does the
// close() in WebViewCLoseOK(). Ignoring the event keeps the window open while the close flow
// decides.
void MainWindow::closeEvent(QCloseEvent* event)
{
    if (closeOk) {
        QMainWindow::closeEvent(event);
        return;
    }
    // Until the shutdown has finished, a request to close is the close button.
    event->ignore();
    OnBtnClose();
}

void MainWindow::OnBtnClose()
{
    // A second click must not open the question again while an exit is being asked about or is
    // already running.
    if (m_exiting || m_askingExit || m_closed || m_sessionEnding)
        return;
    if (preference(KEY_SHOW_CLOSE_TIP)) {
        // The dialog is made at the first need and kept, so its signal is connected once and one
        // answer calls CloseWind() once.
        if (!m_closeTipDialog) {
            m_closeTipDialog = new CloseTipDialog(this);
            connect(m_closeTipDialog, &CloseTipDialog::emitResult, this, &MainWindow::CloseWind);
        }
        // The buttons are looked up by object name. If either is missing, both branches below are
        // skipped and the dialog opens as it is.
        auto* toTray = m_closeTipDialog->findChild<QRadioButton*>(QStringLiteral("m_btnRadioMin"));
        auto* exit = m_closeTipDialog->findChild<QRadioButton*>(QStringLiteral("m_btnRadioExit"));
        if (toTray && exit && !canHideToTray()) {
            // Without a tray the window could not come back from it: the
            // question offers only what closing will do (and stores no choice
            // of tray or exit).
            exit->setChecked(true);
            // The disabled state also serves as a memory: at a later close, the branch below sees
            // it and knows that the choice has to be restored.
            toTray->setEnabled(false);
            toTray->setToolTip(tr("No system tray is available on this desktop."));
        } else if (toTray && exit && !toTray->isEnabled()) {
            // The tray has come since: the stored choice is offered again.
            toTray->setEnabled(true);
            toTray->setToolTip(QString());
            (preference(KEY_CLOSE_TO_TRAY) ? toTray : exit)->setChecked(true);
        }
        // show() returns at once. The answer comes later through emitResult, which carries nothing
        // that CloseWind() takes; CloseWind() reads the choice from the preferences.
        m_closeTipDialog->show();
        m_closeTipDialog->raise();
        m_closeTipDialog->activateWindow();
        return;
    }
    CloseWind();
}

void MainWindow::CloseWind()
{
    // Tested again because the dialog may answer long after OnBtnClose() made the same test.
    if (m_exiting || m_askingExit || m_closed || m_sessionEnding)
        return;
    if (preference(KEY_CLOSE_TO_TRAY)) {
        // Without a tray the window could not come back: then closing exits.
        if (canHideToTray()) {
            hide();
            return;
        }
    }
    exitApplication();
}

// Quit means exit: it passes over both the close question and the preference for the tray.
void MainWindow::OnActionQuit()
{
    if (m_exiting || m_askingExit || m_closed || m_sessionEnding)
        return;
    exitApplication();
}

void MainWindow::finishStartup()
{
    // Nothing is made for a window whose shutdown has run.
    if (m_startupFinished || m_closed)
        return;
    // Set before the work begins, so a call that arrives during it returns at once.
    m_startupFinished = true;
    PlayerWidget::GetPlayer();
    if (!m_mainSelectWidget)
        return;
    // The format chooser of the Downloaded page, ready for the first "Convert".
    m_mainSelectWidget->downloadedWidget()->formatWidget();
    // The pages' rows are made in batches while the splash shows rather than
    // while the user starts working in the window.
    m_mainSelectWidget->downloadingWidget()->startFilling();
    m_mainSelectWidget->downloadedWidget()->startFilling();
    m_mainSelectWidget->convertedWidget()->startFilling();
}

void MainWindow::exitApplication()
{
    // The switchboard is gone after WebViewCLoseOK(), and with it everything there was to shut
    // down.
    if (!m_mainSelectWidget)
        return;
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, false);
    // The question may run its own event loop, in which the close button and the Quit actions
    // still work. This flag makes them return instead of starting a second exit.
    m_askingExit = true;
    const bool accepted = m_mainSelectWidget->MainWindowExit();
    // m_exiting is set only after a yes. After a refusal both flags are false, so the window works
    // on and can be closed later.
    m_askingExit = false;
    if (accepted)
        m_exiting = true;
}

// Reached through the queued signal after an accepted exit, or by a direct call once endSession()
// has ended the loops. The second of two calls finds m_closed set and returns.
void MainWindow::WebViewCLoseOK()
{
    if (m_closed)
        return;
    // Both flags are set before anything is deleted, so a close, quit or show request that comes
    // in during the teardown finds them and returns.
    m_closed = true;
    m_exiting = true;
    // The pages go before the wait below, since it is their rows that let go of the transfers.
    delete m_mainSelectWidget;
    // exitApplication(), finishStartup() and the session methods test this pointer, so it must not
    // keep the old address.
    m_mainSelectWidget = nullptr;
    // Transfers let go by their rows end before the program does (bounded).
    TaskReaper::instance()->waitAll(5000);
    delete PlayerWidget::GetPlayer();
    // Must come before close(). Otherwise closeEvent() would ignore the event, and OnBtnClose()
    // would return because m_closed is set, leaving the window open.
    closeOk = true;
    if (m_closeTipDialog)
        m_closeTipDialog->hide();
    m_trayIcon->hide();
    close();
    // A session end has asked for the end of the event loops already.
    if (!m_sessionEnding)
        emit emitQuit();
}

// Saves without setting m_sessionEnding, because a session end can still be cancelled and the
// window must then go on working.
void MainWindow::onCommitData(QSessionManager&)
{
    // The session is ending: keep the unfinished downloads without asking.
    if (m_mainSelectWidget && !m_closed && !m_exiting)
        m_mainSelectWidget->saveForSessionEnd();
}

void MainWindow::endSession()
{
    if (m_closed || m_sessionEnding)
        return;
    // Set before the save, so the close button, the tray's Quit and bringToFront() have no effect
    // from here on. WebViewCLoseOK() does not test it and can still finish the shutdown.
    m_sessionEnding = true;
    // The unfinished downloads are on disk before anything else happens (an
    // exit already under way has saved them).
    if (m_mainSelectWidget && !m_exiting)
        m_mainSelectWidget->saveForSessionEnd();
    // Nothing new enters the lists after the save.
    if (m_mainSelectWidget)
        m_mainSelectWidget->setEnabled(false);
    if (m_closeTipDialog)
        m_closeTipDialog->hide();
    // This may run inside a dialog's event loop that a page's slot started (a
    // message box, the entry choice): deleting the pages now would pull them
    // from under that slot. The loops end first; the teardown follows.
    emit emitQuit();
}

// ---- painting -------------------------------------------------------------------

void MainWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    const int h = height();
    const QColor border(26, 119, 137);
    // The side lines leave out 5 pixels at the top and bottom: in a window 600 high they cover
    // rows 5 to 594.
    painter.fillRect(QRect(0, 5, 2, h - 10), border);
    painter.fillRect(QRect(w - 2, 5, 2, h - 10), border);

    const QImage top = PictureCache::image(picture("/image/main_Top.png"));
    if (!top.isNull()) {
        // This is the last pixel row of the tabs, so the picture is stretched to reach just below
        // them. A tab at y = 30 that is 60 high gives 89, and the band is 90 high.
        const int bandBottom = ui->m_btnOnline->y() + ui->m_btnOnline->height() - 1;
        painter.drawImage(QRect(0, 0, w, bandBottom + 1), top);
    }
    const QImage foot = PictureCache::image(picture("/image/main_foot.png"));
    if (!foot.isNull())
        painter.drawImage(QRect(0, h - foot.height(), w, foot.height()), foot);
    // Drawn at its own size, one pixel from the right edge and two from the bottom. A picture 16
    // wide in a window 800 wide covers columns 783 to 798.
    const QImage corner = PictureCache::image(picture("/image/bottomright.png"));
    if (!corner.isNull())
        painter.drawImage(QPoint(w - 1 - corner.width(), h - 2 - corner.height()), corner);

    QFont font(QStringLiteral("Tahoma"));
    font.setBold(true);
    // A size in pixels fits the rows of 20 pixels below whatever the screen's resolution.
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // QRect takes both corner points as inside, so the two lines of text fill rows 30 to 49 and 50
    // to 69 without overlapping. They are painted after the band picture, which would cover them
    // otherwise.
    painter.drawText(QRect(QPoint(90, 30), QPoint(w - 21, 49)), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Lumenforge"));
    painter.setPen(QColor(217, 248, 255));
    painter.drawText(QRect(QPoint(90, 50), QPoint(w - 21, 69)), Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("Reelkit"));
}

// ---- moving and resizing ---------------------------------------------------------

FramelessChrome::Bands MainWindow::frameBands()
{
    FramelessChrome::Bands bands;
    bands.width = kZoneBand;
    bands.sideBottomGap = kZoneBand;
    return bands;
}

FramelessChrome::Limits MainWindow::frameLimits(const QSize& minimum)
{
    FramelessChrome::Limits limits;
    limits.minimum = minimum;
    limits.bottomAlwaysFollows = true;
    return limits;
}

MainWindow::CursorAndState MainWindow::zoneAt(const QSize& size, const QPoint& pos, int* dx, int* dy)
{
    QPoint offset;
    // The cast maps nothing, so the numbers of CursorAndState must stay equal to the zone numbers
    // of FramelessChrome.
    const auto zone = CursorAndState(FramelessChrome::zoneAt(size, pos, frameBands(), &offset));
    if (dx)
        *dx = offset.x();
    if (dy)
        *dy = offset.y();
    return zone;
}

Qt::CursorShape MainWindow::cursorOf(CursorAndState zone)
{
    return FramelessChrome::cursorFor(zone);
}

QRect MainWindow::resizedGeometry(const QRect& current, CursorAndState zone, const QPoint& pointer, int dx, int dy,
                                  const QSize& minimum)
{
    return FramelessChrome::resized(current, zone, pointer, QPoint(dx, dy), frameLimits(minimum));
}

void MainWindow::setCursorAndState(const QPoint& pos)
{
    // Stores the zone and the distances while the pointer hovers. A later drag uses these values,
    // which keeps the edge from jumping to the pointer.
    m_cursorState = zoneAt(size(), pos, &m_resizeDx, &m_resizeDy);
    setCursor(cursorOf(m_cursorState));
}

void MainWindow::setFrameGeomtry(const QPoint& globalPos)
{
    const QRect next = resizedGeometry(geometry(), m_cursorState, globalPos, m_resizeDx, m_resizeDy, minimumSize());
    // A null rectangle means that there is no zone to drag; the window keeps its geometry.
    if (next.isNull()) {
        qDebug() << "m_cursorState --------error!";
        return;
    }
    setGeometry(next);
}

void MainWindow::mousePressEvent(QMouseEvent* event)
{
    // Global coordinates are needed here, since positions inside the window shift as the window
    // moves.
    m_titleDrag.press(event->globalPos(), frameGeometry().topLeft());
    QMainWindow::mousePressEvent(event);
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    m_titleDrag.release();
    // Ends the resize; the next hover works out the zone afresh.
    m_cursorState = CURSOR_NONE;
    QMainWindow::mouseReleaseEvent(event);
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    // With no press held, a move only updates the cursor. With one held, a zone means resizing and
    // CURSOR_NONE means moving the window.
    if (!m_titleDrag.isHeld()) {
        if (!m_isMaximized)
            setCursorAndState(event->pos());
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    // The comparison is exact: if a second button is down too, the window is neither resized nor
    // moved.
    if (m_cursorState != CURSOR_NONE && event->buttons() == Qt::LeftButton) {
        setFrameGeomtry(event->globalPos());
        return;
    }
    QPoint topLeft;
    if (m_cursorState == CURSOR_NONE && event->buttons() == Qt::LeftButton && !m_isMaximized
        && m_titleDrag.follow(event->globalPos(), &topLeft))
        move(topLeft);
    QMainWindow::mouseMoveEvent(event);
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The base class is not called, because it would treat the double click as another press and
    // start a drag of the window that has just changed size.
    if (event->pos().y() <= kMoveBand)
        OnBtnMaxSize();
}

void MainWindow::leaveEvent(QEvent* event)
{
    // Takes back a resize cursor that the last hover may have left.
    setCursor(Qt::ArrowCursor);
    QMainWindow::leaveEvent(event);
}

void MainWindow::OnBtnMaxSize()
{
    // Maximizing is done by geometry alone, so m_isMaximized is the record of it, and the old
    // geometry must be saved before the new one is set.
    if (!m_isMaximized) {
        m_normalGeometry = geometry();
        // The available area of the window's own screen (never across monitors,
        // never under a panel).
        QScreen* screen = windowHandle() ? windowHandle()->screen() : QGuiApplication::primaryScreen();
        // windowHandle() is null until the native window exists, and a handle may have no screen;
        // the primary screen stands in for both.
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen)
            setGeometry(screen->availableGeometry());
    } else {
        setGeometry(m_normalGeometry);
    }
    m_isMaximized = !m_isMaximized;
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    AdjustButtonPos();
    QMainWindow::resizeEvent(event);
}

void MainWindow::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange) {
        updateWidgetText();
        return;
    }
    QMainWindow::changeEvent(event);
}
