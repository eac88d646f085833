#ifndef ONLINEWEBWIDGET_H
#define ONLINEWEBWIDGET_H

#include "mywebview.h"

#include <QPoint>
#include <QString>
#include <QUrl>
#include <QWebElement>
#include <QWidget>

namespace Ui {
class OnlineWebWidget;
}
class QVBoxLayout;
class QWebPage;
class DownTipDialog;
class OnlineWebPage;

// The web page of one browser tab: a web view filling the page and a hidden
// floating Download tip. While the page is shown it keeps the shared
// toolbar's address line and Back and Forward in step with itself; a hidden
// page never writes them.
class OnlineWebWidget : public QWidget
{
    Q_OBJECT
public:
    // Builds the page, its view and its hidden tip; loads nothing.
    explicit OnlineWebWidget(QWidget* parent = nullptr);
    ~OnlineWebWidget() override;

    void refreshWeb();
    void NextPage();
    // False (and Back disabled) when the history cannot go back.
    bool PrevPage();
    QWebPage* GetWebPage() const;
    MyWebView* webView() const { return m_webView; }
    DownTipDialog* downTip() const { return m_downTip; }
    // Hides or shows the page; showing it also brings the toolbar in step.
    void setHidden(bool hidden);
    // Stops loading and keeps plug-ins off; called before the page is deleted.
    void MainWindowExit();
    // The search for the watch-page link below an element: true when found
    // (the tip then carries the link's address).
    bool analyUrl(QWebElement element);

public slots:
    // Opens an address in this page (http and https only); the same address
    // again reloads it.
    void loadLink(const QUrl& url);

signals:
    // An address to download (http or https only, never empty).
    void emitDownUrl(QString url);
    // A link that is to open in another tab.
    void openUrl(QUrl url);
    // The page's title; empty after a failed load.
    void emitWebTitle(QString title);

protected slots:
    void Title(QString title);
    void urlLoadFinished(bool ok);
    void Progress(int percent);
    void ShowDownTip(bool show, QPoint corner);
    void onTipUrl(QString url);

protected:
    void enterEvent(QEvent* e) override;

private:
    bool isCurrent() const;
    void setAddressLine(const QString& address);
    QString shownAddress() const;
    void syncHistoryButtons(bool backFromHistory);
    void findWatchLink();

    Ui::OnlineWebWidget* ui = nullptr;
    QVBoxLayout* m_webLayout = nullptr;
    OnlineWebPage* m_webPage = nullptr;
    MyWebView* m_webView = nullptr;
    DownTipDialog* m_downTip = nullptr;
    QUrl m_requested; // the address asked for last, until the view has one
    bool m_homeRequested = false;
    bool m_homeRetrying = false;
};

#endif
