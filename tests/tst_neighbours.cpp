// The player window, the library pages and the browser pieces that the
// application shell drives: the player singleton, the Downloaded and Converted
// list files, the tab strip (null pages included), the toolbar's address
// completion, the start page and the download tip.
#include "apppaths.h"
#include "testenv.h"

#include "appsettings.h"
#include "convertedwidget.h"
#include "downloadedwidget.h"
#include "downtipdialog.h"
#include "medialistfile.h"
#include "onlinebottomwidget.h"
#include "onlineheadtabwidget.h"
#include "onlineheadtoolwidget.h"
#include "onlineusuallywebitem.h"
#include "onlinewebwidget.h"
#include "onlingtabbutton.h"
#include "playerwidget.h"
#include "playlistwidget.h"
#include "ui_playerwidget.h"
#include "qimagebutton.h"
#include "qovanutil.h"

#include <QApplication>
#include <QDomDocument>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebSettings>
#include <QWebView>
#include <functional>

namespace {

// Items of a list file as "filepath|url" ("filepath" alone when the item has
// no url attribute); null when the file is missing or unparsable.
QStringList listedItems(const QString& path)
{
    // A list that parses but holds no item gives the same empty result as a missing file, so tests
    // that care about the difference ask QFile::exists() as well.
    QDomDocument doc;
    if (!doc.setContent(TestEnv::readAll(path)))
        return QStringList();
    QStringList items;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item"))) {
        // An empty url attribute gives "path|" with the bar at its end, an absent one gives just
        // the path. This lets a comparison notice an attribute that is written where it does not
        // belong, or left out where it does.
        items << (e.hasAttribute(QStringLiteral("url")) ? e.attribute(QStringLiteral("filepath")) + QLatin1Char('|') + e.attribute(QStringLiteral("url"))
                                                        : e.attribute(QStringLiteral("filepath")));
    }
    return items;
}

// Either library page behind one face, so both run through the same cases.
struct LibraryPage {
    bool downloaded = true;
    std::unique_ptr<QWidget> widget;
    QStringList log; // "count:N" and "change", in the order they were sent

    // The signals are connected before init() is called, so the count sent while loading is logged
    // too. The lambdas hold this, so the object must stay where it was built and not be moved.
    explicit LibraryPage(bool isDownloaded)
        : downloaded(isDownloaded)
    {
        if (downloaded) {
            auto* page = new DownloadedWidget;
            QObject::connect(page, &DownloadedWidget::emitDownedCount, [this](int n) { log << QStringLiteral("count:%1").arg(n); });
            QObject::connect(page, &DownloadedWidget::emitChangeShowWindow, [this] { log << QStringLiteral("change"); });
            widget.reset(page);
        } else {
            auto* page = new ConvertedWidget;
            QObject::connect(page, &ConvertedWidget::emitConvertCount, [this](int n) { log << QStringLiteral("count:%1").arg(n); });
            QObject::connect(page, &ConvertedWidget::emitChangeShowWindow, [this] { log << QStringLiteral("change"); });
            widget.reset(page);
        }
    }
    // The cast is unchecked and valid only while downloaded is true; c() is its counterpart for
    // false. The helpers below look at the flag before they use either.
    DownloadedWidget* d() const { return static_cast<DownloadedWidget*>(widget.get()); }
    ConvertedWidget* c() const { return static_cast<ConvertedWidget*>(widget.get()); }
    void init() { downloaded ? d()->InitVideoConbarList() : c()->InitVideoList(); }
    // The Converted page takes no address, so url is dropped there, just as item() leaves it out
    // of the expected text.
    void add(const QString& path, const QString& url) { downloaded ? d()->addNewItemBar(path, url) : c()->AddNewItemBar(path); }
    QStringList paths() const { return downloaded ? d()->filePaths() : c()->filePaths(); }
    QString listFile() const
    {
        return AppPaths::dataFile(downloaded ? AppPaths::DataFile::DownloadedList : AppPaths::DataFile::ConvertedList);
    }
    // What listedItems() gives for a path and an address on this page.
    QString item(const QString& path, const QString& url = QString()) const
    {
        return downloaded ? path + QLatin1Char('|') + url : path;
    }
};

// The default content is not playable. Its users need a file that exists under a given name, not
// one that can be decoded.
QString makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content = QByteArray("media"))
{
    const QString path = dir.filePath(name);
    TestEnv::writeAll(path, content);
    return path;
}

} // namespace

