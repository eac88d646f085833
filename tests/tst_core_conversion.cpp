// Conversions as the library runs them, window-free: what each key means
// (profiles), every catalogue format on awkward inputs, stream copy, inputs
// that name other files, output names and temporary outputs, a cancel at the
// moment of completion, and the plain readers of the program's output.
#include "conversionjob.h"
#include "conversionprofiles.h"
#include "ffmpeg_cmd_ext.h"
#include "formatcatalogue.h"
#include "mediaconverterthread.h"
#include "MediaCore.h"
#include "mediafixtures.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The success flag of the probe is dropped here, so callers judge a file by the fields, such as
// hasAudio, width or seconds. The one test that needs the flag itself calls ExportCallFFmpegProbe
// directly.
ExportCallFFmpegMedia probe(const QString& path)
{
    ExportCallFFmpegMedia m;
    ExportCallFFmpegProbe(path.toStdString(), std::string(), &m);
    return m;
}

// What convert() brings back. The result starts as NOT_FINISHED, so a run that hits the time-out
// compares equal to neither DONE nor REFUSED, and the test that asked for it fails instead of
// reading an empty outcome as an answer.
struct Outcome {
    tagConverterResult result = CONVERTER_RESULT_NOT_FINISHED;
    QString output;
    QString error;
    QList<int> progress;
};

// Runs one conversion through MediaConverterThread and waits for its end signal.
Outcome convert(const QString& source, const QString& output, int code)
{
    Outcome o;
    MediaConverterThread thread;
    // A functor connected without a context object runs directly in the thread that emits. That is
    // acceptable here because the callers look at the list after convert() has returned, once the
    // thread has been waited for.
    QObject::connect(&thread, &MediaConverterThread::emitConverterProgress, [&o](int p) { o.progress << p; });
    QSignalSpy finished(&thread, &MediaConverterThread::emitConverterFinished);
    thread.SetConverterParameter(source, output, 0, code);
    thread.start(QThread::InheritPriority);
    // Waiting through the spy runs an event loop, so an end signal that is queued from another
    // thread can still arrive. After 60 seconds without one, the outcome goes back with its
    // initial values.
    if (!finished.wait(60000))
        return o;
    // The end signal does not mean that the thread itself has returned. A QThread must not be
    // destroyed while it runs, so it is joined before the local object leaves scope, and the error
    // text is read after that. Events still queued are then delivered while the objects they refer
    // to exist.
    thread.wait(5000);
    QCoreApplication::processEvents();
    o.result = finished.first().at(0).value<tagConverterResult>();
    o.output = finished.first().at(1).toString();
    o.error = thread.GetErrorText();
    return o;
}

// Turns a profile key into the number that SetConverterParameter takes next to the output name. An
// unknown key gives -1 instead of dereferencing a null profile.
int codeOf(const char* key)
{
    const ConversionProfile* p = ConversionProfiles::find(QLatin1String(key));
    return p ? p->code : -1;
}

} // namespace

// Qt Test calls initTestCase once and init and cleanup around each data row, so the costly clips
// are shared by the whole run while each row starts in an empty work folder. A slot ending in
// _data supplies the rows of the slot with the same name. The class is declared in a .cpp, which
// is why the moc output is included at the end.
class ConversionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Plain readers.
    void progressLines_data();
    void progressLines();
    void failureReason_data();
    void failureReason();
    void demuxersThatOpenOtherFiles_data();
    void demuxersThatOpenOtherFiles();
    void standardRates_data();
    void standardRates();

    void everyTileKeyHasItsProfile();

    // Output names and temporary outputs.
    void outputNameFitsInAFileName_data();
    void outputNameFitsInAFileName();
    void leftoversOfAKilledRun();
    void longNameConverts();
    void theOutputNeverReplacesWhatIsAtItsName();

    // What the conversion makes of each input.
    void everyFormatOnEveryInput_data();
    void everyFormatOnEveryInput();
    void eachKeyMeansItsProfile_data();
    void eachKeyMeansItsProfile();
    void streamCopyWhereNothingNeedsEncoding_data();
    void streamCopyWhereNothingNeedsEncoding();
    void inputsThatNameOtherFiles_data();
    void inputsThatNameOtherFiles();
    void engineAndConverterOpenOnlyTheFile_data();
    void engineAndConverterOpenOnlyTheFile();
    void theReasonIsTheLastErrorLine();
    void statusZeroWithoutTheStreamIsAFailure();

    // The job.
    void jobRunsAndReportsBySignals();
    void cancelAtTheMomentOfCompletion();
    void jobRefusesBeforeStarting_data();
    void jobRefusesBeforeStarting();

private:
    // fixture() and work() only build paths and create nothing. The first points into the folder
    // of shared clips, which tests read or copy from; the second points into the folder of the
    // current row, where tests write.
    QString fixture(const QString& name) const { return m_fixtures.path() + QLatin1Char('/') + name; }
    QString work(const QString& name) const { return m_work->path() + QLatin1Char('/') + name; }
    // Hidden is needed because the temporary outputs start with a dot, and System because Qt
    // otherwise leaves out dangling links and FIFOs. Subfolders are not listed, so a test that
    // makes one must look into it separately.
    QStringList files() const { return QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_fixtures;
    // Held by pointer so that init() can swap in a new folder for the next row. Replacing the old
    // QTemporaryDir deletes its folder with everything a row left behind.
    std::unique_ptr<QTemporaryDir> m_work;
    QMap<QString, QString> m_clips; // kind -> path
};

