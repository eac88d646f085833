// The browser's start page: the wrapping tile layout, the favourite sites of
// bookmark.xml (first start, removal, restart, a damaged list), the tiles'
// presses and pictures, the add-site dialog, and adding a site served on
// loopback, whose title and icon are fetched in a hidden view.
#include "testenv.h"

#include "addnewwebdialog.h"
#include "appsettings.h"
#include "apppaths.h"
#include "bookmarkrecord.h"
#include "flowlayout.h"
#include "nginxserver.h"
#include "online_support.h"
#include "onlinebottomwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlineusuallywebitem.h"
#include "onlinewebpage.h"
#include "qimagebutton.h"
#include "roundrectimagewidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>

namespace {

QStringList titlesIn(const QString& list)
{
    BookmarkRecord record(list);
    QStringList titles;
    for (int i = 0; i < record.GetBookmarkListCount(); ++i)
        titles << record.GetBookmarkInfo(i).title;
    return titles;
}

void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class OnlineStartPageTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void flowLayout_data();
    void flowLayout();
    void flowLayoutSizes();
    void thumbnailPlacement_data();
    void thumbnailPlacement();

    void firstStartWritesDefaults();
    void removeTileKeepsTheOthers();
    void damagedListSetAside();
    void startPageHidingClearsAddressLine();

    void pressHeights_data();
    void pressHeights();
    void dialogResults_data();
    void dialogResults();

    void addSiteFromLoopback_data();
    void addSiteFromLoopback();
    void shortAddressAddsNothing();
    void removingALoadingTileRemovesNoSite();
    void slowSiteIsListedAfterTheLimit();

private:
    QString m_list;
    NginxServer m_server;
    LoopbackOnlyNetwork m_network;
};

void OnlineStartPageTest::initTestCase()
{
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    QVERIFY(m_server.writeFile(QStringLiteral("site.html"),
                               "<html><head><title>Loopback Site</title><link rel='icon' type='image/png' href='/icon.png'>"
                               "</head><body>a site</body></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("icon.png"), pngBytes(QSize(128, 64), Qt::red)));
    QVERIFY(m_server.writeFile(QStringLiteral("favicon.ico"), pngBytes(QSize(16, 16), Qt::blue)));
    QVERIFY(m_server.writeFile(QStringLiteral("big.html"), "<html><head><title>Big</title></head><body>" + QByteArray(4 * 1024 * 1024, 'x') + "</body></html>"));
    OnlineWebPage::setNetworkAccessManagerForTesting(&m_network);
}

void OnlineStartPageTest::cleanupTestCase()
{
    OnlineWebPage::setNetworkAccessManagerForTesting(nullptr);
}

void OnlineStartPageTest::init()
{
    TestEnv::freshResources();
    m_list = AppPaths::dataFile(AppPaths::DataFile::Bookmarks);
    OnlineUsuallyWebItem::setFetchLimitsForTesting(30000, 3000);
}

void OnlineStartPageTest::flowLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("perLine");
    QTest::addColumn<int>("height");
    QTest::newRow("497 holds three") << 497 << 11 << 3 << 580;
    QTest::newRow("496 holds two") << 496 << 11 << 2 << 15 + 6 * 130 + 5 * 10 + 15;
    QTest::newRow("narrower than a tile") << 100 << 3 << 1 << 15 + 3 * 130 + 2 * 10 + 15;
    QTest::newRow("one line") << 1600 << 9 << 9 << 160;
}

void OnlineStartPageTest::flowLayout()
{
    QFETCH(int, width);
    QFETCH(int, tiles);
    QFETCH(int, perLine);
    QFETCH(int, height);
    QWidget view;
    auto* flow = new FlowLayout(&view, 15, 8, 10);
    QList<QWidget*> items;
    for (int i = 0; i < tiles; ++i) {
        auto* w = new QWidget(&view);
        w->setFixedSize(150, 130);
        flow->addWidget(w);
        items << w;
    }
    QCOMPARE(flow->heightForWidth(width), height);
    flow->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < tiles; ++i)
        QCOMPARE(items.at(i)->geometry(), QRect(15 + 158 * (i % perLine), 15 + 140 * (i / perLine), 150, 130));
}