// Runs the shell's neighbours as separate pieces, without the shell itself. The player and the
// toolbar are singletons that live on from one test to the next, so a test that depends on a clean
// one deletes it, or first plants a value whose disappearance it can see. The library cases run
// over both pages through LibraryPage and compare three things: the paths held, the signals in
// order and the list file on disk.
class NeighboursTest : public QObject
{
    Q_OBJECT
private slots:
    void init();

    // Player window.
    void playerIsOneHiddenParentlessWindow();
    void playerDeletionLeavesNoDanglingPointer();

    // Library pages and their list files.
    void listRoundTrip_data();
    void listRoundTrip();
    void missingFilesDroppedAtStart_data();
    void missingFilesDroppedAtStart();
    void corruptListMovedAside_data();
    void corruptListMovedAside();
    void appendToCorruptListKeepsIt();
    void unreadableListLeftAlone();
    void dropLeavesOutListedPaths();
    void unstorablePathRefused();

    // Browser.
    void addressCompletion_data();
    void addressCompletion();
    void toolbarSingletonClearedOnDeletion();
    void tabStripStartsWithOneEmptyTab();
    void tabStripSelectionAndCloseOrder();
    void tabStripClosingTheOnlyTab();
    void tabStripCopesWithDeletedPages();
    void startPageTilesAndHiding();
    void downloadTipPassesOnlyWebAddresses_data();
    void downloadTipPassesOnlyWebAddresses();
    void pageKeepsPluginsOff();

private:
    // One folder for the whole run, removed with the test object. The test functions share it, so
    // each uses file names of its own.
    QTemporaryDir m_media;
};

// Called before every data row as well, not just once per function. The library tests rely on it:
// they expect count:0 from a first load, which holds only when no list file is left from the row
// before.
void NeighboursTest::init()
{
    TestEnv::freshResources();
}

// ------------------------------------------------------------------ player

void NeighboursTest::playerIsOneHiddenParentlessWindow()
{
    PlayerWidget* player = PlayerWidget::GetPlayer();
    QVERIFY(player);
    QCOMPARE(PlayerWidget::GetPlayer(), player);
    QVERIFY(!player->parentWidget());
    QVERIFY(player->isWindow());
    QVERIFY(player->isHidden());

    // Handing a file over lists it once and does not show the window.
    const QString a = makeFile(m_media, QStringLiteral("clip-a.mp4"));
    const QString b = makeFile(m_media, QStringLiteral("clip-b.mp4"));
    player->StartPlayVideo(a);
    player->StartPlayVideo(b);
    // The third request repeats the first file. It becomes the current one again but gets no
    // second entry, so three requests leave two items. The count also needs a player that no
    // earlier test has handed files to.
    player->StartPlayVideo(a);
    // The files are not media: nothing plays, but the list keeps them once.
    auto* list = player->form()->m_playListWidget;
    QVERIFY(list);
    QCOMPARE(list->currentPath(), a);
    QCOMPARE(list->items().size(), 2);
    QVERIFY(player->isHidden());
}

void NeighboursTest::playerDeletionLeavesNoDanglingPointer()
{
    PlayerWidget* first = PlayerWidget::GetPlayer();
    // Gives the first window a current file, so that the empty one found later proves a new
    // window.
    first->StartPlayVideo(makeFile(m_media, QStringLiteral("clip-c.mp4")));
    QPointer<PlayerWidget> guard(first);
    delete first;
    QVERIFY(guard.isNull());

    // A later request gets a live, fresh window, never the deleted one.
    PlayerWidget* again = PlayerWidget::GetPlayer();
    // The new pointer is not compared with the old one, because the allocator may hand out the
    // same address again. The fresh state is what tells the windows apart.
    QVERIFY(again);
    QVERIFY(again->currentFile().isEmpty());
    QVERIFY(again->isHidden());
    QCOMPARE(PlayerWidget::GetPlayer(), again);
}

// ------------------------------------------------------------------ library

void NeighboursTest::listRoundTrip_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("Downloaded") << true;
    QTest::newRow("Converted") << false;
}

