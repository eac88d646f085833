// The format catalogue (reading, saving, the shipped file, the user's copy)
// and the format chooser's favourites, on small catalogue fixtures.
#include "testenv.h"

#include "apppaths.h"
#include "formatcatalogue.h"
#include "formatitem.h"
#include "formatwidget.h"
#include "listfilestore.h"
#include "qimagebutton.h"
#include "qovanutil.h"
#include "shellstartup.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QSet>
#include <QSignalSpy>
#include <QUuid>

#include <memory>

namespace {

// One entry of a category page.
QString entry(const QString& icon, const QString& name, const QString& flag)
{
    // The three elements are siblings with no wrapper around them, so a page is a flat row of
    // icon, name, fav, icon, name, fav. The multi-argument arg() fills all places in one pass, so
    // a percent sign inside a name is not expanded again.
    return QStringLiteral("<icon>%1</icon><name>%2</name><fav>%3</fav>").arg(icon, name, flag);
}

// Favorite entries are two elements long and carry no flag; being on that page is what makes them
// read as favourites, hence the trailing 1 in the expected summaries.
QString favEntry(const QString& icon, const QString& name)
{
    return QStringLiteral("<filepath>%1</filepath><name>%2</name>").arg(icon, name);
}

// "icon|name|1" per entry, joined by spaces.
QString summary(const QList<FormatCatalogue::Entry>& entries)
{
    // The position of an entry is not part of the text, so rows that care about positions show it
    // through the saved flags instead.
    QStringList parts;
    for (const FormatCatalogue::Entry& e : entries)
        parts << QStringLiteral("%1|%2|%3").arg(e.iconPath, e.name).arg(e.favorite ? 1 : 0);
    return parts.join(QLatin1Char(' '));
}

// "Tag:text,text,..." per child element of the root, joined by " / ".
QString fileSummary(const QString& path)
{
    // A file that can't be opened or parsed gives a marker text, so a comparison fails with a
    // readable message.
    QDomDocument doc;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return QStringLiteral("<unreadable>");
    QStringList pages;
    // Walking by element skips comments and white space. Text that sits directly in a page is not
    // listed either: <Notes>keep</Notes> comes out as "Notes:".
    for (QDomElement p = doc.documentElement().firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
        QStringList texts;
        // An element without text still adds an empty part, so a stray empty element shows up as
        // two commas in a row.
        for (QDomElement e = p.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
            texts << e.text();
        pages << p.tagName() + QLatin1Char(':') + texts.join(QLatin1Char(','));
    }
    return pages.join(QStringLiteral(" / "));
}

} // namespace

// The data folder is a process-wide setting in AppPaths, so each test that loads or saves a
// catalogue sets up its own folders first. Choosers belong to a parent widget of the test;
// replacing that parent and making a new chooser stands for a program restart.
class TestLibraryCatalogue : public QObject
{
    Q_OBJECT

private:
    // Both folders are replaced for each fixture. The shipped catalogue lies in the first; the
    // second is handed to AppPaths as the place for the user's data.
    QString m_resources;
    QString m_data;

