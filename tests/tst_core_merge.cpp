// Joining downloaded pieces: media types and MergeFiles of the VideoPlugins
// layer, and the worker's join (move, pair, join list) over real media files
// made by the ffmpeg program.
#include "VideoPlugins.h"
#include "downloadinganalythread.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "singlevideopluginshandle.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

// Joins short clips through MergeFiles and the worker's combineFiles, then judges the outcome by
// probing the output's streams and duration. The sources are made once into m_fixtures, while
// init() puts a fresh folder in m_work to hold outputs, pieces and join lists. merge() calls the
// plugin directly and hands back its code; join() drives a worker and waits for its signal. A
// successful join takes its pieces away unless the piece already is the output, so the join tests
// pass copies. leftovers() shows whether temporary files stayed behind.
class MergeTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void mediaTypes_data();
    void mediaTypes();
    void pairMerge_data();
    void pairMerge();
    void mergeFailuresLeaveNothing_data();
    void mergeFailuresLeaveNothing();
    void joinListReadsOnlyLocalFiles();
    void joinListWithAwkwardNames_data();
    void joinListWithAwkwardNames();
    void joinPairAndSameStreamPair();
    void joinSinglePiece();
    void failedJoinKeepsThePieces_data();
    void failedJoinKeepsThePieces();

private:
    // initTestCase() checks this pointer for null before a test dereferences it; a failure there
    // keeps Qt Test from running the tests.
    IVideoPlugins* plugins() const { return SingleVideoPluginsHandle::getInstance()->VideoPlugins(); }
    QString fixture(const QString& name) const { return m_fixtures.path() + QLatin1Char('/') + name; }
    QString work(const QString& name) const { return m_work->path() + QLatin1Char('/') + name; }
    int merge(const QString& out, const QString& first, const QString& second = QString());
    // Copies the three TS segments to the given names; returns the paths.
    QStringList segmentsAs(const QStringList& names);
    // True when the worker reports exactly once and that report says success.
    bool join(const QString& out, const QStringList& pieces);
    QStringList leftovers() const;

    // Shared by the tests for the whole run, so nothing may delete or change the files in it.
    QTemporaryDir m_fixtures;
    // Held by pointer because QTemporaryDir cannot be assigned: a new folder means a new object.
    QScopedPointer<QTemporaryDir> m_work;
};

void MergeTest::initTestCase()
{
    QVERIFY(plugins());
    QVERIFY(MediaFixtures::makeVideoOnly(fixture(QStringLiteral("video.mp4")), 1.0));
    QVERIFY(MediaFixtures::makeAudioOnly(fixture(QStringLiteral("audio.m4a")), 1.0));
    QVERIFY(MediaFixtures::makeVideo(fixture(QStringLiteral("both.mp4")), 1.0));
    // Picture and sound, one second each, so the three joined end to end last about 3 s.
    for (int i = 1; i <= 3; ++i)
        QVERIFY(MediaFixtures::makeVideo(fixture(QStringLiteral("seg%1.ts").arg(i)), 1.0));
    // Picture without sound: two of these offer nothing to pair, which forces an end-to-end join.
    QVERIFY(MediaFixtures::makeVideoOnly(fixture(QStringLiteral("vseg1.ts")), 1.0));
    QVERIFY(MediaFixtures::makeVideoOnly(fixture(QStringLiteral("vseg2.ts")), 1.0));
    // Pattern bytes under a media suffix, so that a refusal has to come from the content and not
    // from the name.
    QFile junk(fixture(QStringLiteral("junk.ts")));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The QFile closes when it goes out of scope here, which puts buffered bytes on disk before a
    // test reads them.
    junk.write(MediaFixtures::patternBytes(50000));
}

// Qt Test runs this before each data row too, so a name such as out.mp4 is free again in every
// row.
void MergeTest::init()
{
    // The new folder is made first; reset() then deletes the old object, and the old folder goes
    // with it. The X's become random characters.
    m_work.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/merge-XXXXXX")));
    QVERIFY(m_work->isValid());
}