void NeighboursTest::listRoundTrip()
{
    QFETCH(bool, downloaded);
    const QString a = makeFile(m_media, QStringLiteral("first clip.mp4"), QByteArray(2048, 'x'));
    // Accents, a symbol outside Latin-1, an ampersand and angle brackets: the name must survive
    // both the UTF-8 encoding and the escaping within an XML attribute.
    const QString b = makeFile(m_media, QStringLiteral("Ünïcødé ✓ & <b>.mkv"));

    {
        // The inner block destroys this page before a second one loads the list, as a restart
        // would; nothing but the file connects the two.
        LibraryPage page(downloaded);
        page.init();
        QCOMPARE(page.log, QStringList{QStringLiteral("count:0")});
        // Loading with no list present must not create one; the file comes with the first item.
        QVERIFY(!QFile::exists(page.listFile()));

        page.add(a, QStringLiteral("https://videos.example/watch?v=1&t=2"));
        page.add(b, QString());
        // The count goes first, the page/placeholder switch only for the first row.
        QCOMPARE(page.log, (QStringList{QStringLiteral("count:0"), QStringLiteral("count:1"), QStringLiteral("change"),
                                        QStringLiteral("count:2")}));
        QCOMPARE(page.paths(), (QStringList{a, b}));

        QCOMPARE(listedItems(page.listFile()),
                 (QStringList{page.item(a, QStringLiteral("https://videos.example/watch?v=1&t=2")), page.item(b)}));
        // The raw bytes are checked here because a parser accepts any indentation, quoting or
        // escaping and would hide a change in the file's format.
        const QByteArray text = TestEnv::readAll(page.listFile());
        QVERIFY2(text.contains("\n    <item "), text.constData());
        QVERIFY(text.startsWith("<?xml version='1.0'?>"));
        // The expected text stops before the closing bracket of the tag-like name: XML allows that
        // character unescaped in an attribute, so either form passes.
        QVERIFY(text.contains(QStringLiteral("Ünïcødé ✓ &amp; &lt;b").toUtf8()));
    }

    // A new run reads the list back in file order; the load sends only the count.
    LibraryPage again(downloaded);
    again.init();
    QCOMPARE(again.paths(), (QStringList{a, b}));
    // No "change" here, unlike when the first row is added by hand.
    QCOMPARE(again.log, QStringList{QStringLiteral("count:2")});
    if (downloaded)
        QCOMPARE(again.d()->rowCount(), 2);
}

void NeighboursTest::missingFilesDroppedAtStart_data()
{
    // The call runs inside this function's own data phase, so it fills the current table with the
    // same two rows.
    listRoundTrip_data();
}

void NeighboursTest::missingFilesDroppedAtStart()
{
    QFETCH(bool, downloaded);
    const QString a = makeFile(m_media, QStringLiteral("kept-a.mp4"));
    const QString b = makeFile(m_media, QStringLiteral("kept-b.mp4"));
    const QString gone = m_media.filePath(QStringLiteral("gone.mp4"));
    LibraryPage page(downloaded);
    // The blank before the attribute is part of the string. For the Converted page both strings
    // are empty, so its items have no url attribute at all.
    const QString urlA = downloaded ? QStringLiteral(" url=\"https://a.example/\"") : QString();
    const QString noUrl = downloaded ? QStringLiteral(" url=\"\"") : QString();
    // Five items: two files that exist, a missing file, one without a path and one naming the
    // media folder, which exists but is no file. The arg() overload with several values replaces
    // them in one pass, so a percent sign with a digit inside a path is not taken for a
    // placeholder.
    const QByteArray xml = QStringLiteral(
        "<?xml version='1.0'?>\n<List>\n"
        "    <item filepath=\"%1\"%5/>\n"
        "    <item filepath=\"%2\"%6/>\n"
        "    <note keep=\"yes\"/>\n"
        "    <item%6/>\n"
        "    <item filepath=\"%3\"%6/>\n"
        "    <item filepath=\"%4\"%6/>\n"
        "</List>\n").arg(a, gone, b, m_media.path(), urlA, noUrl).toUtf8();
    QVERIFY(TestEnv::writeAll(page.listFile(), xml));

    page.init();
    QCOMPARE(page.paths(), (QStringList{a, b}));
    // One count for the whole load. The dropped items are never counted, not even for a moment.
    QCOMPARE(page.log, QStringList{QStringLiteral("count:2")});
    // Items of missing files (and of a folder, and without a path) leave the
    // file; other elements stay.
    QCOMPARE(listedItems(page.listFile()), (QStringList{page.item(a, downloaded ? QStringLiteral("https://a.example/") : QString()), page.item(b)}));
    QVERIFY(TestEnv::readAll(page.listFile()).contains("<note keep=\"yes\"/>"));
}

void NeighboursTest::corruptListMovedAside_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("Downloaded, truncated") << true << QByteArray("<?xml version='1.0'?>\n<List>\n    <item filepath=\"/x.mp4\" url=\"\"/>\n    <item fil");
    QTest::newRow("Downloaded, not XML") << true << QByteArray("this is not a list \x01\x02");
    QTest::newRow("Converted, truncated") << false << QByteArray("<List><item filepath=\"/x.mp4\"/>");
    // The length is given because the data contains null bytes; without it the array would end
    // after the first two.
    QTest::newRow("Converted, binary") << false << QByteArray("\xff\xfe\x00<\x00L\x00", 7);
}

