#include "onlinewebpage.h"

#include "webaddress.h"

#include <QDebug>
#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebSettings>

OnlineWebPage::OnlineWebPage(QObject* parent)
    : QWebPage(parent)
{
    // Plug-ins run native code fetched by the pages: never on.
    settings()->setAttribute(QWebSettings::PluginsEnabled, false);
}

bool OnlineWebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type)
{
    if (type != NavigationTypeLinkClicked)
        return QWebPage::acceptNavigationRequest(frame, request, type);
    const QUrl url = request.url();
    if (!isWebAddress(url)) {
        // A page must not lead the browser to local files or other schemes.
        qWarning() << "browser: link not followed:" << url.toString();
        return false;
    }
    if (frame && frame == mainFrame())
        emit loadLink(url);
    else
        emit openLink(url);
    return false;
}