int MergeTest::merge(const QString& out, const QString& first, const QString& second)
{
    // These arrays own the bytes behind the char pointers and have to outlive the call.
    const QByteArray o = out.toUtf8();
    const QByteArray a = first.toUtf8();
    const QByteArray b = second.toUtf8();
    // Tests for null, not for empty: leaving out the second input gives a null QString and so a
    // null pointer, which makes MergeFiles read the first input as a join list.
    return plugins()->MergeFiles(o.constData(), a.constData(), second.isNull() ? nullptr : b.constData(), 3);
}

QStringList MergeTest::segmentsAs(const QStringList& names)
{
    QStringList paths;
    for (int i = 0; i < names.size(); ++i) {
        const QString path = work(names.at(i));
        QFile::copy(fixture(QStringLiteral("seg%1.ts").arg(i + 1)), path);
        paths << path;
    }
    return paths;
}

bool MergeTest::join(const QString& out, const QStringList& pieces)
{
    DownloadingAnalyThread worker;
    // Connected before combineFiles starts, so that an early report is not missed.
    QSignalSpy done(&worker, &DownloadingAnalyThread::emitCombinFinish);
    worker.combineFiles(out, pieces);
    // wait() is true for a signal that arrives after it begins, within 30 s. A missing report and
    // a repeated one both count as failure.
    if (!done.wait(30000) || done.size() != 1)
        return false;
    // The outer first() is the argument list of the one report, the inner one its success flag.
    return done.first().first().toBool();
}

// Files of the work folder that a join must not leave behind: join lists and
// partial outputs.
QStringList MergeTest::leftovers() const
{
    QStringList found;
    // Names that start with a dot are left out unless QDir::Hidden is given.
    for (const QString& name : QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden)) {
        // Join lists are known by their ending, partial outputs by a mark that may stand before
        // the suffix, as in x.part-1.mp4.
        if (name.endsWith(QLatin1String(".tmp")) || name.contains(QLatin1String(".part-")))
            found << name;
    }
    return found;
}

void MergeTest::mediaTypes_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("type");
    // In these rows 3 stands for a single kind of stream, be it picture or sound, 1 for both
    // together, and 0 for a file that is missing or not media.
    QTest::newRow("video only") << "video.mp4" << 3;
    QTest::newRow("audio only") << "audio.m4a" << 3;
    QTest::newRow("video and audio") << "both.mp4" << 1;
    QTest::newRow("not media") << "junk.ts" << 0;
    QTest::newRow("missing") << "nothere.mp4" << 0;
    // ffmpeg addresses use a colon to end a protocol name; in a local file name it must not have
    // that effect.
    QTest::newRow("colon in the name") << "a:b.mp4" << 1;
}

void MergeTest::mediaTypes()
{
    QFETCH(QString, file);
    QFETCH(int, type);
    QString path = fixture(file);
    // This row's file is made on the spot, from the clip with both streams, which is why 1 is
    // expected.
    if (file.contains(QLatin1Char(':'))) {
        path = work(file);
        QVERIFY(QFile::copy(fixture(QStringLiteral("both.mp4")), path));
    }
    QCOMPARE(plugins()->GetMediaType(path.toUtf8().constData()), type);
}

void MergeTest::pairMerge_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("output");
    // MergeFiles is not told which input is the picture, so both orders have to work. The rows
    // also differ in container.
    QTest::newRow("picture then sound") << "video.mp4" << "audio.m4a" << "out.mp4";
    QTest::newRow("sound then picture") << "audio.m4a" << "video.mp4" << "out.mkv";
}