// Generates the clips with ffmpeg, about one second each. The kind strings double as lookup keys
// in the data tables below, so renaming one here means renaming it there: m_clips.value() gives an
// empty path for an unknown kind. A failure here makes Qt Test skip the tests.
void ConversionTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    // Two arg() calls fill the size first and the rate second: 321x241 and 25 give
    // testsrc2=size=321x241:rate=25:duration=1. The rate may also be text, which lets the NTSC
    // clip pass the exact fraction 30000/1001 instead of a rounded decimal.
    const QString v = QStringLiteral("testsrc2=size=%1:rate=%2:duration=1");
    const QString a = QStringLiteral("sine=frequency=440:sample_rate=48000:duration=1");
    struct Clip {
        const char* kind;
        const char* file;
        QStringList args;
    };
    // Each clip carries one awkward property. The odd size uses mpeg4 because libx264 refuses odd
    // dimensions in 4:2:0, and pan copies the mono tone into six channels for 5.1. The plain H.264
    // clip is made with crf 40 so that its settings can be recognised later in the copied stream.
    const QList<Clip> clips = {
        {"odd size", "odd.mp4", {"-f", "lavfi", "-i", v.arg("321x241").arg(25), "-f", "lavfi", "-i", a,
                                 "-c:v", "mpeg4", "-c:a", "aac"}},
        {"5.1 sound", "surround.mkv", {"-f", "lavfi", "-i", v.arg("320x240").arg(25), "-f", "lavfi", "-i", a,
                                       "-af", "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0", "-c:v", "libx264",
                                       "-preset", "ultrafast", "-c:a", "ac3"}},
        {"12 fps", "slow.mp4", {"-f", "lavfi", "-i", v.arg("320x240").arg(12), "-f", "lavfi", "-i", a,
                                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"video only", "silent.mp4", {"-f", "lavfi", "-i", v.arg("320x240").arg(25), "-c:v", "libx264",
                                      "-preset", "ultrafast", "-pix_fmt", "yuv420p"}},
        {"audio only", "sound.m4a", {"-f", "lavfi", "-i", a, "-c:a", "aac"}},
        {"10-bit", "deep.mkv", {"-f", "lavfi", "-i", v.arg("320x240").arg(25), "-f", "lavfi", "-i", a,
                                "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p10le", "-c:a", "aac"}},
        {"VP9 and Opus", "web.webm", {"-f", "lavfi", "-i", v.arg("320x240").arg(25), "-f", "lavfi", "-i", a,
                                      "-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8",
                                      "-c:a", "libopus"}},
        {"anamorphic", "wide.mp4", {"-f", "lavfi", "-i", v.arg("352x288").arg(25), "-f", "lavfi", "-i", a,
                                    "-vf", "setsar=16/11", "-c:v", "libx264", "-preset", "ultrafast",
                                    "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"H.264 and AAC", "plain.mp4", {"-f", "lavfi", "-i", v.arg("320x240").arg(25), "-f", "lavfi", "-i", a,
                                        "-c:v", "libx264", "-preset", "ultrafast", "-crf", "40", "-pix_fmt", "yuv420p",
                                        "-c:a", "aac"}},
        {"MPEG-4 and MP3", "old.avi", {"-f", "lavfi", "-i", v.arg("320x240").arg(25), "-f", "lavfi", "-i", a,
                                       "-c:v", "mpeg4", "-c:a", "libmp3lame"}},
        {"MP3", "song.mp3", {"-f", "lavfi", "-i", a, "-c:a", "libmp3lame"}},
        {"1080p 50 fps", "big.mp4", {"-f", "lavfi", "-i", v.arg("1920x1080").arg(50), "-f", "lavfi", "-i", a,
                                     "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"30000/1001 fps", "ntsc.mp4", {"-f", "lavfi", "-i", v.arg("320x240").arg("30000/1001"), "-f", "lavfi", "-i", a,
                                        "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
    };
    for (const Clip& c : clips) {
        QString error;
        const QString path = fixture(QLatin1String(c.file));
        // The arguments are copied because the clip is const, and the path is appended last, where
        // ffmpeg expects the output. The kind is put in front of the error so that a failure tells
        // which clip could not be made.
        QVERIFY2(MediaFixtures::ffmpeg(QStringList(c.args) << path, &error), qPrintable(QLatin1String(c.kind) + error));
        m_clips[QLatin1String(c.kind)] = path;
    }
}

void ConversionTest::init()
{
    m_work.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/work-XXXXXX")));
    QVERIFY(m_work->isValid());
}

// The converter state is a singleton shared by the whole process. A row that left it busy would
// disturb the rows after it, so the fault is reported at the row that caused it.
void ConversionTest::cleanup()
{
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
}

// ---------------------------------------------------------------------------

void ConversionTest::progressLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("fps");
    QTest::addColumn<int>("percent");
    // out_time_us counts microseconds: 2500000 is 2.5 s, which is 25 percent of 10 s. The frame
    // count cannot contribute because the rate is given as 0.
    QTest::newRow("by time written") << QStringList{"frame=10", "out_time_us=2500000", "progress=continue"} << 10.0 << 0.0 << 25;
    // Two measures compete and the larger one wins. 125 pictures at 25 fps are 5 s, ahead of the 1
    // s of out_time_us, so the result is 50 percent and not 10.
    QTest::newRow("by pictures when ahead") << QStringList{"frame=125", "out_time_us=1000000", "progress=continue"} << 10.0 << 25.0 << 50;
    QTest::newRow("N/A time") << QStringList{"out_time_us=N/A", "progress=continue"} << 10.0 << 0.0 << 0;
    // 12 s written of an expected 10 s would be 120 percent. The value stops at 99, because 100 is
    // kept for the progress=end line, as the next row shows even with almost no time written.
    QTest::newRow("never 100 before the end") << QStringList{"out_time_us=12000000", "progress=continue"} << 10.0 << 0.0 << 99;
    QTest::newRow("end") << QStringList{"out_time_us=1", "progress=end"} << 10.0 << 0.0 << 100;
    QTest::newRow("unknown duration") << QStringList{"out_time_us=5000000", "progress=continue"} << 0.0 << 0.0 << 0;
    // The first block gives 5 s of 10 s, so 50. The second block would give 10, and the earlier
    // value has to stand.
    QTest::newRow("never goes back") << QStringList{"out_time_us=5000000", "progress=continue", "out_time_us=1000000",
                                                    "progress=continue"} << 10.0 << 0.0 << 50;
    QTest::newRow("other keys ignored") << QStringList{"bitrate=100kbits/s", "speed=2x", "progress=continue"} << 10.0 << 0.0 << 0;
}

void ConversionTest::progressLines()
{
    QFETCH(QStringList, lines);
    QFETCH(double, seconds);
    QFETCH(double, fps);
    QFETCH(int, percent);
    // One record is carried through the lines of a row, so a later line is judged together with
    // what the earlier ones left in it. A fresh record per line could not hold the percentage from
    // going back.
    ExportCallFFmpegProgress p;
    for (const QString& l : lines)
        ExportCallFFmpegReadProgress(p, l.toStdString(), seconds, fps);
    QCOMPARE(p.percent, percent);
}

void ConversionTest::failureReason_data()
{
    QTest::addColumn<QString>("messages");
    QTest::addColumn<QString>("reason");
    // Two error lines compete and the last one wins. The level tag is cut off, while the file:
    // prefix belongs to the message and stays.
    QTest::newRow("notice is never the reason")
        << "[info] ffmpeg stats and -progress period set to 0.25.\n"
           "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55ff90fbd8c0] [warning] Format mov detected only with low score of 1\n"
           "[mov,mp4,m4a,3gp,3g2,mj2 @ 0x55ff90fbd8c0] [error] moov atom not found\n"
           "[error] file:/tmp/t.mp4: Invalid data found when processing input\n"
        << "file:/tmp/t.mp4: Invalid data found when processing input";
    // The final line has the info level, so taking the last line as it comes would give
    // "Conversion failed!", which tells the user nothing. The level has to be read before the
    // position counts.
    QTest::newRow("last error, not the last line")
        << "[libx264 @ 0x1] [error] width not divisible by 2 (321x241)\n"
           "[error] Error initializing output stream 0:0 -- Error while opening encoder\n"
           "[info] Conversion failed!\n"
        << "Error initializing output stream 0:0 -- Error while opening encoder";
    // A fatal line counts like an error. The text ends in a carriage return and a line feed, and
    // neither may end up in the reason.
    QTest::newRow("fatal") << "[info] x\n[fatal] Unknown encoder 'nope'\r\n" << "Unknown encoder 'nope'";
    // Without an error or fatal line, a warning serves as the reason. In the first row a warning
    // is present as well, but the error there outranks it.
    QTest::newRow("a warning when there is no error") << "[info] x\n[warning] Output file is empty, nothing was encoded\n"
                                                       << "Output file is empty, nothing was encoded";
    QTest::newRow("only notices") << "[info] ffmpeg stats and -progress period set to 0.25.\n[info] done\n" << "";
    QTest::newRow("nothing") << "" << "";
}

void ConversionTest::failureReason()
{
    QFETCH(QString, messages);
    QFETCH(QString, reason);
    QCOMPARE(QString::fromStdString(ExportCallFFmpegFailureReason(messages.toStdString())), reason);
}

void ConversionTest::demuxersThatOpenOtherFiles_data()
{
    QTest::addColumn<QString>("demuxer");
    QTest::addColumn<bool>("opens");
    QTest::newRow("hls") << "hls" << true;
    QTest::newRow("concat") << "concat" << true;
    QTest::newRow("dash") << "dash" << true;
    QTest::newRow("imf") << "imf" << true;
    QTest::newRow("image sequence") << "image2" << true;
    QTest::newRow("vobsub") << "vobsub" << true;
    // A demuxer can report several names separated by commas. One match within the list is enough
    // to count.
    QTest::newRow("in a list") << "applehttp,hls" << true;
    QTest::newRow("mp4") << "mov,mp4,m4a,3gp,3g2,mj2" << false;
    QTest::newRow("matroska") << "matroska,webm" << false;
    // Names are compared whole: image2 opens numbered sequences and counts, while image2pipe
    // merely starts with the same letters and does not. A prefix or substring search would refuse
    // ordinary pictures.
    QTest::newRow("single picture") << "image2pipe" << false;
    QTest::newRow("empty") << "" << false;
}

void ConversionTest::demuxersThatOpenOtherFiles()
{
    QFETCH(QString, demuxer);
    QFETCH(bool, opens);
    QCOMPARE(ExportCallFFmpegOpensOtherFiles(demuxer.toStdString()), opens);
}

void ConversionTest::standardRates_data()
{
    QTest::addColumn<double>("fps");
    QTest::addColumn<double>("nearest");
    QTest::addColumn<bool>("pal");
    QTest::newRow("25") << 25.0 << 25.0 << true;
    // Rates below the lowest standard one go up to it: 12 is nearer to 24000/1001, about 23.976,
    // than to 24. That is not a PAL rate, which is why the 12 fps clip becomes an NTSC VCD further
    // down.
    QTest::newRow("12") << 12.0 << 24000.0 / 1001 << false;
    QTest::newRow("15") << 15.0 << 24000.0 / 1001 << false;
    QTest::newRow("29.97") << 30000.0 / 1001 << 30000.0 / 1001 << false;
    QTest::newRow("50") << 50.0 << 50.0 << true;
    // 48 is 2 away from 50 and about 12 away from 60000/1001, so it becomes 50. It then counts as
    // PAL although 48 itself is not a PAL rate: the nearest rate decides.
    QTest::newRow("48") << 48.0 << 50.0 << true;
    QTest::newRow("120") << 120.0 << 60.0 << false;
}

void ConversionTest::standardRates()
{
    QFETCH(double, fps);
    QFETCH(double, nearest);
    QFETCH(bool, pal);
    // QCOMPARE on doubles allows a tiny relative difference, so a fraction such as 30000.0 / 1001
    // need not agree to the last bit.
    QCOMPARE(ConversionProfiles::nearestStandardRate(fps), nearest);
    QCOMPARE(ConversionProfiles::isPalRate(fps), pal);
}

void ConversionTest::everyTileKeyHasItsProfile()
{
    // Every key the catalogue accepts, and every key a shipped tile hands
    // on, has a profile with the extension the catalogue names, and the
    // runner, given only that extension and the key's code, finds the same
    // profile again. A tile on a plain key says no more than the plain
    // profile: its label is the format's name.
    for (const QString& key : conversionKeys()) {
        const ConversionProfile* p = ConversionProfiles::find(key);
        QVERIFY2(p, qPrintable(key));
        const ConversionTarget t = conversionTarget(key);
        QCOMPARE(QLatin1String(p->extension), t.extension);
        QCOMPARE(p->code, t.code);
        // This compares pointers, so the lookup by extension and code must lead to the very same
        // profile object as the lookup by key. Two profiles sharing an extension, such as a plain
        // and an HD one, can be told apart here by the code alone.
        QCOMPARE(ConversionProfiles::forTarget(t.extension, t.code), p);
    }
    const QString xml = QString::fromUtf8(TestEnv::readAll(TestEnv::sourceDir() + QStringLiteral("/resources/format.xml")));
    // An unreadable file would give no tiles and let the loop below pass without checking one, so
    // the text must not be empty.
    QVERIFY(!xml.isEmpty());
    // A tile name holds the visible label and the key, joined by three hyphens. The first capture
    // is what the user reads, the second is what the conversion is asked for.
    const QRegularExpression name(QStringLiteral("<name>([^<]*)---([^<]*)</name>"));
    QMap<QString, QString> keyOfTile;
    for (auto it = name.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        const ConversionProfile* p = ConversionProfiles::find(m.captured(2));
        QVERIFY2(p, qPrintable(m.captured(0)));
        // A key equal to its extension is a plain one, so a tile reading MP4 must carry mp4. For a
        // key such as havi, whose extension differs, the label is free to say more, as in HD AVI.
        if (QLatin1String(p->key) == QLatin1String(p->extension))
            QCOMPARE(m.captured(1).toLower(), m.captured(2));
        // A label may appear more than once in the file, but then it must lead to the same key
        // each time. The map keeps one entry per label for the check at the end.
        if (keyOfTile.contains(m.captured(1)))
            QCOMPARE(keyOfTile.value(m.captured(1)), m.captured(2));
        keyOfTile.insert(m.captured(1), m.captured(2));
    }
    QCOMPARE(keyOfTile.value(QStringLiteral("HD AVI")), QStringLiteral("havi"));
    QCOMPARE(keyOfTile.value(QStringLiteral("HD FLV")), QStringLiteral("hlv"));
    // The set drops repeated keys. If two different labels led to one key, it would be smaller
    // than the number of labels, and two tiles that look different would do the same thing.
    const QStringList keys = keyOfTile.values();
    QCOMPARE(QSet<QString>(keys.begin(), keys.end()).size(), keyOfTile.size());
}

// ---------------------------------------------------------------------------

void ConversionTest::outputNameFitsInAFileName_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("extension");
    // The limit is 255 bytes, not characters. 250 bytes plus the 11 of "_Lumenforge" and the 4 of
    // ".mp4" make 265, so the base has to be shortened. The other long rows reach about the same
    // length with fewer characters: 125 times 2, 83 times 3 and 62 times 4 bytes.
    QTest::newRow("250 ASCII bytes") << QString(250, QLatin1Char('a')) << "mp4";
    QTest::newRow("two-byte characters") << QString(125, QChar(0x00e9)) << "mp4";
    QTest::newRow("three-byte characters") << QString(83, QChar(0x4e2d)) << "aiff";
    QTest::newRow("four-byte characters") << QString::fromUcs4(std::u32string(62, U'\U0001F600').c_str()) << "webm";
    QTest::newRow("short") << "clip" << "mp3";
}

