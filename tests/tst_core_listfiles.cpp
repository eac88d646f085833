// What every list file has in common, across all of its readers and writers:
// only a regular file is read (a FIFO in place of a list never holds the start
// up), text from outside is written as XML can carry it, and a list that
// cannot be read or was set aside is told to the user once.
#include "testenv.h"

#include "apppaths.h"
#include "bookmarkrecord.h"
#include "downloadtaskrecord.h"
#include "formatcatalogue.h"
#include "listfilestore.h"
#include "medialistfile.h"

#include <QDomDocument>
#include <QFileInfo>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

using Reader = std::function<int()>; // reads the list, gives the number of entries

struct Told {
    QString path;
    QString setAside;
};

} // namespace

Q_DECLARE_METATYPE(AppPaths::DataFile)

class ListFilesTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void notARegularFile_data();
    void notARegularFile();
    void xmlTextRule_data();
    void xmlTextRule();
    void writersKeepOutsideTextReadable_data();
    void writersKeepOutsideTextReadable();
    void readProblemsAreToldOnce();
    void writersNeverOutgrowTheReader_data();
    void writersNeverOutgrowTheReader();
    void listAtTheLimitReadsBack();
    void longTitleIsCut();

private:
    static Reader readerFor(AppPaths::DataFile file);
    QList<Told> m_told;
    QStringList m_tooLarge;
};

void ListFilesTest::init()
{
    TestEnv::freshResources();
    ListFileStore::resetReadProblemReportsForTesting();
    m_told.clear();
    ListFileStore::setReadProblemHandler([this](const QString& path, const QString& setAside) {
        m_told.append({path, setAside});
    });
    ListFileStore::resetTooLargeReportsForTesting();
    m_tooLarge.clear();
    ListFileStore::setTooLargeHandler([this](const QString& path) { m_tooLarge.append(path); });
}

void ListFilesTest::cleanup()
{
    ListFileStore::setReadProblemHandler(nullptr);
    ListFileStore::resetReadProblemReportsForTesting();
    ListFileStore::setTooLargeHandler(nullptr);
    ListFileStore::resetTooLargeReportsForTesting();
}

Reader ListFilesTest::readerFor(AppPaths::DataFile file)
{
    const QString path = AppPaths::dataFile(file);
    switch (file) {
    case AppPaths::DataFile::DownloadTaskList:
        return [path] { return DownloadTaskRecord(path).GetDownloadTaskListCount(); };
    case AppPaths::DataFile::DownloadedList:
        return [path] { return int(MediaListFile(path, true).load().size()); };
    case AppPaths::DataFile::ConvertedList:
        return [path] { return int(MediaListFile(path, false).load().size()); };
    case AppPaths::DataFile::Bookmarks:
        return [path] { return BookmarkRecord(path).GetBookmarkListCount(); };
    case AppPaths::DataFile::UserFormats:
        return [] {
            // Falls back to the shipped catalogue: its Video page.
            QDomDocument doc;
            QString source;
            if (!FormatCatalogue::loadDocument(&doc, &source) || source != FormatCatalogue::shippedPath())
                return -1;
            return int(FormatCatalogue::readPage(doc, QStringLiteral("Video")).size()) > 0 ? 0 : -1;
        };
    default:
        return [] { return -1; };
    }
}

void ListFilesTest::notARegularFile_data()
{
    QTest::addColumn<AppPaths::DataFile>("file");
    QTest::addColumn<QString>("kind"); // what stands at the list's path
    const QList<QPair<const char*, AppPaths::DataFile>> lists{
        {"task list", AppPaths::DataFile::DownloadTaskList},
        {"downloaded", AppPaths::DataFile::DownloadedList},
        {"converted", AppPaths::DataFile::ConvertedList},
        {"bookmarks", AppPaths::DataFile::Bookmarks},
        {"user formats", AppPaths::DataFile::UserFormats}};
    for (const auto& list : lists) {
        QTest::newRow(qPrintable(QStringLiteral("%1, fifo").arg(QLatin1String(list.first)))) << list.second << "fifo";
        QTest::newRow(qPrintable(QStringLiteral("%1, folder").arg(QLatin1String(list.first)))) << list.second << "folder";
    }
    QTest::newRow("bookmarks, link to a fifo") << AppPaths::DataFile::Bookmarks << "link to fifo";
}

