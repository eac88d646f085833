// A browser page with a real web view, on pages served by nginx on loopback:
// history and the shared toolbar, where clicked links go, failed loads and
// the home page's single retry.
#include "testenv.h"

#include "appsettings.h"
#include "mywebview.h"
#include "nginxserver.h"
#include "online_support.h"
#include "onlinewebpage.h"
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

// Loads small handwritten pages into the browser widget and watches what it reports: load and
// title signals, requests for a new tab, and the text of the toolbar. initTestCase starts the
// server, writes the pages and puts in the restricted network before any test loads something. A
// test connects its signal spies, calls loadLink, waits for loadFinished and then clicks or
// compares. The toolbar and the home page setting are shared by the tests, so a test sets up or
// restores what it relies on.
QByteArray pageHtml(const char* title, const QByteArray& body)
{
    return QByteArray("<!DOCTYPE html><html><head><meta charset='utf-8'><title>") + title
        + "</title></head><body style='margin:0'>" + body + "</body></html>";
}

// Presses the left button on an element of the shown document.
void clickElement(QWebView* view, const QString& selector)
{
    // The geometry is relative to the document, which matches the view's coordinates as long as
    // the page is not scrolled. The pages here are short enough for that.
    const QWebElement e = view->page()->mainFrame()->findFirstElement(selector);
    // On failure this returns from the helper alone; the calling test carries on and fails at its
    // next wait or comparison.
    QVERIFY2(!e.isNull(), qPrintable(selector));
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, e.geometry().center());
}

// One browser page in a window of its own, shown.
struct ShownPage {
    // Owns the layout and the page through Qt's parent relation, so both go when the struct leaves
    // scope. Spies and pointers to the page must not be used after that.
    QWidget window;
    OnlineWebWidget* page = nullptr;
    // Reports failure as a bool, because QVERIFY can only return from a void function; callers
    // wrap the call in QVERIFY.
    bool show()
    {
        auto* layout = new QVBoxLayout(&window);
        page = new OnlineWebWidget(&window);
        layout->addWidget(page);
        window.resize(800, 600);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // Tells the page that it is the one on display, on which the toolbar following it depends;
        // hiddenPageLeavesToolbarAlone shows the difference.
        page->setHidden(false);
        return true;
    }
};

} // namespace

// One server and one network object serve all tests, while the pages are made anew in each. The
// order of the slots matters for initTestCase and cleanupTestCase alone, which QtTest runs first
// and last.
class BrowserTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void historyKeepsToolbarInStep();
    void linksAreRouted_data();
    void linksAreRouted();
    void scriptOpensNoTab_data();
    void scriptOpensNoTab();
    void failedLoadClearsTitle();
    void failureHeading_data();
    void failureHeading();
    void homeIsRetriedOnce();
    void hiddenPageLeavesToolbarAlone();
    void cleanupTestCase();

private:
    NginxServer m_server;
    // The page class is handed a bare pointer to this member, so cleanupTestCase takes it back
    // before the test object is destroyed.
    LoopbackOnlyNetwork m_network;
};

void BrowserTest::initTestCase()
{
    // If nginx does not start, QtTest runs none of the tests, and the server's own error text is
    // shown as the reason.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    // One link for each way a click can go. As blocks of 40 pixels they are large targets, so a
    // click on the centre cannot miss through font differences.
    const QByteArray links =
        "<p><a id='next' href='/two.html' style='display:block;height:40px'>next</a></p>"
        "<p><a id='blank' href='/three.html' target='_blank' style='display:block;height:40px'>new window</a></p>"
        "<p><a id='local' href='file:///etc/hostname' style='display:block;height:40px'>local file</a></p>"
        "<p><a id='ftp' href='ftp://127.0.0.1/a.mp4' style='display:block;height:40px'>other scheme</a></p>";
    QVERIFY(m_server.writeFile(QStringLiteral("one.html"), pageHtml("Page one", links)));
    QVERIFY(m_server.writeFile(QStringLiteral("two.html"), pageHtml("Page two", "<p>second</p>")));
    QVERIFY(m_server.writeFile(QStringLiteral("three.html"), pageHtml("Page three", "<p>third</p>")));
    // A link inside a frame gets a page of its own, since its click is treated differently from
    // one in the main document.
    QVERIFY(m_server.writeFile(QStringLiteral("frames.html"),
                               pageHtml("Frames", "<iframe id='inner' src='/inner.html' style='width:400px;height:200px'></iframe>")));
    QVERIFY(m_server.writeFile(QStringLiteral("inner.html"),
                               pageHtml("Inner", "<a id='innerlink' href='/two.html' style='display:block;height:100px'>inner link</a>")));
    // Pages whose scripts follow links by themselves, twenty times over.
    const QByteArray follower =
        "<script>var n = 0; var t = setInterval(function() { document.getElementById('go').click();"
        " if (++n >= 20) clearInterval(t); }, 20);</script>";
    QVERIFY(m_server.writeFile(QStringLiteral("runner.html"),
                               pageHtml("Runner", "<a id='go' href='/two.html' style='display:block;height:100px'>go</a>" + follower)));
    QVERIFY(m_server.writeFile(QStringLiteral("runnerframe.html"),
                               pageHtml("Runner frame", "<iframe id='inner' src='/runner.html' style='width:400px;height:200px'></iframe>")));
    QVERIFY(m_server.writeFile(QStringLiteral("runnerblank.html"),
                               pageHtml("Runner blank", "<a id='go' href='/three.html' target='_blank' style='display:block;height:100px'>go</a>" + follower)));
    // No text, an empty title and a picture that was not written: the page itself loads fine
    // although it has nothing to show. failureHeading uses it.
    QVERIFY(m_server.writeFile(QStringLiteral("empty.html"), QByteArray("<html><head><title></title></head><body><img src='/none.png'></body></html>")));
    QVERIFY(m_server.writeFile(QStringLiteral("picture.png"), pngBytes(QSize(64, 48), Qt::darkCyan)));
    QVERIFY(m_server.writeFile(QStringLiteral("picture.html"), QByteArray("<html><body style='margin:0'><img src='/picture.png'></body></html>")));
    // Nothing outside loopback is reached.
    OnlineWebPage::setNetworkAccessManagerForTesting(&m_network);
}