void ConversionTest::outputNameFitsInAFileName()
{
    QFETCH(QString, base);
    QFETCH(QString, extension);
    // This source does not exist and need not: the output name is worked out from the path as
    // text. What does matter is the content of the work folder, since names already taken there
    // are passed over.
    const QString source = QStringLiteral("/v/") + base + QStringLiteral(".mkv");
    // The first name and a counted one (three files already there).
    const QString first = ConversionJob::outputPathFor(m_work->path(), source, extension);
    QVERIFY(TestEnv::writeAll(first, "x"));
    QString counted;
    // Writing the file after each call takes that name, so the next call has to count on: (1),
    // (2), then (3). The counter makes the name longer still, so the last one is the harder case
    // for the limit.
    for (int i = 0; i < 3; ++i) {
        counted = ConversionJob::outputPathFor(m_work->path(), source, extension);
        QVERIFY(TestEnv::writeAll(counted, "x"));
    }
    for (const QString& path : {first, counted}) {
        const QByteArray name = QFileInfo(path).fileName().toUtf8();
        QVERIFY2(name.size() <= 255, name.constData());
        QCOMPARE(QString::fromUtf8(name).toUtf8(), name); // whole characters only
        QVERIFY(name.endsWith("." + extension.toUtf8()));
        QVERIFY(QFileInfo::exists(path));
    }
    QVERIFY(QFileInfo(counted).fileName().contains(QStringLiteral("_Lumenforge(3).")));
    // Only a base well below the limit can be predicted exactly; a long one has been cut at a
    // place this test does not fix. With these rows the check applies to "clip", which gives
    // clip_Lumenforge.mp3.
    if (base.toUtf8().size() < 200)
        QCOMPARE(QFileInfo(first).fileName(), base + QStringLiteral("_Lumenforge.") + extension);
}

