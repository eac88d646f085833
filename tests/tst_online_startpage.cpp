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
#include "listfilestore.h"
#include "nginxserver.h"
#include "online_support.h"
#include "onlinebottomwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlineusuallywebitem.h"
#include "onlinerules.h"
#include "onlinewebpage.h"
#include "picturecache.h"
#include "qimagebutton.h"
#include "roundrectimagewidget.h"

#include <QApplication>
#include <QDomDocument>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTextEdit>
#include <QTimer>
#include <QWebSettings>

#include <sys/stat.h>

namespace {

// Builds a new BookmarkRecord from the path on each call, so the tests compare what the list file
// holds and not what the tiles show.
QStringList titlesIn(const QString& list)
{
    BookmarkRecord record(list);
    QStringList titles;
    for (int i = 0; i < record.GetBookmarkListCount(); ++i)
        titles << record.GetBookmarkInfo(i).title;
    return titles;
}

// Objects given to deleteLater() are destroyed here at once. Without it a QPointer to a closed
// tile or its view would still be set, because the tests do not return to an event loop in
// between.
void flush()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// One server and one network object serve the whole run, while init() renews the resources and the
// list path for each test and data row. The tests that need a page take it from the files
// initTestCase() writes.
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
    void foreignTitleSurvivesARestart();
    void nonWebTileOpensNothing_data();
    void nonWebTileOpensNothing();
    void storedPictureOutsideIsNotOpened_data();
    void storedPictureOutsideIsNotOpened();
    void startPageHoldsAtMost500Sites();

private:
    QString m_list;
    NginxServer m_server;
    // OnlineWebPage is given the address of this member, so cleanupTestCase() takes it back before
    // the test object goes.
    LoopbackOnlyNetwork m_network;
};

void OnlineStartPageTest::initTestCase()
{
    // When initTestCase() fails, Qt Test skips the tests, so a server that does not start gives
    // one message instead of a row of timeouts.
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    QVERIFY(m_server.writeFile(QStringLiteral("site.html"),
                               "<html><head><title>Loopback Site</title><link rel='icon' type='image/png' href='/icon.png'>"
                               "</head><body>a site</body></html>"));
    // At 128 x 64 the icon is wider than the 96 pixels a stored picture may have, so the size
    // check in addSiteFromLoopback() means something. Red and blue tell which of the two icons was
    // taken.
    QVERIFY(m_server.writeFile(QStringLiteral("icon.png"), pngBytes(QSize(128, 64), Qt::red)));
    QVERIFY(m_server.writeFile(QStringLiteral("favicon.ico"), pngBytes(QSize(16, 16), Qt::blue)));
    QVERIFY(m_server.writeFile(QStringLiteral("plain.html"), "<html><head><title>Plain Site</title></head><body>no icon named</body></html>"));
    // The doubled backslash leaves the escape to the page's script, which then puts U+FFFF into
    // the title. XML 1.0 does not allow that character, so it cannot go into the bookmark list as
    // it is.
    QVERIFY(m_server.writeFile(QStringLiteral("odd.html"),
                               "<html><head><script>document.title = 'Odd\\uFFFF Title';</script></head><body>odd</body></html>"));
    // Four megabytes keep the load going long enough for the tests that remove the tile or reach
    // the limit while it is still loading.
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
    // The limits are static and outlive a test. slowSiteIsListedAfterTheLimit() lowers them to 800
    // and 300, so they are set again before each test.
    OnlineUsuallyWebItem::setFetchLimitsForTesting(30000, 3000);
}

void OnlineStartPageTest::flowLayout_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("tiles");
    QTest::addColumn<int>("perLine");
    QTest::addColumn<int>("height");
    // Three tiles with gaps and margins take 15 + 3 * 150 + 2 * 8 + 15 = 496, yet a line holds
    // them only from 497 on. Eleven tiles then make four lines: 15 + 4 * 130 + 3 * 10 + 15 = 580.
    QTest::newRow("497 holds three") << 497 << 11 << 3 << 580;
    QTest::newRow("496 holds two") << 496 << 11 << 2 << 15 + 6 * 130 + 5 * 10 + 15;
    // A line takes at least one tile even where none fits, so three tiles stand in three lines.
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
    // The numbers are the margin, the gap between tiles and the gap between lines. With tiles of
    // 150 x 130 they give the steps of 158 and 140 used below.
    auto* flow = new FlowLayout(&view, 15, 8, 10);
    QList<QWidget*> items;
    for (int i = 0; i < tiles; ++i) {
        auto* w = new QWidget(&view);
        w->setFixedSize(150, 130);
        flow->addWidget(w);
        items << w;
    }
    // Asked before setGeometry(), so the height must come from the width alone and not from an
    // earlier layout pass.
    QCOMPARE(flow->heightForWidth(width), height);
    flow->setGeometry(QRect(0, 0, width, height));
    for (int i = 0; i < tiles; ++i)
        QCOMPARE(items.at(i)->geometry(), QRect(15 + 158 * (i % perLine), 15 + 140 * (i / perLine), 150, 130));
}

