#include "onlinewebpage.h"

#include "webaddress.h"

#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QWebFrame>
#include <QWebSettings>

namespace {
QPointer<QNetworkAccessManager> s_testManager;
// How long a click or a key lets a page open one new tab.
const int kUserActionMs = 1000;
}

OnlineWebPage::OnlineWebPage(QObject* parent)
    : QWebPage(parent)
{
    // Plug-ins run native code fetched by the pages: never on.
    settings()->setAttribute(QWebSettings::PluginsEnabled, false);
    if (s_testManager)
        setNetworkAccessManager(s_testManager);
}

void OnlineWebPage::setNetworkAccessManagerForTesting(QNetworkAccessManager* manager)
{
    s_testManager = manager;
}

QNetworkAccessManager* OnlineWebPage::networkAccessManagerForTesting()
{
    return s_testManager;
}

QString OnlineWebPage::failurePage()
{
    return QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head>"
                          "<body><h3>%1</h3></body></html>")
        .arg(tr("Failed to load the site.").toHtmlEscaped());
}

bool OnlineWebPage::supportsExtension(Extension extension) const
{
    return extension == ErrorPageExtension || QWebPage::supportsExtension(extension);
}

bool OnlineWebPage::extension(Extension extension, const ExtensionOption* option, ExtensionReturn* output)
{
    if (extension != ErrorPageExtension || !option || !output)
        return QWebPage::extension(extension, option, output);
    const auto* error = static_cast<const ErrorPageExtensionOption*>(option);
    // A load that was stopped on purpose is no failure.
    if (error->domain == QtNetwork && error->error == QNetworkReply::OperationCanceledError)
        return false;
    // Content the engine hands on instead of showing (a file to download) is
    // no failure of the site; a refused address (a restricted port) is.
    const int kCannotShowMimeType = 100;
    const int kInterruptedByPolicyChange = 102;
    if (error->domain == WebKit && (error->error == kCannotShowMimeType || error->error == kInterruptedByPolicyChange))
        return false;
    qDebug() << "browser: failed to load" << error->url.toString() << error->errorString;
    auto* page = static_cast<ErrorPageExtensionReturn*>(output);
    page->baseUrl = error->url;
    page->contentType = QStringLiteral("text/html");
    page->encoding = QStringLiteral("UTF-8");
    page->content = failurePage().toUtf8();
    return true;
}

bool OnlineWebPage::event(QEvent* e)
{
    // The view hands its input to the page: a click or an activating key is
    // the user's, and may open one new tab.
    switch (e->type()) {
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(e)->button() & (Qt::LeftButton | Qt::MiddleButton))
            m_userAction.start();
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
            m_userAction.start();
        break;
    }
    default:
        break;
    }
    return QWebPage::event(e);
}

bool OnlineWebPage::takeUserAction()
{
    const bool recent = m_userAction.isValid() && m_userAction.elapsed() < kUserActionMs;
    m_userAction.invalidate();
    return recent;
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
    if (frame && frame == mainFrame()) {
        emit loadLink(url);
        return false;
    }
    // A new tab only for what the user did: a script that follows links (in
    // a frame, in a loop) opens none.
    if (!takeUserAction()) {
        qWarning() << "browser: a new tab the user did not ask for, not opened:" << url.toString();
        return false;
    }
    emit openLink(url);
    return false;
}