void ConversionTest::leftoversOfAKilledRun()
{
    // The names to remove have the leading dot, the prefix and twelve hexadecimal digits before
    // the extension. The others each miss a part: notes has the prefix but no such digits, and the
    // last one lacks the dot.
    const QStringList ours = {".reelkit-converting-0123456789ab.mkv", ".reelkit-converting-ffffffffffff.mp3"};
    const QStringList theirs = {".reelkit-converting-notes.txt", "clip_Lumenforge.mkv", ".hidden",
                                "reelkit-converting-0123456789ab.mkv"};
    for (const QString& n : ours + theirs)
        QVERIFY(TestEnv::writeAll(work(n), "x"));
    // A folder can carry a matching name too. It must not be counted as removed, which the
    // expected 2 shows; the listing afterwards would not, because files() leaves folders out.
    QVERIFY(QDir(m_work->path()).mkdir(QStringLiteral(".reelkit-converting-aaaaaaaaaaaa.mp4")));
    QCOMPARE(MediaConverterThread::removeLeftovers(m_work->path()), 2);
    QStringList left = files();
    left.sort();
    QStringList expected = theirs;
    expected.sort();
    QCOMPARE(left, expected);
    // The temporary name of a conversion is one of those it removes.
    const QString partial = MediaConverterThread::partialPathFor(work(QStringLiteral("x_Lumenforge.mkv")));
    QVERIFY(TestEnv::writeAll(partial, "x"));
    QCOMPARE(MediaConverterThread::removeLeftovers(m_work->path()), 1);
}

void ConversionTest::longNameConverts()
{
    // A 250-byte name, which rename allows, converts into a name that fits.
    const QString source = work(QString(250 - 4, QChar(0x00e9)).left(123) + QStringLiteral(".mp4"));
    QVERIFY(QFile::copy(m_clips.value(QStringLiteral("MPEG-4 and MP3")), source));
    ConversionJob job;
    QSignalSpy done(&job, &ConversionJob::converted);
    QVERIFY(job.start(source, QStringLiteral("mkv"), work(QStringLiteral("out"))));
    QVERIFY(done.wait(60000));
    QVERIFY(QFileInfo(job.outputPath()).size() > 0);
    QVERIFY(QFileInfo(job.outputPath()).fileName().toUtf8().size() <= 255);
}

void ConversionTest::theOutputNeverReplacesWhatIsAtItsName()
{
    // Names taken after the output's name was chosen: a user's file and a
    // dangling link. The output takes the next free counted name; neither is
    // replaced or written through.
    const QString wanted = work(QStringLiteral("out.mp3"));
    const QString linkTarget = work(QStringLiteral("elsewhere.mp3"));
    QVERIFY(TestEnv::writeAll(wanted, "the user's own file"));
    // The link points at a file that is not there. QFileInfo::exists() follows links and would
    // call this name free, and opening it for writing would create the file at the other end. The
    // name has to count as taken because the link itself exists.
    QVERIFY(QFile::link(linkTarget, work(QStringLiteral("out(1).mp3"))));
    const Outcome o = convert(m_clips.value(QStringLiteral("MP3")), wanted, codeOf("mp3"));
    QVERIFY2(o.result == CONVERTER_RESULT_DONE, qPrintable(o.error));
    // out.mp3 is held by the user's file and out(1).mp3 by the link, so (2) is the first free
    // number. The thread reports the name it really used, which can differ from the one it was
    // given.
    QCOMPARE(o.output, work(QStringLiteral("out(2).mp3")));
    QVERIFY(probe(o.output).hasAudio);
    QCOMPARE(TestEnv::readAll(wanted), QByteArray("the user's own file"));
    QVERIFY(QFileInfo(work(QStringLiteral("out(1).mp3"))).isSymLink());
    // The target of the link is still missing, so nothing was written through it.
    QVERIFY(!QFileInfo::exists(linkTarget));
}

// ---------------------------------------------------------------------------

void ConversionTest::everyFormatOnEveryInput_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("key");
    const QStringList kinds = {"odd size", "5.1 sound", "12 fps", "video only", "audio only", "10-bit", "VP9 and Opus",
                               "anamorphic"};
    for (const QString& kind : kinds) {
        for (const ConversionProfile& p : ConversionProfiles::all()) {
            // Every extension of the catalogue; the targets that need pictures
            // with the sound-only clip.
            const bool plain = QLatin1String(p.key) == QLatin1String(p.extension);
            const bool needsPictures = QLatin1String(p.key) == QLatin1String("vcd") || QLatin1String(p.key) == QLatin1String("dvd");
            if (plain || (needsPictures && kind == QLatin1String("audio only")))
                QTest::newRow(qPrintable(kind + QLatin1String(" to ") + QLatin1String(p.key))) << kind << QString::fromLatin1(p.key);
        }
    }
}