void NeighboursTest::corruptListMovedAside()
{
    QFETCH(bool, downloaded);
    QFETCH(QByteArray, content);
    LibraryPage page(downloaded);
    QVERIFY(TestEnv::writeAll(page.listFile(), content));
    const QString aside = page.listFile() + QStringLiteral(".bad");
    // Takes the first name the move would use. The damaged list has to go to .bad.1, and the older
    // one must keep its content.
    QVERIFY(TestEnv::writeAll(aside, "an older unreadable list"));

    page.init();
    // Nothing is rescued from a damaged list, not even the item that is still complete in the
    // truncated cases.
    QCOMPARE(page.paths(), QStringList());
    QCOMPARE(page.log, QStringList{QStringLiteral("count:0")});
    // Never deleted: moved aside under a free name, byte for byte.
    QVERIFY(!QFile::exists(page.listFile()));
    QCOMPARE(TestEnv::readAll(aside), QByteArray("an older unreadable list"));
    QCOMPARE(TestEnv::readAll(aside + QStringLiteral(".1")), content);

    // The list goes on in a new file.
    const QString a = makeFile(m_media, QStringLiteral("after.mp4"));
    page.add(a, QString());
    // The page must not keep refusing to write after a bad load: the next item starts a new list
    // holding that item alone.
    QCOMPARE(listedItems(page.listFile()), QStringList{page.item(a)});
    QCOMPARE(TestEnv::readAll(aside + QStringLiteral(".1")), content);
}

void NeighboursTest::appendToCorruptListKeepsIt()
{
    // A damaged file met by an append (no load first) is kept aside too.
    const QString path = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
    QVERIFY(TestEnv::writeAll(path, "<List><item filepath='/old.mp4' url=''/"));
    MediaListFile list(path, true);
    // The append succeeds although the old content cannot be parsed. The new list starts with this
    // one item, and the old bytes wait under .bad.
    QVERIFY(list.append(QStringLiteral("/new.mp4"), QStringLiteral("https://n.example/")));
    QCOMPARE(listedItems(path), QStringList{QStringLiteral("/new.mp4|https://n.example/")});
    QCOMPARE(TestEnv::readAll(path + QStringLiteral(".bad")), QByteArray("<List><item filepath='/old.mp4' url=''/"));
}

void NeighboursTest::unreadableListLeftAlone()
{
    // An unreadable file is left alone and nothing is written over it.
    const QString path = AppPaths::dataFile(AppPaths::DataFile::ConvertedList);
    MediaListFile list(path, false);
    QVERIFY(TestEnv::writeAll(path, "<List/>"));
    // Only writing stays allowed, so an append that did not check its read would go through and
    // replace the list. This is a different case from damaged content: what the file holds is
    // unknown, so it is not moved aside either.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    // Some accounts and file systems read the file in spite of its permissions. The case cannot be
    // set up there, so it is skipped and not reported as passed.
    if (QFile(path).open(QIODevice::ReadOnly))
        QSKIP("running with privileges that read any file");
    QVERIFY(!list.append(QStringLiteral("/other.mp4")));
    // Reading is allowed again so that the next line can compare the content.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(TestEnv::readAll(path), QByteArray("<List/>"));
}

void NeighboursTest::dropLeavesOutListedPaths()
{
    const QString a = makeFile(m_media, QStringLiteral("drop-a.mp4"));
    const QString c = makeFile(m_media, QStringLiteral("drop-c.mp4"));
    // Differs from drop-a.mp4 in case only. Paths are compared as text, so it counts as another
    // one, even on a file system where both would open the same file.
    const QString upper = m_media.filePath(QStringLiteral("DROP-A.mp4"));
    LibraryPage page(true);
    page.init();

    page.d()->AddDragFiles({a});
    // Only a is listed when this drop begins, so both of its mentions fall out. c passes twice and
    // the capital form once, which gives a, c, c, upper and the counts 2, 3 and 4.
    page.d()->AddDragFiles({a, c, c, upper, a});
    // Already listed paths are left out (exactly, case counts); repeats within
    // one drop of a path not yet listed are all kept.
    QCOMPARE(page.paths(), (QStringList{a, c, c, upper}));
    QCOMPARE(page.log, (QStringList{QStringLiteral("count:0"), QStringLiteral("count:1"), QStringLiteral("change"),
                                    QStringLiteral("count:2"), QStringLiteral("count:3"), QStringLiteral("count:4")}));
    // Dropped files have no address, but their items still carry an empty url attribute, hence the
    // bar at the end.
    QCOMPARE(listedItems(page.listFile()), (QStringList{a + "|", c + "|", c + "|", upper + "|"}));
}

