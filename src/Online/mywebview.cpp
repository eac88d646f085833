#include "mywebview.h"

#include "onlinerules.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>

namespace {

const int kPollMs = 2000;

} // namespace

MyWebView::MyWebView(QWidget* parent)
    : QWebView(parent)
{
    setObjectName(QStringLiteral("m_webView"));
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &MyWebView::UpdateTimer);
    m_timer->start(kPollMs);
}

MyWebView::~MyWebView()
{
    m_timer->stop();
    delete m_timer;
    m_timer = nullptr;
}

QWebElement MyWebView::firstWithId(QWebElement e, const QString& id)
{
    while (!e.isNull() && e.attribute(QStringLiteral("id")) != id)
        e = e.nextSibling();
    return e;
}

bool MyWebView::isPolling() const
{
    return m_timer && m_timer->isActive();
}

void MyWebView::StartTimer()
{
    m_timer->start(kPollMs);
}

void MyWebView::StopTimer()
{
    m_timer->stop();
}

QRect MyWebView::GetPlayerRect()
{
    m_playerRect = OnlineRules::noPlayer();
    if (!page() || !OnlineRules::isWatchPage(url()))
        return m_playerRect;
    // One fixed path a few levels deep, cheap enough for every tick:
    // body > #body-container > #page-container > div > div… #player
    //   > #player-mole-container > #player-api
    const QWebElement body = page()->mainFrame()->documentElement().firstChild().nextSibling();
    const QWebElement bodyContainer = firstWithId(body.firstChild(), QStringLiteral("body-container"));
    if (bodyContainer.isNull())
        return m_playerRect;
    const QWebElement pageContainer = firstWithId(bodyContainer.firstChild(), QStringLiteral("page-container"));
    if (pageContainer.isNull())
        return m_playerRect;
    const QWebElement player = firstWithId(pageContainer.firstChild().firstChild(), QStringLiteral("player"));
    if (player.isNull())
        return m_playerRect;
    for (QWebElement child = player.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.attribute(QStringLiteral("id")) != QLatin1String("player-mole-container"))
            continue;
        const QWebElement api = firstWithId(child.firstChild(), QStringLiteral("player-api"));
        if (!api.isNull()) {
            m_playerRect = api.geometry();
            break;
        }
    }
    return m_playerRect;
}

bool MyWebView::pointerOverPage() const
{
    // Only the page on show, and only while the pointer is on it (on the view
    // or on the page's own tip), never through another window.
    if (!isVisible())
        return false;
    QWidget* at = QApplication::widgetAt(QCursor::pos());
    const QWidget* pageWidget = parentWidget() ? parentWidget() : this;
    return at && (at == pageWidget || pageWidget->isAncestorOf(at));
}

void MyWebView::UpdateTimer()
{
    // A page out of sight looks for nothing.
    if (isVisible())
        GetPlayerRect();
    else
        m_playerRect = OnlineRules::noPlayer();
    OnlineRules::TipSpot spot;
    // Without a player there is nothing to point at: the pointer is not asked
    // for (a round trip to the display each time), and a tip already hidden
    // is not hidden again, so an idle page costs next to nothing.
    if (m_playerRect != OnlineRules::noPlayer() && pointerOverPage() && page()) {
        const QPoint pointer = mapFromGlobal(QCursor::pos());
        spot = OnlineRules::tipSpot(m_playerRect, pointer, page()->mainFrame()->scrollPosition());
    }
    if (!spot.show && !m_tipShown)
        return;
    m_tipShown = spot.show;
    emit emitShowDownTip(spot.show, spot.show ? spot.corner : QPoint(0, 0));
}