void ConversionTest::everyFormatOnEveryInput()
{
    QFETCH(QString, clip);
    QFETCH(QString, key);
    const ConversionProfile* p = ConversionProfiles::find(key);
    QVERIFY(p);
    const QString source = m_clips.value(clip);
    const ExportCallFFmpegMedia in = probe(source);
    const QString out = work(QStringLiteral("out.") + QLatin1String(p->extension));
    const Outcome o = convert(source, out, p->code);
    // A sound-only file converts to a video container as its sound; only
    // VCD and DVD need pictures.
    const bool needsPictures = key == QLatin1String("vcd") || key == QLatin1String("dvd");
    // Read as three cases. A sound target is refused without sound, VCD and DVD without pictures,
    // and another container only when both are missing. So "video only" to mp3 is refused, "audio
    // only" to dvd too, but "audio only" to mp4 must succeed.
    const bool refusable = p->audioOnly ? !in.hasAudio : needsPictures ? !in.hasVideo : !in.hasVideo && !in.hasAudio;
    if (refusable) {
        QCOMPARE(o.result, CONVERTER_RESULT_REFUSED);
        QCOMPARE(o.error, p->audioOnly ? QStringLiteral("This file has no sound.") : QStringLiteral("This file has no pictures."));
        QVERIFY(o.progress.isEmpty()); // nothing ran
        QCOMPARE(files(), QStringList());
        return;
    }
    QVERIFY2(o.result == CONVERTER_RESULT_DONE, qPrintable(o.error));
    QCOMPARE(o.output, out);
    QCOMPARE(files(), QStringList{QFileInfo(out).fileName()}); // no temporary file left
    const ExportCallFFmpegMedia m = probe(out);
    // Sound must survive where the source had it and must not be made up where it had none.
    // Pictures follow the same rule, except that a sound target drops them.
    QCOMPARE(m.hasAudio, in.hasAudio);
    QCOMPARE(m.hasVideo, !p->audioOnly && in.hasVideo);
    // Codec delay and container rounding shift the length a little, so 0.3 s either way is allowed
    // for the one-second clips. A length of 0 passes as well, so a format for which the probe
    // gives no length is not failed for that.
    QVERIFY2(std::fabs(m.seconds - 1.0) < 0.3 || m.seconds == 0, qPrintable(QString::number(m.seconds)));
    if (m.hasVideo && clip == QLatin1String("anamorphic") && m.videoCodec == "h264") {
        // The shape is kept: the display aspect stays 16:9 or so.
        QVERIFY(m.sarNum > 0 && m.sarDen > 0);
        // The shape on screen is the stored size times the pixel shape. For the source this is 352
        // * 16 / (288 * 11), about 1.78. If the pixel shape were lost, 352 / 288 would give about
        // 1.22, far outside the tolerance.
        const double dar = double(m.width) * m.sarNum / (double(m.height) * m.sarDen);
        QVERIFY2(std::fabs(dar - 352.0 * 16 / (288.0 * 11)) < 0.05, qPrintable(QString::number(dar)));
    }
}

void ConversionTest::eachKeyMeansItsProfile_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("width");  // exact, or 0: any
    QTest::addColumn<int>("height"); // exact; negative: at least its absolute value
    QTest::addColumn<double>("fps"); // exact (±0.01), or 0: any; negative: at most
    // 321x241 is not exactly 4:3, so the width after scaling is left open and the height needs to
    // be at least 720. The next clip is exactly 4:3 and can be pinned down.
    QTest::newRow("HD AVI") << "odd size" << "havi" << "mpeg4" << 0 << -720 << 0.0;
    QTest::newRow("HD FLV") << "odd size" << "hlv" << "h264" << 0 << -720 << 0.0;
    // 320x240 is enlarged by three, from 240 to 720 lines, which makes the width 960.
    QTest::newRow("HD FLV from 12 fps") << "12 fps" << "hlv" << "h264" << 960 << 720 << 0.0;
    // The HD height is a lower limit and not a target: 1080 lines are above 720 and stay, and so
    // do the 50 pictures per second.
    QTest::newRow("HD keeps a larger size") << "1080p 50 fps" << "hlv" << "h264" << 1920 << 1080 << 50.0;
    QTest::newRow("VCD from 25 fps is PAL") << "odd size" << "vcd" << "mpeg1video" << 352 << 288 << 25.0;
    QTest::newRow("VCD from 29.97 fps is NTSC") << "30000/1001 fps" << "vcd" << "mpeg1video" << 352 << 240 << 30000.0 / 1001;
    // 12 fps is nearest to 23.976, which is not PAL, so the NTSC size applies. The written rate is
    // then the 29.97 of that format and not the nearest standard rate.
    QTest::newRow("VCD from 12 fps is NTSC") << "12 fps" << "vcd" << "mpeg1video" << 352 << 240 << 30000.0 / 1001;
    QTest::newRow("DVD from 25 fps is PAL") << "5.1 sound" << "dvd" << "mpeg2video" << 720 << 576 << 25.0;
    QTest::newRow("DVD from 29.97 fps is NTSC") << "30000/1001 fps" << "dvd" << "mpeg2video" << 720 << 480 << 30000.0 / 1001;
    // MPEG-1 allows just a fixed set of rates, so 12 is raised to the nearest one, 24000/1001. The
    // size stays, since this key asks for no other.
    QTest::newRow("MPG at a standard rate") << "12 fps" << "mpg" << "mpeg1video" << 320 << 240 << 24000.0 / 1001;
    // Keeping the size still means going down to even numbers, from 321x241 to 320x240, because
    // H.264 in 4:2:0 cannot store odd ones.
    QTest::newRow("plain MP4 keeps the size") << "odd size" << "mp4" << "h264" << 320 << 240 << 25.0;
}

void ConversionTest::eachKeyMeansItsProfile()
{
    QFETCH(QString, clip);
    QFETCH(QString, key);
    QFETCH(QString, codec);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(double, fps);
    const ConversionProfile* p = ConversionProfiles::find(key);
    QVERIFY(p);
    const QString out = work(QStringLiteral("out.") + QLatin1String(p->extension));
    const Outcome o = convert(m_clips.value(clip), out, p->code);
    QVERIFY2(o.result == CONVERTER_RESULT_DONE, qPrintable(o.error));
    const ExportCallFFmpegMedia m = probe(out);
    QCOMPARE(QString::fromStdString(m.videoCodec), codec);
    if (width)
        QCOMPARE(m.width, width);
    // The sign selects the kind of check: 288 asks for exactly 288 lines, while -720 becomes "at
    // least 720". A width of 0 skips the check above altogether.
    if (height > 0)
        QCOMPARE(m.height, height);
    else
        QVERIFY2(m.height >= -height, qPrintable(QString::number(m.height)));
    QVERIFY(m.width % 2 == 0 && m.height % 2 == 0);
    if (fps > 0)
        QVERIFY2(std::fabs(m.fps - fps) < 0.01, qPrintable(QString::number(m.fps)));
    else if (fps < 0)
        QVERIFY2(m.fps <= -fps + 0.01, qPrintable(QString::number(m.fps)));
    // The test tone is mono, so two channels show that the VCD profile sets the channel count
    // itself instead of passing the source's on.
    if (key == QLatin1String("vcd"))
        QCOMPARE(m.channels, 2);
}

