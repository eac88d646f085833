#ifndef ONLINEWEBPAGE_H
#define ONLINEWEBPAGE_H

#include <QElapsedTimer>
#include <QUrl>
#include <QWebPage>

class QNetworkAccessManager;

// The web page of a browser tab. It never follows a clicked link by itself:
// a link in the main frame comes out as loadLink(), any other (an inner frame,
// a new window) as openLink(), but only right after a click or an activating
// key (Return, Enter, Space) of the user, once per such action: a script
// following links opens no tab. Only web addresses (http, https) are passed on.
// A load that fails shows a short page with the heading "Failed to load the
// site." instead of the engine's own error text. Plug-ins stay off.
class OnlineWebPage : public QWebPage
{
    Q_OBJECT
public:
    explicit OnlineWebPage(QObject* parent = nullptr);

    bool supportsExtension(Extension extension) const override;
    // Notes the user's clicks and keys, which the view hands to the page.
    bool event(QEvent* e) override;
    bool extension(Extension extension, const ExtensionOption* option = nullptr, ExtensionReturn* output = nullptr) override;

    // The document shown for a failed load.
    static QString failurePage();

    // Tests: every browser page made from now on fetches through this manager
    // (null: each page has its own, the default).
    static void setNetworkAccessManagerForTesting(QNetworkAccessManager* manager);
    static QNetworkAccessManager* networkAccessManagerForTesting();

signals:
    void loadLink(QUrl url);
    void openLink(QUrl url);

protected:
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;

private:
    // Whether the user clicked or pressed a key just now; uses that action up.
    bool takeUserAction();

    QElapsedTimer m_userAction; // since the user's last click or key; invalid when used up
};

#endif
