// The switchboard under the main window's title band: it creates every page of
// the download area and of the browser, lays them out in one column, switches
// between the two modes and is the only place where pages are connected to
// each other. At exit it tears the browser pages down one by one.
#ifndef REELKIT_MAINSELECTWIDGET_H
#define REELKIT_MAINSELECTWIDGET_H

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace Ui {
class MainSelectWidget;
}
class QTimer;
class DownloadHeadWidget;
class DownCentreWidget;
class PasteURLWidget;
class DownloadingWidget;
class DownloadedWidget;
class ConvertedWidget;
class OnlineHeadTabWidget;
class OnlineHeadToolWidget;
class OnlineBottomWidget;
class OnlineWebWidget;

class MainSelectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MainSelectWidget(QWidget* parent = nullptr);
    ~MainSelectWidget() override;

    // Starts the exit teardown. False when the Downloading page refused the
    // exit; then nothing was torn down. A second call while a teardown runs
    // only returns true: the running teardown ends with emitWebviewCloseOK().
    bool MainWindowExit();
    // Saves the unfinished downloads at once, without asking anything (the
    // session is ending).
    void saveForSessionEnd();
    bool isExiting() const { return m_exiting; }

    static MainSelectWidget* mainWidget();

    // Milliseconds between two page deletions at exit (200).
    void setExitInterval(int ms) { m_exitInterval = ms; }

    DownloadHeadWidget* headWidget() const { return m_downloadHeadWidget; }
    PasteURLWidget* pasteUrlWidget() const { return m_pasteUrlWidget; }
    DownCentreWidget* centreWidget() const { return m_downCentreWidget; }
    DownloadingWidget* downloadingWidget() const { return m_downloadingWidget; }
    DownloadedWidget* downloadedWidget() const { return m_downloadedWidget; }
    ConvertedWidget* convertedWidget() const { return m_convertedWidget; }
    OnlineHeadTabWidget* onlineTabWidget() const { return m_onlineHeadTabWidget; }
    OnlineHeadToolWidget* onlineToolWidget() const { return m_onlineHeadToolWidget; }
    OnlineBottomWidget* onlineBottomWidget() const { return m_onlineBottomWidget; }
    QWidget* currentDownWidget() const { return m_currentDownWidget; }
    QWidget* currentWebWidget() const { return m_currentWebWidget; }
    QList<OnlineWebWidget*> webWidgets() const { return m_webWidgetList; }

    void CreateEmptyWebPageAndTab();

signals:
    void emitWebviewCloseOK();

public slots:
    void OnBtnDownload();
    void OnBtnOnline();
    void ChanceShowDownWidget();
    void setDowningCount(int count);
    void setDownedCount(int count);
    void setConvertedCount(int count);
    void OnAddWebTab();
    void OnlineOpenUrl(QString address);
    void CreateWebPageAndTab(QUrl url);
    void CreateWebPage(QUrl url);
    void ChangewShowOnlineWidget(QWidget* page);
    void CloseOnlineWidget(QWidget* page);
    void OnHomePage();
    void OnPrevPage();
    void OnAfterPage();
    void OnRefreshPage();
    void OnUsualUrl(QString address);
    void closeWebView();

private:
    void InitContrl();
    void InitConnect();
    OnlineWebWidget* makeWebPage();
    void showWebPage(QWidget* page);
    void hideCurrentWebPage();
    void showStartPage();

    Ui::MainSelectWidget* ui;
    DownloadingWidget* m_downloadingWidget = nullptr;
    DownloadedWidget* m_downloadedWidget = nullptr;
    PasteURLWidget* m_pasteUrlWidget = nullptr;
    ConvertedWidget* m_convertedWidget = nullptr;
    QWidget* m_currentDownWidget = nullptr;
    DownloadHeadWidget* m_downloadHeadWidget = nullptr;
    DownCentreWidget* m_downCentreWidget = nullptr;
    OnlineHeadTabWidget* m_onlineHeadTabWidget = nullptr;
    OnlineHeadToolWidget* m_onlineHeadToolWidget = nullptr;
    OnlineBottomWidget* m_onlineBottomWidget = nullptr;
    QList<OnlineWebWidget*> m_webWidgetList;
    QPointer<QWidget> m_currentWebWidget;
    QUrl m_url;
    QTimer* m_exitTimer = nullptr;
    int m_exitInterval = 200;
    bool m_exiting = false;

    static MainSelectWidget* s_mainSelectWidget;
};

#endif