void OnlineStartPageTest::flowLayoutSizes()
{
    QWidget view;
    auto* flow = new FlowLayout(&view, 15, 8, 10);
    // An empty layout gives 29 and not 30, one less than its two margins of 15.
    QCOMPARE(flow->minimumSize(), QSize(29, 29));
    QCOMPARE(flow->sizeHint(), QSize(29, 29));
    // An index out of range, negative or past the end, gives null from both itemAt() and takeAt(),
    // also on an empty layout.
    QVERIFY(!flow->itemAt(-1) && !flow->itemAt(0) && !flow->takeAt(-1) && !flow->takeAt(0));
    for (int i = 0; i < 2; ++i) {
        auto* w = new QWidget(&view);
        w->setFixedSize(150, 130);
        flow->addWidget(w);
    }
    // The minimum is that of the largest single tile plus margins, 150 + 30 by 130 + 30. It does
    // not grow with the number of tiles, since they can wrap.
    QCOMPARE(flow->minimumSize(), QSize(180, 160));
    QVERIFY(!flow->itemAt(2) && !flow->takeAt(2) && !flow->takeAt(-1));
    // The failed takeAt() calls must have taken nothing out.
    QCOMPARE(flow->count(), 2);
    QVERIFY(flow->hasHeightForWidth());
    QCOMPARE(flow->expandingDirections(), Qt::Orientations());
}

