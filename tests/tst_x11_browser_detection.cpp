// Video detection on a browser page: the watch-page markup and its variants
// (set into the page with the video site's address as base, nothing fetched),
// the Download tip under the real pointer, and the tip's address arriving on
// the Downloading page as a new task.
#include "testenv.h"

#include "appsettings.h"
#include "downloadingwidget.h"
#include "downtipdialog.h"
#include "mainselectwidget.h"
#include "mywebview.h"
#include "nginxserver.h"
#include "online_support.h"
#include "onlineheadtoolwidget.h"
#include "onlinewebpage.h"
#include "onlinewebwidget.h"
#include "qimagebutton.h"
#include "videoprogressbar.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebFrame>

namespace {

const QString kWatch = QStringLiteral("https://www.youtube.com/watch?v=fixture");

// Puts markup into the page under a base address and waits for it.
bool setPage(OnlineWebWidget* page, const QString& html, const QString& base)
{
    QSignalSpy loads(page->webView(), &QWebView::loadFinished);
    page->webView()->setHtml(html, QUrl(base));
    // The engine may finish inside setHtml already.
    if (loads.isEmpty() && !loads.wait(10000))
        return false;
    return loads.first().at(0).toBool();
}

} // namespace

class BrowserDetectionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void watchLink_data();
    void watchLink();
    void playerRect_data();
    void playerRect();
    void tipFollowsThePointer();
    void closedTipStaysClosedUntilNavigation();
    void hiddenPageShowsNoTip();
    void tipReachesTheDownloadingPage();

private:
    NginxServer m_server;
    LoopbackOnlyNetwork m_network;
};

void BrowserDetectionTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    OnlineWebPage::setNetworkAccessManagerForTesting(&m_network);
}

void BrowserDetectionTest::cleanupTestCase()
{
    OnlineWebPage::setNetworkAccessManagerForTesting(nullptr);
}

void BrowserDetectionTest::watchLink_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("tip"); // the address the tip hands on
    const QString page = watchPageHtml();
    QTest::newRow("watch link") << page << kWatch << "https://www.youtube.com/watch?v=link1";
    QTest::newRow("relative link") << watchPageHtml(QStringLiteral("/watch?v=rel")) << kWatch
                                   << "https://www.youtube.com/watch?v=rel";
    QTest::newRow("scheme-relative link") << watchPageHtml(QStringLiteral("//m.youtube.com/watch?v=s")) << kWatch
                                          << "https://m.youtube.com/watch?v=s";
    QTest::newRow("empty link") << watchPageHtml(QString()) << kWatch << kWatch;
    QTest::newRow("script link") << watchPageHtml(QStringLiteral("javascript:alert(1)")) << kWatch << kWatch;
    QTest::newRow("no body-container") << QString(page).replace("'body-container'", "'body-x'") << kWatch << kWatch;
    QTest::newRow("no page-container") << QString(page).replace("'page-container'", "'page-x'") << kWatch << kWatch;
    QTest::newRow("no content") << QString(page).replace("'content'", "'content-x'") << kWatch << kWatch;
    QTest::newRow("parent not a div")
        << QString(page).replace("<div id='watch7-content' class='watch'><link itemprop='url' href='https://www.youtube.com/watch?v=link1'></div>",
                                 "<span id='watch7-content'><link itemprop='url' href='https://www.youtube.com/watch?v=link1'></span>")
        << kWatch << kWatch;
    QTest::newRow("other itemprop") << QString(page).replace("itemprop='url'", "itemprop='thumbnailUrl'") << kWatch << kWatch;
    QTest::newRow("deep in a later branch")
        << QString(page).replace("<div id='watch7-content' class='watch'><link itemprop='url' href='https://www.youtube.com/watch?v=link1'></div>",
                                 "<div><div><p>no</p></div></div><div><div><div><div id='watch7-content-2'>"
                                 "<link itemprop='url' href='https://www.youtube.com/watch?v=deep'></div></div></div></div>")
        << kWatch << "https://www.youtube.com/watch?v=deep";
    const QString lookalike = QStringLiteral("https://youtube.com.pages.example/watch?v=1");
    QTest::newRow("host only contains the name") << page << lookalike << lookalike;
}