    // A fresh resources folder whose shipped catalogue is the given text, and
    // a fresh, empty data folder.
    void useCatalogue(const QString& xml)
    {
        m_resources = TestEnv::freshResources();
        QFile::remove(m_resources + QStringLiteral("/format.xml"));
        // QVERIFY does a bare return on failure, which is why this helper has to be void.
        QVERIFY(TestEnv::writeAll(m_resources + QStringLiteral("/format.xml"), xml.toUtf8()));
        // Data-driven tests call this once per row in the same process. A new name each time keeps
        // a user's copy saved by one row from being read by the next in place of its fixture.
        m_data = TestEnv::home() + QStringLiteral("/data-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QDir(m_data).removeRecursively();
        QDir().mkpath(m_data);
        AppPaths::setDataDirForTesting(m_data);
    }

    // A chooser with no other owner than a parent of the test.
    FormatWidget* makeChooser(QWidget* parent) { return FormatWidget::getFormatWidget(parent); }

    // Looks a tile up by the name the user sees, the part before the separator: "AVI" for
    // "AVI---avi". The first match wins, and the result is null if nothing matches. The search
    // page keeps its tiles in a list of their own, so callers must say when they mean that one.
    FormatItem* tile(FormatItemWidget* page, const QString& shown, bool searchResults = false)
    {
        const QList<FormatItem*> items = searchResults ? page->searchResults() : page->getItemList();
        for (FormatItem* item : items) {
            if (item->shownName() == shown)
                return item;
        }
        return nullptr;
    }

private slots:
    // Qt Test runs the private slots in the order declared here. A slot ending in _data is not a
    // test itself but supplies the rows for the slot of the same name.
    void readAndSave_data();
    void readAndSave();
    void saveWithoutChangesKeepsTheBytes();
    void damagedUserCopyIsSetAsideAndTheShippedOneUsed();
    void iconPathsStayInsideTheResources_data();
    void iconPathsStayInsideTheResources();
    void shippedCatalogueIsComplete();
    void starActions_data();
    void starActions();
    void okHandsTheKeyAfterTheLastSeparator();
    void selectionCarriesAcrossPages();
};

void TestLibraryCatalogue::readAndSave_data()
{
    // The read column covers just the page named in the page column, while the saved column
    // describes the whole file, with its pages in file order.
    QTest::addColumn<QString>("xml");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("read");        // what the page reads
    QTest::addColumn<QString>("saved");       // the user's copy after a save of what was read
    const QString a = QStringLiteral("/image/format/a.png");
    const QString b = QStringLiteral("/image/format/b.png");
    const QString c = QStringLiteral("/image/format/c.png");
    const QString d = QStringLiteral("/image/format/d.png");

    // Only the exact text "true" counts as on. "True", " true " and an empty flag read as 0, and
    // the save then normalises all three to "false".
    QTest::newRow("flag spellings")
        << QStringLiteral("<F><Video>%1%2%3%4</Video><Favorite/></F>")
               .arg(entry(a, "A---avi", "true"), entry(b, "B---mp4", "True"), entry(c, "C---mkv", " true "), entry(d, "D---ts", ""))
        << "Video"
        << QStringLiteral("%1|A---avi|1 %2|B---mp4|0 %3|C---mkv|0 %4|D---ts|0").arg(a, b, c, d)
        // An empty flag gets its text: the star it carries can be kept.
        << QStringLiteral("Video:%1,A---avi,true,%2,B---mp4,false,%3,C---mkv,false,%4,D---ts,false / Favorite:").arg(a, b, c, d);

    // Reading an absent page gives no entries. The save adds the missing element, so this row
    // can't be met by the shipped file and needs a user's copy to be written.
    QTest::newRow("no Favorite element")
        << QStringLiteral("<F><Video>%1</Video></F>").arg(entry(a, "A---avi", "true"))
        << "Favorite" << QString()
        << QStringLiteral("Video:%1,A---avi,true / Favorite:").arg(a);

    // Favorite moves behind the category pages when saved, wherever it stood before.
    QTest::newRow("Favorite first")
        << QStringLiteral("<F><Favorite>%1</Favorite><Video>%2%3</Video></F>")
               .arg(favEntry(a, "A---avi"), entry(a, "A---avi", "true"), entry(b, "B---mp4", "false"))
        << "Favorite" << QStringLiteral("%1|A---avi|1").arg(a)
        << QStringLiteral("Video:%1,A---avi,true,%2,B---mp4,false / Favorite:%1,A---avi").arg(a, b);

    // Flags are handed over per page name, so both Video elements get the same list. The first
    // position is on because of A---avi, and that turns B---mp4, first in the second element, from
    // false to true.
    QTest::newRow("repeated page: the first is read, both are saved")
        << QStringLiteral("<F><Video>%1</Video><Video>%2</Video><Favorite/></F>")
               .arg(entry(a, "A---avi", "true"), entry(b, "B---mp4", "false"))
        << "Video" << QStringLiteral("%1|A---avi|1").arg(a)
        << QStringLiteral("Video:%1,A---avi,true / Video:%2,B---mp4,true / Favorite:").arg(a, b);

    // The missing flag reads as off and the save does not add an element for it: B---mp4 still
    // ends after its name. Compare the empty flag above, which exists and gets a text.
    QTest::newRow("truncated last entry")
        << QStringLiteral("<F><Video>%1<icon>%2</icon><name>B---mp4</name></Video><Favorite/></F>")
               .arg(entry(a, "A---avi", "false"), b)
        << "Video" << QStringLiteral("%1|A---avi|0 %2|B---mp4|0").arg(a, b)
        << QStringLiteral("Video:%1,A---avi,false,%2,B---mp4 / Favorite:").arg(a, b);

    // The skipped entry still uses up a position. If the save went by index in the list read, the
    // single "true" of B---mp4 would land on "Plain name".
    QTest::newRow("name without separator is left out, positions kept")
        << QStringLiteral("<F><Video>%1%2</Video><Favorite/></F>")
               .arg(entry(a, "Plain name", "false"), entry(b, "B---mp4", "true"))
        << "Video" << QStringLiteral("%1|B---mp4|1").arg(b)
        << QStringLiteral("Video:%1,Plain name,false,%2,B---mp4,true / Favorite:").arg(a, b);

    // Keys are matched without regard to case, so "MP4" is known and keeps its spelling. The entry
    // with the unknown key is not offered, yet it stays in the file with its flag unchanged.
    QTest::newRow("unknown key is left out")
        << QStringLiteral("<F><Video>%1%2</Video><Favorite/></F>")
               .arg(entry(a, "A---xyz", "true"), entry(b, "B---MP4", "false"))
        << "Video" << QStringLiteral("%1|B---MP4|0").arg(b)
        << QStringLiteral("Video:%1,A---xyz,true,%2,B---MP4,false / Favorite:").arg(a, b);

    // A stray element inside a page costs nothing but itself: the entries
    // after it keep their places, and a save writes each flag where it was.
    QTest::newRow("stray element between entries")
        << QStringLiteral("<F><Video>%1<note>mine</note>%2%3</Video><Favorite/></F>")
               .arg(entry(a, "A---avi", "false"), entry(b, "B---mp4", "true"), entry(c, "C---mkv", "false"))
        << "Video" << QStringLiteral("%1|A---avi|0 %2|B---mp4|1 %3|C---mkv|0").arg(a, b, c)
        << QStringLiteral("Video:%1,A---avi,false,mine,%2,B---mp4,true,%3,C---mkv,false / Favorite:").arg(a, b, c);
    // The empty part between the two commas is the <extra/> element, kept in its place. The name
    // and flag after it still belong to the first entry.
    QTest::newRow("stray element inside an entry")
        << QStringLiteral("<F><Video><icon>%1</icon><extra/><name>A---avi</name><fav>true</fav>%2</Video><Favorite/></F>")
               .arg(a, entry(b, "B---mp4", "false"))
        << "Video" << QStringLiteral("%1|A---avi|1 %2|B---mp4|0").arg(a, b)
        << QStringLiteral("Video:%1,,A---avi,true,%2,B---mp4,false / Favorite:").arg(a, b);
    // Unlike a category page, Favorite is rebuilt from its entries, so the stray element is gone
    // after the save: no empty part comes before the path.
    QTest::newRow("stray element on the Favorite page")
        << QStringLiteral("<F><Video>%1</Video><Favorite><note/>%2</Favorite></F>")
               .arg(entry(a, "A---avi", "true"), favEntry(a, "A---avi"))
        << "Favorite" << QStringLiteral("%1|A---avi|1").arg(a)
        << QStringLiteral("Video:%1,A---avi,true / Favorite:%1,A---avi").arg(a);

    QTest::newRow("foreign elements stay")
        << QStringLiteral("<F><Notes>keep</Notes><Audio>%1</Audio><Favorite/></F>").arg(entry(a, "A---mp3", "false"))
        << "Audio" << QStringLiteral("%1|A---mp3|0").arg(a)
        << QStringLiteral("Notes: / Audio:%1,A---mp3,false / Favorite:").arg(a);
}

void TestLibraryCatalogue::readAndSave()
{
    QFETCH(QString, xml);
    QFETCH(QString, page);
    QFETCH(QString, read);
    QFETCH(QString, saved);
    // The folders must be in place before the document is loaded. With a fresh data folder there
    // is no user's copy, so the fixture is what gets read.
    useCatalogue(xml);

    QDomDocument doc;
    QVERIFY(FormatCatalogue::loadDocument(&doc));
    const QList<FormatCatalogue::Entry> entries = FormatCatalogue::readPage(doc, page);
    QCOMPARE(summary(entries), read);

    // Save what the pages read, unchanged: a repeated page gets the first
    // one's flags by position.
    QMap<QString, QVector<QPair<int, bool>>> flags;
    // A page that the fixture lacks simply gives an empty list of flags.
    for (const QString& name : {QStringLiteral("Video"), QStringLiteral("Audio")}) {
        QVector<QPair<int, bool>> f;
        // The position is passed on and not the index in the list, because entries left out by the
        // reader would otherwise shift the flags of those after them.
        for (const FormatCatalogue::Entry& e : FormatCatalogue::readPage(doc, name))
            f.append(qMakePair(e.position, e.favorite));
        flags.insert(name, f);
    }
    const QList<FormatCatalogue::Entry> favourites = FormatCatalogue::readPage(doc, QStringLiteral("Favorite"));
    QVERIFY(FormatCatalogue::saveFavourites(flags, favourites));
    // A save that changes nothing writes no user's copy. In that case the shipped file itself must
    // already match the expected text, as in the row where foreign elements stay.
    if (QFile::exists(FormatCatalogue::userPath()))
        QCOMPARE(fileSummary(FormatCatalogue::userPath()), saved);
    else
        QCOMPARE(fileSummary(FormatCatalogue::shippedPath()), saved);
}

void TestLibraryCatalogue::saveWithoutChangesKeepsTheBytes()
{
    // The shipped catalogue itself: a save without changes writes nothing.
    m_resources = TestEnv::freshResources();
    m_data = TestEnv::home() + QStringLiteral("/data-unchanged");
    // This folder name is fixed, so a user's copy left by an earlier run must be removed, or the
    // first check below would find it.
    QDir(m_data).removeRecursively();
    AppPaths::setDataDirForTesting(m_data);
    std::unique_ptr<QWidget> parent(new QWidget);
    FormatWidget* chooser = makeChooser(parent.get());
    const QByteArray shipped = TestEnv::readAll(FormatCatalogue::shippedPath());
    // Cancel saves as well, so it is the path that must leave the disk alone when no star was
    // pressed.
    chooser->OnBtnCancel();
    QVERIFY(!QFile::exists(FormatCatalogue::userPath()));
    QCOMPARE(TestEnv::readAll(FormatCatalogue::shippedPath()), shipped);

    // A change writes the user's copy once; saving again changes no byte.
    chooser->ChangeItemWidget(ITEM_TAG_VIDEO);
    FormatItem* avi = tile(chooser->page(ITEM_TAG_VIDEO), QStringLiteral("AVI"));
    QVERIFY(avi);
    // The press goes to the star button and not to the tile, since pressing the tile would select
    // the format.
    QTest::mouseClick(avi->starButton(), Qt::LeftButton);
    chooser->OnBtnCancel();
    const QByteArray first = TestEnv::readAll(FormatCatalogue::userPath());
    QVERIFY(!first.isEmpty());
    QVERIFY(first != shipped);
    chooser->OnBtnCancel();
    // Saving is tried through Cancel and directly; both must produce the same bytes as the first
    // save.
    chooser->SaveXML();
    QCOMPARE(TestEnv::readAll(FormatCatalogue::userPath()), first);
    // The shipped file is never written.
    QCOMPARE(TestEnv::readAll(FormatCatalogue::shippedPath()), shipped);

    // The next start reads the user's copy: the star is still there.
    parent.reset(new QWidget);
    // The old chooser went with its parent, so the star seen from here on can come only from the
    // saved file.
    FormatWidget* again = makeChooser(parent.get());
    QVERIFY(again != nullptr);
    FormatItem* aviAgain = tile(again->page(ITEM_TAG_VIDEO), QStringLiteral("AVI"));
    QVERIFY(aviAgain && aviAgain->getFavorite());
    // A new favourite is added at the end, so AVI must be the last one after reloading too.
    QCOMPARE(again->page(ITEM_TAG_FAVORITE)->getItemList().last()->shownName(), QStringLiteral("AVI"));
}

void TestLibraryCatalogue::damagedUserCopyIsSetAsideAndTheShippedOneUsed()
{
    useCatalogue(QStringLiteral("<F><Video>%1</Video><Favorite/></F>").arg(entry("/image/format/a.png", "A---avi", "true")));
    // The text breaks off inside a name, which makes it malformed XML. A complete document with a
    // missing flag would still load, as the truncated row of readAndSave shows.
    const QByteArray damaged("<F><Video><icon>/image/format/a.png</icon><name>A---a");
    QVERIFY(TestEnv::writeAll(FormatCatalogue::userPath(), damaged));
    QStringList told;
    ListFileStore::resetReadProblemReportsForTesting();
    // The handler holds a reference to the local list, so it has to be taken out again before this
    // function ends.
    ListFileStore::setReadProblemHandler([&told](const QString& path, const QString& setAside) {
        told << ShellStartup::readProblemMessage(path, setAside);
    });
    QDomDocument doc;
    QString source;
    QVERIFY(FormatCatalogue::loadDocument(&doc, &source));
    // The second argument reports which file was really used, here the shipped one although a
    // user's copy existed when loading began.
    QCOMPARE(source, FormatCatalogue::shippedPath());
    QCOMPARE(FormatCatalogue::readPage(doc, QStringLiteral("Video")).size(), 1);
    QVERIFY(!QFile::exists(FormatCatalogue::userPath()));
    // The damaged copy is moved and not rewritten: its bytes must survive under the added ".bad"
    // ending.
    QCOMPARE(TestEnv::readAll(FormatCatalogue::userPath() + QStringLiteral(".bad")), damaged);
    // The user is told what happened: the copy went aside and the shipped
    // formats are in use (the chooser is not empty).
    QTRY_COMPARE(told.size(), 1);
    // QTRY_COMPARE above runs the event loop while it waits, so a report that arrives late is
    // still counted. After that the handler can go, before the list it refers to.
    ListFileStore::setReadProblemHandler(nullptr);
    ListFileStore::resetReadProblemReportsForTesting();
    QVERIFY2(told.first().contains(QStringLiteral("The formats delivered with the program are used instead.")),
             qPrintable(told.first()));
    QVERIFY(told.first().contains(QDir::toNativeSeparators(FormatCatalogue::userPath() + QStringLiteral(".bad"))));
    // One entry was read from the shipped file, so the message must not speak of an empty start.
    QVERIFY(!told.first().contains(QStringLiteral("starts empty")));
}

void TestLibraryCatalogue::iconPathsStayInsideTheResources_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    // An accepted path starts with a slash and has no empty, "." or ".." segment, no backslash and
    // no control character.
    QTest::newRow("plain") << "/image/format/a.png" << true;
    // From the resources folder this goes into image, back out with the first "..", and above the
    // folder with the second.
    QTest::newRow("parent") << "/image/../../etc/passwd" << false;
    QTest::newRow("leading parent") << "/../x.png" << false;
    QTest::newRow("no leading slash") << "image/a.png" << false;
    QTest::newRow("empty segment") << "/image//a.png" << false;
    QTest::newRow("dot segment") << "/image/./a.png" << false;
    QTest::newRow("backslash") << "/image\\..\\a.png" << false;
    QTest::newRow("control") << QStringLiteral("/image/a\n.png") << false;
    QTest::newRow("empty") << "" << false;
}

void TestLibraryCatalogue::iconPathsStayInsideTheResources()
{
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QCOMPARE(FormatCatalogue::isSafeIconPath(path), safe);
    FormatCatalogue::Entry e;
    e.iconPath = path;
    // The name has a separator and a known key, so the path alone decides whether the entry is
    // usable.
    e.name = QStringLiteral("X---mp4");
    QCOMPARE(FormatCatalogue::isUsable(e), safe);
}

void TestLibraryCatalogue::shippedCatalogueIsComplete()
{
    // The real catalogue is parsed here directly and not through loadDocument, so a user's copy
    // can't take its place.
    const QString path = TestEnv::bundleResources() + QStringLiteral("/format.xml");
    QDomDocument doc;
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(doc.setContent(&f));
    const QDomElement root = doc.documentElement();

    QStringList pages;
    for (QDomElement p = root.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
        pages << p.tagName();
    // Comparing lists checks the order of the pages too, and a missing, extra or repeated page
    // fails.
    QCOMPARE(pages, FormatCatalogue::pageNames());

    QSet<QString> keys;
    QSet<QString> icons;
    int total = 0;
    for (const QString& page : FormatCatalogue::pageNames()) {
        const bool fav = page == QLatin1String("Favorite");
        const QDomElement element = root.firstChildElement(page);
        int children = 0;
        for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            ++children;
            // Every third child of a category page is a flag. The reader takes any other text as
            // off, so a misspelt flag would go unnoticed without this check.
            if (!fav && children % 3 == 0)
                QVERIFY2(e.text() == QLatin1String("true") || e.text() == QLatin1String("false"), qPrintable(page));
        }
        // No entry may be cut short: Favorite has two elements per entry, the other pages three.
        // Twelve children would be six favourites or four category entries.
        QCOMPARE(children % (fav ? 2 : 3), 0);
        const QList<FormatCatalogue::Entry> entries = FormatCatalogue::readPage(doc, page);
        // Every entry is usable: none was left out.
        QCOMPARE(entries.size(), children / (fav ? 2 : 3));
        for (const FormatCatalogue::Entry& e : entries) {
            QVERIFY2(QFile::exists(TestEnv::bundleResources() + e.iconPath), qPrintable(e.iconPath));
            // Keys are collected in lower case because an entry may spell its key in capitals.
            keys.insert(FormatCatalogue::formatKey(e.name).toLower());
            if (!fav) {
                QVERIFY2(!icons.contains(e.iconPath), qPrintable(e.iconPath)); // one picture per entry
                icons.insert(e.iconPath);
                ++total;
            } else {
                // This relies on Favorite coming after the categories in pageNames(), because the
                // set of pictures is filled while those pages are checked.
                QVERIFY2(icons.contains(e.iconPath), qPrintable(e.iconPath)); // a favourite is an entry of a page
            }
        }
    }
    const QStringList all = conversionKeys();
    // Equality works both ways: each conversion key is offered by some entry, and no entry has a
    // key the converter doesn't list.
    QCOMPARE(keys, QSet<QString>(all.begin(), all.end()));
    // Favourites are not counted, as they repeat category entries. The range leaves room for small
    // changes but catches a catalogue that lost a large part.
    QVERIFY2(total >= 35 && total <= 45, qPrintable(QString::number(total)));
}

void TestLibraryCatalogue::starActions_data()
{
    // A step is "page:" with a tag number (0 is Video, 2 is HD, 5 is Favorite), "search:" with a
    // text, "star:" with a shown name, or the plain words "cancel" and "reload". Each row ends by
    // leaving the page it last starred on, or by cancelling and reloading, and the results are
    // checked after that.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("favourites"); // names on the Favorite page afterwards
    QTest::addColumn<QStringList>("starredVideo");
    QTest::addColumn<QStringList>("starredHD");

    QTest::newRow("category star joins the end of Favorite")
        << QStringList{"page:0", "star:AVI", "page:5"} << QStringList{"MP4", "AVI"}
        << QStringList{"AVI", "MP4"} << QStringList{};
    // MP4 starts out starred on Video and listed on Favorite. Taking it off in one place must
    // clear the other.
    QTest::newRow("unstar on Favorite clears the category star")
        << QStringList{"page:5", "star:MP4", "page:0"} << QStringList{}
        << QStringList{} << QStringList{};
    QTest::newRow("star and unstar changes nothing")
        << QStringList{"page:0", "star:AVI", "star:AVI", "page:5"} << QStringList{"MP4"}
        << QStringList{"MP4"} << QStringList{};
    QTest::newRow("a copy on another category keeps its own star")
        << QStringList{"page:2", "star:HD MKV", "page:0"} << QStringList{"MP4", "HD MKV"}
        << QStringList{"MP4"} << QStringList{"HD MKV"};
    // Both tiles share a picture and count as one format. The first star puts it on Favorite; the
    // second press, on the other tile, takes it off again. The two category stars are separate
    // flags and both stay on.
    QTest::newRow("starring the copy too takes the format off Favorite")
        << QStringList{"page:2", "star:HD MKV", "page:0", "star:MKV", "page:5"} << QStringList{"MP4"}
        << QStringList{"MKV", "MP4"} << QStringList{"HD MKV"};
    QTest::newRow("search star reaches the category pages")
        << QStringList{"search:av", "star:AVI", "page:5"} << QStringList{"MP4", "AVI"}
        << QStringList{"AVI", "MP4"} << QStringList{};
    // The reload makes a new chooser, so the expected state has to come from the file that Cancel
    // saved.
    QTest::newRow("cancel carries and saves")
        << QStringList{"page:0", "star:AVI", "cancel", "reload"} << QStringList{"MP4", "AVI"}
        << QStringList{"AVI", "MP4"} << QStringList{};
}

void TestLibraryCatalogue::starActions()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, favourites);
    QFETCH(QStringList, starredVideo);
    QFETCH(QStringList, starredHD);
    // MKV and HD MKV share one picture: one format on two pages.
    const QString mkv = QStringLiteral("/image/format/mkv.png");
    // Starting state for every row: MP4 is the single starred entry and the single favourite.
    useCatalogue(QStringLiteral("<F><Video>%1%2%3</Video><HD>%4</HD><Favorite>%5</Favorite></F>")
                     .arg(entry("/image/format/avi.png", "AVI---avi", "false"), entry("/image/format/mp4.png", "MP4---mp4", "true"),
                          entry(mkv, "MKV---mkv", "false"), entry(mkv, "HD MKV---mkv", "false"),
                          favEntry("/image/format/mp4.png", "MP4---mp4")));
    std::unique_ptr<QWidget> parent(new QWidget);
    FormatWidget* chooser = makeChooser(parent.get());
    for (const QString& step : steps) {
        // Takes everything after the first colon; for "cancel" and "reload" this is empty and not
        // used.
        const QString arg = step.section(QLatin1Char(':'), 1);
        if (step.startsWith(QLatin1String("page:"))) {
            chooser->ChangeItemWidget(ItemBtnTag(arg.toInt()));
        } else if (step.startsWith(QLatin1String("search:"))) {
            chooser->OnBtnSearch();
            chooser->categoryBar()->searchEdit()->setText(arg);
        } else if (step.startsWith(QLatin1String("star:"))) {
            // On the search page the tiles must be taken from the results list, so the lookup
            // depends on the page now showing.
            const bool search = chooser->currentTag() == ITEM_TAG_SEARCH;
            FormatItem* t = tile(chooser->page(chooser->currentTag()), arg, search);
            QVERIFY2(t, qPrintable(step));
            QTest::mouseClick(t->starButton(), Qt::LeftButton);
            QCOMPARE(t->getItemState(), FORMAT_ITEM_NORMAL); // a star press selects nothing
        } else if (step == QLatin1String("cancel")) {
            chooser->OnBtnCancel();
        } else if (step == QLatin1String("reload")) {
            // Deletes the old chooser along with its parent, so the pointer must be replaced
            // before the next step uses it.
            parent.reset(new QWidget);
            chooser = makeChooser(parent.get());
        }
    }
    // A star picture that disagrees with its flag adds an extra text to the list, which makes the
    // comparison with the expected names fail.
    auto names = [](const QList<FormatItem*>& items, bool onlyStarred) {
        QStringList n;
        for (FormatItem* i : items) {
            if (!onlyStarred || i->getFavorite()) {
                n << i->shownName();
                // The star shows the flag.
                if (i->starButton()->itemButtonState() != (i->getFavorite() ? ITEM_BUTTON_ON : ITEM_BUTTON_OFF))
                    n << QStringLiteral("<star mismatch>");
            }
        }
        return n;
    };
    QCOMPARE(names(chooser->page(ITEM_TAG_FAVORITE)->getItemList(), false), favourites);
    QStringList video = names(chooser->page(ITEM_TAG_VIDEO)->getItemList(), true);
    // Sorting makes the expected names independent of their place on the page: MKV comes before
    // MP4 here although the fixture lists it after.
    video.sort();
    QCOMPARE(video, starredVideo);
    QCOMPARE(names(chooser->page(ITEM_TAG_HD)->getItemList(), true), starredHD);
}