void NeighboursTest::unstorablePathRefused()
{
    LibraryPage page(true);
    page.init();
    const QString a = makeFile(m_media, QStringLiteral("fine.mp4"));
    page.add(a, QString());
    // Taken after one good item, so the comparison shows that a refused path does not touch the
    // file at all.
    const QByteArray before = TestEnv::readAll(page.listFile());

    // A control character would make the whole list unreadable next time.
    page.add(m_media.filePath(QStringLiteral("bad\x01name.mp4")), QString());
    // An address does not make up for an empty path.
    page.add(QString(), QStringLiteral("https://x.example/"));
    QCOMPARE(page.paths(), QStringList{a});
    QCOMPARE(TestEnv::readAll(page.listFile()), before);
    // The refused items send nothing; the log ends with the signals of the one accepted file.
    QCOMPARE(page.log, (QStringList{QStringLiteral("count:0"), QStringLiteral("count:1"), QStringLiteral("change")}));
}

// ------------------------------------------------------------------ browser

void NeighboursTest::addressCompletion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // null: nothing is sent
    QTest::newRow("empty") << "" << QString();
    QTest::newRow("two characters") << "ab" << QString();
    // The blanks are cut off before the length is judged, so six typed characters count as two and
    // nothing is sent.
    QTest::newRow("two between blanks") << "  ab  " << QString();
    QTest::newRow("www") << "www.example.com" << "http://www.example.com";
    // The prefix is recognised in any case, but the address itself keeps the letters as typed.
    QTest::newRow("WWW capitals") << "WWW.Example.com" << "http://WWW.Example.com";
    QTest::newRow("//www") << "//www.example.com/a" << "http://www.example.com/a";
    // A leading dot is taken as a missing www, which goes in front of it together with the scheme.
    QTest::newRow("leading dot") << ".example.com" << "http://www.example.com";
    QTest::newRow("http kept") << "http://example.com/" << "http://example.com/";
    QTest::newRow("HTTPS kept") << "HTTPS://example.com/" << "HTTPS://example.com/";
    QTest::newRow("bare host") << "example.com" << "http://example.com";
    // Only a scheme at the very start counts; one inside the query does not stop the completion.
    QTest::newRow("scheme only later") << "example.com/?to=http://x" << "http://example.com/?to=http://x";
    QTest::newRow("other scheme") << "ftp://host/file" << "http://ftp://host/file";
    // Anything but http and https gets the http prefix. A local file address thereby becomes a web
    // address with an odd host, and no longer names a file on this machine.
    QTest::newRow("local file") << "file:///etc/passwd" << "http://file:///etc/passwd";
    QTest::newRow("pasted with blanks") << "  www.example.com\t" << "http://www.example.com";
}

void NeighboursTest::addressCompletion()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(nullptr);
    QSignalSpy spy(tool, &OnlineHeadToolWidget::emitLoadUrl);
    // Found by object name, so renaming the widget in its form makes this null and the check below
    // fails.
    auto* line = tool->findChild<QLineEdit*>(QStringLiteral("m_lineEdit"));
    QVERIFY(line);

    // Return in the address line and Go do the same.
    line->setText(typed);
    QTest::keyClick(line, Qt::Key_Return);
    // Sets the text again, so that Go starts from the same input whatever Return may have done to
    // the line.
    tool->setLineEditUrl(typed);
    QTest::mouseClick(tool->findChild<QImageButton*>(QStringLiteral("m_btnGoUrl")), Qt::LeftButton);
    // A null string in the table means that nothing is to be sent. Otherwise two signals are due,
    // one for Return and one for Go, with equal addresses.
    if (sent.isNull()) {
        QCOMPARE(spy.count(), 0);
    } else {
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toString(), sent);
        QCOMPARE(spy.at(1).at(0).toString(), sent);
    }
    // The line keeps what the user typed.
    QCOMPARE(tool->GetLineEditUrl(), typed);
}

