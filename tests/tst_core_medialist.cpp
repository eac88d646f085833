// The media library's list files (downloaded and converted files): the item
// rules across appends, removals, renames and restarts, damaged files, and
// paths that XML has trouble carrying.
#include "apppaths.h"
#include "medialistfile.h"
#include "testenv.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

// Runs the list class against real files, so an expectation is met only when the returned entries,
// the XML on disk and the files beside it all agree. A fresh media directory is made before each
// data row and the two list files are deleted, because the lists live at fixed paths shared by the
// tests. The table-driven test replays short step strings through a new list object per step; the
// others write a file by hand, call the list and read the XML back. The static reader parses with
// its own QDomDocument, so a mistake in the list's loading cannot hide one in its writing.
class MediaListTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void itemRules_data();
    void itemRules();
    void newFileShape_data();
    void newFileShape();
    void foreignElementsStay();
    void damagedFileSetAside_data();
    void damagedFileSetAside();
    void awkwardPaths_data();
    void awkwardPaths();
    void declaredEncodingKept();

private:
    // Builds a path only; a test must also create the file, since a load drops items whose file is
    // missing.
    QString media(const QString& name) const { return m_media->path() + QLatin1Char('/') + name; }
    // filepath (and url) of every item, in file order; "<none>" without a file.
    static QStringList items(const QString& listPath, bool withUrl);

    // Held by pointer so that init can swap in a new directory; destroying the old QTemporaryDir
    // deletes it with its contents.
    std::unique_ptr<QTemporaryDir> m_media;
};

QStringList MediaListTest::items(const QString& listPath, bool withUrl)
{
    if (!QFileInfo::exists(listPath))
        return {QStringLiteral("<none>")};
    QDomDocument doc;
    if (!doc.setContent(TestEnv::readAll(listPath)))
        return {QStringLiteral("<unparsable>")};
    QStringList out;
    // Walks only the direct children named item, so other elements in the file do not show up in
    // the result.
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item"))) {
        QString s = QFileInfo(e.attribute(QStringLiteral("filepath"))).fileName();
        if (withUrl)
            s += QLatin1Char('|') + e.attribute(QStringLiteral("url"));
        out << s;
    }
    return out;
}

// Qt Test calls this before each test function and again before each data row, so no row sees the
// lists or media of the one before it.
void MediaListTest::init()
{
    m_media.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/media-XXXXXX")));
    QVERIFY(m_media->isValid());
    for (auto f : {AppPaths::DataFile::DownloadedList, AppPaths::DataFile::ConvertedList}) {
        const QString path = AppPaths::dataFile(f);
        QFile::remove(path);
        // Set-aside copies are cleared too: a leftover .bad file would change the name the next
        // damaged list gets, and would fail the check that no such copy exists.
        const QStringList bad = QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + QStringLiteral(".bad*")});
        for (const QString& b : bad)
            QFile::remove(QFileInfo(path).dir().filePath(b));
    }
}