void TestLibraryCatalogue::okHandsTheKeyAfterTheLastSeparator()
{
    // With two separators in the name, the tile shows "Odd", the part before the first, while the
    // key is "MKV", the part after the last.
    useCatalogue(QStringLiteral("<F><Video>%1%2</Video><Favorite/></F>")
                     .arg(entry("/image/format/a.png", "Odd---name---MKV", "false"), entry("/image/format/b.png", "B---mp4", "false")));
    QWidget parent;
    FormatWidget* chooser = makeChooser(&parent);
    // Nothing is selected yet, so there is no key to hand over and OK must be disabled.
    QVERIFY(!chooser->button("m_btnOK")->isEnabled());
    chooser->ChangeItemWidget(ITEM_TAG_VIDEO);
    FormatItem* odd = tile(chooser->page(ITEM_TAG_VIDEO), QStringLiteral("Odd"));
    QVERIFY(odd);
    QTest::mouseClick(odd, Qt::LeftButton);
    QCOMPARE(odd->getItemState(), FORMAT_ITEM_SELECTED);
    QVERIFY(chooser->button("m_btnOK")->isEnabled());
    QSignalSpy chosen(chooser, &FormatWidget::emitChooseFormat);
    // Shown first, so that being invisible afterwards proves that OK closed the chooser.
    chooser->show();
    chooser->OnBtnOK();
    QVERIFY(!chooser->isVisible());
    QCOMPARE(chosen.size(), 1);
    // The key is sent as the catalogue spells it, in capitals, even though it is matched without
    // regard to case.
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("MKV"));
}

