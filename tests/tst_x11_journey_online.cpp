// The "Online Video" mode as a user meets it, with the real program on an X
// display: a watch page of the video site opened in a tab, its Download tip
// pressed and the video fetched; a second tab opened and closed; a favourite
// site added to the start page and removed. Every address the program asks
// for goes to a loopback nginx, which it takes for its proxy.
#include "testenv.h"

#include "appdriver.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "online_support.h"

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

const QString kWatchPage = QStringLiteral("http://www.youtube.com/watch?v=fixture");
const QString kFavourite = QStringLiteral("http://favourite.example/");

// Window coordinates of the browser's controls: the mode tab, the address
// field under the tab strip, the tab strip's "+" while one tab is open and
// the second tab's close button once there are two (the strip then shows its
// scroll arrows); the page view starts 150 pixels down.
const QPoint kAddressField(300, 137);
const QPoint kNewTabOfOne(174, 110);
const QPoint kSecondTabClose(195, 112);
const QRect kTabStrip(2, 96, 600, 28);
const QPoint kPageOrigin(1, 150);
// The watch page's player (document coordinates), and the tip that shows over
// its top-right corner: 147 pixels to its left, 31 high, "Download" first.
const QRect kPlayer(40, 60, 320, 180);
const QPoint kTipDownload(kPlayer.right() - 147 + 40, kPlayer.top() - 31 + 15);
// The start page's tiles: 150 x 130, 15 pixels in, 8 apart across and 10
// down, five to a row; the ten built-in sites come first, then the add tile.
QPoint tileAt(int index)
{
    return kPageOrigin + QPoint(15 + (index % 5) * 158, 15 + (index / 5) * 140);
}
// The site dialog: address box, title field and OK (dialog coordinates).
const QPoint kSiteAddress(200, 100);
const QPoint kSiteTitle(200, 195);
const QPoint kSiteOk(300, 241);

} // namespace

class JourneyOnlineTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void watchPageTabsAndFavourites();

private:
    QStringList favourites() const;
    bool pressDownloadTip();
    QImage tabStrip() const;

    QTemporaryDir m_dir;
    AppDriver m_driver;
    NginxServer m_server;
    QProcess m_app;
    AppDriver::Window m_main;
};

void JourneyOnlineTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(m_driver.prepare(m_dir.path(), &error), qPrintable(error));

    // nginx answers every site's address (it serves as the proxy); the
    // watch page's video is the clip, named by the page's og:video tag.
    QVERIFY2(m_server.start(QStringLiteral("    location = /watch { default_type text/html; }\n")),
             qPrintable(m_server.errorText()));
    QVERIFY(MediaFixtures::makeVideo(m_server.root() + "/clip.mp4", 1.0));
    const QString page = watchPageHtml(kWatchPage).replace(
        QStringLiteral("<title>Watch page</title>"),
        QStringLiteral("<title>Watch page</title><meta property='og:video' content='/clip.mp4'>"));
    QVERIFY(m_server.writeFile(QStringLiteral("watch"), page.toUtf8()));
    QVERIFY(m_server.writeFile(QStringLiteral("index.html"),
                               "<html><head><title>Favourite</title></head><body><h1>A favourite site</h1></body></html>"));
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(m_server.httpPort());
    for (const char* name : {"http_proxy", "https_proxy", "ftp_proxy", "HTTP_PROXY", "HTTPS_PROXY", "FTP_PROXY"})
        m_driver.setEnvironment(QLatin1String(name), proxy);
    m_driver.setEnvironment(QStringLiteral("no_proxy"), QString());
    m_driver.setEnvironment(QStringLiteral("NO_PROXY"), QString());
}

void JourneyOnlineTest::cleanupTestCase()
{
    AppDriver::stop(&m_app);
}

QStringList JourneyOnlineTest::favourites() const
{
    return m_driver.listedValues(QStringLiteral("bookmark.xml"), QStringLiteral("url"));
}

QImage JourneyOnlineTest::tabStrip() const
{
    // The pointer rests on the title band, so that no tab shows its hover look.
    AppDriver::xdo({QStringLiteral("mousemove"), QString::number(m_main.geometry.x() + 200),
                    QString::number(m_main.geometry.y() + 60)});
    QTest::qWait(400);
    return AppDriver::grab(kTabStrip.translated(m_main.geometry.topLeft()));
}