void OnlineStartPageTest::flowLayoutSizes()
{
    QWidget view;
    auto* flow = new FlowLayout(&view, 15, 8, 10);
    QCOMPARE(flow->minimumSize(), QSize(29, 29));
    QCOMPARE(flow->sizeHint(), QSize(29, 29));
    QVERIFY(!flow->itemAt(-1) && !flow->itemAt(0) && !flow->takeAt(-1) && !flow->takeAt(0));
    for (int i = 0; i < 2; ++i) {
        auto* w = new QWidget(&view);
        w->setFixedSize(150, 130);
        flow->addWidget(w);
    }
    QCOMPARE(flow->minimumSize(), QSize(180, 160));
    QVERIFY(!flow->itemAt(2) && !flow->takeAt(2) && !flow->takeAt(-1));
    QCOMPARE(flow->count(), 2);
    QVERIFY(flow->hasHeightForWidth());
    QCOMPARE(flow->expandingDirections(), Qt::Orientations());
}

void OnlineStartPageTest::thumbnailPlacement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("96 x 96 fits") << QSize(96, 96) << 5 << QRect(27, 5, 96, 96);
    QTest::newRow("exactly the thumbnail") << QSize(150, 106) << 5 << QRect(0, 0, 150, 106);
    QTest::newRow("too wide, margin 5") << QSize(200, 100) << 5 << QRect(5, 2, 140, 96);
    QTest::newRow("too tall, no margin") << QSize(100, 200) << 0 << QRect(0, 0, 150, 106);
}

void OnlineStartPageTest::thumbnailPlacement()
{
    QFETCH(QSize, picture);
    QFETCH(int, margin);
    QFETCH(QRect, rect);
    QCOMPARE(RoundRectImageWidget::imageRect(QSize(150, 106), picture, margin), rect);
}

void OnlineStartPageTest::firstStartWritesDefaults()
{
    QVERIFY(!QFileInfo::exists(m_list));
    OnlineBottomWidget area;
    const QList<OnlineUsuallyWebItem*> tiles = area.tiles();
    const auto defaults = AppSettings::defaultFavouriteSites();
    QCOMPARE(tiles.size(), defaults.size() + 1);
    for (int i = 0; i < defaults.size(); ++i) {
        QCOMPARE(tiles.at(i)->title(), defaults.at(i).first);
        QCOMPARE(tiles.at(i)->url(), defaults.at(i).second);
        // Every default shows its own shipped picture, not the fallback.
        QCOMPARE(tiles.at(i)->thumbnailPath(), AppPaths::resource(QStringLiteral("/image/urlicon/web_icon_") + defaults.at(i).first + QStringLiteral(".png")));
    }
    QVERIFY(tiles.last()->url().isEmpty());
    QVERIFY(!tiles.last()->thumbnailShown());
    QCOMPARE(titlesIn(m_list).size(), defaults.size());

    // A click on a site tile asks for exactly its stored address.
    QSignalSpy open(&area, &OnlineBottomWidget::OpenUrl);
    QTest::mouseClick(tiles.at(2), Qt::LeftButton, Qt::NoModifier, QPoint(75, 50));
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toString(), defaults.at(2).second);
}

void OnlineStartPageTest::removeTileKeepsTheOthers()
{
    QStringList expected;
    {
        OnlineBottomWidget area;
        QList<OnlineUsuallyWebItem*> tiles = area.tiles();
        for (OnlineUsuallyWebItem* t : tiles)
            expected << t->title();
        expected.removeLast(); // the add tile
        QPointer<OnlineUsuallyWebItem> third = tiles.at(2);
        third->OnBtnClose();
        flush();
        QVERIFY(third.isNull());
        expected.removeAt(2);
        QCOMPARE(titlesIn(m_list), expected);
        tiles = area.tiles();
        QCOMPARE(tiles.size(), expected.size() + 1);
        QVERIFY(tiles.last()->url().isEmpty());
    }
    // A restart shows what is left, in the same order.
    OnlineBottomWidget again;
    QStringList shown;
    for (OnlineUsuallyWebItem* t : again.tiles())
        shown << t->title();
    shown.removeLast();
    QCOMPARE(shown, expected);
}

void OnlineStartPageTest::damagedListSetAside()
{
    const QByteArray damaged("<List><item url='http://mine.example/' title='Mine'");
    QVERIFY(TestEnv::writeAll(m_list, damaged));
    {
        OnlineBottomWidget area;
        // Only the add tile this time; the user's list is kept beside.
        QCOMPARE(area.tiles().size(), 1);
        QCOMPARE(TestEnv::readAll(m_list + QStringLiteral(".bad")), damaged);
        QVERIFY(!QFileInfo::exists(m_list));
    }
    // The next start begins again with the defaults.
    OnlineBottomWidget next;
    QCOMPARE(next.tiles().size(), AppSettings::defaultFavouriteSites().size() + 1);
    QCOMPARE(TestEnv::readAll(m_list + QStringLiteral(".bad")), damaged);
}