void TestLibraryCatalogue::selectionCarriesAcrossPages()
{
    const QString shared = QStringLiteral("/image/format/shared.png");
    useCatalogue(QStringLiteral("<F><Video>%1%2</Video><HD>%3</HD><Favorite/></F>")
                     .arg(entry(shared, "MKV---mkv", "false"), entry("/image/format/b.png", "MP4---mp4", "false"),
                          entry(shared, "HD MKV---mkv", "false")));
    QWidget parent;
    FormatWidget* chooser = makeChooser(&parent);
    chooser->ChangeItemWidget(ITEM_TAG_VIDEO);
    QTest::mouseClick(tile(chooser->page(ITEM_TAG_VIDEO), QStringLiteral("MKV")), Qt::LeftButton);
    chooser->ChangeItemWidget(ITEM_TAG_HD);
    // Nothing was pressed on this page. The tile is selected because it has the same picture as
    // MKV, which is how a format is recognised across pages.
    QCOMPARE(tile(chooser->page(ITEM_TAG_HD), QStringLiteral("HD MKV"))->getItemState(), FORMAT_ITEM_SELECTED);
    // Pressing another tile moves the selection; OK sends the last one.
    chooser->ChangeItemWidget(ITEM_TAG_VIDEO);
    FormatItem* mp4 = tile(chooser->page(ITEM_TAG_VIDEO), QStringLiteral("MP4"));
    QTest::mouseClick(mp4, Qt::LeftButton);
    QCOMPARE(tile(chooser->page(ITEM_TAG_VIDEO), QStringLiteral("MKV"))->getItemState(), FORMAT_ITEM_NORMAL);
    // HD has no tile with the picture of MP4. The selection must survive a page that can't show
    // it, and OK must still send "mp4" from there.
    chooser->ChangeItemWidget(ITEM_TAG_HD);
    QSignalSpy chosen(chooser, &FormatWidget::emitChooseFormat);
    chooser->OnBtnOK();
    QCOMPARE(chosen.at(0).at(0).toString(), QStringLiteral("mp4"));
    // Closed and shown again: the same page and selection.
    QCOMPARE(chooser->currentTag(), int(ITEM_TAG_HD));
    // The selection is held as a picture path by the chooser itself, so it outlasts both the page
    // change and the closing by OK.
    QCOMPARE(chooser->selectedPath(), QStringLiteral("/image/format/b.png"));
    QVERIFY(chooser->button("m_btnOK")->isEnabled());
}

// The class with Q_OBJECT is declared in a .cpp file, so the moc file has to be included here,
// after the class, for its meta-object code to be built.
REELKIT_TEST_MAIN(TestLibraryCatalogue)
#include "tst_library_catalogue.moc"