// The tip shows while the pointer is over the player (the page looks every
// two seconds); pressing its "Download" opens the entry choice.
bool JourneyOnlineTest::pressDownloadTip()
{
    const QPoint origin = m_main.geometry.topLeft() + kPageOrigin;
    for (int attempt = 0; attempt < 6; ++attempt) {
        const QPoint player = origin + kPlayer.center();
        AppDriver::xdo({QStringLiteral("mousemove"), QString::number(player.x()), QString::number(player.y())});
        QTest::qWait(2600);
        // Up to the tip through the band above the player, which keeps it up.
        const QPoint tip = origin + kTipDownload;
        AppDriver::xdo({QStringLiteral("mousemove"), QString::number(tip.x()), QString::number(tip.y() + 20)});
        QTest::qWait(100);
        if (!AppDriver::click(tip))
            return false;
        AppDriver::Window dialog;
        if (AppDriver::waitForDialog(&m_app, m_main.id, &dialog, 4000))
            return true;
    }
    return false;
}

void JourneyOnlineTest::watchPageTabsAndFavourites()
{
    m_driver.start(&m_app);
    QVERIFY(m_app.waitForStarted(10000));
    QVERIFY2(AppDriver::waitForMainWindow(&m_app, &m_main, 40000), m_app.readAll().constData());
    const QPoint at = m_main.geometry.topLeft();

    // The watch page in the first tab, typed into the address field.
    QVERIFY(AppDriver::click(at + QPoint(m_main.geometry.width() / 2 + 55, 62)));
    QTest::qWait(800);
    const QStringList builtIn = favourites();
    QCOMPARE(builtIn.size(), 10);
    QVERIFY(AppDriver::click(at + kAddressField));
    QVERIFY(AppDriver::keys({QStringLiteral("ctrl+a")}));
    QVERIFY(AppDriver::type(kWatchPage));
    QVERIFY(AppDriver::keys({QStringLiteral("Return")}));

    // Its Download tip fetches the page's video like a pasted address.
    QVERIFY2(pressDownloadTip(), "the Download tip did not open the entry choice");
    QVERIFY2(AppDriver::confirmChoice(&m_app, m_main), "the entry choice dialog did not go");
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.listedFiles(QStringLiteral("downlaodedlist.xml")).size() == 1, 60000);
    const QString file = m_driver.listedFiles(QStringLiteral("downlaodedlist.xml")).first();
    QCOMPARE(TestEnv::readAll(file), TestEnv::readAll(m_server.root() + "/clip.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(m_driver.storedTasks().isEmpty(), 10000);

    // A second tab opens on the start page and closes again: the strip is as before.
    const QImage oneTab = tabStrip();
    QVERIFY(AppDriver::click(at + kNewTabOfOne));
    QTest::qWait(800);
    const QImage twoTabs = tabStrip();
    QVERIFY(twoTabs != oneTab);

    // On its start page, a favourite site is added through the add tile...
    QVERIFY(AppDriver::click(at + tileAt(10) + QPoint(75, 50)));
    AppDriver::Window dialog;
    QVERIFY2(AppDriver::waitForDialog(&m_app, m_main.id, &dialog, 10000, QSize(400, 200)),
             "the site dialog did not come");
    QVERIFY(AppDriver::click(dialog.geometry.topLeft() + kSiteAddress));
    QVERIFY(AppDriver::type(kFavourite));
    QVERIFY(AppDriver::click(dialog.geometry.topLeft() + kSiteTitle));
    QVERIFY(AppDriver::type(QStringLiteral("Favourite")));
    QVERIFY(AppDriver::click(dialog.geometry.topLeft() + kSiteOk));
    QVERIFY(AppDriver::waitForWindowGone(&m_app, dialog.id, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(favourites(), builtIn + QStringList{kFavourite}, 30000);

    // ...and removed with the close button its tile shows under the pointer.
    const QPoint tile = at + tileAt(10);
    AppDriver::xdo({QStringLiteral("mousemove"), QString::number(tile.x() + 75), QString::number(tile.y() + 50)});
    QTest::qWait(400);
    QVERIFY(AppDriver::click(tile + QPoint(13, 11)));
    QTRY_COMPARE_WITH_TIMEOUT(favourites(), builtIn, 10000);

    QVERIFY(AppDriver::click(at + kSecondTabClose));
    QTRY_VERIFY_WITH_TIMEOUT(tabStrip() == oneTab, 5000);

    // The program ends with its lists as left.
    QVERIFY2(AppDriver::quitThroughMenu(&m_app, m_main), "the program did not end through its menu");
    QCOMPARE(m_app.exitCode(), 0);
    QCOMPARE(favourites(), builtIn);
    QCOMPARE(m_driver.listedFiles(QStringLiteral("downlaodedlist.xml")), QStringList{file});
}

REELKIT_TEST_MAIN(JourneyOnlineTest)
#include "tst_x11_journey_online.moc"
