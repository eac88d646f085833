#include "onlinewebwidget.h"
#include "ui_onlinewebwidget.h"

#include "appsettings.h"
#include "downtipdialog.h"
#include "mywebview.h"
#include "onlineheadtoolwidget.h"
#include "onlinerules.h"
#include "onlinewebpage.h"
#include "webaddress.h"

#include <QDebug>
#include <QVBoxLayout>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebSettings>

namespace {

// The tip's left edge lies this far left of the player's right edge.
const int kTipOffset = 147;

QUrl homePage()
{
    return QUrl(AppSettings::browserHomePage());
}

} // namespace

OnlineWebWidget::OnlineWebWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OnlineWebWidget)
{
    ui->setupUi(this);
    m_webLayout = ui->m_webLayout;
    // The layout becomes the page's own, so the view fills the page and page
    // coordinates are view coordinates.
    setLayout(m_webLayout);
    ui->verticalLayoutWidget->hide();
    setAttribute(Qt::WA_TranslucentBackground, false);
    setMouseTracking(true);

    m_webPage = new OnlineWebPage(this);
    m_webView = new MyWebView(nullptr);
    m_webLayout->addWidget(m_webView);
    m_webView->setPage(m_webPage);
    m_webView->settings()->setAttribute(QWebSettings::PluginsEnabled, false);

    connect(m_webPage, &OnlineWebPage::loadLink, this, &OnlineWebWidget::loadLink);
    connect(m_webPage, &OnlineWebPage::openLink, this, &OnlineWebWidget::openUrl);
    connect(m_webView, &QWebView::loadFinished, this, &OnlineWebWidget::urlLoadFinished);
    connect(m_webView, &QWebView::titleChanged, this, &OnlineWebWidget::Title);
    connect(m_webView, &QWebView::loadProgress, this, &OnlineWebWidget::Progress);
    connect(m_webView, &MyWebView::emitShowDownTip, this, &OnlineWebWidget::ShowDownTip);

    m_downTip = new DownTipDialog(this);
    m_downTip->hide();
    connect(m_downTip, &DownTipDialog::emitClose, m_webView, &MyWebView::StopTimer);
    connect(m_downTip, &DownTipDialog::emitUrl, this, &OnlineWebWidget::onTipUrl);
}

OnlineWebWidget::~OnlineWebWidget()
{
    // The view goes before the web page it shows (a child of this widget).
    delete m_webView;
    m_webView = nullptr;
    delete m_downTip;
    m_downTip = nullptr;
    delete ui;
}

QWebPage* OnlineWebWidget::GetWebPage() const
{
    return m_webPage;
}

bool OnlineWebWidget::isCurrent() const
{
    // Only the page on show writes the shared toolbar.
    return !isHidden();
}

void OnlineWebWidget::setAddressLine(const QString& address)
{
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    if (tool->GetLineEditUrl() != address)
        tool->setLineEditUrl(address);
}

QString OnlineWebWidget::shownAddress() const
{
    // Before the first load commits (or after it failed early) the view has
    // no address: the one asked for stands in.
    const QUrl url = m_webView->url();
    return (url.isEmpty() ? m_requested : url).toString();
}

void OnlineWebWidget::syncHistoryButtons(bool backFromHistory)
{
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    QWebHistory* history = m_webView->history();
    tool->setbBtnForwardEnable(history->canGoForward());
    // Back from a page's first entry leads to the start page, so it stays on
    // unless the history itself is asked.
    tool->setbBtnBackEnable(backFromHistory ? history->canGoBack() : true);
}

void OnlineWebWidget::loadLink(const QUrl& url)
{
    if (!isWebAddress(url)) {
        qWarning() << "browser: not a web address, not opened:" << url.toString();
        return;
    }
    // Home asked for by the user may be retried once if it comes up elsewhere;
    // the retry itself arms nothing.
    if (!m_homeRetrying && url == homePage())
        m_homeRequested = true;
    m_requested = url;
    m_webView->stop();
    if (url == m_webView->url())
        m_webView->reload();
    else
        m_webView->load(url);
    if (isCurrent()) {
        setAddressLine(url.toString());
        syncHistoryButtons(false);
    }
    m_webView->StartTimer();
}

void OnlineWebWidget::refreshWeb()
{
    m_webView->stop();
    m_webView->reload();
    m_webView->StartTimer();
    if (isCurrent())
        syncHistoryButtons(true);
}

void OnlineWebWidget::NextPage()
{
    QWebHistory* history = m_webView->history();
    if (!history->canGoForward()) {
        if (isCurrent())
            OnlineHeadToolWidget::GetToolWidget(nullptr)->setbBtnForwardEnable(false);
        return;
    }
    m_webView->stop();
    history->forward();
    if (isCurrent())
        syncHistoryButtons(true);
    m_webView->StartTimer();
}