void NeighboursTest::toolbarSingletonClearedOnDeletion()
{
    QWidget first, second;
    OnlineHeadToolWidget* existing = OnlineHeadToolWidget::GetToolWidget(nullptr);
    // Drops the instance an earlier test may have left; otherwise the next call would return that
    // one and its parent would not be &first.
    delete existing;
    OnlineHeadToolWidget* tool = OnlineHeadToolWidget::GetToolWidget(&first);
    QCOMPARE(tool->parentWidget(), &first);
    // The parent matters only for the call that creates the toolbar. A later call with another
    // parent returns the same one and does not move it.
    QCOMPARE(OnlineHeadToolWidget::GetToolWidget(&second), tool);
    QCOMPARE(tool->parentWidget(), &first);

    // Deleted with its parent: the next call makes a new one instead of
    // handing out the dead one.
    QPointer<OnlineHeadToolWidget> guard(tool);
    tool->setLineEditUrl(QStringLiteral("https://old.example/"));
    delete tool;
    QVERIFY(guard.isNull());
    // Made without a parent, so it outlives this function's two local widgets and remains usable
    // for the tests that follow.
    OnlineHeadToolWidget* fresh = OnlineHeadToolWidget::GetToolWidget(nullptr);
    QVERIFY(fresh->GetLineEditUrl().isEmpty());
    QVERIFY(!fresh->parentWidget());
}

void NeighboursTest::tabStripStartsWithOneEmptyTab()
{
    // Leaves an address in the shared toolbar, so that the empty line found below can only come
    // from creating the strip.
    OnlineHeadToolWidget::GetToolWidget(nullptr)->setLineEditUrl(QStringLiteral("https://left.over/"));
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    QCOMPARE(strip->tabCount(), 1);
    OnlingTabButton* tab = strip->getBtnWebTab();
    QVERIFY(tab);
    QCOMPARE(tab, strip->tabAt(0));
    QCOMPARE(tab->getCaption(), QStringLiteral("New Tab"));
    QCOMPARE(tab->getBtnState(), QlingTabBtnSelected);
    QVERIFY(!tab->getWidget());
    QVERIFY(OnlineHeadToolWidget::GetToolWidget(nullptr)->GetLineEditUrl().isEmpty());
    host.resize(666, 30);
    strip->resize(666, 30);
    host.show();
    // isHidden() asks whether the button itself was hidden, whatever the state of its parents, so
    // it cannot pass just because the host is not on screen.
    QVERIFY(strip->findChild<QImageButton*>(QStringLiteral("m_btnLeft"))->isHidden());
    QVERIFY(strip->findChild<QImageButton*>(QStringLiteral("m_btnRight"))->isHidden());
}