void MergeTest::pairMerge()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, output);
    // The inputs are the fixtures themselves, and the second row needs the same two files again,
    // so a merge must leave its inputs in place.
    QCOMPARE(merge(work(output), fixture(first), fixture(second)), 0);
    QStringList streams = MediaFixtures::probeStreams(work(output));
    // Stream order may follow input order; sorting makes one expected list fit both rows.
    streams.sort();
    QCOMPARE(streams, (QStringList{"audio", "video"}));
    // About 1 s shows that the two one-second inputs run side by side, as end to end they would
    // last 2 s. The margin allows for audio frames that do not end exactly on the second.
    QVERIFY(qAbs(MediaFixtures::probeDuration(work(output)) - 1.0) < 0.15);
    QVERIFY(leftovers().isEmpty());
}

void MergeTest::mergeFailuresLeaveNothing_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("outputThere");  // a file of the user's already has the output's name
    // Both inputs are good media, but neither has the sound that a pair needs.
    QTest::newRow("two picture-only files") << "out.mp4" << "video.mp4" << "vseg1.ts" << false;
    QTest::newRow("unknown output type") << "out.xyz" << "video.mp4" << "audio.m4a" << false;
    QTest::newRow("input not media") << "out.mp4" << "video.mp4" << "junk.ts" << false;
    QTest::newRow("input missing") << "out.mp4" << "video.mp4" << "nothere.m4a" << false;
    // For this suffix ffmpeg picks a muxer that writes a playlist with separate segment files, not
    // one joined file.
    QTest::newRow("playlist muxer") << "out.m3u8" << "video.mp4" << "audio.m4a" << false;
    // Inputs and suffix are good here, so the taken name is the one reason to fail.
    QTest::newRow("output name taken") << "out.mp4" << "video.mp4" << "audio.m4a" << true;
}

void MergeTest::mergeFailuresLeaveNothing()
{
    QFETCH(QString, output);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, outputThere);
    if (outputThere)
        QVERIFY(TestEnv::writeAll(work(output), "the user's own file"));
    // The rows ask for a failure and leave open which non-zero code it gives.
    QVERIFY(merge(work(output), fixture(first), fixture(second)) != 0);
    // A name that was taken must still hold the same bytes; a free one must still be free, without
    // a half-written output.
    if (outputThere)
        QCOMPARE(TestEnv::readAll(work(output)), QByteArray("the user's own file"));
    else
        QVERIFY(!QFileInfo::exists(work(output)));
    QVERIFY(leftovers().isEmpty());
    // The second input is not checked, because in one row it does not exist.
    QVERIFY(QFileInfo::exists(fixture(first)));
}

