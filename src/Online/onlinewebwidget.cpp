#include "onlinewebwidget.h"

#include "webaddress.h"

#include "downtipdialog.h"
#include "onlineheadtoolwidget.h"
#include "onlinewebpage.h"

#include <QDebug>
#include <QVBoxLayout>
#include <QWebHistory>
#include <QWebSettings>
#include <QWebView>

OnlineWebWidget::OnlineWebWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OnlineWebWidget"));
    m_webLayout = new QVBoxLayout(this);
    m_webLayout->setContentsMargins(0, 0, 0, 0);
    m_webLayout->setSpacing(0);
    setAttribute(Qt::WA_TranslucentBackground, false);
    setMouseTracking(true);

    m_webPage = new OnlineWebPage(this);
    m_webView = new QWebView(nullptr);
    m_webView->setObjectName(QStringLiteral("m_webView"));
    m_webLayout->addWidget(m_webView);
    m_webView->setPage(m_webPage);
    m_webView->settings()->setAttribute(QWebSettings::PluginsEnabled, false);

    connect(m_webPage, &OnlineWebPage::loadLink, this, &OnlineWebWidget::loadLink);
    connect(m_webPage, &OnlineWebPage::openLink, this, &OnlineWebWidget::openUrl);
    connect(m_webView, &QWebView::loadFinished, this, &OnlineWebWidget::urlLoadFinished);
    connect(m_webView, &QWebView::titleChanged, this, &OnlineWebWidget::Title);

    m_downTip = new DownTipDialog(this);
    m_downTip->hide();
    connect(m_downTip, &DownTipDialog::emitUrl, this, &OnlineWebWidget::onTipUrl);
}

OnlineWebWidget::~OnlineWebWidget()
{
    // The view goes before the web page it shows (a child of this widget).
    delete m_webView;
    m_webView = nullptr;
    delete m_downTip;
    m_downTip = nullptr;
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

void OnlineWebWidget::syncAddressLine()
{
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    const QString address = m_webView->url().toString();
    if (tool->GetLineEditUrl() != address)
        tool->setLineEditUrl(address);
}

void OnlineWebWidget::loadLink(const QUrl& url)
{
    if (!isWebAddress(url)) {
        qWarning() << "browser: not a web address, not opened:" << url.toString();
        return;
    }
    m_webView->stop();
    if (url == m_webView->url())
        m_webView->reload();
    else
        m_webView->load(url);
    if (isCurrent()) {
        OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
        const QString address = url.toString();
        if (tool->GetLineEditUrl() != address)
            tool->setLineEditUrl(address);
        tool->setbBtnForwardEnable(m_webView->history()->canGoForward());
        // Back from the first page leads to the start page.
        tool->setbBtnBackEnable(true);
    }
}

void OnlineWebWidget::refreshWeb()
{
    m_webView->stop();
    m_webView->reload();
    if (isCurrent()) {
        OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
        tool->setbBtnForwardEnable(m_webView->history()->canGoForward());
        tool->setbBtnBackEnable(m_webView->history()->canGoBack());
    }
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
    if (isCurrent()) {
        OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
        tool->setbBtnForwardEnable(history->canGoForward());
        tool->setbBtnBackEnable(history->canGoBack());
    }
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
    if (isCurrent()) {
        OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
        tool->setbBtnForwardEnable(history->canGoForward());
        tool->setbBtnBackEnable(history->canGoBack());
    }
    return true;
}

void OnlineWebWidget::setHidden(bool hidden)
{
    QWidget::setHidden(hidden);
    if (hidden)
        return;
    syncAddressLine();
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    tool->setbBtnForwardEnable(m_webView->history()->canGoForward());
    tool->setbBtnBackEnable(m_webView->history()->canGoBack());
}

void OnlineWebWidget::MainWindowExit()
{
    m_webView->stop();
    m_webView->settings()->setAttribute(QWebSettings::PluginsEnabled, false);
}

void OnlineWebWidget::Title(QString title)
{
    emit emitWebTitle(title);
    if (!isCurrent())
        return;
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    tool->setbBtnForwardEnable(m_webView->history()->canGoForward());
    tool->setbBtnBackEnable(true);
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
    // Redirects and in-page navigation end up in the address line too.
    syncAddressLine();
    OnlineHeadToolWidget::GetToolWidget(nullptr)->setbBtnForwardEnable(m_webView->history()->canGoForward());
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