bool OnlineWebWidget::PrevPage()
{
    QWebHistory* history = m_webView->history();
    if (!history->canGoBack()) {
        if (isCurrent())
            OnlineHeadToolWidget::GetToolWidget(nullptr)->setbBtnBackEnable(false);
        return false;
    }
    m_webView->stop();
    history->back();
    if (isCurrent())
        syncHistoryButtons(true);
    m_webView->StartTimer();
    return true;
}

void OnlineWebWidget::setHidden(bool hidden)
{
    QWidget::setHidden(hidden);
    if (hidden) {
        m_downTip->hide();
        return;
    }
    qDebug() << "browser: show" << shownAddress();
    setAddressLine(shownAddress());
    syncHistoryButtons(true);
}

void OnlineWebWidget::MainWindowExit()
{
    m_webView->stop();
    m_webView->StopTimer();
    m_webView->settings()->setAttribute(QWebSettings::PluginsEnabled, false);
}

void OnlineWebWidget::Title(QString title)
{
    emit emitWebTitle(title);
    if (!isCurrent())
        return;
    syncHistoryButtons(false);
    if (m_homeRequested) {
        m_homeRequested = false;
        if (m_webView->url() != homePage()) {
            m_homeRetrying = true;
            loadLink(homePage());
            m_homeRetrying = false;
            return;
        }
    }
    setAddressLine(shownAddress());
    // Sites that move on without a new load still change their title: look
    // for the video again.
    urlLoadFinished(true);
}

void OnlineWebWidget::urlLoadFinished(bool ok)
{
    if (!ok) {
        emit emitWebTitle(QString());
        return;
    }
    if (!isCurrent())
        return;
    m_downTip->setUrl(m_webView->url().toString());
    // Redirects end up in the address line too.
    setAddressLine(shownAddress());
    OnlineHeadToolWidget::GetToolWidget(nullptr)->setbBtnForwardEnable(m_webView->history()->canGoForward());
    findWatchLink();
}

void OnlineWebWidget::findWatchLink()
{
    if (!OnlineRules::isWatchPage(m_webView->url()))
        return;
    // body > #body-container > #page-container > (first child) > #content
    const QWebElement body = m_webPage->mainFrame()->documentElement().firstChild().nextSibling();
    const QWebElement bodyContainer = MyWebView::firstWithId(body.firstChild(), QStringLiteral("body-container"));
    if (bodyContainer.isNull())
        return;
    const QWebElement pageContainer = MyWebView::firstWithId(bodyContainer.firstChild(), QStringLiteral("page-container"));
    if (pageContainer.isNull())
        return;
    const QWebElement content = MyWebView::firstWithId(pageContainer.firstChild().firstChild(), QStringLiteral("content"));
    if (content.isNull())
        return;
    analyUrl(content);
}

bool OnlineWebWidget::analyUrl(QWebElement element)
{
    if (element.firstChild().isNull()) {
        const QWebElement parent = element.parent();
        const bool isLink = parent.tagName().startsWith(QLatin1String("div"), Qt::CaseInsensitive)
            && parent.attribute(QStringLiteral("id")).startsWith(QLatin1String("watch7-content"), Qt::CaseInsensitive)
            && element.tagName().startsWith(QLatin1String("link"), Qt::CaseInsensitive)
            && element.attribute(QStringLiteral("itemprop")).startsWith(QLatin1String("url"), Qt::CaseInsensitive);
        if (!isLink)
            return false;
        // Relative links are taken against the page; only web addresses count.
        const QString link = OnlineRules::resolveLink(m_webPage->mainFrame()->baseUrl(),
                                                      element.attribute(QStringLiteral("href")));
        if (link.isEmpty())
            return false;
        qDebug() << "browser: watch link" << link;
        if (isCurrent())
            setAddressLine(link);
        m_downTip->setUrl(link);
        return true;
    }
    for (QWebElement child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (analyUrl(child))
            return true;
    }
    return false;
}

void OnlineWebWidget::Progress(int percent)
{
    qDebug() << "browser: ----------" << percent;
}

void OnlineWebWidget::ShowDownTip(bool show, QPoint corner)
{
    if (!show) {
        m_downTip->hide();
        return;
    }
    m_downTip->move(corner.x() - kTipOffset, corner.y() - m_downTip->height());
    m_downTip->show();
    // Above the view, without pulling the window in front of others.
    m_downTip->raise();
}

void OnlineWebWidget::onTipUrl(QString url)
{
    const QUrl address(url.trimmed());
    if (!isWebAddress(address)) {
        qWarning() << "browser: not a web address, not downloaded:" << url;
        return;
    }
    emit emitDownUrl(url.trimmed());
}

void OnlineWebWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}
