// The browser's page area: the start page's tiles and hiding, the download
// tip over a page (web addresses only) and a page's plugin setting.

#include "testenv.h"

#include "appsettings.h"
#include "downtipdialog.h"
#include "onlinebottomwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlineusuallywebitem.h"
#include "onlinewebwidget.h"
#include "qimagebutton.h"

#include <QLayout>
#include <QSignalSpy>
#include <QWebSettings>
#include <QWebView>

class OnlinePageAreaTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void startPageTilesAndHiding();
    void downloadTipPassesOnlyWebAddresses_data();
    void downloadTipPassesOnlyWebAddresses();
    void pageKeepsPluginsOff();
};

void OnlinePageAreaTest::init()
{
    // Qt Test runs init() before each test and before each data row, so the eight addresses of the
    // download tip each get their own call.
    TestEnv::freshResources();
}

void OnlinePageAreaTest::startPageTilesAndHiding()
{
    OnlineBottomWidget area;
    QSignalSpy open(&area, &OnlineBottomWidget::OpenUrl);
    const QList<OnlineUsuallyWebItem*> tiles = area.tiles();
    QVERIFY(!tiles.isEmpty());
    const QString expected = AppSettings::defaultFavouriteSites().first().second;
    QTest::mouseClick(tiles.first(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 50));
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toString(), expected);

    // Pages go into the same layout; showing the start page empties the address line.
    QVERIFY(area.layout());
    // addWidget() makes area the parent of this stack object. Declared after area, page is
    // destroyed first and leaves area's children; in the other order area would delete it.
    QWidget page;
    area.layout()->addWidget(&page);
    area.setWebTagWidgetHide(true);
    QVERIFY(area.getWebTabWidgetHide());
    // The line is filled first, so that the empty one checked below is the work of
    // setWebTagWidgetHide(false).
    OnlineHeadToolWidget::GetToolWidget(nullptr)->setLineEditUrl(QStringLiteral("https://x.example/"));
    area.setWebTagWidgetHide(false);
    QVERIFY(!area.getWebTabWidgetHide());
    QVERIFY(OnlineHeadToolWidget::GetToolWidget(nullptr)->GetLineEditUrl().isEmpty());
    area.layout()->removeWidget(&page);
}

void OnlinePageAreaTest::downloadTipPassesOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("passed");
    QTest::newRow("https") << "https://videos.example/watch?v=1" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/a.mp4" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://files.example/a.mp4" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    QTest::newRow("no host") << "http:///a.mp4" << false;
    QTest::newRow("relative") << "/watch?v=1" << false;
}

void OnlinePageAreaTest::downloadTipPassesOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, passed);
    OnlineWebWidget page;
    QSignalSpy down(&page, &OnlineWebWidget::emitDownUrl);
    DownTipDialog* tip = page.downTip();
    QVERIFY(tip);
    QVERIFY(tip->isHidden());
    QVERIFY(!tip->isWindow());
    // Any address can be set; the difference shows at the press, where a refused one gives no
    // signal and an accepted one comes out unchanged.
    tip->setUrl(address);
    // The button is found by its object name, and Qt Test sends the event straight to it, so the
    // hidden tip need not be shown.
    QTest::mouseClick(tip->findChild<QImageButton*>(QStringLiteral("m_btnTipDown")), Qt::LeftButton);
    QCOMPARE(down.count(), passed ? 1 : 0);
    if (passed)
        QCOMPARE(down.at(0).at(0).toString(), address);
}

void OnlinePageAreaTest::pageKeepsPluginsOff()
{
    // A page's settings fall back to the global ones, so plugins are switched on there first;
    // otherwise a page that set nothing itself could pass.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, true);
    OnlineWebWidget page;
    QVERIFY(!page.webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    page.webView()->settings()->setAttribute(QWebSettings::PluginsEnabled, true);
    // Closing must switch plugins off again even when they were turned on for this page in the
    // meantime.
    page.MainWindowExit();
    QVERIFY(!page.webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    // The global settings are shared by the whole process, so later pages would inherit the value.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, false);

    // Only web addresses are opened.
    page.loadLink(QUrl(QStringLiteral("file:///etc/passwd")));
    QVERIFY(page.webView()->url().isEmpty());
}

REELKIT_TEST_MAIN(OnlinePageAreaTest)
#include "tst_online_pagearea.moc"