void NeighboursTest::tabStripSelectionAndCloseOrder()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    QWidget pageA, pageB, pageC;
    // One list for both signals, because their order relative to each other matters; two spies
    // would lose it.
    QList<QPair<QString, QWidget*>> events;
    connect(strip, &OnlineHeadTabWidget::emitTabChange, this, [&](QWidget* p) { events.append({QStringLiteral("change"), p}); });
    connect(strip, &OnlineHeadTabWidget::emitTabClose, this, [&](QWidget* p) { events.append({QStringLiteral("close"), p}); });

    // New tabs are selected and announced with their pages; "+" with null.
    strip->addNewTab(QUrl(QStringLiteral("https://a.example/")), &pageA);
    strip->addNewTab(QUrl(QStringLiteral("https://b.example/")), &pageB);
    QTest::mouseClick(strip->findChild<QImageButton*>(QStringLiteral("m_btnNewTab")), Qt::LeftButton);
    strip->addNewTab(QUrl(QStringLiteral("https://c.example/")), &pageC);
    // The strip now holds the initial empty tab, A, B, the empty tab from the button, and C, at
    // positions 0 to 4. The indexes below refer to this order.
    QCOMPARE(strip->tabCount(), 5);
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", &pageA}, {"change", &pageB}, {"change", nullptr}, {"change", &pageC}}));
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(4));
    QVERIFY(!strip->findChild<QImageButton*>(QStringLiteral("m_btnRight"))->isEnabled());
    QVERIFY(strip->findChild<QImageButton*>(QStringLiteral("m_btnLeft"))->isEnabled());

    // A left press on another tab selects it; on the selected one it sends nothing.
    events.clear();
    QTest::mousePress(strip->tabAt(1), Qt::LeftButton);
    QTest::mousePress(strip->tabAt(1), Qt::LeftButton);
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", &pageA}}));
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(1));
    QCOMPARE(strip->tabAt(4)->getBtnState(), QlingTabBtnNormal);

    // Closing the selected tab selects its left neighbour; the host hears of
    // the new page before the close.
    events.clear();
    // The pointer is kept because the button leaves the strip on closing but is deleted later, so
    // it can still be asked for its page afterwards.
    OnlingTabButton* closing = strip->tabAt(1);
    QTest::mouseClick(closing->findChild<QImageButton*>(QStringLiteral("m_btnTabClose")), Qt::LeftButton);
    // Position 0 is the initial empty tab, so the change carries null. The order lets the host
    // show the new page before it disposes of the closed one. What remains is empty, B, empty, C.
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", nullptr}, {"close", &pageA}}));
    QCOMPARE(strip->tabCount(), 4);
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(0));
    QVERIFY(!closing->getWidget());

    // At position 0 the right neighbour takes over.
    events.clear();
    strip->tabAt(0)->OnClose();
    // The closed tab was the empty one, hence the null in its close. B moves to position 0,
    // followed by the other empty tab and C.
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"change", &pageB}, {"close", nullptr}}));
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(0));

    // Closing a tab that is not selected keeps the selection.
    events.clear();
    strip->tabAt(2)->OnClose();
    QCOMPARE(events, (QList<QPair<QString, QWidget*>>{{"close", &pageC}}));
    QCOMPARE(strip->tabCount(), 2);
    QCOMPARE(strip->getBtnWebTab(), strip->tabAt(0));
    // Carries out the pending deletions of the closed tabs now, while the strip and the pages
    // still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void NeighboursTest::tabStripClosingTheOnlyTab()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    QSignalSpy changes(strip, &OnlineHeadTabWidget::emitTabChange);
    QSignalSpy closes(strip, &OnlineHeadTabWidget::emitTabClose);

    // The only tab, empty: closing it does nothing.
    strip->getBtnWebTab()->OnClose();
    QCOMPARE(strip->tabCount(), 1);
    QCOMPARE(closes.count(), 0);

    // The only tab with a page: the tab stays, selected and empty.
    QWidget page;
    OnlingTabButton* tab = strip->getBtnWebTab();
    // Binds a page to the existing tab without going through addNewTab(), so no second tab
    // appears.
    tab->setWebWidget(&page);
    tab->TitleChange(QStringLiteral("A <b>site</b>"));
    tab->OnClose();
    QCOMPARE(strip->tabCount(), 1);
    QCOMPARE(strip->getBtnWebTab(), tab);
    QCOMPARE(tab->getBtnState(), QlingTabBtnSelected);
    QCOMPARE(closes.count(), 1);
    // The signal still names the page although the tab has let go of it, since the host needs the
    // pointer to dispose of the page.
    QCOMPARE(closes.at(0).at(0).value<QWidget*>(), &page);
    QVERIFY(!tab->getWidget());
    QCOMPARE(tab->getTitle(), QStringLiteral("New Tab"));
    QCOMPARE(tab->getCaption(), QStringLiteral("New Tab"));
    // The selected tab is the same as before, so no change is announced. A host has to react to
    // the close itself to bring back its start page.
    QCOMPARE(changes.count(), 0);
}

