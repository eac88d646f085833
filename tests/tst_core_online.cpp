// The browser's window-free rules: typed addresses, the watch-page test, the
// Download tip's hit test, link resolution, site picture names, and the
// favourite-site list file.
#include "testenv.h"

#include "appsettings.h"
#include "apppaths.h"
#include "bookmarkrecord.h"
#include "onlinerules.h"

#include <QDir>
#include <QDomDocument>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

// Checks the OnlineRules functions mostly by tables, and BookmarkRecord by writing a list file,
// opening a record on it and comparing both the record and the file. init() gives every test and
// data row a fresh data folder and sets m_list to the list's path in it. After a change the tests
// open a new record or read the file, so that what they compare comes from disk and not from the
// object that made the change. The picture tests cover where icons may lie and when a removal
// deletes one.
Q_DECLARE_METATYPE(tagBookmarkInfo)

class CoreOnlineTest : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void completeAddress_data();
    void completeAddress();
    void watchPage_data();
    void watchPage();
    void resolveLink_data();
    void resolveLink();
    void tipSpot_data();
    void tipSpot();
    void userIconStaysInItsFolder();

    void readList_data();
    void readList();
    void unreadableListIsKeptAndNotOverwritten();
    void addAndDeleteKeepOrder();
    void deleteByRecord();
    void writtenFormat();
    void defaults();
    void listHoldsAtMost500Sites();
    void removedSitePictureGoesWhenUnused();
    void storedIconPath_data();
    void storedIconPath();

private:
    // Path of the favourites file, set again by init() for each data row.
    QString m_list;
};

// Runs before each data row too, so a list or picture made by one row does not reach the next.
void CoreOnlineTest::init()
{
    TestEnv::freshDataDir();
    m_list = AppPaths::dataFile(AppPaths::DataFile::Bookmarks);
}

void CoreOnlineTest::completeAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected"); // empty: nothing to open
    QTest::newRow("empty") << "" << "";
    QTest::newRow("two characters") << "ab" << "";
    // Blanks are trimmed before counting, so these six characters count as two and open nothing.
    QTest::newRow("two between blanks") << "  ab \n" << "";
    // Three characters are the least that is taken for an address.
    QTest::newRow("three characters") << "abc" << "http://abc";
    QTest::newRow("www") << "www.example.com" << "http://www.example.com";
    // www is recognised in any case, but the text is kept as typed.
    QTest::newRow("WwW any case") << "WwW.Example.com/x" << "http://WwW.Example.com/x";
    // The slashes are already there, so http: is all that goes in front.
    QTest::newRow("//www") << "//www.example.com/a" << "http://www.example.com/a";
    QTest::newRow("//WWW") << "//WWW.example.com" << "http://WWW.example.com";
    QTest::newRow("leading dot") << ".example.com" << "http://www.example.com";
    QTest::newRow("http kept") << "http://example.com/" << "http://example.com/";
    // The scheme is recognised in capitals and handed back unchanged.
    QTest::newRow("HTTPS kept") << "HTTPS://example.com/" << "HTTPS://example.com/";
    QTest::newRow("bare host") << "example.com" << "http://example.com";
    QTest::newRow("scheme only further on") << "example.com/?to=http://x" << "http://example.com/?to=http://x";
    QTest::newRow("http only in the path") << "example.com/httpdocs" << "http://example.com/httpdocs";
    QTest::newRow("other scheme") << "ftp://host/file" << "http://ftp://host/file";
    QTest::newRow("local file") << "file:///etc/passwd" << "http://file:///etc/passwd";
    QTest::newRow("blanks around") << "  www.example.com\t" << "http://www.example.com";
    // A pasted text is cut at its first line end and the rest is dropped.
    QTest::newRow("second line dropped") << "www.a.com\nwww.b.com" << "http://www.a.com";
    // U+2029 ends a paragraph in Unicode, so it cuts the text just as a newline does.
    QTest::newRow("paragraph separator") << QString("www.a.com") + QChar(0x2029) + "x" << "http://www.a.com";
}

void CoreOnlineTest::completeAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QCOMPARE(OnlineRules::completeAddress(typed), expected);
}

