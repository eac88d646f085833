// The unfinished-download list downloadTaskList.xml.
#include "downloadtaskrecord.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <csignal>
#include <sys/resource.h>

// Saves lists of unfinished tasks through DownloadTaskRecord and reads them back, checking both
// the raw XML and the values a second record gets from the same path. init() gives a test its own
// directory, so m_path starts out with no file behind it. The usual path is makeTask and makeSub
// building values, AddDownloadTask storing them, then a fresh record or the file's bytes being
// compared. Tests about damaged or foreign input write the file first and open the record
// afterwards. The metatype lets whole task lists travel through the data columns.
Q_DECLARE_METATYPE(QList<tagDownloadTask>)

namespace {

// Leaves failure, and the identity of the pieces, as the structs construct them; the one row that
// needs them sets them on the finished list.
tagDownloadTask makeTask(const QString& url, const QString& local, const QString& state, qint64 total,
                         const QList<tagDownloadSubItem>& subs = {})
{
    tagDownloadTask t;
    t.url = url;
    t.local = local;
    t.state = state;
    t.totalSize = total;
    t.subItems = subs;
    return t;
}

tagDownloadSubItem makeSub(const QString& url, const QString& local, qint64 size)
{
    tagDownloadSubItem s;
    s.url = url;
    s.local = local;
    s.ReciveSize = size;
    return s;
}

} // namespace

class TaskListTest : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void writtenFormat();
    void readsByNameAndSkipsStrayElements();
    void unreadableFileIsMovedAside_data();
    void unreadableFileIsMovedAside();
    void deleteByAddress();
    void indexesOutOfRange();
    void removeAll();
    void failedWriteKeepsThePreviousFile();

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QString m_path;
};

void TaskListTest::init()
{
    // Qt Test calls init() before each data row too. Replacing the pointer deletes the previous
    // directory with its contents, so a ".bad" file left by one row cannot push the next row's
    // name on to ".bad.1".
    m_dir.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/tasks-XXXXXX")));
    m_path = m_dir->path() + QStringLiteral("/downloadTaskList.xml");
}

void TaskListTest::roundTrip_data()
{
    QTest::addColumn<QList<tagDownloadTask>>("tasks");
    // Separate from "tasks" because a list may legitimately come back changed: the control
    // character row expects less than it saved.
    QTest::addColumn<QList<tagDownloadTask>>("expected");

    const QList<tagDownloadTask> none;
    QTest::newRow("empty list") << none << none;

    // The first piece's address holds & and <, which must be escaped inside an attribute. The
    // second task has an empty local path and no pieces, so empty values are covered as well.
    const QList<tagDownloadTask> two{
        makeTask("https://video.example/watch?v=1&t=2", "/d/First clip.mp4", "Download", 3000,
                 {makeSub("https://cdn.example/a?x=1&y=<2>", "/d/First clip_1.mp4", 1000),
                  makeSub("https://cdn.example/b", "/d/First clip_2.mp4", 0)}),
        makeTask("https://video.example/watch?v=2", "", "Analysis", 0)};
    QTest::newRow("two tasks with pieces") << two << two;

    // Both sizes need 64 bits. Cut to 32 bits, 4294967296 + 17 would come back as 17 and
    // 9000000000 as 410065408.
    const QList<tagDownloadTask> big{makeTask("u", "/d/big.mkv", "Download", 9000000000LL,
                                              {makeSub("p", "/d/big_1.mkv", 4294967296LL + 17)})};
    QTest::newRow("sizes past 4 GiB") << big << big;

    const QList<tagDownloadTask> unicode{makeTask(QString::fromUtf8("https://例え.jp/動画"),
                                                  QString::fromUtf8("/d/日本語 \"quoted\" & 🎬.mp4"), "Download", 1)};
    QTest::newRow("unicode and markup characters") << unicode << unicode;

    // Characters XML cannot hold at all are left out; tab and line breaks survive.
    const QList<tagDownloadTask> control{makeTask(QString::fromUtf8("https://x.example/\x01\x1b[31mred"),
                                                  QString::fromUtf8("/d/a\tb\nc\rd\x07.mp4"), "Download", 5,
                                                  {makeSub(QString::fromUtf8("p\x0b"), QString::fromUtf8("/d/\x1f_1.mp4"), 2)})};
    // Just the forbidden character goes, not the text after it: \x1b followed by "[31mred" leaves
    // "[31mred". A parser turns a raw tab or line break in an attribute into a space, so these
    // survive only if written as character references.
    const QList<tagDownloadTask> controlRead{makeTask("https://x.example/[31mred", "/d/a\tb\nc\rd.mp4", "Download", 5,
                                                      {makeSub("p", "/d/_1.mp4", 2)})};
    QTest::newRow("control characters") << control << controlRead;

    // The files a task made, known by identity, and why it failed.
    QList<tagDownloadTask> known{makeTask("page", "/d/k.mp4", "Download", 10, {makeSub("a", "/d/k_1.mp4", 4)})};
    known[0].failure = QStringLiteral("HttpStatus:404");
    // The inode is the largest unsigned 64-bit value, which a signed parse would refuse, and the
    // 19-digit time is finer than a double can hold.
    known[0].subItems[0].identity = OwnedFile::fromTexts(QStringLiteral("2049"), QStringLiteral("18446744073709551615"), 4,
                                                         QStringLiteral("1765000000123456789"));
    // Without this check the row could prove nothing: an identity that failed to parse would be
    // saved as unknown, read back as unknown and compare equal.
    QVERIFY(known[0].subItems[0].identity.known());
    QTest::newRow("identities and a reason") << known << known;
}