// The home page is reset here as well, because a failed check in homeIsRetriedOnce leaves that
// test before its own reset.
void BrowserTest::cleanupTestCase()
{
    OnlineWebPage::setNetworkAccessManagerForTesting(nullptr);
    AppSettings::setBrowserHomePage(QString());
}

// Walks one page through load, link, back, forward and reload, and after each move compares the
// address line or the Back and Forward buttons with where the view is. The steps depend on each
// other's history, so their order cannot be changed.
void BrowserTest::historyKeepsToolbarInStep()
{
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    ShownPage shown;
    QVERIFY(shown.show());
    OnlineWebWidget* page = shown.page;

    // The spies have to be connected before loadLink, or a quick answer from loopback could be
    // missed.
    QSignalSpy titles(page, &OnlineWebWidget::emitWebTitle);
    QSignalSpy loads(page->webView(), &QWebView::loadFinished);
    const QUrl one(m_server.url(QStringLiteral("one.html")));
    const QUrl two(m_server.url(QStringLiteral("two.html")));

    page->loadLink(one);
    QVERIFY(loads.wait(10000));
    QCOMPARE(loads.last().at(0).toBool(), true);
    // The title is given time of its own, since it need not have arrived when loadFinished does.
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
    // The two buttons are looked up by object name, so renaming them in the toolbar breaks this
    // test.
    auto* back = tool->findChild<QWidget*>(QStringLiteral("m_btnPrevPage"));
    auto* forward = tool->findChild<QWidget*>(QStringLiteral("m_btnAfterPage"));
    QVERIFY(back->isEnabled());
    QVERIFY(!forward->isEnabled());

    // Returns true when there was a page to go back to. The move itself takes time, which is why
    // the checks after it keep trying.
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
    // The history still holds two.html after one.html, and the view stands on the second of them.
    // A repeated address that was added would make the count 3.
    QVERIFY(page->webView()->history()->canGoBack());
    QCOMPARE(page->webView()->history()->count(), 2);
}

// A link that would open a new window or lead on from a frame is passed on as a request for a tab.
// Links to local files and to other schemes lead nowhere at all.
void BrowserTest::linksAreRouted_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("newTab"); // the address sent to open in a new tab, or empty
    QTest::newRow("new window") << "#blank" << "three.html";
    QTest::newRow("inner frame") << "frames.html#innerlink" << "two.html";
    QTest::newRow("local file") << "#local" << "";
    QTest::newRow("other scheme") << "#ftp" << "";
}