void BrowserDetectionTest::watchLink()
{
    QFETCH(QString, html);
    QFETCH(QString, base);
    QFETCH(QString, tip);
    OnlineWebWidget page;
    page.resize(800, 600);
    page.setHidden(false);
    QVERIFY(setPage(&page, html, base));
    QCOMPARE(page.downTip()->getUrl(), tip);
    // The address line shows the link the tip carries.
    QCOMPARE(OnlineHeadToolWidget::GetToolWidget(nullptr)->GetLineEditUrl(), tip);
}

void BrowserDetectionTest::playerRect_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("base");
    QTest::addColumn<QRect>("rect"); // null: no player
    const QString page = watchPageHtml();
    const QRect player(40, 60, 320, 180);
    QTest::newRow("watch page") << page << kWatch << player;
    QTest::newRow("sub-domain") << page << "https://m.youtube.com/watch?v=1" << player;
    QTest::newRow("other site") << page << "https://videos.example/watch?v=1" << QRect();
    QTest::newRow("name in the path") << page << "https://videos.example/youtube/watch" << QRect();
    QTest::newRow("no body-container") << QString(page).replace("'body-container'", "'x'") << kWatch << QRect();
    QTest::newRow("no page-container") << QString(page).replace("'page-container'", "'x'") << kWatch << QRect();
    QTest::newRow("no player") << QString(page).replace("'player'", "'x'") << kWatch << QRect();
    QTest::newRow("no player-api") << QString(page).replace("'player-api'", "'x'") << kWatch << QRect();
    QTest::newRow("api in a later mole container")
        << QString(page).replace("<div id='player-mole-container'>", "<div id='player-mole-container'><p>empty</p></div><div id='player-mole-container'>")
        << kWatch << player;
}

void BrowserDetectionTest::playerRect()
{
    QFETCH(QString, html);
    QFETCH(QString, base);
    QFETCH(QRect, rect);
    OnlineWebWidget page;
    page.resize(800, 600);
    QVERIFY(setPage(&page, html, base));
    const QRect found = page.webView()->GetPlayerRect();
    if (rect.isNull()) {
        QVERIFY(found.right() < found.left());
    } else {
        QCOMPARE(found, rect);
    }
}

void BrowserDetectionTest::tipFollowsThePointer()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* page = new OnlineWebWidget(&window);
    layout->addWidget(page);
    window.setGeometry(100, 100, 800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    page->setHidden(false);
    QVERIFY(setPage(page, watchPageHtml(), kWatch));
    MyWebView* view = page->webView();
    DownTipDialog* tip = page->downTip();
    QVERIFY(view->isPolling());

    // Over the player: the tip sits on the row above it, 147 px left of its
    // right edge.
    QCursor::setPos(view->mapToGlobal(QPoint(200, 150)));
    QTRY_COMPARE(QApplication::widgetAt(QCursor::pos()) != nullptr, true);
    view->UpdateTimer();
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->geometry(), QRect(359 - 147, 60 - 31, 200, 31));

    // Onto the tip itself (the band above the player): it stays.
    QCursor::setPos(tip->mapToGlobal(QPoint(10, 10)));
    QTest::qWait(50);
    view->UpdateTimer();
    QVERIFY(tip->isVisible());

    // Away from the player: hidden at the next tick.
    QCursor::setPos(view->mapToGlobal(QPoint(600, 400)));
    QTest::qWait(50);
    view->UpdateTimer();
    QVERIFY(!tip->isVisible());

    // Scrolled: the tip goes to the player's visible corner.
    page->GetWebPage()->mainFrame()->setScrollPosition(QPoint(0, 40));
    QCursor::setPos(view->mapToGlobal(QPoint(200, 60)));
    QTest::qWait(50);
    view->UpdateTimer();
    QVERIFY(tip->isVisible());
    QCOMPARE(tip->pos(), QPoint(359 - 147, 60 - 40 - 31));

    // The pointer outside the window: nothing shows, and the window is not
    // pulled forward.
    QCursor::setPos(QPoint(5, 5));
    QTest::qWait(50);
    view->UpdateTimer();
    QVERIFY(!tip->isVisible());
}