void CoreOnlineTest::watchPage_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("watched");
    // Taken from the settings, so the rows hold for whatever domain is set there.
    const QString domain = AppSettings::videoSiteDomain();
    QTest::newRow("www") << "https://www." + domain + "/watch?v=1" << true;
    QTest::newRow("bare domain") << "http://" + domain + "/watch?v=1" << true;
    QTest::newRow("sub-domain, capitals") << "https://M." + domain.toUpper() + "/watch" << true;
    // The domain must be in the host; here it is a folder name on another site.
    QTest::newRow("name in the path") << "https://evil.example/" + domain + "/watch" << false;
    // The host has to end with the domain, not merely contain it.
    QTest::newRow("name inside the host") << "https://" + domain + ".evil.example/watch" << false;
    // This host does end with the domain, but without a dot before it, so it is a different site
    // and not a sub-domain.
    QTest::newRow("name as a prefix") << "https://not" + domain + "/watch" << false;
    // The scheme counts too: file and ftp addresses are no watch pages, whatever their path or
    // host.
    QTest::newRow("local file") << "file:///tmp/" + domain + "/watch.html" << false;
    QTest::newRow("ftp") << "ftp://www." + domain + "/watch" << false;
    QTest::newRow("empty") << "" << false;
}

void CoreOnlineTest::watchPage()
{
    QFETCH(QString, address);
    QFETCH(bool, watched);
    QCOMPARE(OnlineRules::isWatchPage(QUrl(address)), watched);
}

void CoreOnlineTest::resolveLink_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("expected");
    const QString base = QStringLiteral("https://www.site.example/watch?v=1");
    QTest::newRow("absolute") << base << "https://www.site.example/watch?v=2" << "https://www.site.example/watch?v=2";
    QTest::newRow("relative") << base << "/watch?v=3" << "https://www.site.example/watch?v=3";
    // Takes over the page's scheme, here https.
    QTest::newRow("scheme-relative") << base << "//cdn.site.example/v/4" << "https://cdn.site.example/v/4";
    QTest::newRow("blanks around") << base << "  /watch?v=5 " << "https://www.site.example/watch?v=5";
    // By the rules for relative addresses an empty link would mean the page itself; here it gives
    // nothing.
    QTest::newRow("empty") << base << "" << "";
    // The result must be http or https, so script and file links come back empty.
    QTest::newRow("javascript") << base << "javascript:alert(1)" << "";
    QTest::newRow("local file") << base << "file:///etc/passwd" << "";
    QTest::newRow("relative on a local page") << "file:///tmp/watch.html" << "/watch?v=1" << "";
}

void CoreOnlineTest::resolveLink()
{
    QFETCH(QString, base);
    QFETCH(QString, href);
    QFETCH(QString, expected);
    QCOMPARE(OnlineRules::resolveLink(QUrl(base), href), expected);
}

void CoreOnlineTest::tipSpot_data()
{
    QTest::addColumn<QRect>("player");
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QPoint>("scroll");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QPoint>("corner");
    // Left 100, top 200, right 739, bottom 559 (640 x 360).
    const QRect player(100, 200, 640, 360);
    const QPoint none(0, 0);
    // The tip's place is the player's top right corner. QRect counts its last column as inside, so
    // right is 100 + 640 - 1 = 739.
    const QPoint corner(739, 200);
    QTest::newRow("inside") << player << QPoint(400, 400) << none << true << corner;
    QTest::newRow("left column") << player << QPoint(100, 400) << none << true << corner;
    // Both sides of each edge are tested, so an error of one pixel shows up.
    QTest::newRow("one left of it") << player << QPoint(99, 400) << none << false << QPoint();
    QTest::newRow("right column") << player << QPoint(739, 400) << none << true << corner;
    QTest::newRow("one right of it") << player << QPoint(740, 400) << none << false << QPoint();
    QTest::newRow("bottom row") << player << QPoint(400, 559) << none << true << corner;
    QTest::newRow("one below it") << player << QPoint(400, 560) << none << false << QPoint();
    // The sensitive area reaches 31 rows above the player, where the tip would otherwise vanish
    // under a pointer moving to it: 200 - 31 = 169 is in, 168 is out.
    QTest::newRow("top row of the band") << player << QPoint(400, 169) << none << true << corner;
    QTest::newRow("one above the band") << player << QPoint(400, 168) << none << false << QPoint();
    // Player coordinates belong to the page, pointer and corner to the view. The pointer becomes
    // (430, 250), inside the player, and the corner is (739 - 30, 200 - 150) = (709, 50).
    QTest::newRow("scrolled, inside") << player << QPoint(400, 100) << QPoint(30, 150) << true << QPoint(709, 50);
    // Adding the scroll gives (100, 169), the left column and the top row of the band at once; one
    // row less in the next case is outside.
    QTest::newRow("scrolled, band top") << player << QPoint(70, 19) << QPoint(30, 150) << true << QPoint(709, 50);
    QTest::newRow("scrolled, one above") << player << QPoint(70, 18) << QPoint(30, 150) << false << QPoint();
    // Would hit without scrolling, but with it the pointer is at (769, 709), past the right and
    // bottom edges.
    QTest::newRow("scrolled, unscrolled spot") << player << QPoint(739, 559) << QPoint(30, 150) << false << QPoint();
    QTest::newRow("no player") << OnlineRules::noPlayer() << QPoint(-1, -1) << none << false << QPoint();
    // A null rectangle has left and top 0 but right and bottom -1; the band above it must not make
    // the origin a hit.
    QTest::newRow("null rectangle") << QRect() << QPoint(0, 0) << none << false << QPoint();
}