void ListFilesTest::notARegularFile()
{
    QFETCH(AppPaths::DataFile, file);
    QFETCH(QString, kind);
    const QString path = AppPaths::dataFile(file);
    const QString fifo = kind == QLatin1String("link to fifo") ? TestEnv::home() + QStringLiteral("/elsewhere.fifo") : path;
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile::remove(fifo);
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        if (fifo != path)
            QVERIFY(QFile::link(fifo, path));
    }

    // The reader runs on a thread of its own so that a hang is seen and ended
    // (a writer opening the FIFO releases a blocked reader).
    int entries = -2;
    const Reader read = readerFor(file);
    std::unique_ptr<QThread> thread(QThread::create([&] { entries = read(); }));
    thread->start();
    const bool done = thread->wait(5000);
    if (!done) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
        thread->wait();
    }
    QVERIFY2(done, "the reader waited on something that is not a regular file");
    QCOMPARE(entries, 0);

    // Set aside like a damaged list, and told as such; the list's own path is
    // free for a new list.
    const QString aside = path + QStringLiteral(".bad");
    QVERIFY(QFileInfo(aside).exists() || QFileInfo(aside).isSymLink());
    QVERIFY(!QFileInfo::exists(path) && !QFileInfo(path).isSymLink());
    QTRY_COMPARE(m_told.size(), 1);
    QCOMPARE(m_told.first().path, path);
    QCOMPARE(m_told.first().setAside, aside);
}

void ListFilesTest::xmlTextRule_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("kept");
    QTest::newRow("plain") << QStringLiteral("News <today> & \"more\"") << QStringLiteral("News <today> & \"more\"");
    QTest::newRow("tab, line feed, carriage return") << QStringLiteral("a\tb\nc\rd") << QStringLiteral("a\tb\nc\rd");
    QTest::newRow("U+FFFF") << QString::fromUtf16(u"Site\uFFFF title") << QStringLiteral("Site title");
    QTest::newRow("U+FFFE") << (QChar(0xFFFE) + QStringLiteral("x")) << QStringLiteral("x");
    QTest::newRow("C0 controls") << (QString::fromUtf16(u"a\u0001b\u0008c\u001Fd") + QChar(0) + QStringLiteral("e"))
                                   << QStringLiteral("abcde");
    QTest::newRow("lone high surrogate") << (QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b")) << QStringLiteral("ab");
    QTest::newRow("lone low surrogate") << (QStringLiteral("a") + QChar(0xDC00)) << QStringLiteral("a");
    QTest::newRow("pair kept") << QString::fromUtf16(u"film \U0001F3AC") << QString::fromUtf16(u"film \U0001F3AC");
    QTest::newRow("DEL and C1 are allowed") << QString::fromUtf16(u"a\u007Fb\u0085c") << QString::fromUtf16(u"a\u007Fb\u0085c");
    QTest::newRow("U+FFFD kept") << QString::fromUtf16(u"\uFFFD") << QString::fromUtf16(u"\uFFFD");
}

void ListFilesTest::xmlTextRule()
{
    QFETCH(QString, text);
    QFETCH(QString, kept);
    QCOMPARE(ListFileStore::xmlText(text), kept);
    QCOMPARE(ListFileStore::isXmlText(text), text == kept);
    // What the rule keeps always reads back.
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("List"));
    doc.appendChild(root);
    root.setAttribute(QStringLiteral("title"), kept);
    root.appendChild(doc.createTextNode(kept));
    const QString path = AppPaths::dataPath(QStringLiteral("/rule.xml"));
    QVERIFY(ListFileStore::save(path, doc));
    QDomDocument back;
    QCOMPARE(ListFileStore::read(path, &back), ListFileStore::ReadResult::Parsed);
    // Carriage returns in text nodes become line feeds when XML is read.
    if (!kept.contains(QLatin1Char('\r')))
        QCOMPARE(back.documentElement().attribute(QStringLiteral("title")), kept);
}