void OnlineStartPageTest::startPageHidingClearsAddressLine()
{
    OnlineBottomWidget area;
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    tool->setLineEditUrl(QStringLiteral("https://kept.example/"));
    area.setWebTagWidgetHide(true);
    QVERIFY(area.getWebTabWidgetHide());
    QCOMPARE(tool->GetLineEditUrl(), QStringLiteral("https://kept.example/"));
    area.setWebTagWidgetHide(false);
    QVERIFY(!area.getWebTabWidgetHide());
    QVERIFY(tool->GetLineEditUrl().isEmpty());
    // Pages can be added to the same layout at once.
    QWidget page;
    area.layout()->addWidget(&page);
    QCOMPARE(area.layout()->indexOf(&page), 1);
    area.layout()->removeWidget(&page);
}

void OnlineStartPageTest::pressHeights_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("opens");
    QTest::newRow("y 0") << 0 << true;
    QTest::newRow("y 110") << 110 << true;
    QTest::newRow("y 111") << 111 << false;
    QTest::newRow("y 129") << 129 << false;
}

void OnlineStartPageTest::pressHeights()
{
    QFETCH(int, y);
    QFETCH(bool, opens);
    OnlineUsuallyWebItem tile;
    tile.show();
    bool opened = false;
    QTimer::singleShot(100, [&] {
        if (auto* dialog = qobject_cast<AddNewWebDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->OnBtnCancel();
        }
    });
    QSignalSpy adding(&tile, &OnlineUsuallyWebItem::emitAddingWeb);
    QTest::mousePress(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(75, y));
    QTest::qWait(200);
    QCOMPARE(opened, opens);
    QCOMPARE(adding.count(), 0);
    QVERIFY(tile.url().isEmpty());
}

void OnlineStartPageTest::dialogResults_data()
{
    QTest::addColumn<QString>("button"); // the button pressed
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::newRow("OK") << "m_btnOK" << "www.example.com" << "My site";
    QTest::newRow("Cancel") << "m_btnCancel" << "" << "";
    QTest::newRow("close") << "m_btnClose" << "" << "";
}

void OnlineStartPageTest::dialogResults()
{
    QFETCH(QString, button);
    QFETCH(QString, url);
    QFETCH(QString, title);
    AddNewWebDialog dialog;
    QCOMPARE(dialog.size(), QSize(474, 284));
    QTimer::singleShot(100, [&] {
        QTest::keyClicks(dialog.findChild<QTextEdit*>(QStringLiteral("m_textEditUrl")), QStringLiteral("www.example.com"));
        dialog.findChild<QLineEdit*>(QStringLiteral("m_editTitle"))->setText(QStringLiteral("My site"));
        QTest::mouseClick(dialog.findChild<QImageButton*>(button), Qt::LeftButton);
    });
    dialog.exec();
    QCOMPARE(dialog.getUrl(), url);
    QCOMPARE(dialog.getTitle(), title);
}

void OnlineStartPageTest::addSiteFromLoopback_data()
{
    QTest::addColumn<QString>("address"); // as typed; "dead" for a closed port
    QTest::addColumn<QString>("typedTitle");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("picture");
    QTest::newRow("title and icon from the page") << "site.html" << "" << "Loopback Site" << true;
    QTest::newRow("typed title wins") << "site.html" << "Mine" << "Mine" << true;
    QTest::newRow("site down") << "dead" << "Down" << "Down" << false;
}