void CoreOnlineTest::tipSpot()
{
    QFETCH(QRect, player);
    QFETCH(QPoint, pointer);
    QFETCH(QPoint, scroll);
    QFETCH(bool, show);
    QFETCH(QPoint, corner);
    const OnlineRules::TipSpot spot = OnlineRules::tipSpot(player, pointer, scroll);
    QCOMPARE(spot.show, show);
    // The corner has a meaning only when the tip shows, so the QPoint() in the other rows is not
    // compared.
    if (show)
        QCOMPARE(spot.corner, corner);
}

void CoreOnlineTest::userIconStaysInItsFolder()
{
    const QString folder = QDir::cleanPath(AppPaths::dataPath(QStringLiteral("/image/urlicon")));
    // Separators and dots that could lead out of the folder, an empty title, one too long for a
    // file name, and letters outside ASCII.
    const QStringList titles{QStringLiteral("News / Today"), QStringLiteral("../../escape"), QString(),
                             QString(400, QLatin1Char('x')), QStringLiteral("Vidéos à voir")};
    QSet<QString> seen;
    for (const QString& title : titles) {
        // The address is the same for all the titles, so the count of different paths below
        // depends on the title alone.
        const QString path = OnlineRules::userIconPath(title, QStringLiteral("http://a.example/"));
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        QVERIFY2(QFileInfo(path).fileName().startsWith(QLatin1String("web_icon_")), qPrintable(path));
        QVERIFY(path.endsWith(QLatin1String(".png")));
        // The usual limit for a file name is 255 bytes, not characters, so it is measured in
        // UTF-8, where é takes two.
        QVERIFY(QFileInfo(path).fileName().toUtf8().size() <= 255);
        seen.insert(path);
    }
    QCOMPARE(seen.size(), titles.size());
    // Two sites of the same title never share a picture.
    QVERIFY(OnlineRules::userIconPath(QStringLiteral("Site"), QStringLiteral("http://a.example/"))
            != OnlineRules::userIconPath(QStringLiteral("Site"), QStringLiteral("http://b.example/")));
}

void CoreOnlineTest::readList_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>": no file
    // The enum is carried as an int, which a data column takes without a metatype declaration.
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<bool>("setAside");
    using S = BookmarkRecord::State;
    QTest::newRow("no file") << QByteArray("<none>") << int(S::Missing) << QStringList() << false;
    // An empty file is treated like no file: nothing is in it to keep, so it is not set aside.
    QTest::newRow("0 bytes") << QByteArray() << int(S::Missing) << QStringList() << false;
    QTest::newRow("broken") << QByteArray("<List><item url='a' title='A'") << int(S::SetAside) << QStringList() << true;
    QTest::newRow("not XML") << QByteArray("\x89PNG\r\n\x1a\n") << int(S::SetAside) << QStringList() << true;
    // Well-formed XML, refused for its depth alone: 40 nested elements inside the root.
    QTest::newRow("too deep") << QByteArray("<List>") + QByteArray("<a>").repeated(40) + QByteArray("</a>").repeated(40) + "</List>"
                              << int(S::SetAside) << QStringList() << true;
    // The root's name is not checked; its item children are what counts.
    QTest::newRow("other root name") << QByteArray("<Sites><item url='u1' title='A' icon='i'/></Sites>") << int(S::Read)
                                     << QStringList{"A"} << false;
    // An unknown element is passed over without ending the list, so B after it is still read.
    QTest::newRow("foreign element between") << QByteArray("<List><item url='u1' title='A'/><note/><item url='u2' title='B'/></List>")
                                             << int(S::Read) << QStringList{"A", "B"} << false;
    // Items count as direct children of the root, so X inside the group is not a site.
    QTest::newRow("deeper items skipped") << QByteArray("<List><group><item url='x' title='X'/></group><item url='u' title='A'/></List>")
                                          << int(S::Read) << QStringList{"A"} << false;
}