void OnlineStartPageTest::thumbnailPlacement_data()
{
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("margin");
    QTest::addColumn<QRect>("rect");
    // A picture that fits keeps its size and is centred: (150 - 96) / 2 = 27 and (106 - 96) / 2 =
    // 5. The margin plays no part here.
    QTest::newRow("96 x 96 fits") << QSize(96, 96) << 5 << QRect(27, 5, 96, 96);
    QTest::newRow("exactly the thumbnail") << QSize(150, 106) << 5 << QRect(0, 0, 150, 106);
    // A picture too large in one direction is brought to the box less the margin on both sides,
    // 150 - 10 by 106 - 10, whatever its own proportions. With margin 0, the next row fills the
    // whole box.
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
    // With no list file the start page takes the first-start path, which is what this test is
    // about.
    QVERIFY(!QFileInfo::exists(m_list));
    OnlineBottomWidget area;
    const QList<OnlineUsuallyWebItem*> tiles = area.tiles();
    const auto defaults = AppSettings::defaultFavouriteSites();
    // One more than the defaults, for the add tile. It stands last and is told from a site by its
    // empty address.
    QCOMPARE(tiles.size(), defaults.size() + 1);
    for (int i = 0; i < defaults.size(); ++i) {
        QCOMPARE(tiles.at(i)->title(), defaults.at(i).first);
        QCOMPARE(tiles.at(i)->url(), defaults.at(i).second);
        // Every default shows its own shipped picture, not the fallback.
        QCOMPARE(tiles.at(i)->thumbnailPath(), AppPaths::resource(QStringLiteral("/image/urlicon/web_icon_") + defaults.at(i).first + QStringLiteral(".png")));
    }
    QVERIFY(tiles.last()->url().isEmpty());
    QVERIFY(!tiles.last()->thumbnailShown());
    // The defaults are written to disk during construction; the add tile is not part of the list.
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
        // The inner block ends this page before the second one is built, so the restart can only
        // learn of the removal from the file.
        OnlineBottomWidget area;
        QList<OnlineUsuallyWebItem*> tiles = area.tiles();
        for (OnlineUsuallyWebItem* t : tiles)
            expected << t->title();
        expected.removeLast(); // the add tile
        // OnBtnClose() deletes the tile later, not at once. The QPointer turns null when that has
        // happened, which is why flush() stands between the call and the check.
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
    // The text breaks off inside the item, so it is not well-formed XML. Its bytes are compared
    // later, to show that the set-aside copy is unchanged.
    const QByteArray damaged("<List><item url='http://mine.example/' title='Mine'");
    QVERIFY(TestEnv::writeAll(m_list, damaged));
    {
        OnlineBottomWidget area;
        // Only the add tile this time; the user's list is kept beside.
        QCOMPARE(area.tiles().size(), 1);
        QCOMPARE(TestEnv::readAll(m_list + QStringLiteral(".bad")), damaged);
        // The damaged list is moved, not copied. With nothing left at its path, the next start
        // finds no list and writes the defaults.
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
    // Hiding the start page leaves the address alone, since a page is then in view; only showing
    // it clears the line.
    QCOMPARE(tool->GetLineEditUrl(), QStringLiteral("https://kept.example/"));
    area.setWebTagWidgetHide(false);
    QVERIFY(!area.getWebTabWidgetHide());
    QVERIFY(tool->GetLineEditUrl().isEmpty());
    // Pages can be added to the same layout at once.
    QWidget page;
    area.layout()->addWidget(&page);
    // The start page's own widget holds index 0, so the first page added gets index 1.
    QCOMPARE(area.layout()->indexOf(&page), 1);
    area.layout()->removeWidget(&page);
}

void OnlineStartPageTest::pressHeights_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("opens");
    QTest::newRow("y 0") << 0 << true;
    // The last height that reacts is 110; from 111 down to the bottom edge at 129 a press does
    // nothing.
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
    // The press runs the dialog's own event loop and does not return until it closes. The timer
    // must therefore be started first; it fires inside that loop and cancels the dialog.
    QTimer::singleShot(100, [&] {
        if (auto* dialog = qobject_cast<AddNewWebDialog*>(QApplication::activeModalWidget())) {
            opened = true;
            dialog->OnBtnCancel();
        }
    });
    QSignalSpy adding(&tile, &OnlineUsuallyWebItem::emitAddingWeb);
    QTest::mousePress(&tile, Qt::LeftButton, Qt::NoModifier, QPoint(75, y));
    // Where no dialog opens, this wait lets the timer fire. It must do so before the function
    // ends, because the lambda refers to local variables.
    QTest::qWait(200);
    QCOMPARE(opened, opens);
    // A cancelled dialog leaves the tile as it was: no site announced and no address set.
    QCOMPARE(adding.count(), 0);
    QVERIFY(tile.url().isEmpty());
}

void OnlineStartPageTest::dialogResults_data()
{
    QTest::addColumn<QString>("button"); // the button pressed
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("title");
    QTest::newRow("OK") << "m_btnOK" << "www.example.com" << "My site";
    // The fields are filled in for these rows too, so empty results show that the dialog drops the
    // typed text unless OK is pressed.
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
    // exec() blocks, so the typing and the click are queued first and run inside the dialog's
    // loop.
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
    QTest::addColumn<QColor>("picture"); // invalid: none
    QTest::addColumn<bool>("unwritable"); // the picture folder cannot be made
    // The colour tells where the picture came from: red is the icon the page names, blue the
    // favicon.ico at the root of the server.
    QTest::newRow("title and icon from the page") << "site.html" << "" << "Loopback Site" << QColor(Qt::red) << false;
    QTest::newRow("the site's favicon.ico") << "plain.html" << "" << "Plain Site" << QColor(Qt::blue) << false;
    QTest::newRow("typed title wins") << "site.html" << "Mine" << "Mine" << QColor(Qt::red) << false;
    QTest::newRow("picture not written") << "site.html" << "" << "Loopback Site" << QColor() << true;
    QTest::newRow("site down") << "dead" << "Down" << "Down" << QColor() << false;
}

