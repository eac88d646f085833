#ifndef ONLINEWEBPAGE_H
#define ONLINEWEBPAGE_H

#include <QUrl>
#include <QWebPage>

// The web page of a browser tab. It never follows a clicked link by itself:
// a link in the main frame comes out as loadLink(), any other (an inner frame,
// a new window) as openLink(). Only web addresses (http, https) are passed on.
class OnlineWebPage : public QWebPage
{
    Q_OBJECT
public:
    explicit OnlineWebPage(QObject* parent = nullptr);


signals:
    void loadLink(QUrl url);
    void openLink(QUrl url);

protected:
    bool acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type) override;
};

#endif