void NeighboursTest::tabStripCopesWithDeletedPages()
{
    QWidget host;
    auto* strip = new OnlineHeadTabWidget(&host);
    // One page is a real web page and the other a plain widget: the tab has to notice the end of
    // either kind.
    auto* pageA = new OnlineWebWidget(&host);
    auto* pageB = new QWidget(&host);
    strip->addNewTab(QUrl(QStringLiteral("https://a.example/")), pageA);
    strip->addNewTab(QUrl(QStringLiteral("https://b.example/")), pageB);
    OnlingTabButton* tabA = strip->tabAt(1);
    OnlingTabButton* tabB = strip->tabAt(2);

    // The host deletes pages (as at exit) while their tabs remain.
    delete pageA;
    delete pageB;
    QVERIFY(!tabA->getWidget());
    QVERIFY(!tabB->getWidget());

    QSignalSpy changes(strip, &OnlineHeadTabWidget::emitTabChange);
    QSignalSpy closes(strip, &OnlineHeadTabWidget::emitTabClose);
    QTest::mousePress(tabA, Qt::LeftButton);
    QCOMPARE(changes.count(), 1);
    // The tab is still selectable; it announces null and not the address of the deleted page.
    QCOMPARE(changes.at(0).at(0).value<QWidget*>(), static_cast<QWidget*>(nullptr));

    // The menu's Refresh on such a tab does nothing.
    QTest::mousePress(tabB, Qt::RightButton);
    QMetaObject::invokeMethod(strip, "OnActionRefresh");
    QMetaObject::invokeMethod(strip, "OnActionClose");
    if (auto* menu = strip->findChild<QMenu*>())
        menu->close();
    QCOMPARE(closes.count(), 1);
    QCOMPARE(closes.at(0).at(0).value<QWidget*>(), static_cast<QWidget*>(nullptr));
    // Three tabs less the closed one. Refresh closed nothing and did not touch the missing page.
    QCOMPARE(strip->tabCount(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A tab bound to no page at all behaves as an empty tab.
    strip->addNewTab(QUrl(), nullptr);
    QVERIFY(!strip->getBtnWebTab()->getWidget());
    QCOMPARE(changes.last().at(0).value<QWidget*>(), static_cast<QWidget*>(nullptr));
}

void NeighboursTest::startPageTilesAndHiding()
{
    OnlineBottomWidget area;
    QSignalSpy open(&area, &OnlineBottomWidget::OpenUrl);
    const QList<OnlineUsuallyWebItem*> tiles = area.tiles();
    QVERIFY(!tiles.isEmpty());
    // The first tile has to match the first default site, so this relies on the settings being at
    // their defaults when the test starts.
    const QString expected = AppSettings::defaultFavouriteSites().first().second;
    QTest::mouseClick(tiles.first(), Qt::LeftButton, Qt::NoModifier, QPoint(75, 50));
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toString(), expected);

    // Pages go into the same layout; showing the start page empties the address line.
    QVERIFY(area.layout());
    // The layout makes this widget a child of area. It is declared later and thus destroyed first,
    // taking itself off its parent, so area never tries to delete an object on the stack.
    QWidget page;
    area.layout()->addWidget(&page);
    area.setWebTagWidgetHide(true);
    QVERIFY(area.getWebTabWidgetHide());
    // Set while the start page is hidden, so that only the next call can be the one that empties
    // the line.
    OnlineHeadToolWidget::GetToolWidget(nullptr)->setLineEditUrl(QStringLiteral("https://x.example/"));
    area.setWebTagWidgetHide(false);
    QVERIFY(!area.getWebTabWidgetHide());
    QVERIFY(OnlineHeadToolWidget::GetToolWidget(nullptr)->GetLineEditUrl().isEmpty());
    area.layout()->removeWidget(&page);
}

void NeighboursTest::downloadTipPassesOnlyWebAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("passed");
    QTest::newRow("https") << "https://videos.example/watch?v=1" << true;
    QTest::newRow("http") << "http://127.0.0.1:8080/a.mp4" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("local file") << "file:///etc/passwd" << false;
    QTest::newRow("ftp") << "ftp://files.example/a.mp4" << false;
    QTest::newRow("javascript") << "javascript:alert(1)" << false;
    // The scheme is right but the host is empty, so looking at the scheme alone would let it
    // through.
    QTest::newRow("no host") << "http:///a.mp4" << false;
    QTest::newRow("relative") << "/watch?v=1" << false;
}

void NeighboursTest::downloadTipPassesOnlyWebAddresses()
{
    QFETCH(QString, address);
    QFETCH(bool, passed);
    OnlineWebWidget page;
    QSignalSpy down(&page, &OnlineWebWidget::emitDownUrl);
    DownTipDialog* tip = page.downTip();
    QVERIFY(tip);
    QVERIFY(tip->isHidden());
    QVERIFY(!tip->isWindow());
    tip->setUrl(address);
    // The click is sent straight to the button, so it works although the tip is hidden. This
    // exercises the check made on clicking, whatever the page does to decide when the tip appears.
    QTest::mouseClick(tip->findChild<QImageButton*>(QStringLiteral("m_btnTipDown")), Qt::LeftButton);
    QCOMPARE(down.count(), passed ? 1 : 0);
    if (passed)
        QCOMPARE(down.at(0).at(0).toString(), address);
}

void NeighboursTest::pageKeepsPluginsOff()
{
    // A page's settings fall back to the global ones where it has none of its own. With plugins on
    // globally, the page passes only if it switches them off itself.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, true);
    OnlineWebWidget page;
    QVERIFY(!page.webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    // Switched on again by hand, so that the next check shows the effect of MainWindowExit() and
    // not what the constructor set.
    page.webView()->settings()->setAttribute(QWebSettings::PluginsEnabled, true);
    page.MainWindowExit();
    QVERIFY(!page.webView()->settings()->testAttribute(QWebSettings::PluginsEnabled));
    // The global settings belong to the whole process, so the value is put back for whatever runs
    // afterwards.
    QWebSettings::globalSettings()->setAttribute(QWebSettings::PluginsEnabled, false);

    // Only web addresses are opened.
    page.loadLink(QUrl(QStringLiteral("file:///etc/passwd")));
    QVERIFY(page.webView()->url().isEmpty());
}

REELKIT_TEST_MAIN(NeighboursTest)
#include "tst_neighbours.moc"