void ConversionTest::streamCopyWhereNothingNeedsEncoding_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("copiesVideo");
    QTest::addColumn<bool>("copiesAudio");
    QTest::addColumn<QString>("videoCodec");
    QTest::addColumn<QString>("audioCodec");
    QTest::newRow("H.264/AAC to MP4") << "H.264 and AAC" << "mp4" << true << true << "h264" << "aac";
    QTest::newRow("H.264/AAC to MKV") << "H.264 and AAC" << "mkv" << true << true << "h264" << "aac";
    QTest::newRow("H.264/AAC to TS") << "H.264 and AAC" << "ts" << true << true << "h264" << "aac";
    QTest::newRow("H.264/AAC to FLV") << "H.264 and AAC" << "flv" << true << true << "h264" << "aac";
    // The pictures are not copied because a sound target has none, not because they are encoded.
    // The sound alone is taken over unchanged.
    QTest::newRow("H.264/AAC to M4A") << "H.264 and AAC" << "m4a" << false << true << "" << "aac";
    QTest::newRow("VP9/Opus to WebM") << "VP9 and Opus" << "webm" << true << true << "vp9" << "opus";
    QTest::newRow("MP3 to MP3") << "MP3" << "mp3" << false << true << "" << "mp3";
    // The codecs would fit the container as they are, but the HD key enlarges 240 lines to at
    // least 720, and scaled pictures must be encoded. The sound is encoded as well in this
    // profile.
    QTest::newRow("HD FLV encodes") << "H.264 and AAC" << "hlv" << false << false << "h264" << "aac";
    QTest::newRow("MPEG-4/MP3 to MP4 encodes") << "MPEG-4 and MP3" << "mp4" << false << false << "h264" << "aac";
    // Pictures and sound are decided separately: 10-bit H.264 is encoded for MP4 while the AAC
    // track beside it is still copied.
    QTest::newRow("10-bit H.264 to MP4 encodes the pictures") << "10-bit" << "mp4" << false << true << "h264" << "aac";
    QTest::newRow("VP9/Opus to MP4 encodes") << "VP9 and Opus" << "mp4" << false << false << "h264" << "aac";
}

void ConversionTest::streamCopyWhereNothingNeedsEncoding()
{
    QFETCH(QString, clip);
    QFETCH(QString, key);
    QFETCH(bool, copiesVideo);
    QFETCH(bool, copiesAudio);
    QFETCH(QString, videoCodec);
    QFETCH(QString, audioCodec);
    const ConversionProfile* p = ConversionProfiles::find(key);
    QVERIFY(p);
    const QString source = m_clips.value(clip);
    ExportCallFFmpegMedia in = probe(source);
    // The plan is worked out from the probed streams without running anything. The conversion
    // below then has to agree with it, so a plan that says copy while the run encodes does not go
    // unnoticed.
    const ConversionPlan plan = ConversionProfiles::plan(*p, in);
    QCOMPARE(plan.copiesVideo, copiesVideo);
    QCOMPARE(plan.copiesAudio, copiesAudio);

    const QString out = work(QStringLiteral("out.") + QLatin1String(p->extension));
    const Outcome o = convert(source, out, p->code);
    QVERIFY2(o.result == CONVERTER_RESULT_DONE, qPrintable(o.error));
    const ExportCallFFmpegMedia m = probe(out);
    QCOMPARE(QString::fromStdString(m.videoCodec), videoCodec);
    QCOMPARE(QString::fromStdString(m.audioCodec), audioCodec);
    QVERIFY2(std::fabs(m.seconds - in.seconds) < 0.15, qPrintable(QStringLiteral("%1 %2").arg(m.seconds).arg(in.seconds)));
    if (videoCodec == QLatin1String("h264") && clip == QLatin1String("H.264 and AAC")) {
        // The source's encoder settings travel with copied pictures only.
        const bool sameSettings = TestEnv::readAll(out).contains("crf=40.0");
        QCOMPARE(sameSettings, copiesVideo);
    }
}

void ConversionTest::inputsThatNameOtherFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("segment"); // how the list names the other file
    QTest::newRow("HLS, absolute file: path") << "hls" << "absolute";
    QTest::newRow("HLS, ../ path") << "hls" << "relative";
    QTest::newRow("ffconcat, absolute path") << "concat" << "absolute";
    QTest::newRow("ffconcat, ../ path") << "concat" << "relative";
}

void ConversionTest::inputsThatNameOtherFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, segment);
    // The other file is a FIFO: a program that opened it would block there
    // until the test's time-out, and the conversion would never end.
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("downloads")));
    const QString fifo = work(QStringLiteral("secret.ts"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // HLS names the absolute file as a file: address and ffconcat as a bare path; the relative
    // form is the same for both.
    const QString named = segment == QLatin1String("absolute") ? (kind == QLatin1String("hls") ? QStringLiteral("file:") + fifo : fifo)
                                                               : QStringLiteral("../secret.ts");
    QByteArray text;
    if (kind == QLatin1String("hls"))
        text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:0\n#EXTINF:1.0,\n"
               + named.toUtf8() + "\n#EXT-X-ENDLIST\n";
    else
        text = "ffconcat version 1.0\nfile '" + named.toUtf8() + "'\n";
    // The list is named like a video on purpose. It has to be recognised by its content, since the
    // extension says mp4.
    const QString source = work(QStringLiteral("downloads/video.mp4"));
    QVERIFY(TestEnv::writeAll(source, text));

    const QString out = work(QStringLiteral("downloads/out.mkv"));
    const Outcome o = convert(source, out, codeOf("mkv"));
    QCOMPARE(o.result, CONVERTER_RESULT_REFUSED);
    QVERIFY2(o.error.contains(QStringLiteral("playlist")), qPrintable(o.error));
    QVERIFY(!QFileInfo::exists(out));

    // The conversion layer itself refuses such a demuxer when it is named ...
    auto* c = CreateExportCallFFmpeg(TestEnv::bundleResources().append(QStringLiteral("/ffconver")).toUtf8().constData(), "");
    QVERIFY(c);
    c->SetOutputFile(out.toUtf8().constData());
    c->SetConversionArguments(kind.toStdString(), {"-c", "copy"});
    QCOMPARE(c->Convert(source.toUtf8().constData(), "0", "0", "0"), int(EXPORT_FFMPEG_REFUSED_INPUT));
    // ... and given another demuxer, the program reads only the file itself.
    c->SetConversionArguments("mov", {"-c", "copy"});
    const int status = c->Convert(source.toUtf8().constData(), "0", "0", "0");
    QVERIFY2(status > 0, qPrintable(QString::number(status)));
    QVERIFY(!QFileInfo::exists(out));
    DestroyExportCallFFmpeg(c);
}

void ConversionTest::engineAndConverterOpenOnlyTheFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("media"); // the engine opens it, and it converts
    QTest::addColumn<QString>("reason"); // of the conversion's refusal
    // vobsub reads the .sub beside its index by itself, past the refusal of
    // nested opens: only the shared list keeps it out.
    QTest::newRow("VobSub index disguised as a video") << "vobsub" << false
                                                       << "This file is a playlist or a list of other files; it is not converted.";
    // One picture, named like a numbered sequence: it is the one file it is.
    QTest::newRow("picture named like a sequence") << "pattern" << true << "";
    QTest::newRow("subtitles only") << "subtitles" << false << "This file cannot be read as a video or a sound.";
}