void MediaListTest::itemRules_data()
{
    // Steps: "+a" a file a is listed (it exists on disk), "-a" its row is
    // removed (first matching item), "*" every row is removed, "a>b" the file
    // a is renamed to b on disk and b appended, "!a" the file a disappears
    // from disk, "L" the next start-up load (its result is checked).
    QTest::addColumn<QStringList>("steps");
    // A row without an "L" step expects an empty list here, since nothing was loaded.
    QTest::addColumn<QStringList>("loaded"); // names the last load returned
    // Unlike the loaded names, these are read straight from the XML, so they also show items whose
    // media file has gone.
    QTest::addColumn<QStringList>("inFile"); // names of the items left in the file

    QTest::newRow("appends in order") << QStringList{"+a", "+b", "+c", "L"} << QStringList{"a", "b", "c"}
                                      << QStringList{"a", "b", "c"};
    // From a, b, a the first a goes, which leaves b, a; removing the last match would leave a, b.
    QTest::newRow("remove takes the first match only")
        << QStringList{"+a", "+b", "+a", "-a", "L"} << QStringList{"b", "a"} << QStringList{"b", "a"};
    QTest::newRow("remove of an unlisted path") << QStringList{"+a", "-z"} << QStringList{} << QStringList{"a"};
    QTest::newRow("duplicates both load") << QStringList{"+a", "+a", "L"} << QStringList{"a", "a"}
                                          << QStringList{"a", "a"};
    QTest::newRow("remove all deletes the file") << QStringList{"+a", "+b", "*"} << QStringList{}
                                                 << QStringList{"<none>"};
    QTest::newRow("append after remove all starts anew")
        << QStringList{"+a", "*", "+c", "L"} << QStringList{"c"} << QStringList{"c"};
    // The append adds n but does not touch the item for a, even though a no longer exists on disk.
    // Only a load drops it, as the next row shows.
    QTest::newRow("rename keeps the old item until the next start")
        << QStringList{"+a", "+b", "a>n"} << QStringList{} << QStringList{"a", "b", "n"};
    QTest::newRow("after a rename the new name comes last")
        << QStringList{"+a", "+b", "a>n", "L"} << QStringList{"b", "n"} << QStringList{"b", "n"};
    QTest::newRow("missing files dropped at start")
        << QStringList{"+a", "+b", "+c", "!b", "L"} << QStringList{"a", "c"} << QStringList{"a", "c"};
    // "?a" writes the file a again without listing it. The old item was still in the list, so a
    // keeps its place before b; existence counts only at the moment of the load.
    QTest::newRow("a file that came back is listed again")
        << QStringList{"+a", "!a", "+b", "?a", "L"} << QStringList{"a", "b"} << QStringList{"a", "b"};
    // The load must not leave a list without items behind: the file itself has to be gone
    // afterwards.
    QTest::newRow("last row removed: the start deletes the empty file")
        << QStringList{"+a", "-a", "L"} << QStringList{} << QStringList{"<none>"};
    QTest::newRow("every file gone") << QStringList{"+a", "+b", "!a", "!b", "L"} << QStringList{}
                                     << QStringList{"<none>"};
    // "=b,d" passes the comma-separated names to removeEach in one call.
    QTest::newRow("remove several at once")
        << QStringList{"+a", "+b", "+c", "+d", "=b,d", "L"} << QStringList{"a", "c"} << QStringList{"a", "c"};
    // Each mention of a path uses up one match: from a, b, a, a the two mentions of a take the
    // first two, z matches nothing, and b, a remain.
    QTest::newRow("remove several: each path its first match")
        << QStringList{"+a", "+b", "+a", "+a", "=a,a,z"} << QStringList{} << QStringList{"b", "a"};
    // No path matches, so the removed count is 0 and the step also demands 0 writes.
    QTest::newRow("remove several: nothing listed, nothing written")
        << QStringList{"+a", "=y,z"} << QStringList{} << QStringList{"a"};
    // Loading must not create the file either.
    QTest::newRow("load without a file") << QStringList{"L"} << QStringList{} << QStringList{"<none>"};
}