void OnlineStartPageTest::addSiteFromLoopback()
{
    QFETCH(QString, address);
    QFETCH(QString, typedTitle);
    QFETCH(QString, title);
    QFETCH(QColor, picture);
    QFETCH(bool, unwritable);
    const QString folder = AppPaths::dataPath(QStringLiteral("/image/urlicon"));
    if (unwritable) {
        // A file where the picture folder belongs: no picture can be written.
        QDir(folder).removeRecursively();
        // The parent folder is made so that a plain file can take the picture folder's place;
        // creating the folder or a file in it then fails.
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        QVERIFY(TestEnv::writeAll(folder, "not a folder"));
    }
    const QString typed = address == QLatin1String("dead") ? QStringLiteral("127.0.0.1:%1/").arg(NginxServer::deadPort())
                                                           : m_server.url(address).mid(7); // typed without "http://"
    OnlineBottomWidget area;
    const int before = area.tiles().size();
    OnlineUsuallyWebItem* adder = area.tiles().last();
    // Goes past the dialog, which has its own test, straight to what follows an accepted one.
    adder->AddWebWith(typed, typedTitle);
    // A fresh add tile at once, the new site loading in the former one.
    QCOMPARE(area.tiles().size(), before + 1);
    QVERIFY(area.tiles().last()->url().isEmpty());
    QCOMPARE(adder->url(), QStringLiteral("http://") + typed);
    QVERIFY(adder->isLoading());
    // The tile deletes this view by itself, so only a guarded pointer may be kept across the wait.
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
    // Read once the site is saved and kept to the end, as the count that the later checks start
    // from.
    BookmarkRecord record(m_list);
    // A new site goes to the end of the list, and the tile's own record equals the stored one in
    // all that the comparison covers.
    QCOMPARE(record.GetBookmarkInfo(record.GetBookmarkListCount() - 1), saved);
    QVERIFY(adder->thumbnailShown());
    // No page-icon store is kept (it would record every page visited): the
    // one picture is all that is saved.
    QVERIFY(QWebSettings::iconDatabasePath().isEmpty());
    QVERIFY(!QFileInfo::exists(AppPaths::dataPath(QStringLiteral("/webicons"))));
    if (picture.isValid()) {
        QVERIFY2(QFileInfo(saved.icon).isFile(), qPrintable(saved.icon));
        QCOMPARE(QFileInfo(saved.icon).absolutePath(), QDir::cleanPath(AppPaths::dataPath(QStringLiteral("/image/urlicon"))));
        // Exactly one file may be in the folder, so neither a second size nor a leftover is
        // written.
        QCOMPARE(QDir(QFileInfo(saved.icon).absolutePath()).entryList(QDir::Files), QStringList{QFileInfo(saved.icon).fileName()});
        const QImage image(saved.icon);
        QVERIFY(image.width() <= 96 && image.height() <= 96);
        // The centre pixel is far from the edges, where scaling could mix colours.
        QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2).rgb(), picture.rgb());
        QCOMPARE(adder->thumbnailPath(), saved.icon);
    } else if (unwritable) {
        // The site keeps its picture's path all the same; the tile shows the
        // fallback until a picture stands there.
        QCOMPARE(saved.icon, OnlineRules::userIconPath(title, saved.url));
        QVERIFY(!QFileInfo(saved.icon).isFile());
        QCOMPARE(adder->thumbnailPath(), AppPaths::resource(QStringLiteral("/image/web_icon_nothing.png")));
        QFile::remove(folder);
    } else {
        // A site that gave no picture stores no path at all, unlike the case above, where a
        // picture was found but could not be written.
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
    // Two tiles were closed, so exactly two entries are gone.
    QCOMPARE(after.GetBookmarkListCount(), record.GetBookmarkListCount() - 2);
}

void OnlineStartPageTest::shortAddressAddsNothing()
{
    OnlineBottomWidget area;
    const int before = area.tiles().size();
    OnlineUsuallyWebItem* adder = area.tiles().last();
    // Four characters as typed but only two without the blanks: too short for an address. The
    // typed title is kept even so.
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
    // Returns only after the dialog has closed, so opened is already settled and no wait is
    // needed, unlike in pressHeights().
    adder->ItemPress();
    QVERIFY(opened);
}

