/*
 * Runs a row of browser tabs and tells the host which page to show or drop. Selection travels in a
 * loop: the code puts a tab into the selected state, the tab answers with emitTabChange, and
 * OnTab() then moves m_curTab, sets the arrows and informs the host. m_tabList holds the tabs in
 * the same order as the layout, so both must change together. The arrows, the tab area and "+" are
 * placed by hand, which is why a change in the number of tabs calls for setBtnWidgetWidth().
 */
#include "onlineheadtabwidget.h"
#include "apppaths.h"
#include "spriteframes.h"
#include "ui_onlineheadtabwidget.h"

#include "onlineheadtoolwidget.h"
#include "onlinewebwidget.h"
#include "qimagebutton.h"
#include "qmessagedlg.h"
#include "qovanutil.h"

#include <QAction>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>

OnlineHeadTabWidget::OnlineHeadTabWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OnlineHeadTabWidget)
{
    ui->setupUi(this);
    setFixedHeight(30);
    setMouseTracking(true);

    m_btnLeft = ui->m_btnLeft;
    m_btnNewTab = ui->m_btnNewTab;
    m_btnRight = ui->m_btnRight;
    m_btnwidget = ui->m_btnwidget;

    // Buttons and pictures.
    m_btnLeft->setBtnImage(AppPaths::resource(QStringLiteral("/image/web_left_btn.png")));
    m_btnRight->setBtnImage(AppPaths::resource(QStringLiteral("/image/web_right_btn.png")));
    m_btnNewTab->setBtnImage(AppPaths::resource(QStringLiteral("/image/tab_addNew.png")));
    m_bgPixmap = QPixmap(AppPaths::resource(QStringLiteral("/image/btn_bg.png")));
    m_tabPixmap = QPixmap(AppPaths::resource(QStringLiteral("/image/tab_btn.png")));
    connect(m_btnLeft, &QPushButton::clicked, this, &OnlineHeadTabWidget::OnBtnLeft);
    connect(m_btnRight, &QPushButton::clicked, this, &OnlineHeadTabWidget::OnBtnRight);
    connect(m_btnNewTab, &QPushButton::clicked, this, &OnlineHeadTabWidget::OnAddNewTab);

    // Context menu of a tab.
    m_menu = new QMenu(this);
    m_actClose = new QAction(this);
    m_actRefresh = new QAction(this);
    m_menu->addAction(m_actClose);
    m_menu->addAction(m_actRefresh);
    connect(m_actRefresh, &QAction::triggered, this, &OnlineHeadTabWidget::OnActionRefresh);
    connect(m_actClose, &QAction::triggered, this, &OnlineHeadTabWidget::OnActionClose);

    // The form's tab row becomes the tab area's own layout.
    m_tabBtnLayout = ui->m_tabBtnLayout;
    m_btnwidget->setLayout(m_tabBtnLayout);
    ui->horizontalLayoutWidget->hide();
    m_tabBtnLayout->setAlignment(Qt::AlignLeft);

    OnAddNewTab();
    updateWidgetText();
}

OnlineHeadTabWidget::~OnlineHeadTabWidget()
{
    // The tabs go with the strip; the pages belong to the host.
    const QList<OnlingTabButton*> tabs = m_tabList;
    m_tabList.clear();
    m_curTab = nullptr;
    qDeleteAll(tabs);
    delete ui;
}

void OnlineHeadTabWidget::updateWidgetText()
{
    m_actClose->setText(tr("Close"));
    m_actRefresh->setText(tr("Refresh"));
}

