// The Downloaded and Converted pages and their list files: round trip,
// missing files dropped at start, corrupt and unreadable lists, drops of
// listed paths and paths that cannot be stored.

#include "apppaths.h"
#include "testenv.h"

#include "convertedwidget.h"
#include "downloadedwidget.h"
#include "medialistfile.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <memory>

namespace {

// Items of a list file as "filepath|url" ("filepath" alone when the item has
// no url attribute); null when the file is missing or unparsable.
QStringList listedItems(const QString& path)
{
    QDomDocument doc;
    if (!doc.setContent(TestEnv::readAll(path)))
        return QStringList();
    QStringList items;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item"))) {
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
    DownloadedWidget* d() const { return static_cast<DownloadedWidget*>(widget.get()); }
    ConvertedWidget* c() const { return static_cast<ConvertedWidget*>(widget.get()); }
    void init() { downloaded ? d()->InitVideoConbarList() : c()->InitVideoList(); }
    void add(const QString& path, const QString& url) { downloaded ? d()->addNewItemBar(path, url) : c()->AddNewItemBar(path); }
    QStringList paths() const { return downloaded ? d()->filePaths() : c()->filePaths(); }
    // The list file, once the changes made so far have reached it.
    QString listFile() const
    {
        LibraryModel::flushAllWrites();
        return AppPaths::dataFile(downloaded ? AppPaths::DataFile::DownloadedList : AppPaths::DataFile::ConvertedList);
    }
    // What listedItems() gives for a path and an address on this page.
    QString item(const QString& path, const QString& url = QString()) const
    {
        return downloaded ? path + QLatin1Char('|') + url : path;
    }
};

QString makeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& content = QByteArray("media"))
{
    const QString path = dir.filePath(name);
    TestEnv::writeAll(path, content);
    return path;
}

} // namespace

class LibraryListFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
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

private:
    QTemporaryDir m_media;
};

void LibraryListFilesTest::init()
{
    TestEnv::freshResources();
}

void LibraryListFilesTest::listRoundTrip_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::newRow("Downloaded") << true;
    QTest::newRow("Converted") << false;
}

void LibraryListFilesTest::listRoundTrip()
{
    QFETCH(bool, downloaded);
    const QString a = makeFile(m_media, QStringLiteral("first clip.mp4"), QByteArray(2048, 'x'));
    const QString b = makeFile(m_media, QStringLiteral("Ünïcødé ✓ & <b>.mkv"));

    {
        LibraryPage page(downloaded);
        page.init();
        QCOMPARE(page.log, QStringList{QStringLiteral("count:0")});
        QVERIFY(!QFile::exists(page.listFile()));

        page.add(a, QStringLiteral("https://videos.example/watch?v=1&t=2"));
        page.add(b, QString());
        // The count goes first, the page/placeholder switch only for the first row.
        QCOMPARE(page.log, (QStringList{QStringLiteral("count:0"), QStringLiteral("count:1"), QStringLiteral("change"),
                                        QStringLiteral("count:2")}));
        QCOMPARE(page.paths(), (QStringList{a, b}));

        QCOMPARE(listedItems(page.listFile()),
                 (QStringList{page.item(a, QStringLiteral("https://videos.example/watch?v=1&t=2")), page.item(b)}));
        const QByteArray text = TestEnv::readAll(page.listFile());
        QVERIFY2(text.contains("\n    <item "), text.constData());
        QVERIFY(text.startsWith("<?xml version='1.0'?>"));
        QVERIFY(text.contains(QStringLiteral("Ünïcødé ✓ &amp; &lt;b").toUtf8()));
    }

    // A new run reads the list back in file order; the load sends only the count.
    LibraryPage again(downloaded);
    again.init();
    QCOMPARE(again.paths(), (QStringList{a, b}));
    QCOMPARE(again.log, QStringList{QStringLiteral("count:2")});
    if (downloaded)
        QCOMPARE(again.d()->rowCount(), 2);
}

void LibraryListFilesTest::missingFilesDroppedAtStart_data()
{
    listRoundTrip_data();
}

void LibraryListFilesTest::missingFilesDroppedAtStart()
{
    QFETCH(bool, downloaded);
    const QString a = makeFile(m_media, QStringLiteral("kept-a.mp4"));
    const QString b = makeFile(m_media, QStringLiteral("kept-b.mp4"));
    const QString gone = m_media.filePath(QStringLiteral("gone.mp4"));
    LibraryPage page(downloaded);
    const QString urlA = downloaded ? QStringLiteral(" url=\"https://a.example/\"") : QString();
    const QString noUrl = downloaded ? QStringLiteral(" url=\"\"") : QString();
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
    QCOMPARE(page.log, QStringList{QStringLiteral("count:2")});
    // Items of missing files (and of a folder, and without a path) leave the
    // file; other elements stay.
    QCOMPARE(listedItems(page.listFile()), (QStringList{page.item(a, downloaded ? QStringLiteral("https://a.example/") : QString()), page.item(b)}));
    QVERIFY(TestEnv::readAll(page.listFile()).contains("<note keep=\"yes\"/>"));
}