void MergeTest::joinListReadsOnlyLocalFiles()
{
    NginxServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QFile seg(fixture(QStringLiteral("seg1.ts")));
    QVERIFY(seg.open(QIODevice::ReadOnly));
    // A real segment is served at the address, so a merge that did fetch it would have good media
    // to join.
    QVERIFY(server.writeFile(QStringLiteral("seg.ts"), seg.readAll()));

    // A list naming a network address is refused, not fetched.
    const QString list = work(QStringLiteral("list.txt"));
    QFile f(list);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("file '" + server.url(QStringLiteral("seg.ts")).toUtf8() + "'\r\n");
    // Closed so that the line is on disk before the merge opens the list.
    f.close();
    QVERIFY(merge(work(QStringLiteral("out.mp4")), list) != 0);
    QVERIFY(!QFileInfo::exists(work(QStringLiteral("out.mp4"))));

    // A failing merge might still have made the request first, so the server's log has to show
    // that none came. The log must open, or a missing one would pass for silence.
    QFile log(server.root() + QStringLiteral("/../access.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(!log.readAll().contains("seg.ts"));
}

void MergeTest::joinListWithAwkwardNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("output");
    QTest::newRow("plain") << QStringList{"v_1.ts", "v_2.ts", "v_3.ts"} << "v.mp4";
    // Inside the list a name stands between apostrophes, so one within the name would end it early
    // unless escaped.
    QTest::newRow("apostrophes") << QStringList{"it's_1.ts", "'_2.ts", "a''b_3.ts"} << "it's.mp4";
    // Written raw, these names would spread over two lines of the list and break the entry.
    QTest::newRow("line breaks") << QStringList{"line\nbreak_1.ts", "cr\r_2.ts", "tab\t_3.ts"} << "line\nbreak.mp4";
    // Backslash and blanks have a meaning in ffmpeg's list syntax, and the last name begins like a
    // web address.
    QTest::newRow("colons, spaces, backslashes") << QStringList{"a:b c_1.ts", "\\ d _2.ts", "http:x_3.ts"} << "a b.mkv";
    // A name that would add a line reading another file if it were written raw.
    QTest::newRow("line injection") << QStringList{"x'\r\nfile 'decoy.ts'\r\n#_1.ts", "y_2.ts", "z_3.ts"} << "inj.mp4";
}

void MergeTest::joinListWithAwkwardNames()
{
    QFETCH(QStringList, names);
    QFETCH(QString, output);
    // Lies beside the pieces under the name used by the injected line, so that such a line would
    // find a file. It lasts 2 s, unlike the pieces, so that reading it shows in the duration.
    QVERIFY(MediaFixtures::makeVideo(work(QStringLiteral("decoy.ts")), 2.0));
    const QStringList pieces = segmentsAs(names);
    QVERIFY(join(work(output), pieces));

    QStringList streams = MediaFixtures::probeStreams(work(output));
    streams.sort();
    QCOMPARE(streams, (QStringList{"audio", "video"}));
    // Three one-second pieces, and nothing else.
    const double duration = MediaFixtures::probeDuration(work(output));
    // With the decoy read in addition the result would be near 5 s, with a piece lost near 2 s;
    // both fall far outside the margin.
    QVERIFY2(qAbs(duration - 3.0) < 0.25, qPrintable(QString::number(duration)));
    // Joined: the pieces and the list are gone, the decoy is untouched.
    for (const QString& p : pieces)
        QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
    QVERIFY(leftovers().isEmpty());
    QVERIFY(QFileInfo::exists(work(QStringLiteral("decoy.ts"))));
}

// Two pieces are joined by what they contain: picture and sound run in parallel and stay at 1 s,
// while two picture-only parts follow each other and reach 2 s.
void MergeTest::joinPairAndSameStreamPair()
{
    // A picture-only piece and a sound-only piece are joined side by side.
    const QString v = work(QStringLiteral("p_1.mp4"));
    const QString a = work(QStringLiteral("p_2.m4a"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("video.mp4")), v));
    QVERIFY(QFile::copy(fixture(QStringLiteral("audio.m4a")), a));
    QVERIFY(join(work(QStringLiteral("p.mp4")), {v, a}));
    QStringList streams = MediaFixtures::probeStreams(work(QStringLiteral("p.mp4")));
    streams.sort();
    QCOMPARE(streams, (QStringList{"audio", "video"}));
    QVERIFY(qAbs(MediaFixtures::probeDuration(work(QStringLiteral("p.mp4"))) - 1.0) < 0.15);
    QVERIFY(!QFileInfo::exists(v) && !QFileInfo::exists(a));

    // Two picture-only parts of one stream are joined end to end, not dropped.
    const QString s1 = work(QStringLiteral("s_1.ts"));
    const QString s2 = work(QStringLiteral("s_2.ts"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("vseg1.ts")), s1));
    QVERIFY(QFile::copy(fixture(QStringLiteral("vseg2.ts")), s2));
    QVERIFY(join(work(QStringLiteral("s.mp4")), {s1, s2}));
    // A dropped part, or the two laid side by side, would give about 1 s.
    QVERIFY(qAbs(MediaFixtures::probeDuration(work(QStringLiteral("s.mp4"))) - 2.0) < 0.25);
    QVERIFY(leftovers().isEmpty());

    // Three single-stream pieces are all joined, none deleted unjoined.
    const QStringList three{work(QStringLiteral("t_1.ts")), work(QStringLiteral("t_2.ts")), work(QStringLiteral("t_3.ts"))};
    QVERIFY(QFile::copy(fixture(QStringLiteral("vseg1.ts")), three.at(0)));
    QVERIFY(QFile::copy(fixture(QStringLiteral("vseg2.ts")), three.at(1)));
    // The first segment again under a third name; equal content must not make a piece count as a
    // duplicate.
    QVERIFY(QFile::copy(fixture(QStringLiteral("vseg1.ts")), three.at(2)));
    QVERIFY(join(work(QStringLiteral("t.mp4")), three));
    QVERIFY(qAbs(MediaFixtures::probeDuration(work(QStringLiteral("t.mp4"))) - 3.0) < 0.25);
}