// Shared by "+" and addNewTab(); a null page makes an empty tab. It leaves the geometry to its
// callers and does not check kMaxTabs.
OnlingTabButton* OnlineHeadTabWidget::makeTab(QWidget* page)
{
    if (m_curTab) {
        m_curTab->setBtnState(QlingTabBtnNormal);
        m_curTab = nullptr;
    }
    auto* tab = new OnlingTabButton(nullptr);
    m_curTab = tab;
    tab->setButton(AppPaths::resource(QStringLiteral("/image/tab_btn.png")), tr("New Tab"), page);
    if (auto* web = qobject_cast<OnlineWebWidget*>(page))
        connect(web, &OnlineWebWidget::emitWebTitle, tab, &OnlingTabButton::TitleChange);
    tab->setbtnCloseImage(AppPaths::resource(QStringLiteral("/image/tab_close.png")));
    m_tabList.append(tab);
    m_tabBtnLayout->addWidget(tab, 0);
    tab->show();
    connect(tab, &OnlingTabButton::emitTabChange, this, &OnlineHeadTabWidget::OnTab);
    connect(tab, &OnlingTabButton::emitTabClose, this, &OnlineHeadTabWidget::OnBtnClose);
    connect(tab, &OnlingTabButton::emitShowMenu, this, &OnlineHeadTabWidget::ShowMenu);
    // Selected only after the connections are made, since a signal sent before them would be lost
    // to OnTab() and the host.
    tab->setBtnState(QlingTabBtnSelected);
    return tab;
}

bool OnlineHeadTabWidget::roomForTab()
{
    if (m_tabList.size() < kMaxTabs)
        return true;
    ShowMessage(tr("The browser holds at most %1 tabs. Please close a tab before opening another.").arg(kMaxTabs),
                QString(), MSG_STYLE_ICON | MSG_ICON_WARNING);
    return false;
}

void OnlineHeadTabWidget::OnAddNewTab()
{
    if (!m_tabList.isEmpty() && !roomForTab())
        return;
    makeTab(nullptr);
    OnlineHeadToolWidget::GetToolWidget(nullptr)->setLineEditUrl(QString());
    m_btnRight->setEnabled(false);
    m_btnLeft->setEnabled(m_tabList.size() >= 2);
    setBtnWidgetWidth();
}

void OnlineHeadTabWidget::addNewTab(const QUrl& url, QWidget* page)
{
    Q_UNUSED(url)
    makeTab(page);
    m_btnRight->setEnabled(false);
    m_btnLeft->setEnabled(m_tabList.size() >= 2);
    setBtnWidgetWidth();
}

void OnlineHeadTabWidget::OnTab(QWidget* page)
{
    if (m_curTab)
        m_curTab->setBtnState(QlingTabBtnNormal);
    // The page cannot identify the tab, because several empty tabs all carry null; the sender can.
    if (auto* tab = qobject_cast<OnlingTabButton*>(sender()))
        m_curTab = tab;
    setBtnLREnable();
    emit emitTabChange(page);
    update();
}

void OnlineHeadTabWidget::setBtnLREnable()
{
    if (m_tabList.size() < 2) {
        m_btnLeft->setEnabled(false);
        m_btnRight->setEnabled(false);
        m_btnLeft->hide();
        m_btnRight->hide();
        return;
    }
    m_btnLeft->show();
    m_btnRight->show();
    // With tabs A, B and C, both arrows work on B, only the right one on A and only the left one
    // on C.
    m_btnLeft->setEnabled(m_curTab && m_tabList.first() != m_curTab);
    m_btnRight->setEnabled(m_curTab && m_tabList.last() != m_curTab);
}

// Moves the selection one tab to the left without wrapping round. m_curTab is not set here: the
// neighbour's signal does that through OnTab().
void OnlineHeadTabWidget::OnBtnLeft()
{
    const int i = m_tabList.indexOf(m_curTab);
    if (i < 0)
        return;
    setBtnLREnable();
    if (i - 1 >= 0)
        m_tabList.at(i - 1)->setBtnState(QlingTabBtnSelected);
    update();
}

void OnlineHeadTabWidget::OnBtnRight()
{
    const int i = m_tabList.indexOf(m_curTab);
    if (i < 0)
        return;
    setBtnLREnable();
    if (i + 1 < m_tabList.size())
        m_tabList.at(i + 1)->setBtnState(QlingTabBtnSelected);
    update();
}