// The column is split at "#": "frames.html#innerlink" gives the file frames.html and the selector
// "#innerlink", while "#blank" starts with the sign and so stays on one.html. After the click
// either one openUrl signal or none is expected, and in both cases no load in the page itself.
void BrowserTest::linksAreRouted()
{
    QFETCH(QString, link);
    QFETCH(QString, newTab);
    ShownPage shown;
    QVERIFY(shown.show());
    OnlineWebWidget* page = shown.page;

    QSignalSpy loads(page->webView(), &QWebView::loadFinished);
    QSignalSpy opened(page, &OnlineWebWidget::openUrl);
    // "page#element": an element of that page's first inner frame.
    const QString file = link.contains(QLatin1Char('#')) && !link.startsWith(QLatin1Char('#')) ? link.section(QLatin1Char('#'), 0, 0)
                                                                                                 : QStringLiteral("one.html");
    const QString selector = QLatin1Char('#') + link.section(QLatin1Char('#'), 1);
    const QUrl one(m_server.url(file));
    page->loadLink(one);
    QVERIFY(loads.wait(10000));
    QTest::qWait(300); // inner frames finish after the main one
    // From here on the spy counts loads caused by the click, which have to be none.
    loads.clear();

    if (file == QLatin1String("one.html")) {
        clickElement(page->webView(), selector);
    } else {
        // value(0) yields null when there is no frame, so the next line can report it instead of
        // reading past the list.
        QWebFrame* inner = page->webView()->page()->mainFrame()->childFrames().value(0);
        QVERIFY(inner);
        // The frame can exist before its document does, so the link is waited for.
        QTRY_VERIFY(!inner->findFirstElement(selector).isNull());
        const QWebElement e = inner->findFirstElement(selector);
        // The element's position is relative to its frame, but the click goes to the view, so the
        // frame's own position is added.
        const QPoint at = inner->geometry().topLeft() + e.geometry().center();
        QTest::mouseClick(page->webView(), Qt::LeftButton, Qt::NoModifier, at);
    }
    if (newTab.isEmpty()) {
        // A signal that must not come cannot be waited for, so the test gives it half a second to
        // turn up.
        QTest::qWait(500);
        QCOMPARE(opened.count(), 0);
    } else {
        QTRY_COMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toUrl(), QUrl(m_server.url(newTab)));
    }
    // The page itself stays where it was.
    QTest::qWait(200);
    // A wrong load would count here even if it failed and left the address unchanged.
    QCOMPARE(loads.count(), 0);
    QCOMPARE(page->webView()->url(), one);
}

// Both pages click their link from a script, one inside a frame and one with a new window as
// target. These are the two routes that lead to a tab when a user clicks.
void BrowserTest::scriptOpensNoTab_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("newTab"); // where the user's own click leads
    QTest::newRow("links in a frame") << "runnerframe.html" << "two.html";
    QTest::newRow("new-window links") << "runnerblank.html" << "three.html";
}

// Tells a script's click from a user's. The page first runs its own clicks, which must open
// nothing, and then a mouse click on the very same link has to open one tab, so the rule cannot be
// met by blocking the link outright.
void BrowserTest::scriptOpensNoTab()
{
    QFETCH(QString, file);
    QFETCH(QString, newTab);
    ShownPage shown;
    QVERIFY(shown.show());
    OnlineWebWidget* page = shown.page;
    QSignalSpy loads(page->webView(), &QWebView::loadFinished);
    QSignalSpy opened(page, &OnlineWebWidget::openUrl);
    page->loadLink(QUrl(m_server.url(file)));
    QVERIFY(loads.wait(10000));
    // The scripts have run their course: no tab for any of it.
    QTest::qWait(1500);
    QCOMPARE(opened.count(), 0);

    // The user's own click on the same link still opens one.
    QWebFrame* frame = page->webView()->page()->mainFrame();
    // Stays at (0, 0) when the link is in the main document, so one click line serves both pages.
    QPoint offset;
    if (!frame->childFrames().isEmpty()) {
        frame = frame->childFrames().first();
        offset = frame->geometry().topLeft();
    }
    const QWebElement link = frame->findFirstElement(QStringLiteral("#go"));
    QVERIFY(!link.isNull());
    QTest::mouseClick(page->webView(), Qt::LeftButton, Qt::NoModifier, offset + link.geometry().center());
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(opened.at(0).at(0).toUrl(), QUrl(m_server.url(newTab)));
    // Leaves time for a second tab from the same click, which the final count would reveal.
    QTest::qWait(300);
    QCOMPARE(opened.count(), 1);
}

// The page stands alone here, without a window around it, since nothing is clicked. The load has
// to end as failed and an empty title has to be sent, so that a tab does not keep the name of a
// page that is not there.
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
    // Titles may be sent more than once during a load, so one empty title among them is enough.
    bool emptyTitle = false;
    for (const auto& t : titles)
        emptyTitle = emptyTitle || t.at(0).toString().isEmpty();
    QVERIFY(emptyTitle);
}

// The first three rows fail before any page arrives and must show the heading. The other three
// load, two of them without any text, which guards against taking a page with no text for a failed
// one.
void BrowserTest::failureHeading_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("heading");
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:%1/").arg(NginxServer::deadPort()) << true << true;
    QTest::newRow("outside loopback") << "https://www.example.com/" << true << true;
    QTest::newRow("restricted port") << "http://127.0.0.1:1/" << true << true;
    QTest::newRow("only a picture") << "picture.html" << false << false;
    QTest::newRow("only a missing picture") << "empty.html" << false << false;
    QTest::newRow("page with text") << "two.html" << false << false;
}