void BrowserDetectionTest::closedTipStaysClosedUntilNavigation()
{
    OnlineWebWidget page;
    page.resize(800, 600);
    page.setHidden(false);
    QVERIFY(setPage(&page, watchPageHtml(), kWatch));
    QSignalSpy down(&page, &OnlineWebWidget::emitDownUrl);
    QTest::mouseClick(page.downTip()->findChild<QImageButton*>(QStringLiteral("m_btnTipClose")), Qt::LeftButton);
    QVERIFY(!page.downTip()->isVisible());
    QVERIFY(!page.webView()->isPolling());
    // A title change does not bring the poll back; a navigation does.
    QVERIFY(setPage(&page, watchPageHtml(), kWatch));
    QVERIFY(!page.webView()->isPolling());
    page.loadLink(QUrl(m_server.url(QStringLiteral("none.html"))));
    QVERIFY(page.webView()->isPolling());
    QCOMPARE(down.count(), 0);

    // Download without an address sends nothing.
    page.downTip()->setUrl(QString());
    QTest::mouseClick(page.downTip()->findChild<QImageButton*>(QStringLiteral("m_btnTipDown")), Qt::LeftButton);
    QCOMPARE(down.count(), 0);
}

void BrowserDetectionTest::hiddenPageShowsNoTip()
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* shown = new OnlineWebWidget(&window);
    auto* hidden = new OnlineWebWidget(&window);
    layout->addWidget(shown);
    layout->addWidget(hidden);
    window.setGeometry(100, 100, 800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    hidden->setHidden(true);
    shown->setHidden(false);
    QVERIFY(setPage(hidden, watchPageHtml(), kWatch));
    QVERIFY(setPage(shown, QStringLiteral("<html><body>plain</body></html>"), kWatch));
    QCursor::setPos(shown->webView()->mapToGlobal(QPoint(200, 150)));
    QTest::qWait(50);
    QSignalSpy tips(hidden->webView(), &MyWebView::emitShowDownTip);
    hidden->webView()->UpdateTimer();
    // A hidden page never asks for the tip (a tip already hidden is not
    // hidden again).
    for (const QList<QVariant>& args : qAsConst(tips))
        QCOMPARE(args.at(0).toBool(), false);
    QVERIFY(!hidden->downTip()->isVisible());
    // The hidden page's load left the tip's address alone.
    QVERIFY(hidden->downTip()->getUrl().isEmpty());
}

void BrowserDetectionTest::tipReachesTheDownloadingPage()
{
    // The watch link leads to a dead loopback port: the new task's analysis
    // fails quietly instead of fetching anything.
    const QString link = QStringLiteral("http://127.0.0.1:%1/watch?v=task").arg(NginxServer::deadPort());
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("none.html")));
    MainSelectWidget board;
    board.resize(900, 700);
    board.show();
    board.OnBtnOnline();
    QVERIFY(QTest::qWaitForWindowExposed(&board));
    board.CreateWebPageAndTab(QUrl());
    QCOMPARE(board.webWidgets().size(), 1);
    OnlineWebWidget* page = board.webWidgets().first();
    QVERIFY(setPage(page, watchPageHtml(link), kWatch));
    QCOMPARE(page->downTip()->getUrl(), link);

    DownloadingWidget* downloading = board.downloadingWidget();
    QCOMPARE(downloading->bars().size(), 0);
    QTest::mouseClick(page->downTip()->findChild<QImageButton*>(QStringLiteral("m_btnTipDown")), Qt::LeftButton);
    QCOMPARE(downloading->bars().size(), 1);
    QCOMPARE(downloading->bars().first()->getURL(), link);
    // The same address again adds nothing.
    QTimer::singleShot(200, [] {
        if (QWidget* w = QApplication::activeModalWidget())
            w->close();
    });
    QTest::mouseClick(page->downTip()->findChild<QImageButton*>(QStringLiteral("m_btnTipDown")), Qt::LeftButton);
    QCOMPARE(downloading->bars().size(), 1);
}

REELKIT_TEST_MAIN(BrowserDetectionTest)
#include "tst_x11_browser_detection.moc"