void ListFilesTest::writersKeepOutsideTextReadable_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("bookmarks") << "bookmarks";
    QTest::newRow("task list") << "task list";
    QTest::newRow("downloaded") << "downloaded";
    QTest::newRow("any document") << "any document";
}

void ListFilesTest::writersKeepOutsideTextReadable()
{
    // Text as a page may set it by script: characters XML 1.0 cannot carry.
    QFETCH(QString, writer);
    const QString odd = QString::fromUtf16(u"Odd\uFFFF title\u0001") + QChar(0xD800);
    const QString clean = QStringLiteral("Odd title");
    const QString address = QStringLiteral("https://site.example/") + odd;
    const QString cleanAddress = QStringLiteral("https://site.example/") + clean;

    if (writer == QLatin1String("bookmarks")) {
        const QString path = AppPaths::dataFile(AppPaths::DataFile::Bookmarks);
        BookmarkRecord::WriteDefaults(path);
        QVERIFY(BookmarkRecord(path).AddBookmark({address, odd, QString()}));
        // The next start reads every site; the next addition keeps them all.
        BookmarkRecord again(path);
        QCOMPARE(again.state(), BookmarkRecord::State::Read);
        QCOMPARE(again.GetBookmarkListCount(), 11);
        QCOMPARE(again.GetBookmarkInfo(10).title, clean);
        QCOMPARE(again.GetBookmarkInfo(10).url, cleanAddress);
        QVERIFY(again.AddBookmark({QStringLiteral("https://next.example/"), QStringLiteral("Next"), QString()}));
        QCOMPARE(BookmarkRecord(path).GetBookmarkListCount(), 12);
    } else if (writer == QLatin1String("task list")) {
        const QString path = AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList);
        {
            DownloadTaskRecord record(path);
            tagDownloadTask task;
            task.url = QStringLiteral("https://one.example/");
            record.AddDownloadTask(task);
            task.url = address;
            record.AddDownloadTask(task);
        }
        DownloadTaskRecord again(path);
        QCOMPARE(again.GetDownloadTaskListCount(), 2);
        QCOMPARE(again.GetDownloadTaskInfo(1).url, cleanAddress);
        QVERIFY(again.setAsidePath().isEmpty());
    } else if (writer == QLatin1String("downloaded")) {
        const QString path = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
        const QString a = AppPaths::dataPath(QStringLiteral("/a.mp4"));
        const QString b = AppPaths::dataPath(QStringLiteral("/b.mp4"));
        QVERIFY(TestEnv::writeAll(a, "x"));
        QVERIFY(TestEnv::writeAll(b, "x"));
        MediaListFile list(path, true);
        QVERIFY(list.append(a, QStringLiteral("https://a.example/")));
        // The page's address is cleaned; the file is still listed.
        QVERIFY(list.append(b, address));
        const QList<MediaListEntry> entries = MediaListFile(path, true).load();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1).url, cleanAddress);
    } else {
        // Whatever a writer hands over, the file reads back.
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("List"));
        doc.appendChild(root);
        QDomElement item = doc.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("title"), odd);
        item.appendChild(doc.createTextNode(odd));
        item.appendChild(doc.createComment(odd));
        root.appendChild(item);
        const QString path = AppPaths::dataPath(QStringLiteral("/any.xml"));
        QVERIFY(ListFileStore::save(path, doc));
        // The caller's document is left as it was.
        QCOMPARE(item.attribute(QStringLiteral("title")), odd);
        QDomDocument back;
        QCOMPARE(ListFileStore::read(path, &back), ListFileStore::ReadResult::Parsed);
        const QDomElement read = back.documentElement().firstChildElement(QStringLiteral("item"));
        QCOMPARE(read.attribute(QStringLiteral("title")), clean);
        QCOMPARE(read.text(), clean);
    }
}