static void compareTasks(const tagDownloadTask& a, const tagDownloadTask& b)
{
    QCOMPARE(a.url, b.url);
    QCOMPARE(a.local, b.local);
    QCOMPARE(a.state, b.state);
    QCOMPARE(a.totalSize, b.totalSize);
    // Must come before the loop, which indexes both lists by the length of a; a failed QCOMPARE
    // leaves the function here.
    QCOMPARE(a.subItems.size(), b.subItems.size());
    for (int i = 0; i < a.subItems.size(); ++i) {
        QCOMPARE(a.subItems.at(i).url, b.subItems.at(i).url);
        QCOMPARE(a.subItems.at(i).local, b.subItems.at(i).local);
        QCOMPARE(a.subItems.at(i).ReciveSize, b.subItems.at(i).ReciveSize);
        const OwnedFile::Identity& x = a.subItems.at(i).identity;
        const OwnedFile::Identity& y = b.subItems.at(i).identity;
        QCOMPARE(x.known(), y.known());
        QCOMPARE(x.device, y.device);
        QCOMPARE(x.inode, y.inode);
        QCOMPARE(x.size, y.size);
        QCOMPARE(x.mtimeNs, y.mtimeNs);
    }
    QCOMPARE(a.failure, b.failure);
}

void TaskListTest::roundTrip()
{
    QFETCH(QList<tagDownloadTask>, tasks);
    QFETCH(QList<tagDownloadTask>, expected);
    {
        DownloadTaskRecord store(m_path);
        // A missing file counts as an empty list, not as an error.
        QCOMPARE(store.GetDownloadTaskListCount(), 0); // no file yet
        for (const tagDownloadTask& t : tasks)
            store.AddDownloadTask(t);
        // Needed for the "empty list" row, where AddDownloadTask is never called and nothing else
        // would create the file.
        QVERIFY(store.SaveToPath());
    }
    // Only its owner reads the list of addresses.
    QCOMPARE(QFileInfo(m_path).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    // The file is well-formed XML for any reader, not only for ours.
    QXmlStreamReader xml(TestEnv::readAll(m_path));
    while (!xml.atEnd())
        xml.readNext();
    // atEnd() also turns true on a parse error, so leaving the loop says nothing until the error
    // state is checked.
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));

    DownloadTaskRecord again(m_path);
    // An empty path means the file was accepted where it lay; a rejected one would have been
    // renamed and its new name given here.
    QVERIFY(again.setAsidePath().isEmpty());
    QCOMPARE(again.GetDownloadTaskListCount(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        compareTasks(again.GetDownloadTaskInfo(i), expected.at(i));
        // A failed QCOMPARE inside compareTasks returns from that helper alone, so the loop has to
        // stop itself.
        if (QTest::currentTestFailed())
            return;
    }
}