// Follows one load from a hidden start to its end and compares the result, the address line, the
// text and the title with what a failed or a good load should leave behind.
void BrowserTest::failureHeading()
{
    QFETCH(QString, address);
    QFETCH(bool, failed);
    QFETCH(bool, heading);
    // An address with a scheme is used as it stands; a bare file name is looked up on the test
    // server.
    const QUrl url(address.contains(QLatin1String("://")) ? address : m_server.url(address));
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    // Loaded while hidden, shown while it loads (as a new tab's page is).
    OnlineWebWidget page;
    page.setHidden(true);
    QSignalSpy titles(&page, &OnlineWebWidget::emitWebTitle);
    QSignalSpy loads(page.webView(), &QWebView::loadFinished);
    page.loadLink(url);
    page.setHidden(false);
    QCOMPARE(tool->GetLineEditUrl(), url.toString());
    // wait() waits for a further signal, so it would time out if the load had already ended.
    if (loads.isEmpty())
        QVERIFY(loads.wait(10000));
    QTest::qWait(300);
    // The first signal belongs to the address asked for. Showing the failure text may cause
    // another, which says nothing about that address.
    QCOMPARE(loads.first().at(0).toBool(), !failed);
    // The address line keeps the address, failed or not.
    if (url.host() == QLatin1String("127.0.0.1"))
        QCOMPARE(tool->GetLineEditUrl(), url.toString());
    const QString text = page.GetWebPage()->mainFrame()->toPlainText();
    QCOMPARE(text.contains(QStringLiteral("Failed to load the site.")), heading);
    // None of the served pages has an h3, so finding one means that the failure page is on
    // display.
    QCOMPARE(page.GetWebPage()->mainFrame()->findAllElements(QStringLiteral("h3")).count() > 0, heading);
    if (failed) {
        // The tab's title is emptied, and the address stays the one asked for.
        QVERIFY(!titles.isEmpty());
        // The last title counts here, stricter than in failedLoadClearsTitle: no text may follow
        // the empty one.
        QVERIFY(titles.last().at(0).toString().isEmpty());
        // (The loopback-only network turns other hosts into a closed port.)
        if (url.host() == QLatin1String("127.0.0.1"))
            QCOMPARE(page.webView()->url(), url);
    }
}

// The page asks again when the home address ends up elsewhere, and must stop after one repeat or
// it would load for ever. Home is redirect/two.html and comes up as two.html, so the first load
// and its repeat make two starts, and then the result is accepted.
void BrowserTest::homeIsRetriedOnce()
{
    // A home page that always comes up under another address.
    const QString home = m_server.url(QStringLiteral("redirect/two.html"));
    AppSettings::setBrowserHomePage(home);
    OnlineWebWidget page;
    page.setHidden(false);
    QSignalSpy started(page.webView(), &QWebView::loadStarted);
    QSignalSpy loads(page.webView(), &QWebView::loadFinished);
    page.loadLink(QUrl(home));
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 2, 10000);
    // Time for a third load to show itself if the repeat were repeated.
    QTest::qWait(1500);
    QCOMPARE(started.count(), 2);
    QCOMPARE(page.webView()->url(), QUrl(m_server.url(QStringLiteral("two.html"))));

    // A later Home asks once more, and once only.
    started.clear();
    page.loadLink(QUrl(home));
    QTest::qWait(1500);
    QCOMPARE(started.count(), 2);

    // Any other address is never retried.
    started.clear();
    // This address also ends up under another one, so a single start shows that the repeat depends
    // on the home address and not on the redirect.
    page.loadLink(QUrl(m_server.url(QStringLiteral("redirect/three.html"))));
    QTest::qWait(1000);
    QCOMPARE(started.count(), 1);
    AppSettings::setBrowserHomePage(QString());
}

void BrowserTest::hiddenPageLeavesToolbarAlone()
{
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    // A marker that no page here loads, so any write to the address line by the hidden page would
    // be seen.
    tool->setLineEditUrl(QStringLiteral("https://shown.example/"));
    OnlineWebWidget page;
    page.setHidden(true);
    QSignalSpy loads(page.webView(), &QWebView::loadFinished);
    page.loadLink(QUrl(m_server.url(QStringLiteral("two.html"))));
    QVERIFY(loads.wait(10000));
    // The load has finished by now, and neither its start nor its end has touched the address
    // line.
    QCOMPARE(tool->GetLineEditUrl(), QStringLiteral("https://shown.example/"));

    // Shown, it brings the toolbar in step.
    page.setHidden(false);
    // Compared without waiting: the address is expected in the toolbar as soon as setHidden(false)
    // returns.
    QCOMPARE(tool->GetLineEditUrl(), m_server.url(QStringLiteral("two.html")));
}

REELKIT_TEST_MAIN(BrowserTest)
#include "tst_x11_browser.moc"