void ListFilesTest::readProblemsAreToldOnce()
{
    // Unreadable (a link to nothing, which holds for root too): told once
    // however often it is read, and left as it is.
    const QString bookmarks = AppPaths::dataFile(AppPaths::DataFile::Bookmarks);
    const QString nowhere = TestEnv::home() + QStringLiteral("/nowhere/bookmark.xml");
    QVERIFY(QFile::link(nowhere, bookmarks));
    for (int i = 0; i < 3; ++i) {
        BookmarkRecord record(bookmarks);
        QCOMPARE(record.state(), BookmarkRecord::State::Unreadable);
        QVERIFY(!record.AddBookmark({QStringLiteral("https://n.example/"), QStringLiteral("N"), QString()}));
    }
    QTRY_COMPARE(m_told.size(), 1);
    QCOMPARE(m_told.first().path, bookmarks);
    QVERIFY(m_told.first().setAside.isEmpty());
    QCOMPARE(QFileInfo(bookmarks).symLinkTarget(), nowhere);

    // Set aside: told once, with where it went. A list found unreadable and
    // set aside in one go is told as set aside only.
    const QString tasks = AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList);
    QVERIFY(QFile::link(nowhere, tasks));
    const QString downloaded = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
    QVERIFY(TestEnv::writeAll(downloaded, "<List>"));
    DownloadTaskRecord first(tasks);
    DownloadTaskRecord second(tasks);
    MediaListFile(downloaded, true).load();
    MediaListFile(downloaded, true).load();
    QTRY_COMPARE(m_told.size(), 3);
    QTest::qWait(100);
    QCOMPARE(m_told.size(), 3);
    QCOMPARE(m_told.at(1).path, tasks);
    QCOMPARE(m_told.at(1).setAside, tasks + QStringLiteral(".bad"));
    QCOMPARE(m_told.at(2).path, downloaded);
    QCOMPARE(m_told.at(2).setAside, downloaded + QStringLiteral(".bad"));
}

void ListFilesTest::writersNeverOutgrowTheReader_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("bookmarks") << "bookmarks";
    QTest::newRow("task list") << "task list";
    QTest::newRow("downloaded") << "downloaded";
}

// A change that would make a list larger than its reader accepts is refused:
// the file keeps its last content byte for byte, still reads, and the user is
// told once however often it is tried.
void ListFilesTest::writersNeverOutgrowTheReader()
{
    QFETCH(QString, writer);
    // An address from outside, larger than any list may be.
    const QString huge = QStringLiteral("https://site.example/") + QString(int(ListFileStore::kMaxBytes), QLatin1Char('a'));
    QString path;
    std::function<bool(const QString& url)> add;
    std::function<int()> count;
    if (writer == QLatin1String("bookmarks")) {
        path = AppPaths::dataFile(AppPaths::DataFile::Bookmarks);
        BookmarkRecord::WriteDefaults(path);
        add = [&path](const QString& url) { return BookmarkRecord(path).AddBookmark({url, QStringLiteral("T"), QString()}); };
        count = [&path] { return BookmarkRecord(path).GetBookmarkListCount(); };
    } else if (writer == QLatin1String("task list")) {
        path = AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList);
        add = [&path](const QString& url) {
            DownloadTaskRecord record(path);
            const int n = record.GetDownloadTaskListCount();
            tagDownloadTask task;
            task.url = url;
            record.AddDownloadTask(task);
            return DownloadTaskRecord(path).GetDownloadTaskListCount() == n + 1;
        };
        count = [&path] { return DownloadTaskRecord(path).GetDownloadTaskListCount(); };
    } else {
        path = AppPaths::dataFile(AppPaths::DataFile::DownloadedList);
        add = [&path](const QString& url) {
            static int n = 0;
            const QString file = AppPaths::dataPath(QStringLiteral("/%1.mp4").arg(++n));
            return TestEnv::writeAll(file, "x") && MediaListFile(path, true).append(file, url);
        };
        count = [&path] { return int(MediaListFile(path, true).load().size()); };
    }
    QVERIFY(add(QStringLiteral("https://first.example/")));
    const int before = count();
    QVERIFY(before > 0);
    const QByteArray content = TestEnv::readAll(path);

    for (int i = 0; i < 2; ++i)
        QVERIFY(!add(huge));
    QCOMPARE(TestEnv::readAll(path), content);
    QCOMPARE(count(), before);
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".bad")));
    QTRY_COMPARE(m_tooLarge, QStringList{path});
    QTest::qWait(100);
    QCOMPARE(m_tooLarge, QStringList{path});
    QVERIFY(m_told.isEmpty());

    // A change of a sensible size is saved again afterwards.
    QVERIFY(add(QStringLiteral("https://next.example/")));
    QVERIFY(count() > before);
}