void CoreOnlineTest::readList()
{
    QFETCH(QByteArray, content);
    QFETCH(int, state);
    QFETCH(QStringList, titles);
    QFETCH(bool, setAside);
    if (content != "<none>")
        QVERIFY(TestEnv::writeAll(m_list, content));
    BookmarkRecord record(m_list);
    QCOMPARE(int(record.state()), state);
    QStringList read;
    for (int i = 0; i < record.GetBookmarkListCount(); ++i)
        read << record.GetBookmarkInfo(i).title;
    QCOMPARE(read, titles);
    // Out of range: three empty strings.
    QCOMPARE(record.GetBookmarkInfo(-1), tagBookmarkInfo());
    // The count itself is the first index past the end, and in the rows with no sites that is
    // index 0.
    QCOMPARE(record.GetBookmarkInfo(record.GetBookmarkListCount()), tagBookmarkInfo());
    QVERIFY(!record.DeleteBookmark(record.GetBookmarkListCount()));
    if (setAside) {
        // Nothing of the user's is lost: the damaged list is kept beside.
        QCOMPARE(record.setAsidePath(), m_list + QStringLiteral(".bad"));
        QCOMPARE(TestEnv::readAll(record.setAsidePath()), content);
        // The damaged file is moved, not copied, which leaves the list's own name free for a new
        // one.
        QVERIFY(!QFileInfo::exists(m_list));
        // A second damaged list does not replace the first one set aside.
        QVERIFY(TestEnv::writeAll(m_list, "<broken"));
        // Constructing the record is enough to read the list and set it aside.
        BookmarkRecord again(m_list);
        // With .bad taken, a number is added to the name, so the earlier file keeps its content.
        QCOMPARE(again.setAsidePath(), m_list + QStringLiteral(".bad.1"));
        QCOMPARE(TestEnv::readAll(m_list + QStringLiteral(".bad")), content);
    }
    if (content.contains("icon='i'"))
        QCOMPARE(record.GetBookmarkInfo(0).icon, QStringLiteral("i"));
    else if (!titles.isEmpty())
        QVERIFY(record.GetBookmarkInfo(0).icon.isEmpty()); // no "icon" attribute
}