void OnlineStartPageTest::removingALoadingTileRemovesNoSite()
{
    OnlineBottomWidget area;
    const QStringList before = titlesIn(m_list);
    OnlineUsuallyWebItem* adder = area.tiles().last();
    // The slow page keeps the tile in its loading state, in which it has an address but no entry
    // in the list yet.
    adder->AddWebWith(m_server.url(QStringLiteral("veryslow/big.html")), QStringLiteral("Slow"));
    QVERIFY(adder->isLoading());
    // A click on a loading tile opens its address.
    QSignalSpy open(&area, &OnlineBottomWidget::OpenUrl);
    adder->ItemPress();
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toString(), m_server.url(QStringLiteral("veryslow/big.html")));
    QPointer<QWebView> view = adder->fetchView();
    // Closing has to end the hidden view together with the tile; a load that finished later could
    // otherwise still save the site.
    adder->OnBtnClose();
    flush();
    QVERIFY(view.isNull());
    QTest::qWait(500);
    // The tile had no entry of its own, so closing it must leave all the others, in the same
    // order.
    QCOMPARE(titlesIn(m_list), before);
}

void OnlineStartPageTest::slowSiteIsListedAfterTheLimit()
{
    // Set before the tile starts its fetch. The limits are far below the five seconds waited
    // below, so the save comes from them and not from a finished load.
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
    // The site is listed although its load never ended: the defaults and this one.
    QCOMPARE(titlesIn(m_list).size(), AppSettings::defaultFavouriteSites().size() + 1);
}

void OnlineStartPageTest::foreignTitleSurvivesARestart()
{
    // A page sets its title by script to hold U+FFFF.
    {
        OnlineBottomWidget area;
        OnlineUsuallyWebItem* adder = area.tiles().last();
        adder->AddWebWith(m_server.url(QStringLiteral("odd.html")), QString());
        QTRY_VERIFY_WITH_TIMEOUT(adder->isSaved(), 15000);
        // Only the start is compared, since the title may change where U+FFFF stood. What counts
        // is that the stored text can go into XML.
        QVERIFY(adder->title().startsWith(QLatin1String("Odd")));
        QVERIFY(ListFileStore::isXmlText(adder->savedRecord().title));
    }
    // The next start shows every site, and the next addition keeps them all.
    OnlineBottomWidget again;
    const int sites = AppSettings::defaultFavouriteSites().size() + 1;
    QCOMPARE(again.tiles().size(), sites + 1);
    // The added site is the last one before the add tile, so its index is sites - 1.
    QVERIFY(again.tiles().at(sites - 1)->title().startsWith(QLatin1String("Odd")));
    // No set-aside file means that the list was read as sound. Had U+FFFF been written, the whole
    // list would have been lost to the next start.
    QVERIFY(!QFileInfo::exists(m_list + QStringLiteral(".bad")));
    OnlineUsuallyWebItem* adder = again.tiles().last();
    adder->AddWebWith(m_server.url(QStringLiteral("site.html")), QStringLiteral("Second"));
    QTRY_VERIFY_WITH_TIMEOUT(adder->isSaved(), 15000);
    QCOMPARE(titlesIn(m_list).size(), sites + 1);
}

void OnlineStartPageTest::nonWebTileOpensNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opens");
    QTest::newRow("web address") << "https://ok.example/" << true;
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("script") << "javascript:alert(1)" << false;
    QTest::newRow("blank page") << "about:blank" << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1/a.mp4" << false;
    QTest::newRow("no host") << "http://" << false;
}

void OnlineStartPageTest::nonWebTileOpensNothing()
{
    QFETCH(QString, address);
    QFETCH(bool, opens);
    // The list is built as a document, so that characters special to XML are escaped and the
    // address reaches the tile as given.
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("List"));
    doc.appendChild(root);
    QDomElement item = doc.createElement(QStringLiteral("item"));
    item.setAttribute(QStringLiteral("url"), address);
    item.setAttribute(QStringLiteral("title"), QStringLiteral("Site"));
    root.appendChild(item);
    QVERIFY(TestEnv::writeAll(m_list, doc.toByteArray()));
    OnlineBottomWidget area;
    // The site and the add tile: a refused address is still shown, and only the click on it opens
    // nothing.
    QCOMPARE(area.tiles().size(), 2);
    QSignalSpy open(&area, &OnlineBottomWidget::OpenUrl);
    QTest::mouseClick(area.tiles().first(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 50));
    QCOMPARE(open.count(), opens ? 1 : 0);
}