void LibraryListFilesTest::corruptListMovedAside_data()
{
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("Downloaded, truncated") << true << QByteArray("<?xml version='1.0'?>\n<List>\n    <item filepath=\"/x.mp4\" url=\"\"/>\n    <item fil");
    QTest::newRow("Downloaded, not XML") << true << QByteArray("this is not a list \x01\x02");
    QTest::newRow("Converted, truncated") << false << QByteArray("<List><item filepath=\"/x.mp4\"/>");
    QTest::newRow("Converted, binary") << false << QByteArray("\xff\xfe\x00<\x00L\x00", 7);
}

void LibraryListFilesTest::corruptListMovedAside()
{
    QFETCH(bool, downloaded);
    QFETCH(QByteArray, content);
    LibraryPage page(downloaded);
    QVERIFY(TestEnv::writeAll(page.listFile(), content));
    const QString aside = page.listFile() + QStringLiteral(".bad");
    QVERIFY(TestEnv::writeAll(aside, "an older unreadable list"));

    page.init();
    QCOMPARE(page.paths(), QStringList());
    QCOMPARE(page.log, QStringList{QStringLiteral("count:0")});
    // Never deleted: moved aside under a free name, byte for byte.
    QVERIFY(!QFile::exists(page.listFile()));
    QCOMPARE(TestEnv::readAll(aside), QByteArray("an older unreadable list"));
    QCOMPARE(TestEnv::readAll(aside + QStringLiteral(".1")), content);

    // The list goes on in a new file.
    const QString a = makeFile(m_media, QStringLiteral("after.mp4"));
    page.add(a, QString());
    QCOMPARE(listedItems(page.listFile()), QStringList{page.item(a)});
    QCOMPARE(TestEnv::readAll(aside + QStringLiteral(".1")), content);
}

void LibraryListFilesTest::appendToCorruptListKeepsIt()
{
    // A damaged file met by an append (no load first) is kept aside too.
    const QString path = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
    QVERIFY(TestEnv::writeAll(path, "<List><item filepath='/old.mp4' url=''/"));
    MediaListFile list(path, true);
    QVERIFY(list.append(QStringLiteral("/new.mp4"), QStringLiteral("https://n.example/")));
    QCOMPARE(listedItems(path), QStringList{QStringLiteral("/new.mp4|https://n.example/")});
    QCOMPARE(TestEnv::readAll(path + QStringLiteral(".bad")), QByteArray("<List><item filepath='/old.mp4' url=''/"));
}

void LibraryListFilesTest::unreadableListLeftAlone()
{
    // An unreadable file is left alone and nothing is written over it.
    const QString path = AppPaths::dataFile(AppPaths::DataFile::ConvertedList);
    MediaListFile list(path, false);
    QVERIFY(TestEnv::writeAll(path, "<List/>"));
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    if (QFile(path).open(QIODevice::ReadOnly))
        QSKIP("running with privileges that read any file");
    QVERIFY(!list.append(QStringLiteral("/other.mp4")));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QCOMPARE(TestEnv::readAll(path), QByteArray("<List/>"));
}

void LibraryListFilesTest::dropLeavesOutListedPaths()
{
    const QString a = makeFile(m_media, QStringLiteral("drop-a.mp4"));
    const QString c = makeFile(m_media, QStringLiteral("drop-c.mp4"));
    const QString upper = m_media.filePath(QStringLiteral("DROP-A.mp4"));
    LibraryPage page(true);
    page.init();

    page.d()->AddDragFiles({a});
    page.d()->AddDragFiles({a, c, c, upper, a});
    // Already listed paths are left out (exactly, case counts); repeats within
    // one drop of a path not yet listed are all kept.
    QCOMPARE(page.paths(), (QStringList{a, c, c, upper}));
    QCOMPARE(page.log, (QStringList{QStringLiteral("count:0"), QStringLiteral("count:1"), QStringLiteral("change"),
                                    QStringLiteral("count:2"), QStringLiteral("count:3"), QStringLiteral("count:4")}));
    QCOMPARE(listedItems(page.listFile()), (QStringList{a + "|", c + "|", c + "|", upper + "|"}));
}

void LibraryListFilesTest::unstorablePathRefused()
{
    LibraryPage page(true);
    page.init();
    const QString a = makeFile(m_media, QStringLiteral("fine.mp4"));
    page.add(a, QString());
    const QByteArray before = TestEnv::readAll(page.listFile());

    // A control character would make the whole list unreadable next time.
    page.add(m_media.filePath(QStringLiteral("bad\x01name.mp4")), QString());
    page.add(QString(), QStringLiteral("https://x.example/"));
    QCOMPARE(page.paths(), QStringList{a});
    QCOMPARE(TestEnv::readAll(page.listFile()), before);
    QCOMPARE(page.log, (QStringList{QStringLiteral("count:0"), QStringLiteral("count:1"), QStringLiteral("change")}));
}

REELKIT_TEST_MAIN(LibraryListFilesTest)
#include "tst_library_listfiles.moc"