void MediaListTest::itemRules()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, loaded);
    QFETCH(QStringList, inFile);
    // Both lists follow the same rules; the downloaded one also keeps the address.
    for (const bool withUrl : {true, false}) {
        const QString path = AppPaths::dataFile(withUrl ? AppPaths::DataFile::DownloadedList
                                                        : AppPaths::DataFile::ConvertedList);
        // Declared outside the step loop, so it holds the result of the latest "L" and stays empty
        // when there is none.
        QList<MediaListEntry> last;
        for (const QString& step : steps) {
            // A new object for each step means nothing survives in memory: every step works from
            // what the previous one left on disk, as after a restart. It also makes the write
            // count below cover that step alone.
            MediaListFile list(path, withUrl);
            // Serves the one-letter prefixes, "+a" giving "a". The rename step does its own
            // splitting, because "a>n" would give ">n" here.
            const QString name = step.mid(1);
            if (step.startsWith('+') || step.startsWith('?')) {
                QVERIFY(TestEnv::writeAll(media(name), "media"));
                if (step.startsWith('+'))
                    QVERIFY(list.append(media(name), withUrl ? QStringLiteral("https://v.example/") + name : QString()));
            } else if (step.startsWith('-')) {
                // The result is ignored, since the same step also serves the row where the path is
                // not listed.
                list.removeFirst(media(name));
            } else if (step.startsWith('=')) {
                // Several rows at once: one write when anything went.
                QStringList paths;
                for (const QString& n : name.split(','))
                    paths << media(n);
                const int removed = list.removeEach(paths);
                QCOMPARE(list.writes(), removed > 0 ? 1 : 0);
            } else if (step == QLatin1String("*")) {
                QVERIFY(list.removeAll());
            } else if (step.startsWith('!')) {
                QVERIFY(QFile::remove(media(name)));
            } else if (step.contains('>')) {
                // "a>n" splits into a and n. It is recognised by the sign inside it, after the
                // prefix tests have failed, so a file name in a step must not begin with a prefix
                // sign.
                const QString from = step.section('>', 0, 0), to = step.section('>', 1);
                QVERIFY(QFile::rename(media(from), media(to)));
                // The address is still built from the old name: a renamed file keeps the address
                // it came from.
                QVERIFY(list.append(media(to), withUrl ? QStringLiteral("https://v.example/") + from : QString()));
            } else if (step == QLatin1String("L")) {
                last = list.load();
                // An ordinary list must never be taken for a damaged one.
                QVERIFY(list.setAsidePath().isEmpty());
            }
        }
        QStringList names;
        for (const MediaListEntry& e : last) {
            names << QFileInfo(e.filePath).fileName();
            if (withUrl)
                QVERIFY2(e.url.startsWith(QStringLiteral("https://v.example/")), qPrintable(e.url));
            else
                QVERIFY(e.url.isEmpty());
        }
        QCOMPARE(names, loaded);
        QStringList stored = items(path, false);
        QCOMPARE(stored, inFile);
        QCOMPARE(QFileInfo(path).dir().entryList({QStringLiteral("*.bad*")}), QStringList{});
        // init runs once per row, not per pass of this loop, so the second list needs its own
        // cleanup. Without it the renamed file n would still exist and QFile::rename, which does
        // not overwrite, would fail.
        QFile::remove(path);
        for (const QString& f : QDir(m_media->path()).entryList(QDir::Files))
            QFile::remove(media(f));
    }
}

void MediaListTest::newFileShape_data()
{
    QTest::addColumn<bool>("withUrl");
    QTest::newRow("downloaded") << true;
    QTest::newRow("converted") << false;
}

void MediaListTest::newFileShape()
{
    QFETCH(bool, withUrl);
    const QString path = AppPaths::dataFile(withUrl ? AppPaths::DataFile::DownloadedList
                                                    : AppPaths::DataFile::ConvertedList);
    QVERIFY(TestEnv::writeAll(media(QStringLiteral("a.mp4")), "x"));
    MediaListFile list(path, withUrl);
    QVERIFY(list.append(media(QStringLiteral("a.mp4")))); // no address: an imported file
    const QByteArray content = TestEnv::readAll(path);
    // Fixes the prolog, the root name and the four-space indent byte for byte; parsing alone would
    // accept other layouts.
    QVERIFY2(content.startsWith("<?xml version='1.0'?>\n<List>\n    <item "), content.constData());
    QDomDocument doc;
    QVERIFY(doc.setContent(content));
    const QDomElement item = doc.documentElement().firstChildElement();
    QCOMPARE(item.tagName(), QStringLiteral("item"));
    QCOMPARE(item.attribute(QStringLiteral("filepath")), media(QStringLiteral("a.mp4")));
    QCOMPARE(item.hasAttribute(QStringLiteral("url")), withUrl);
    // The default "-" separates a missing attribute from an empty one: the downloaded list writes
    // url even when it has no address, the converted list leaves it out.
    QCOMPARE(item.attribute(QStringLiteral("url"), QStringLiteral("-")), withUrl ? QString() : QStringLiteral("-"));
}