void OnlineHeadTabWidget::OnBtnClose(QWidget* page)
{
    auto* tab = qobject_cast<OnlingTabButton*>(sender());
    const int n = m_tabList.size();
    if (!page && n < 2)
        return; // the only tab is already empty
    if (page && n == 1) {
        // The only tab stays, selected, as an empty tab.
        if (tab)
            tab->TitleChange(tr("New Tab"));
    } else {
        const int i = m_tabList.indexOf(tab);
        if (i >= 0) {
            // Clearing m_curTab keeps OnTab() from changing the state of the closing tab. The
            // neighbour is picked while the closing tab is still listed, so the indexes hold.
            if (tab == m_curTab) {
                // The host shows the neighbour's page before it hears of the close.
                m_curTab = nullptr;
                // Closing the third tab (i = 2) selects index 1; closing the first (i = 0) also
                // selects index 1, which exists because the list still holds at least two tabs
                // here.
                m_tabList.at(i > 0 ? i - 1 : 1)->setBtnState(QlingTabBtnSelected);
            }
            m_tabList.removeAt(i);
            m_tabBtnLayout->removeWidget(tab);
            tab->hide();
            // This runs inside the tab's own signal: it goes once control is back.
            tab->deleteLater();
            // The deferred deletion leaves the tab alive for a while, so the QPointer would not
            // clear by itself yet.
            if (m_menuTab == tab)
                m_menuTab = nullptr;
            setBtnWidgetWidth();
        }
        setBtnLREnable();
    }
    emit emitTabClose(page);
}

void OnlineHeadTabWidget::ShowMenu()
{
    // popup() returns at once and the action comes later, when the tab may be gone; the QPointer
    // is null by then.
    m_menuTab = qobject_cast<OnlingTabButton*>(sender());
    if (m_menuTab)
        m_menu->popup(QCursor::pos());
}

void OnlineHeadTabWidget::OnActionClose()
{
    // The tab closes itself because OnBtnClose() finds its tab through sender(), which would be
    // the action if it were called from here.
    if (m_menuTab)
        m_menuTab->OnClose();
}

void OnlineHeadTabWidget::OnActionRefresh()
{
    if (!m_menuTab)
        return;
    if (auto* web = qobject_cast<OnlineWebWidget*>(m_menuTab->getWidget()))
        web->refreshWeb();
}

void OnlineHeadTabWidget::setBtnWidgetWidth()
{
    const int W = width();
    const int H = height();
    const int n = m_tabList.size();
    const int fw = SpriteFrames::frameSize(m_tabPixmap.size()).width();
    const int wl = m_btnLeft->width();
    const int wp = m_btnNewTab->width();

    m_btnLeft->move(1, 3);
    m_btnLeft->setVisible(n >= 2);
    m_btnRight->setVisible(n >= 2);
    m_btnwidget->setVisible(n > 0);

    const int avail = W - 1 - 2 * wl - wp;
    // The area is as wide as its tabs until they no longer fit; then it takes all the room left.
    // With W = 800, wl = 20, wp = 25 and fw = 120, avail is 734: three tabs (363 < 734) get 361,
    // seven (847) get 734.
    const int areaWidth = n * (fw + 1) < avail ? n * fw + 1 : avail;
    m_btnwidget->resize(qMax(0, areaWidth), m_btnwidget->height());

    if (n < 2) {
        m_btnwidget->move(1, 2);
        m_btnNewTab->move(m_btnwidget->x() + m_btnwidget->width() - 1, 2);
    } else {
        m_btnwidget->move(wl + 1, H - m_btnwidget->height());
        // The -1 makes neighbours overlap by one pixel: an area at x = 21 that is 361 wide puts
        // the right arrow at 381.
        m_btnRight->move(m_btnwidget->x() + m_btnwidget->width() - 1, 3);
        m_btnNewTab->move(m_btnRight->x() + m_btnRight->width() - 1, 2);
    }
}

void OnlineHeadTabWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

void OnlineHeadTabWidget::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    QPainter p(this);
    if (!m_bgPixmap.isNull())
        p.drawPixmap(rect(), m_bgPixmap);
}

void OnlineHeadTabWidget::showEvent(QShowEvent* e)
{
    // The size at construction may not be the final one, so the row is placed again.
    setBtnWidgetWidth();
    QWidget::showEvent(e);
}

void OnlineHeadTabWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Keeps "+" inside the strip when the window narrows.
    setBtnWidgetWidth();
}

void OnlineHeadTabWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        updateWidgetText();
    else
        QWidget::changeEvent(e);
}