void MergeTest::joinSinglePiece()
{
    // The piece already is the output: it stays where it is.
    const QString out = work(QStringLiteral("one.mp4"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("both.mp4")), out));
    // Piece and output are one path, so the usual removal of pieces after a join would delete the
    // result.
    QVERIFY(join(out, {out}));
    QVERIFY(QFileInfo::exists(out));

    // Another name: the piece is moved.
    const QString piece = work(QStringLiteral("two_1.mp4"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("both.mp4")), piece));
    QVERIFY(join(work(QStringLiteral("two.mp4")), {piece}));
    QVERIFY(QFileInfo::exists(work(QStringLiteral("two.mp4"))));
    QVERIFY(!QFileInfo::exists(piece));

    // An output in the way is not replaced: the piece takes the next free name.
    const QString blocked = work(QStringLiteral("three_1.mp4"));
    QVERIFY(QFile::copy(fixture(QStringLiteral("both.mp4")), blocked));
    // Read before the join, to show afterwards that the file in the way kept its bytes.
    const QByteArray inTheWay = TestEnv::readAll(work(QStringLiteral("two.mp4")));
    // Still reported as a success, although the result lies under another name than the one asked
    // for.
    QVERIFY(join(work(QStringLiteral("two.mp4")), {blocked}));
    QVERIFY(!QFileInfo::exists(blocked));
    QVERIFY(QFileInfo(work(QStringLiteral("two(1).mp4"))).isFile());
    QCOMPARE(TestEnv::readAll(work(QStringLiteral("two.mp4"))), inTheWay);
    // A piece that is missing is not a success either, nor is an empty list.
    QVERIFY(!join(work(QStringLiteral("four.mp4")), {work(QStringLiteral("nothere.mp4"))}));
    QVERIFY(!join(work(QStringLiteral("five.mp4")), {}));
}

void MergeTest::failedJoinKeepsThePieces_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<bool>("junkInMiddle");
    // The junk stands between two good segments, so looking at the first piece alone would not
    // reveal it.
    QTest::newRow("piece not media") << "f.mp4" << true;
    QTest::newRow("unknown output type") << "f.xyz" << false;
}

void MergeTest::failedJoinKeepsThePieces()
{
    QFETCH(QString, output);
    QFETCH(bool, junkInMiddle);
    QStringList pieces = segmentsAs({"f_1.ts", "f_2.ts", "f_3.ts"});
    if (junkInMiddle) {
        // QFile::copy does not overwrite, so the good segment has to go first.
        QFile::remove(pieces.at(1));
        QVERIFY(QFile::copy(fixture(QStringLiteral("junk.ts")), pieces.at(1)));
    }
    // A join list name already taken stays untouched.
    const QString taken = work(QStringLiteral("f.tmp"));
    QFile t(taken);
    QVERIFY(t.open(QIODevice::WriteOnly));
    t.write("someone else's");
    t.close();

    QVERIFY(!join(work(output), pieces));
    QVERIFY(!QFileInfo::exists(work(output)));
    for (const QString& p : pieces)
        QVERIFY(QFileInfo::exists(p));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), QByteArray("someone else's"));
    // This file is the test's own; a second name here would be a list or partial output that the
    // failed join left.
    QCOMPARE(leftovers(), QStringList{"f.tmp"});
}

REELKIT_TEST_MAIN_CORE(MergeTest)
#include "tst_core_merge.moc"