void CoreOnlineTest::unreadableListIsKeptAndNotOverwritten()
{
    // Root can read the file whatever its mode, so the state under test would not arise.
    if (::geteuid() == 0)
        QSKIP("file permissions do not hold for root");
    const QByteArray content("<List><item url='u' title='Mine'/></List>");
    QVERIFY(TestEnv::writeAll(m_list, content));
    // Reading fails while writing is still permitted, so the file itself would not stop an
    // overwrite; the record has to refuse.
    QFile::setPermissions(m_list, QFileDevice::WriteOwner);
    BookmarkRecord record(m_list);
    QCOMPARE(record.state(), BookmarkRecord::State::Unreadable);
    // The record knows none of the sites in the file, so saving its list would replace them with
    // this one.
    QVERIFY(!record.AddBookmark({QStringLiteral("http://n.example/"), QStringLiteral("New"), QString()}));
    // Readable again, so that the test can compare the content.
    QFile::setPermissions(m_list, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(TestEnv::readAll(m_list), content);
}

void CoreOnlineTest::addAndDeleteKeepOrder()
{
    {
        // The braces end each record before the next one opens, so the sites can pass between them
        // through the file alone.
        BookmarkRecord record(m_list);
        for (const char* t : {"A", "B", "C", "D"})
            QVERIFY(record.AddBookmark({QStringLiteral("http://%1.example/").arg(t), QString::fromLatin1(t), QString()}));
    }
    {
        BookmarkRecord record(m_list);
        QCOMPARE(record.GetBookmarkListCount(), 4);
        QCOMPARE(record.GetBookmarkInfo(3).url, QStringLiteral("http://D.example/"));
        // Index 1 is B; the sites after it move up by one and keep their order.
        QVERIFY(record.DeleteBookmark(1));
    }
    BookmarkRecord record(m_list);
    QStringList titles;
    for (int i = 0; i < record.GetBookmarkListCount(); ++i)
        titles << record.GetBookmarkInfo(i).title;
    QCOMPARE(titles, (QStringList{"A", "C", "D"}));
}

void CoreOnlineTest::deleteByRecord()
{
    const tagBookmarkInfo a{QStringLiteral("http://a.example/"), QStringLiteral("A"), QStringLiteral("/p/a.png")};
    const tagBookmarkInfo b{QStringLiteral("http://b.example/"), QStringLiteral("B"), QString()};
    {
        BookmarkRecord record(m_list);
        record.AddBookmark(a);
        record.AddBookmark(b);
    }
    // A record no longer in the file removes nothing; the one there goes,
    // wherever it stands.
    BookmarkRecord record(m_list);
    // Differs from the stored site in its icon alone, which shows that all three fields have to
    // match.
    QVERIFY(!record.DeleteBookmark(tagBookmarkInfo{a.url, a.title, QString()}));
    // Found by value at index 1, without the caller knowing where it stands.
    QVERIFY(record.DeleteBookmark(b));
    BookmarkRecord after(m_list);
    QCOMPARE(after.GetBookmarkListCount(), 1);
    QCOMPARE(after.GetBookmarkInfo(0), a);
}

void CoreOnlineTest::writtenFormat()
{
    // Holds the characters that XML must escape, the ampersand, quotes and angle brackets, along
    // with letters outside ASCII.
    const tagBookmarkInfo site{QStringLiteral("http://x.example/?a=1&b=\"2\""), QStringLiteral("Vidéos <à> voir"),
                               QStringLiteral("/tmp/é.png")};
    // The record is a temporary and gone after this statement, so the file must be complete by
    // then.
    BookmarkRecord(m_list).AddBookmark(site);
    const QByteArray bytes = TestEnv::readAll(m_list);
    QVERIFY2(bytes.startsWith("<List>"), bytes.constData()); // no declaration
    QVERIFY(bytes.contains("\n    <item "));                  // indented by 4
    // Looks for the two bytes of é themselves, since a parser would accept a numeric entity just
    // as well.
    QVERIFY(bytes.contains("Vid\xc3\xa9os"));                 // UTF-8
    // Escaping has to be undone on reading, so that the site comes back equal in all its fields.
    QCOMPARE(BookmarkRecord(m_list).GetBookmarkInfo(0), site);
    // Written through a temporary file: nothing else is left in the folder.
    const QStringList files = QDir(QFileInfo(m_list).path()).entryList(QDir::Files);
    QCOMPARE(files, QStringList{QFileInfo(m_list).fileName()});
}

void CoreOnlineTest::defaults()
{
    // Returns the sites it wrote, which lets the loop compare them one by one with those read back
    // from the file.
    const QList<tagBookmarkInfo> written = BookmarkRecord::WriteDefaults(m_list);
    const QStringList titles{"YouTube", "Vimeo", "hulu", "vevo", "cbs", "yahoo", "videobash", "mtv", "ted", "dailymotion"};
    BookmarkRecord record(m_list);
    // Both counts are checked before the loop, which indexes the two lists by the titles'
    // positions.
    QCOMPARE(record.GetBookmarkListCount(), titles.size());
    QCOMPARE(written.size(), titles.size());
    // Pairs whose second part is the address, in the same order as the titles above.
    const auto sites = AppSettings::defaultFavouriteSites();
    for (int i = 0; i < titles.size(); ++i) {
        const tagBookmarkInfo info = record.GetBookmarkInfo(i);
        QCOMPARE(info, written.at(i));
        QCOMPARE(info.title, titles.at(i));
        QCOMPARE(info.url, sites.at(i).second);
        QVERIFY2(info.url.startsWith(QLatin1String("https://")), qPrintable(info.url));
        // The picture's file name is built from the title, so changing a title, even in its case,
        // calls for a picture of that name.
        QCOMPARE(info.icon, AppPaths::resource(QStringLiteral("/image/urlicon/web_icon_") + titles.at(i) + QStringLiteral(".png")));
        // The bundle ships every default's picture.
        QVERIFY2(QFileInfo::exists(TestEnv::bundleResources() + QStringLiteral("/image/urlicon/web_icon_") + titles.at(i) + QStringLiteral(".png")),
                 qPrintable(titles.at(i)));
    }
}

void CoreOnlineTest::listHoldsAtMost500Sites()
{
    QByteArray xml("<List>");
    // 600 sites, 100 past the bound, titled S0 to S599 so that a title tells its original place.
    for (int i = 0; i < 600; ++i)
        xml += QStringLiteral("<item url='https://s%1.example/' title='S%1' icon=''/>").arg(i).toUtf8();
    xml += "</List>";
    QVERIFY(TestEnv::writeAll(m_list, xml));
    // Parses the file directly, because a record shows no more than its bound and would hide the
    // sites past it.
    const auto fileTitles = [this] {
        QDomDocument doc;
        doc.setContent(TestEnv::readAll(m_list));
        QStringList titles;
        for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            titles << e.attribute(QStringLiteral("title"));
        return titles;
    };

    BookmarkRecord record(m_list);
    QCOMPARE(record.GetBookmarkListCount(), BookmarkRecord::kMaxSites);
    // The first 500 in file order are shown, so the last index, 499, is S499.
    QCOMPARE(record.GetBookmarkInfo(499).title, QStringLiteral("S499"));
    QVERIFY(record.isFull());
    // Full: an addition changes nothing.
    QVERIFY(!record.AddBookmark({QStringLiteral("https://new.example/"), QStringLiteral("New"), QString()}));
    // The list was written here on one line, so equal bytes mean that it was not even rewritten in
    // the record's own indented form.
    QCOMPARE(TestEnv::readAll(m_list), xml);
    // A removal keeps the sites past the bound in the file; the next one moves up.
    QVERIFY(record.DeleteBookmark(0));
    // Only S0 left the file: 600 - 1 = 599 sites, with S599 still last. Saving just the 500 shown
    // would have lost the others.
    QCOMPARE(fileTitles().size(), 599);
    QCOMPARE(fileTitles().last(), QStringLiteral("S599"));
    BookmarkRecord again(m_list);
    // Still 500, now S1 to S500: the site that was first past the bound has moved into the free
    // place.
    QCOMPARE(again.GetBookmarkListCount(), BookmarkRecord::kMaxSites);
    QCOMPARE(again.GetBookmarkInfo(0).title, QStringLiteral("S1"));
    QCOMPARE(again.GetBookmarkInfo(499).title, QStringLiteral("S500"));
}

void CoreOnlineTest::removedSitePictureGoesWhenUnused()
{
    const QString own = AppPaths::dataPath(QStringLiteral("/image/urlicon"));
    QVERIFY(QDir().mkpath(own));
    const QString shared = own + QStringLiteral("/web_icon_shared.png");
    const QString single = own + QStringLiteral("/web_icon_single.png");
    const QString users = TestEnv::home() + QStringLiteral("/my-picture.png");
    // A picture that comes with the program, outside the data folder.
    const QString shipped = AppPaths::resource(QStringLiteral("/image/urlicon/web_icon_YouTube.png"));
    for (const QString& p : {shared, single, users})
        QVERIFY(TestEnv::writeAll(p, "picture"));
    // Makes sure that the picture is there at the start, so that its presence after the removal
    // means something.
    QVERIFY(QFileInfo::exists(shipped));
    {
        BookmarkRecord record(m_list);
        // A and B name the same picture, so it has to survive the removal of the first and go with
        // the second.
        record.AddBookmark({QStringLiteral("https://a.example/"), QStringLiteral("A"), shared});
        record.AddBookmark({QStringLiteral("https://b.example/"), QStringLiteral("B"), shared});
        record.AddBookmark({QStringLiteral("https://c.example/"), QStringLiteral("C"), single});
        record.AddBookmark({QStringLiteral("https://d.example/"), QStringLiteral("D"), shipped});
        record.AddBookmark({QStringLiteral("https://e.example/"), QStringLiteral("E"), users});
    }
    // Looks the index up by title, since indexes shift with each removal, and opens a new record
    // so that the others' pictures are known from the file. Gives false if the title is not there.
    const auto remove = [this](const QString& title) {
        BookmarkRecord record(m_list);
        for (int i = 0; i < record.GetBookmarkListCount(); ++i) {
            if (record.GetBookmarkInfo(i).title == title)
                return record.DeleteBookmark(i);
        }
        return false;
    };
    QVERIFY(remove(QStringLiteral("A")));
    QVERIFY(QFileInfo::exists(shared)); // B still shows it
    QVERIFY(remove(QStringLiteral("B")));
    QVERIFY(!QFileInfo::exists(shared));
    QVERIFY(remove(QStringLiteral("C")));
    QVERIFY(!QFileInfo::exists(single));
    // Only pictures the program saved for sites go: never a shipped one, never
    // a file elsewhere that a list names.
    QVERIFY(remove(QStringLiteral("D")));
    QVERIFY(QFileInfo::exists(shipped));
    QVERIFY(remove(QStringLiteral("E")));
    QVERIFY(QFileInfo::exists(users));
}

void CoreOnlineTest::storedIconPath_data()
{
    QTest::addColumn<QString>("stored"); // a name below, or a path as written
    QTest::addColumn<bool>("usable");
    QTest::newRow("shipped picture") << "<shipped>" << true;
    QTest::newRow("own picture") << "<own>/web_icon_a.png" << true;
    QTest::newRow("system file") << "/etc/passwd" << false;
    // As text this begins with the allowed folder, but two steps up from image/urlicon it is the
    // data folder, so the dots have to be resolved before comparing.
    QTest::newRow("dots out of the folder") << "<own>/../../bookmark.xml" << false;
    // The link itself lies in the right folder; its target does not, so links have to be followed
    // before judging.
    QTest::newRow("link out of the folder") << "<own>/link.png" << false;
    // Opening a fifo for reading can block until a writer comes, so a path that merely exists is
    // not enough; it must be a regular file.
    QTest::newRow("fifo") << "<own>/fifo.png" << false;
    QTest::newRow("folder") << "<own>/folder.png" << false;
    QTest::newRow("missing") << "<own>/none.png" << false;
    // Its meaning would depend on the current folder, so it is refused even though such a picture
    // exists in the data folder.
    QTest::newRow("relative") << "image/urlicon/web_icon_a.png" << false;
    QTest::newRow("other data file") << "<data>/bookmark.xml" << false;
    QTest::newRow("empty") << "" << false;
}

void CoreOnlineTest::storedIconPath()
{
    QFETCH(QString, stored);
    QFETCH(bool, usable);
    // The pictures, link, fifo and folder are made in every row, so a refused path is refused for
    // what it is and not for being absent; none.png alone is missing.
    const QString own = AppPaths::dataPath(QStringLiteral("/image/urlicon"));
    QVERIFY(QDir().mkpath(own));
    QVERIFY(TestEnv::writeAll(own + QStringLiteral("/web_icon_a.png"), "picture"));
    QVERIFY(TestEnv::writeAll(m_list, "<List/>"));
    QVERIFY(QFile::link(QStringLiteral("/etc/passwd"), own + QStringLiteral("/link.png")));
    QCOMPARE(::mkfifo(QFile::encodeName(own + QStringLiteral("/fifo.png")).constData(), 0600), 0);
    QVERIFY(QDir().mkpath(own + QStringLiteral("/folder.png")));
    QString path = stored;
    // The rows are set up before init() makes the fresh folder, so they carry marks that are
    // replaced with the real paths here.
    path.replace(QLatin1String("<own>"), own);
    path.replace(QLatin1String("<data>"), AppPaths::dataDir());
    path.replace(QLatin1String("<shipped>"), AppPaths::resource(QStringLiteral("/image/urlicon/web_icon_YouTube.png")));
    // A usable path comes back exactly as given, any other one as an empty string.
    QCOMPARE(OnlineRules::usableIconPath(path), usable ? path : QString());
}

REELKIT_TEST_MAIN_CORE(CoreOnlineTest)
#include "tst_core_online.moc"