void ConversionTest::engineAndConverterOpenOnlyTheFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, media);
    QFETCH(QString, reason);
    QVERIFY(QDir(m_work->path()).mkpath(QStringLiteral("in")));
    QString source;
    QString beside; // the file it must never open
    if (kind == QLatin1String("vobsub")) {
        source = work(QStringLiteral("in/movie.mp4"));
        beside = work(QStringLiteral("in/movie.sub"));
        QVERIFY(TestEnv::writeAll(source, "# VobSub index file, v7 (do not modify this line!)\nsize: 720x480\n"
                                          "id: en, index: 0\ntimestamp: 00:00:01:000, filepos: 000000000\n"));
        // The neighbour is a real, playable file, so a reader that went on to it would find
        // something to open and not just stumble over rubbish.
        QVERIFY(QFile::copy(m_clips.value(QStringLiteral("MPEG-4 and MP3")), beside));
    } else if (kind == QLatin1String("pattern")) {
        // As a pattern, frame%03d.png would stand for frame001.png and so on, and that file is
        // placed right beside it. Read as a plain name, it is the one picture written first.
        source = work(QStringLiteral("in/frame%03d.png"));
        beside = work(QStringLiteral("in/frame001.png"));
        // With -update 1 the image2 writer takes the name literally. Without it the percent sign
        // would be expanded on writing, and the file with that odd name would not come into being.
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120", "-frames:v", "1", "-f", "image2",
                                       "-update", "1", source}));
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=64x48", "-frames:v", "1", "-f", "image2",
                                       "-update", "1", beside}));
    } else {
        // The text file stays outside the watched folder, so just the finished MKV lies in it.
        // This case has no neighbour, and the variable for it stays empty.
        const QString srt = work(QStringLiteral("subs.srt"));
        QVERIFY(TestEnv::writeAll(srt, "1\n00:00:00,000 --> 00:00:01,000\nHello\n"));
        source = work(QStringLiteral("in/subs.mkv"));
        QVERIFY(MediaFixtures::ffmpeg({"-i", srt, "-c:s", "srt", source}));
    }
    QVERIFY(QFileInfo(source).isFile());

    // Non-blocking, so that the reading loop at the end stops once the queue is empty instead of
    // waiting for a further event.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watch >= 0);
    // The watch starts after the fixtures are written, or their own creation would be counted. It
    // covers the folder of the source alone; the conversion writes its output outside it.
    QVERIFY(::inotify_add_watch(watch, QFile::encodeName(work(QStringLiteral("in"))).constData(), IN_OPEN) >= 0);

    const QByteArray path = source.toUtf8();
    const int info = Info_Create(0);
    // Four readers now go over the same file under one watch: the info part, the player, the probe
    // and the converter. Each must agree with the media column, so a file the engine refuses is
    // refused by the conversion too.
    QCOMPARE(Info_Open(info, path.constData()) != 0, media);
    if (media)
        QVERIFY(Info_GetVideoWidth(info) > 0);
    Info_Close(info);
    Info_Release(info);
    const int player = Player_Create(0);
    QCOMPARE(Player_Open(player, path.constData()) != 0, media);
    Player_Release(player);
    ExportCallFFmpegMedia probed;
    QCOMPARE(ExportCallFFmpegProbe(path.toStdString(), std::string(), &probed), media);
    const QString out = work(QStringLiteral("out.mp4"));
    const Outcome o = convert(source, out, codeOf("mp4"));
    if (media) {
        QVERIFY2(o.result == CONVERTER_RESULT_DONE, qPrintable(o.error));
        QVERIFY(QFileInfo(out).size() > 0);
    } else {
        // Refused, not failed: the file is turned away before a conversion, with a reason that
        // tells a list of files apart from something that is no media at all.
        QCOMPARE(o.result, CONVERTER_RESULT_REFUSED);
        QCOMPARE(o.error, reason);
        QVERIFY(!QFileInfo::exists(out));
    }

    // Everything opened in the folder, by name: the source only.
    QStringList opened;
    // The events are read in place through a cast pointer, so the buffer needs the alignment of
    // the struct and not just that of char. One read can return many events back to back.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;) {
        for (char* at = buffer; at < buffer + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(at);
            // The length is 0 for an event on the folder itself, which carries no name. Otherwise
            // the name is padded with zero bytes, and converting it from a C string stops at the
            // first of them.
            if (e->len)
                opened << QString::fromUtf8(e->name);
            // Records differ in size: the fixed part plus the padded name. Stepping by the struct
            // size alone would land inside a name.
            at += sizeof(inotify_event) + e->len;
        }
    }
    ::close(watch);
    // The control for the check that follows: if the watch had recorded nothing, the absence of
    // the neighbour would mean nothing either.
    QVERIFY(opened.contains(QFileInfo(source).fileName()));
    if (!beside.isEmpty())
        QVERIFY2(!opened.contains(QFileInfo(beside).fileName()), qPrintable(opened.join(QLatin1Char(' '))));
}

void ConversionTest::theReasonIsTheLastErrorLine()
{
    // The program fails on a file that is not media (the layer run directly,
    // without the engine's check): the reason is its error, not its notices.
    const QString source = work(QStringLiteral("notes.mp4"));
    QVERIFY(TestEnv::writeAll(source, "this is not a video\n"));
    auto* c = CreateExportCallFFmpeg(TestEnv::bundleResources().append(QStringLiteral("/ffconver")).toUtf8().constData(), "");
    QVERIFY(c);
    const QString out = work(QStringLiteral("out.mkv"));
    c->SetOutputFile(out.toUtf8().constData());
    // No demuxer and no arguments were set on this converter, so the program has to identify the
    // file by itself and fails on it, which is the failure whose text is wanted here.
    const int status = c->Convert(source.toUtf8().constData(), "0", "0", "0");
    // The text is copied into a QString while the converter still exists; it is destroyed on the
    // next line, before the checks, so that a failed check does not leave it behind.
    const QString reason = QString::fromStdString(c->GetErrorText());
    DestroyExportCallFFmpeg(c);
    QVERIFY(status > 0);
    QVERIFY2(reason.contains(QStringLiteral("Invalid data found when processing input")), qPrintable(reason));
    QVERIFY2(!reason.contains(QStringLiteral("-progress period")), qPrintable(reason));
    QVERIFY(!reason.contains(QLatin1Char('\n')));
}

