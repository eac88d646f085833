// A browser page with a real web view, on pages served by nginx on loopback:
// history and the shared toolbar, where clicked links go, and failed loads.
#include "testenv.h"

#include "nginxserver.h"
#include "onlineheadtoolwidget.h"
#include "onlinewebwidget.h"

#include <QApplication>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebPage>
#include <QWebView>

namespace {

QByteArray pageHtml(const char* title, const QByteArray& body)
{
    return QByteArray("<!DOCTYPE html><html><head><meta charset='utf-8'><title>") + title
        + "</title></head><body style='margin:0'>" + body + "</body></html>";
}

// Presses the left button on an element of the shown document.
void clickElement(QWebView* view, const QString& selector)
{
    const QWebElement e = view->page()->mainFrame()->findFirstElement(selector);
    QVERIFY2(!e.isNull(), qPrintable(selector));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, e.geometry().center());
}

} // namespace

class BrowserTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void historyKeepsToolbarInStep();
    void linksAreRouted_data();
    void linksAreRouted();
    void failedLoadClearsTitle();
    void hiddenPageLeavesToolbarAlone();

private:
    NginxServer m_server;
};

void BrowserTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    const QByteArray links =
        "<p><a id='next' href='/two.html' style='display:block;height:40px'>next</a></p>"
        "<p><a id='blank' href='/three.html' target='_blank' style='display:block;height:40px'>new window</a></p>"
        "<p><a id='local' href='file:///etc/hostname' style='display:block;height:40px'>local file</a></p>"
        "<p><a id='ftp' href='ftp://127.0.0.1/a.mp4' style='display:block;height:40px'>other scheme</a></p>";
    QVERIFY(m_server.writeFile(QStringLiteral("one.html"), pageHtml("Page one", links)));
    QVERIFY(m_server.writeFile(QStringLiteral("two.html"), pageHtml("Page two", "<p>second</p>")));
    QVERIFY(m_server.writeFile(QStringLiteral("three.html"), pageHtml("Page three", "<p>third</p>")));
}

void BrowserTest::historyKeepsToolbarInStep()
{
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new OnlineWebWidget(&window);
    layout->addWidget(page);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    page->setHidden(false);

    QSignalSpy titles(page, &OnlineWebWidget::emitWebTitle);
    QSignalSpy loads(page->webView(), &QWebView::loadFinished);
    const QUrl one(m_server.url(QStringLiteral("one.html")));
    const QUrl two(m_server.url(QStringLiteral("two.html")));

    page->loadLink(one);
    QVERIFY(loads.wait(10000));
    QCOMPARE(loads.last().at(0).toBool(), true);
    QTRY_VERIFY(!titles.isEmpty());
    QCOMPARE(titles.last().at(0).toString(), QStringLiteral("Page one"));
    QCOMPARE(tool->GetLineEditUrl(), one.toString());

    // A link in the page goes through loadLink: the page moves on, the
    // address line and Back follow.
    clickElement(page->webView(), QStringLiteral("#next"));
    QVERIFY(loads.wait(10000));
    QTRY_COMPARE(titles.last().at(0).toString(), QStringLiteral("Page two"));
    QCOMPARE(page->webView()->url(), two);
    QCOMPARE(tool->GetLineEditUrl(), two.toString());
    auto* back = tool->findChild<QWidget*>(QStringLiteral("m_btnPrevPage"));
    auto* forward = tool->findChild<QWidget*>(QStringLiteral("m_btnAfterPage"));
    QVERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());

    QVERIFY(page->PrevPage());
    QTRY_COMPARE(page->webView()->url(), one);
    QTRY_VERIFY(forward->isEnabled());
    QTRY_COMPARE(tool->GetLineEditUrl(), one.toString());
    // Nothing further back: false, and Back stays off.
    QVERIFY(!page->PrevPage());
    QVERIFY(!back->isEnabled());

    page->NextPage();
    QTRY_COMPARE(page->webView()->url(), two);
    QTRY_VERIFY(!forward->isEnabled());
    QTRY_VERIFY(back->isEnabled());
    QTRY_COMPARE(tool->GetLineEditUrl(), two.toString());

    // The same address again reloads instead of adding to the history.
    loads.clear();
    page->loadLink(two);
    QVERIFY(loads.wait(10000));
    QVERIFY(page->webView()->history()->canGoBack());
    QCOMPARE(page->webView()->history()->count(), 2);
}

void BrowserTest::linksAreRouted_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("newTab"); // the address sent to open in a new tab, or empty
    QTest::newRow("new window") << "#blank" << "three.html";
    QTest::newRow("local file") << "#local" << "";
    QTest::newRow("other scheme") << "#ftp" << "";
}

void BrowserTest::linksAreRouted()
{
    QFETCH(QString, link);
    QFETCH(QString, newTab);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* page = new OnlineWebWidget(&window);
    layout->addWidget(page);
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    page->setHidden(false);

    QSignalSpy loads(page->webView(), &QWebView::loadFinished);
    QSignalSpy opened(page, &OnlineWebWidget::openUrl);
    const QUrl one(m_server.url(QStringLiteral("one.html")));
    page->loadLink(one);
    QVERIFY(loads.wait(10000));
    loads.clear();

    clickElement(page->webView(), link);
    if (newTab.isEmpty()) {
        QTest::qWait(500);
        QCOMPARE(opened.count(), 0);
    } else {
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toUrl(), QUrl(m_server.url(newTab)));
    }
    // The page itself stays where it was.
    QCOMPARE(loads.count(), 0);
    QCOMPARE(page->webView()->url(), one);
}

void BrowserTest::failedLoadClearsTitle()
{
    OnlineWebWidget page;
    page.setHidden(false);
    QSignalSpy titles(&page, &OnlineWebWidget::emitWebTitle);
    QSignalSpy loads(page.webView(), &QWebView::loadFinished);
    // Nothing listens on a fresh free port.
    page.loadLink(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(NginxServer::deadPort())));
    QVERIFY(loads.wait(10000));
    QCOMPARE(loads.first().at(0).toBool(), false);
    QVERIFY(!titles.isEmpty());
    bool emptyTitle = false;
    for (const auto& t : titles)
        emptyTitle = emptyTitle || t.at(0).toString().isEmpty();
    QVERIFY(emptyTitle);
}

void BrowserTest::hiddenPageLeavesToolbarAlone()
{
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    tool->setLineEditUrl(QStringLiteral("https://shown.example/"));
    OnlineWebWidget page;
    page.setHidden(true);
    QSignalSpy loads(page.webView(), &QWebView::loadFinished);
    page.loadLink(QUrl(m_server.url(QStringLiteral("two.html"))));
    QVERIFY(loads.wait(10000));
    QCOMPARE(tool->GetLineEditUrl(), QStringLiteral("https://shown.example/"));

    // Shown, it brings the toolbar in step.
    page.setHidden(false);
    QCOMPARE(tool->GetLineEditUrl(), m_server.url(QStringLiteral("two.html")));
}

REELKIT_TEST_MAIN(BrowserTest)
#include "tst_x11_browser.moc"