// The writer's bound is the reader's: a list of exactly the largest size is
// written and read; one byte more is not written.
void ListFilesTest::listAtTheLimitReadsBack()
{
    const QString path = AppPaths::dataPath(QStringLiteral("/limit.xml"));
    auto documentWith = [](int padding) {
        QDomDocument doc;
        QDomElement root = doc.createElement(QStringLiteral("List"));
        root.setAttribute(QStringLiteral("a"), QString(padding, QLatin1Char('x')));
        doc.appendChild(root);
        return doc;
    };
    QVERIFY(ListFileStore::save(path, documentWith(0)));
    const int padding = int(ListFileStore::kMaxBytes - QFileInfo(path).size());
    QVERIFY(ListFileStore::save(path, documentWith(padding)));
    QCOMPARE(QFileInfo(path).size(), ListFileStore::kMaxBytes);
    QDomDocument back;
    QCOMPARE(ListFileStore::read(path, &back), ListFileStore::ReadResult::Parsed);
    QCOMPARE(back.documentElement().attribute(QStringLiteral("a")).size(), padding);

    QVERIFY(!ListFileStore::save(path, documentWith(padding + 1)));
    QCOMPARE(QFileInfo(path).size(), ListFileStore::kMaxBytes);
    QTRY_COMPARE(m_tooLarge, QStringList{path});
}

// A page's title of some megabytes, added as a favourite site, is cut: the
// list stays small and every site is there at the next start.
void ListFilesTest::longTitleIsCut()
{
    const QString path = AppPaths::dataFile(AppPaths::DataFile::Bookmarks);
    BookmarkRecord::WriteDefaults(path);
    const QString title = QString(5 * 1024 * 1024, QLatin1Char('t'));
    QVERIFY(BookmarkRecord(path).AddBookmark({QStringLiteral("https://long.example/"), title, QString()}));
    BookmarkRecord again(path);
    QCOMPARE(again.state(), BookmarkRecord::State::Read);
    QCOMPARE(again.GetBookmarkListCount(), 11);
    QCOMPARE(again.GetBookmarkInfo(10).title, title.left(BookmarkRecord::kMaxTitleLength));
    QVERIFY(QFileInfo(path).size() < 64 * 1024);
    QVERIFY(m_tooLarge.isEmpty());

    // Characters, not halves of one: a character outside the Basic
    // Multilingual Plane at the cut is kept whole.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Case {
        QString title;
        QString kept;
    };
    const QList<Case> cases = {
        {QString(999, QLatin1Char('a')) + face + QStringLiteral("b"), QString(999, QLatin1Char('a')) + face},
        {QString(1000, QLatin1Char('a')), QString(1000, QLatin1Char('a'))},
        {face.repeated(1001), face.repeated(1000)},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        QCOMPARE(BookmarkRecord::boundedTitle(c.title), c.kept);
}

REELKIT_TEST_MAIN_CORE(ListFilesTest)
#include "tst_core_listfiles.moc"