void TaskListTest::writtenFormat()
{
    {
        DownloadTaskRecord store(m_path);
        QVERIFY(store.SaveToPath());
    }
    const QByteArray empty = TestEnv::readAll(m_path);
    QVERIFY(empty.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // Saving with no tasks still writes a complete document with an empty root element.
    QVERIFY(empty.contains("<List/>"));

    DownloadTaskRecord store(m_path);
    store.AddDownloadTask(makeTask("page", "/d/o.mp4", "Download", 10, {makeSub("a", "/d/o_1.mp4", 4), makeSub("b", "/d/o_2.mp4", 6)}));
    // No SaveToPath() comes before this: AddDownloadTask writes the file itself.
    const QByteArray text = TestEnv::readAll(m_path);
    // The parts are looked for one by one, so attribute order is left open, while the indents of
    // four and eight spaces are fixed. The spelling ReciveSize belongs to the file format, since
    // attributes are read by name.
    for (const char* part : {"<List>", "\n    <item ", "\n        <subItem ", "url=\"page\"", "local=\"/d/o.mp4\"",
                             "state=\"Download\"", "totalSize=\"10\"", "subCount=\"2\"", "ReciveSize=\"6\"",
                             "local=\"/d/o_1.mp4\""})
        QVERIFY2(text.contains(part), part);
}

void TaskListTest::readsByNameAndSkipsStrayElements()
{
    QVERIFY(TestEnv::writeAll(m_path,
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<Tasks>\n"
                     "  <subItem url=\"stray\" local=\"/d/stray\" ReciveSize=\"1\"/>\n"
                     "  <item totalSize=\"12abc\" subCount=\"99\" local=\"/d/x.mp4\" url=\"first\">\n"
                     "    <other><subItem url=\"deep\" local=\"/d/deep\" ReciveSize=\"1\"/></other>\n"
                     "    <subItem ReciveSize=\"nope\" local=\"/d/x_1.mp4\" url=\"p1\" device=\"1\" inode=\"x9\" mtime=\"5\"/>\n"
                     "  </item>\n"
                     "  <group><item url=\"nested\"/></group>\n"
                     "  <item url=\"second\" state=\"Analysis\"/>\n"
                     "</Tasks>\n"));
    DownloadTaskRecord store(m_path);
    // The root may have another name, but position counts: an item is taken directly under the
    // root and a subItem directly under its item. That leaves "first" and "second"; "stray",
    // "deep" and "nested" are skipped.
    QCOMPARE(store.GetDownloadTaskListCount(), 2);
    const tagDownloadTask first = store.GetDownloadTaskInfo(0);
    QCOMPARE(first.url, QStringLiteral("first"));
    // The whole text has to be a number, so "12abc" gives 0 and not 12.
    QCOMPARE(first.totalSize, 0);         // not a number
    QCOMPARE(first.state, QString());     // missing: empty
    QCOMPARE(first.subItems.size(), 1);   // subCount is not read
    QCOMPARE(first.subItems.first().url, QStringLiteral("p1"));
    QCOMPARE(first.subItems.first().ReciveSize, 0);
    // One bad field voids the whole identity: device and mtime are valid numbers here, but inode
    // "x9" is not.
    QVERIFY(!first.subItems.first().identity.known()); // an identity that is no number: none
    QCOMPARE(store.GetDownloadTaskInfo(1).url, QStringLiteral("second"));
}

void TaskListTest::unreadableFileIsMovedAside_data()
{
    QTest::addColumn<QByteArray>("content");
    // Breaks off inside the first item. Its url and local are already complete, yet nothing is
    // salvaged and the count is 0.
    QTest::newRow("cut off during a write")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<List>\n    <item url=\"a\" local=\"/d/a.mp4\" st");
    // Zero bytes are not a valid document, so this is set aside too, unlike a file that does not
    // exist.
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("not XML") << QByteArray("hello, world\n");
}

void TaskListTest::unreadableFileIsMovedAside()
{
    QFETCH(QByteArray, content);
    QVERIFY(TestEnv::writeAll(m_path, content));
    {
        DownloadTaskRecord store(m_path);
        QCOMPARE(store.GetDownloadTaskListCount(), 0);
        QCOMPARE(store.setAsidePath(), m_path + QStringLiteral(".bad"));
        QVERIFY(!QFileInfo::exists(m_path));
        QCOMPARE(TestEnv::readAll(m_path + QStringLiteral(".bad")), content);
        // The list starts afresh.
        store.AddDownloadTask(makeTask("new", "/d/n.mp4", "Analysis", 0));
    }
    // Reads what AddDownloadTask wrote to the freed path, showing that the rename does not stop
    // later saves.
    QCOMPARE(DownloadTaskRecord(m_path).GetDownloadTaskListCount(), 1);

    // A second bad file does not replace the first one.
    QVERIFY(TestEnv::writeAll(m_path, "broken again"));
    DownloadTaskRecord again(m_path);
    QCOMPARE(again.setAsidePath(), m_path + QStringLiteral(".bad.1"));
    QCOMPARE(TestEnv::readAll(m_path + QStringLiteral(".bad")), content);
}