void OnlineStartPageTest::addSiteFromLoopback()
{
    QFETCH(QString, address);
    QFETCH(QString, typedTitle);
    QFETCH(QString, title);
    QFETCH(bool, picture);
    const QString typed = address == QLatin1String("dead") ? QStringLiteral("127.0.0.1:%1/").arg(NginxServer::deadPort())
                                                           : m_server.url(address).mid(7); // typed without "http://"
    OnlineBottomWidget area;
    const int before = area.tiles().size();
    OnlineUsuallyWebItem* adder = area.tiles().last();
    adder->AddWebWith(typed, typedTitle);
    // A fresh add tile at once, the new site loading in the former one.
    QCOMPARE(area.tiles().size(), before + 1);
    QVERIFY(area.tiles().last()->url().isEmpty());
    QCOMPARE(adder->url(), QStringLiteral("http://") + typed);
    QVERIFY(adder->isLoading());
    QPointer<QWebView> view = adder->fetchView();
    QVERIFY(view);
    QVERIFY(!view->isVisible());

    QTRY_VERIFY_WITH_TIMEOUT(adder->isSaved(), 15000);
    QCOMPARE(adder->title(), title);
    // The hidden view is let go once it has told what it knows.
    flush();
    QVERIFY(view.isNull());
    const tagBookmarkInfo saved = adder->savedRecord();
    QCOMPARE(saved.url, QStringLiteral("http://") + typed);
    QCOMPARE(saved.title, title);
    BookmarkRecord record(m_list);
    QCOMPARE(record.GetBookmarkInfo(record.GetBookmarkListCount() - 1), saved);
    QVERIFY(adder->thumbnailShown());
    if (picture) {
        QVERIFY2(QFileInfo(saved.icon).isFile(), qPrintable(saved.icon));
        QCOMPARE(QFileInfo(saved.icon).absolutePath(), QDir::cleanPath(AppPaths::dataPath(QStringLiteral("/image/urlicon"))));
        const QImage image(saved.icon);
        QVERIFY(image.width() <= 96 && image.height() <= 96);
        QCOMPARE(adder->thumbnailPath(), saved.icon);
    } else {
        QVERIFY(saved.icon.isEmpty());
        QCOMPARE(adder->thumbnailPath(), AppPaths::resource(QStringLiteral("/image/web_icon_nothing.png")));
    }
    // Later load ends of anything save nothing more.
    QTest::qWait(300);
    QCOMPARE(BookmarkRecord(m_list).GetBookmarkListCount(), record.GetBookmarkListCount());

    // Removing it removes its own entry, whatever stands before it.
    area.tiles().at(0)->OnBtnClose();
    flush();
    adder->OnBtnClose();
    flush();
    BookmarkRecord after(m_list);
    for (int i = 0; i < after.GetBookmarkListCount(); ++i)
        QVERIFY(after.GetBookmarkInfo(i) != saved);
    QCOMPARE(after.GetBookmarkListCount(), record.GetBookmarkListCount() - 2);
}

void OnlineStartPageTest::shortAddressAddsNothing()
{
    OnlineBottomWidget area;
    const int before = area.tiles().size();
    OnlineUsuallyWebItem* adder = area.tiles().last();
    adder->AddWebWith(QStringLiteral(" ab "), QStringLiteral("Typed"));
    QCOMPARE(area.tiles().size(), before);
    QVERIFY(adder->url().isEmpty());
    QVERIFY(!adder->isLoading());
    QCOMPARE(adder->title(), QStringLiteral("Typed"));
    // Still the add tile: a press opens the dialog again.
    bool opened = false;
    QTimer::singleShot(100, [&] {
        if (auto* dialog = qobject_cast<AddNewWebDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->OnbtnClose();
        }
    });
    adder->ItemPress();
    QVERIFY(opened);
}

void OnlineStartPageTest::removingALoadingTileRemovesNoSite()
{
    OnlineBottomWidget area;
    const QStringList before = titlesIn(m_list);
    OnlineUsuallyWebItem* adder = area.tiles().last();
    adder->AddWebWith(m_server.url(QStringLiteral("veryslow/big.html")), QStringLiteral("Slow"));
    QVERIFY(adder->isLoading());
    // A click on a loading tile opens its address.
    QSignalSpy open(&area, &OnlineBottomWidget::OpenUrl);
    adder->ItemPress();
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toString(), m_server.url(QStringLiteral("veryslow/big.html")));
    QPointer<QWebView> view = adder->fetchView();
    adder->OnBtnClose();
    flush();
    QVERIFY(view.isNull());
    QTest::qWait(500);
    QCOMPARE(titlesIn(m_list), before);
}

void OnlineStartPageTest::slowSiteIsListedAfterTheLimit()
{
    OnlineUsuallyWebItem::setFetchLimitsForTesting(800, 300);
    OnlineBottomWidget area;
    OnlineUsuallyWebItem* adder = area.tiles().last();
    adder->AddWebWith(m_server.url(QStringLiteral("veryslow/big.html")), QString());
    QPointer<QWebView> view = adder->fetchView();
    QTRY_VERIFY_WITH_TIMEOUT(adder->isSaved(), 5000);
    flush();
    // Stopped and gone: it fetches nothing more.
    QVERIFY(view.isNull());
    QVERIFY(adder->savedRecord().icon.isEmpty());
    QCOMPARE(adder->thumbnailPath(), AppPaths::resource(QStringLiteral("/image/web_icon_nothing.png")));
    QCOMPARE(titlesIn(m_list).size(), AppSettings::defaultFavouriteSites().size() + 1);
}

REELKIT_TEST_MAIN(OnlineStartPageTest)
#include "tst_online_startpage.moc"