void ConversionTest::statusZeroWithoutTheStreamIsAFailure()
{
    // A sound track without a single sample: the program writes a header-only
    // .mp3 ("Output file is empty, nothing was encoded") and ends with 0.
    const QString source = work(QStringLiteral("empty-sound.mkv"));
    // aselect=0 drops every sample, yet the mapped track is still declared in the file. That gives
    // a source whose header promises sound while there is none to read.
    QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=160x120:duration=1", "-f", "lavfi", "-i",
                                   "anullsrc=r=48000:cl=stereo:d=1", "-filter_complex", "[1:a]aselect=0[a]", "-map",
                                   "0:v", "-map", "[a]", "-c:v", "mpeg4", "-c:a", "aac", source}));
    // Makes sure the source passes the check for a sound track. Otherwise the conversion would be
    // refused early and the case of an empty result would not be reached.
    QVERIFY(probe(source).hasAudio);
    const QString out = work(QStringLiteral("out.mp3"));
    const Outcome o = convert(source, out, codeOf("mp3"));
    QCOMPARE(o.result, CONVERTER_RESULT_FAILED);
    QCOMPARE(o.error, QStringLiteral("The conversion wrote no sound."));
    QVERIFY(o.output.isEmpty());
    // The source is the one file left, so neither the header-only output nor its temporary file
    // remains for the user to find.
    QCOMPARE(files(), QStringList{QFileInfo(source).fileName()});
}

// ---------------------------------------------------------------------------

void ConversionTest::jobRunsAndReportsBySignals()
{
    ConversionJob job;
    QSignalSpy progress(&job, &ConversionJob::progressChanged);
    QSignalSpy done(&job, &ConversionJob::converted);
    QSignalSpy failed(&job, &ConversionJob::failed);
    // Three levels that do not exist yet; start() has to create them.
    const QString folder = work(QStringLiteral("made/for/it"));
    // The key is given in capitals on purpose. It must be found all the same, and the output below
    // still ends in a lower-case .mkv.
    QVERIFY(job.start(m_clips.value(QStringLiteral("MPEG-4 and MP3")), QStringLiteral("MKV"), folder));
    QCOMPARE(job.state(), ConversionJob::Converting);
    QVERIFY(QDir(folder).exists());
    // The output path is known as soon as the job has started, before the file exists: old.avi
    // becomes old_Lumenforge.mkv in the chosen folder.
    QCOMPARE(job.outputPath(), folder + QStringLiteral("/old_Lumenforge.mkv"));
    QVERIFY(done.wait(60000));
    QCOMPARE(job.state(), ConversionJob::Done);
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().first().toString(), job.outputPath());
    QCOMPARE(failed.size(), 0);
    QCOMPARE(progress.last().first().toInt(), 100);
    QCOMPARE(job.progress(), 100);
    // Leaves time for signals still under way. A second end would arrive here, after the first one
    // has already been counted.
    QTest::qWait(300);
    QCOMPARE(done.size(), 1); // never a second end
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old_Lumenforge.mkv")});
}

void ConversionTest::cancelAtTheMomentOfCompletion()
{
    // Forced timing: the conversion completes (its thread has ended and put
    // the output under its final name) before the cancel, but its end has
    // not been delivered yet. The cancel reads the result after the stop:
    // the output goes, and it is never announced.
    for (int i = 0; i < 3; ++i) {
        ConversionJob job;
        QSignalSpy done(&job, &ConversionJob::converted);
        QSignalSpy failed(&job, &ConversionJob::failed);
        const QString folder = work(QStringLiteral("out%1").arg(i));
        QVERIFY(job.start(m_clips.value(QStringLiteral("H.264 and AAC")), QStringLiteral("mp4"), folder));
        // Waiting on the thread blocks without running the event loop, so the end of the
        // conversion stays queued. Waiting through a signal spy would deliver it and destroy the
        // very moment this test is about.
        QVERIFY(job.thread()->wait(30000));
        QCOMPARE(job.thread()->GetResult(), CONVERTER_RESULT_DONE);
        QVERIFY(QFileInfo::exists(job.outputPath()));
        job.cancel();
        QCOMPARE(job.state(), ConversionJob::Idle);
        // The queued end is delivered now, after the cancel. The job must ignore it, or the user
        // would be told of a file that has just been removed.
        QCoreApplication::processEvents();
        QTest::qWait(100);
        QCOMPARE(done.size(), 0);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
    }
}

void ConversionTest::jobRefusesBeforeStarting_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("reason");
    // Tells the two ways of refusing apart: true when start() itself returns false, as for an
    // unknown key or a missing file, and false when the file has to be looked into first and the
    // refusal follows by signal.
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("unknown key") << "MP3" << "xyz" << "\"xyz\" is not a format this program converts to." << true;
    QTest::newRow("missing file") << "gone" << "mp4" << "the file is missing." << true;
    QTest::newRow("no sound for a sound target") << "video only" << "mp3" << "This file has no sound." << false;
    QTest::newRow("no pictures for a video target") << "audio only" << "dvd" << "This file has no pictures." << false;
    QTest::newRow("not media") << "text" << "mp4" << "This file cannot be read as a video or a sound." << false;
}

void ConversionTest::jobRefusesBeforeStarting()
{
    QFETCH(QString, clip);
    QFETCH(QString, key);
    QFETCH(QString, reason);
    QFETCH(bool, atOnce);
    // A name that is not a clip falls back to a path in the work folder. For "gone" nothing is
    // there, which makes the missing file; for "text" the file is written just below.
    QString source = m_clips.value(clip, work(clip));
    if (clip == QLatin1String("text"))
        QVERIFY(TestEnv::writeAll(source, "just text"));
    ConversionJob job;
    QSignalSpy failed(&job, &ConversionJob::failed);
    QSignalSpy progress(&job, &ConversionJob::progressChanged);
    const bool started = job.start(source, key, work(QStringLiteral("out")));
    QCOMPARE(started, !atOnce);
    // With an immediate refusal the signal has already come during start(). Waiting for another
    // would run into the time-out, so the wait is for the later kind alone.
    if (!atOnce)
        QVERIFY(failed.wait(20000));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().first().toString(), reason);
    QCOMPARE(job.failureText(), reason);
    QCOMPARE(job.state(), ConversionJob::Idle);
    // A reset to 0 may be reported, but no real progress, since nothing was converted.
    for (const QList<QVariant>& p : progress)
        QCOMPARE(p.first().toInt(), 0);
    // An empty listing covers both outcomes: the folder was not created, or it was and holds
    // nothing.
    QCOMPARE(QDir(work(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
}

REELKIT_TEST_MAIN_CORE(ConversionTest)
#include "tst_core_conversion.moc"