void MediaListTest::foreignElementsStay()
{
    const QString path = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
    const QString a = media(QStringLiteral("a.mp4"));
    QVERIFY(TestEnv::writeAll(a, "x"));
    // The root is called Files instead of List and holds an unknown element, neither of which may
    // stop the load or be lost when the list is written again.
    QVERIFY(TestEnv::writeAll(path, QStringLiteral("<Files><note keep='1'/><item filepath='%1'/>"
                                                   "<item url='https://x.example/'/></Files>")
                                        .arg(a)
                                        .toUtf8()));
    MediaListFile list(path, true);
    const QList<MediaListEntry> entries = list.load();
    QCOMPARE(entries.size(), 1); // the item without a path is dropped
    QCOMPARE(entries.first().filePath, a);
    QCOMPARE(entries.first().url, QString());
    // The same path is now listed twice, first without an address and then with one. Removing the
    // first match must therefore leave the y.example item, which shows which of the two went.
    QVERIFY(list.append(a, QStringLiteral("https://y.example/")));
    QVERIFY(list.removeFirst(a));
    QDomDocument doc;
    QVERIFY(doc.setContent(TestEnv::readAll(path)));
    QCOMPARE(doc.documentElement().tagName(), QStringLiteral("Files"));
    QCOMPARE(doc.documentElement().firstChildElement().tagName(), QStringLiteral("note"));
    QCOMPARE(items(path, true), QStringList{QStringLiteral("a.mp4|https://y.example/")});
}

void MediaListTest::damagedFileSetAside_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("cut off") << QByteArray("<List><item filepath='/a.mp4' url=''/");
    QTest::newRow("not xml") << QByteArray("\x89PNG\r\n\x1a\n binary");
    QByteArray deep;
    // Builds 5000 opening tags, 15,000 bytes in all, with no closing ones.
    for (int i = 0; i < 5000; ++i)
        deep += "<a>";
    QTest::newRow("nested too deep") << deep;
    // The entities are small, b expanding to four times eight letters, but a list that declares
    // entities is expected to be treated as damaged whatever their size.
    QTest::newRow("entity declarations")
        << QByteArray("<!DOCTYPE List [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><List>&b;</List>");
}

void MediaListTest::damagedFileSetAside()
{
    QFETCH(QByteArray, content);
    const QString path = AppPaths::dataFile(AppPaths::DataFile::ConvertedList);
    // An older damaged copy is never overwritten either.
    QVERIFY(TestEnv::writeAll(path + QStringLiteral(".bad"), "older"));
    QVERIFY(TestEnv::writeAll(path, content));
    MediaListFile list(path, false);
    QVERIFY(list.load().isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    // With .bad already taken, the next free name is .bad.1. Both copies are compared below, so
    // neither the older one nor the new one may lose a byte.
    QCOMPARE(list.setAsidePath(), path + QStringLiteral(".bad.1"));
    QCOMPARE(TestEnv::readAll(path + QStringLiteral(".bad.1")), content);
    QCOMPARE(TestEnv::readAll(path + QStringLiteral(".bad")), QByteArray("older"));

    // Removals leave a damaged file as it is; an append sets it aside and starts anew.
    QVERIFY(TestEnv::writeAll(path, content));
    MediaListFile again(path, false);
    // The removal reports false and must not rewrite the file, or the damaged content would be
    // lost without a copy.
    QVERIFY(!again.removeFirst(QStringLiteral("/a.mp4")));
    QCOMPARE(TestEnv::readAll(path), content);
    const QString b = media(QStringLiteral("b.mp4"));
    QVERIFY(TestEnv::writeAll(b, "x"));
    QVERIFY(again.append(b));
    QCOMPARE(items(path, false), QStringList{QStringLiteral("b.mp4")});
    // The names .bad and .bad.1 are both in use by now, so the list is asked where it put this
    // copy instead of the test assuming a name.
    QCOMPARE(TestEnv::readAll(again.setAsidePath()), content);
}

void MediaListTest::awkwardPaths_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("storable");
    QTest::newRow("markup") << QStringLiteral("a <b> & \"c\" 'd'.mp4") << true;
    // XML parsers turn a literal line break or tab inside an attribute into a space, so these
    // names survive only when written as character references.
    QTest::newRow("line break") << QStringLiteral("two\nlines.mp4") << true;
    QTest::newRow("tab and carriage return") << QStringLiteral("a\tb\rc.mp4") << true;
    // The last symbol lies above U+FFFF and takes two code units in a QString. A check that judged
    // each unit alone would wrongly refuse it.
    QTest::newRow("non-ascii") << QStringLiteral("\u00e9t\u00e9 \u4e2d\u6587 \U0001F3AC.mp4") << true;
    QTest::newRow("leading and trailing spaces") << QStringLiteral("  spaced  .mp4") << true;
    // XML 1.0 has no way to hold this character, not even as a character reference, so the path
    // has to be refused.
    QTest::newRow("control character") << QStringLiteral("bell\a.mp4") << false;
    QTest::newRow("escape character") << QStringLiteral("esc\x1b[0m.mp4") << false;
}