void TaskListTest::deleteByAddress()
{
    DownloadTaskRecord store(m_path);
    store.AddDownloadTask(makeTask("https://v.example/A", "/d/1.mp4", "Download", 1));
    store.AddDownloadTask(makeTask("https://v.example/a", "/d/2.mp4", "Download", 2));
    store.AddDownloadTask(makeTask("https://v.example/A", "/d/3.mp4", "Download", 3));

    // Matching is exact and takes the first hit: A, a, A becomes a, A.
    QVERIFY(store.DeleteUrlFromAllTask(QStringLiteral("https://v.example/A")));
    QCOMPARE(store.GetDownloadTaskListCount(), 2);
    QCOMPARE(store.GetDownloadTaskInfo(0).local, QStringLiteral("/d/2.mp4")); // only the first went
    QCOMPARE(store.GetDownloadTaskInfo(1).local, QStringLiteral("/d/3.mp4"));

    const QByteArray before = TestEnv::readAll(m_path);
    // Differs in the case of the host alone, which is enough for no match; the call returns false
    // and the file keeps its bytes.
    QVERIFY(!store.DeleteUrlFromAllTask(QStringLiteral("https://V.example/a")));
    QCOMPARE(TestEnv::readAll(m_path), before);

    QVERIFY(store.DeleteUrlFromAllTask(QStringLiteral("https://v.example/A")));
    // A new record shows that the deletion reached the disk without a separate save.
    DownloadTaskRecord reread(m_path);
    QCOMPARE(reread.GetDownloadTaskListCount(), 1);
    QCOMPARE(reread.GetDownloadTaskInfo(0).url, QStringLiteral("https://v.example/a"));
}

void TaskListTest::indexesOutOfRange()
{
    DownloadTaskRecord store(m_path);
    store.AddDownloadTask(makeTask("u", "/d/u.mp4", "Download", 7));
    const QByteArray before = TestEnv::readAll(m_path);
    // With one task stored, 1 is the first index past the end. Calls out of range are ignored and
    // leave both file and list as they were.
    store.UpdateDownloadTaskInfo(1, makeTask("x", "x", "x", 1));
    store.UpdateDownloadTaskInfo(-1, makeTask("x", "x", "x", 1));
    store.DeleteDownloadTask(5);
    QCOMPARE(TestEnv::readAll(m_path), before);
    QCOMPARE(store.GetDownloadTaskListCount(), 1);

    // A bad index yields a default task, not an error. Its state is "Analysis", so the empty url
    // is what tells it from a real entry.
    const tagDownloadTask none = store.GetDownloadTaskInfo(3);
    QVERIFY(none.url.isEmpty());
    QCOMPARE(none.state, QStringLiteral("Analysis"));
    QCOMPARE(none.totalSize, 0);

    store.UpdateDownloadTaskInfo(0, makeTask("u", "/d/u.mp4", "Download", 8, {makeSub("p", "/d/u_1.mp4", 8)}));
    QCOMPARE(DownloadTaskRecord(m_path).GetDownloadTaskInfo(0).subItems.size(), 1);
    store.DeleteDownloadTask(0);
    QCOMPARE(DownloadTaskRecord(m_path).GetDownloadTaskListCount(), 0);
}

void TaskListTest::removeAll()
{
    DownloadTaskRecord store(m_path);
    store.AddDownloadTask(makeTask("u", "/d/u.mp4", "Download", 7));
    // Deletes the file but does not clear the list in memory.
    store.RemoveAllTask();
    QVERIFY(!QFileInfo::exists(m_path));
    QCOMPARE(store.GetDownloadTaskListCount(), 1); // the store's own list stays
    QCOMPARE(DownloadTaskRecord(m_path).GetDownloadTaskListCount(), 0);
}

void TaskListTest::failedWriteKeepsThePreviousFile()
{
    DownloadTaskRecord store(m_path);
    for (int i = 0; i < 300; ++i)
        store.AddDownloadTask(makeTask(QStringLiteral("task %1").arg(i), QStringLiteral("/d/%1.mp4").arg(i), "Download", i));
    const QByteArray before = TestEnv::readAll(m_path);
    // Makes sure that a rewrite must run into the 4096-byte limit set below.
    QVERIFY(before.size() > 8192);

    // The disk "fills up" mid-write: files may not grow past 4 KiB for now.
    struct rlimit old;
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // The default action of SIGXFSZ ends the process; when it is ignored, the write fails with an
    // error that the store can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Lowers the soft limit alone, because an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = 4096;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    store.AddDownloadTask(makeTask("one more", "/d/more.mp4", "Download", 1));
    const bool saved = store.SaveToPath();
    // Restored before the checks, since a failing QVERIFY returns at once and would leave the rest
    // of the process under the limit.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    QCOMPARE(TestEnv::readAll(m_path), before);
    // Hidden files are listed too, so a leftover temporary file with a leading dot would show up.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"downloadTaskList.xml"});
    // Once there is room again the whole list is written.
    QVERIFY(store.SaveToPath());
    // 300 tasks plus the one whose write failed: it had stayed in memory.
    QCOMPARE(DownloadTaskRecord(m_path).GetDownloadTaskListCount(), 301);
}

REELKIT_TEST_MAIN_CORE(TaskListTest)
#include "tst_core_tasklist.moc"