void OnlineStartPageTest::storedPictureOutsideIsNotOpened_data()
{
    QTest::addColumn<QString>("icon"); // "<own>" is the data folder's site-picture folder
    QTest::addColumn<bool>("shown");   // the stored picture itself, or the fallback
    QTest::newRow("own picture") << "<own>/good.png" << true;
    QTest::newRow("system file") << "/etc/passwd" << false;
    // The link's own path is inside the folder and only its target is not, so comparing the stored
    // path alone would let it through.
    QTest::newRow("link out of the folder") << "<own>/link.png" << false;
    QTest::newRow("not a picture") << "<own>/garbage.png" << false;
    // Opening a fifo for reading waits until something writes to it, so a tile that tried would
    // hang the start page.
    QTest::newRow("fifo") << "<own>/fifo.png" << false;
}

void OnlineStartPageTest::storedPictureOutsideIsNotOpened()
{
    QFETCH(QString, icon);
    QFETCH(bool, shown);
    const QString own = AppPaths::dataPath(QStringLiteral("/image/urlicon"));
    QVERIFY(QDir().mkpath(own));
    QVERIFY(TestEnv::writeAll(own + QStringLiteral("/good.png"), pngBytes(QSize(40, 40), Qt::green)));
    QVERIFY(TestEnv::writeAll(own + QStringLiteral("/garbage.png"), QByteArray(300, 'g')));
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), own + QStringLiteral("/link.png")));
    QCOMPARE(::mkfifo(QFile::encodeName(own + QStringLiteral("/fifo.png")).constData(), 0600), 0);
    icon.replace(QLatin1String("<own>"), own);
    // Written before the page is built, so the start page finds a list and shows this site instead
    // of the defaults.
    BookmarkRecord(m_list).AddBookmark({QStringLiteral("https://site.example/"), QStringLiteral("Site"), icon});

    OnlineBottomWidget area;
    OnlineUsuallyWebItem* tile = area.tiles().first();
    QVERIFY(tile->thumbnailShown());
    QCOMPARE(tile->thumbnailPath(), shown ? icon : AppPaths::resource(QStringLiteral("/image/web_icon_nothing.png")));
    // The fallback is a real picture too, so the tile has something to draw in each row.
    QVERIFY(tile->findChild<RoundRectImageWidget*>()->hasPixmap());
}

void OnlineStartPageTest::startPageHoldsAtMost500Sites()
{
    QByteArray xml("<List>");
    // Twenty more than the page holds, numbered from S0, so the last tile shows which ones were
    // kept.
    for (int i = 0; i < 520; ++i)
        xml += QStringLiteral("<item url='https://s%1.example/' title='S%1'/>").arg(i).toUtf8();
    xml += "</List>";
    QVERIFY(TestEnv::writeAll(m_list, xml));
    // The cache is emptied first, so the pictures found in it below were put there by this page.
    PictureCache::clear();
    OnlineBottomWidget area;
    QList<OnlineUsuallyWebItem*> tiles = area.tiles();
    // Full: no add tile.
    QCOMPARE(tiles.size(), BookmarkRecord::kMaxSites);
    // The tiles' pictures are decoded once, for all of them.
    for (const char* picture : {"/image/add_btn.png", "/image/bottom_selectbg.png", "/image/selectbg.png",
                                "/image/urlitem_top.png", "/image/web_icon_nothing.png"})
        QVERIFY2(PictureCache::contains(AppPaths::resource(QLatin1String(picture))), picture);
    // The first 500 are shown, S0 to S499; the rest of the file is left out.
    QCOMPARE(tiles.last()->title(), QStringLiteral("S499"));
    QVERIFY(!tiles.last()->url().isEmpty());
    // A removal makes room: the add tile comes back.
    tiles.first()->OnBtnClose();
    flush();
    tiles = area.tiles();
    // The count stays the same, but it is now 499 sites and the add tile. None of the twenty left
    // out moves up into the free place.
    QCOMPARE(tiles.size(), BookmarkRecord::kMaxSites);
    QVERIFY(tiles.last()->url().isEmpty());
    QVERIFY(!tiles.last()->thumbnailShown());
    // Taking it into use fills the page again.
    tiles.last()->AddWebWith(m_server.url(QStringLiteral("site.html")), QStringLiteral("Last"));
    QCOMPARE(area.tiles().size(), BookmarkRecord::kMaxSites);
    // With 500 sites again no fresh add tile follows, unlike in addSiteFromLoopback(), where the
    // count grows by one.
    QVERIFY(!area.tiles().last()->url().isEmpty());
}

REELKIT_TEST_MAIN(OnlineStartPageTest)
#include "tst_online_startpage.moc"