void MediaListTest::awkwardPaths()
{
    QFETCH(QString, name);
    QFETCH(bool, storable);
    const QString path = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
    const QString plain = media(QStringLiteral("plain.mp4"));
    const QString file = media(name);
    QVERIFY(TestEnv::writeAll(plain, "x"));
    // The file must really exist under the awkward name, or the later load would drop the item for
    // that reason alone.
    QVERIFY(TestEnv::writeAll(file, "x"));
    MediaListFile list(path, true);
    QVERIFY(list.append(plain, QStringLiteral("https://p.example/")));
    const QByteArray before = TestEnv::readAll(path);

    QCOMPARE(MediaListFile::canStore(file), storable);
    // append has to agree with canStore, so a caller can ask beforehand. The address carries an
    // ampersand and quotes to test the escaping of url as well.
    QCOMPARE(list.append(file, QStringLiteral("https://v.example/?a=1&b=\"2\"")), storable);
    if (!storable) {
        QCOMPARE(TestEnv::readAll(path), before); // refused, the list untouched
        return;
    }
    // Exactly the same path comes back after a restart, and removal finds it.
    const QList<MediaListEntry> entries = MediaListFile(path, true).load();
    QCOMPARE(entries.size(), 2);
    // Compares the whole path, not just the file name, since a single altered character would make
    // the entry point to no file.
    QCOMPARE(entries.at(1).filePath, file);
    QCOMPARE(entries.at(1).url, QStringLiteral("https://v.example/?a=1&b=\"2\""));
    QVERIFY(list.removeFirst(file));
    QCOMPARE(items(path, false), QStringList{QStringLiteral("plain.mp4")});
}

void MediaListTest::declaredEncodingKept()
{
    // A file that names its encoding is written back in it.
    const QString path = AppPaths::dataFile(AppPaths::DataFile::ConvertedList);
    // The accented letter is one byte in ISO-8859-1 and two in UTF-8, so the bytes on disk show
    // which encoding was used.
    const QString a = media(QStringLiteral("caf\u00e9.mp4"));
    const QString b = media(QStringLiteral("b.mp4"));
    QVERIFY(TestEnv::writeAll(a, "x"));
    QVERIFY(TestEnv::writeAll(b, "x"));
    QByteArray content = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<List><item filepath=\"";
    content += a.toLatin1();
    content += "\"/></List>\n";
    QVERIFY(TestEnv::writeAll(path, content));
    MediaListFile list(path, false);
    QVERIFY(list.append(b));
    const QByteArray written = TestEnv::readAll(path);
    QVERIFY2(written.contains("ISO-8859-1"), written.constData());
    // Finding the declaration is not enough: the path must also be stored in the bytes it
    // promises, or the next load would read a different name.
    QVERIFY(written.contains(a.toLatin1()));
    const QList<MediaListEntry> entries = list.load();
    // Both items survive only if the paths decode to files that exist, so the count checks the
    // round trip too.
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.first().filePath, a);
}

REELKIT_TEST_MAIN_CORE(MediaListTest)
#include "tst_core_medialist.moc"
