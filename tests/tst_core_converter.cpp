// Conversions through the real ffmpeg program: the conversion object of the
// ffmpeg_cmd_ext layer (every target format, pause, resume, stop, failures,
// awkward names, a dying parent) and MediaConverterThread with the
// process-wide converter state.
#include "apppaths.h"
#include "ffmpeg_cmd_ext.h"
#include "mediaconverterthread.h"
#include "mediafixtures.h"
#include "qovanutil.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Lets unique_ptr hand the object back to DestroyExportCallFFmpeg, the counterpart of the factory
// call, instead of using a plain delete.
struct ConverterDeleter {
    void operator()(ExportCallFFmpeg* c) const { DestroyExportCallFFmpeg(c); }
};
using ConverterPtr = std::unique_ptr<ExportCallFFmpeg, ConverterDeleter>;

QString program()
{
    return AppPaths::resource(QStringLiteral("/ffconver"));
}

// Holds null when the factory refuses, so callers check the pointer first. Both arguments point
// into temporaries that end with the statement and are good only during the factory call.
ConverterPtr makeConverter()
{
    return ConverterPtr(CreateExportCallFFmpeg(program().toUtf8().constData(), QDir::tempPath().toUtf8().constData()));
}

// One conversion running on a thread of its own.
struct Running {
    // The order of these members matters. They are destroyed from the last to the first, and the
    // future of std::async waits in its destructor until Convert has returned. So the strings and
    // the converter outlive the thread that uses them, even when a failed check leaves a test
    // early.
    ConverterPtr converter;
    QByteArray source;
    QByteArray output;
    std::future<int> status;
};

// Convert blocks until the conversion ends, so it gets its own thread and the test stays free to
// pause, stop and poll. Returns null when no converter could be made.
std::unique_ptr<Running> startConversion(const QString& source, const QString& output, double seconds)
{
    auto r = std::make_unique<Running>();
    r->converter = makeConverter();
    if (!r->converter)
        return nullptr;
    // The UTF-8 copies are stored in the struct because the conversion thread may read the source
    // pointer after this function has returned.
    r->source = source.toUtf8();
    r->output = output.toUtf8();
    r->converter->SetDuration(seconds);
    r->converter->SetOutputFile(r->output.constData());
    // The lambda captures raw pointers, since the owning pointer goes to the caller. The struct
    // itself stays at its place on the heap, so they remain valid.
    ExportCallFFmpeg* c = r->converter.get();
    const char* src = r->source.constData();
    // The async policy forces a new thread. With the default policy the call could be deferred
    // until get(), and wait_for would then never report ready.
    r->status = std::async(std::launch::async, [c, src] { return c->Convert(src, "0", "0.000000", "10.000000"); });
    return r;
}

// Waits (processing events) until the condition holds; false on time-out.
template <typename F>
bool waitFor(F condition, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        // The time is looked at only after the condition has failed, so a condition that becomes
        // true during the last sleep still counts as met.
        if (t.elapsed() > ms)
            return false;
        // Signals queued from other threads arrive only while events are processed. processEvents
        // returns early when nothing is pending, so the sleep after it keeps the loop from
        // spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(20);
    }
    return true;
}

// Children of a process, from /proc.
QList<pid_t> childrenOf(pid_t parent)
{
    QList<pid_t> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        bool ok = false;
        // Processes are the entries with a numeric name; others, such as "self" or "sys", fail the
        // conversion and are skipped.
        const pid_t pid = e.toInt(&ok);
        if (!ok)
            continue;
        const QByteArray stat = TestEnv::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        // The second field of stat is the program name in parentheses, which may itself hold
        // spaces and parentheses, so the fields are counted from the last ")".
        const int close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        // With "42 (a) b) S 7 ...", skipping the last ")" and the space after it leaves "S 7 ...":
        // field 0 is the state and field 1 the parent, here 7. Zombies are listed as well, so an
        // empty result also means that every ended child has been reaped.
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == parent)
            out << pid;
    }
    return out;
}

// Whether a process still runs (a zombie waiting for its reaper does not).
bool processRuns(pid_t pid)
{
    const QByteArray stat = TestEnv::readAll(QStringLiteral("/proc/%1/stat").arg(pid));
    const int close = stat.lastIndexOf(')');
    if (close < 0)
        return false;
    // The state letter comes right after ") ". A text too short to hold one counts as X, a dead
    // process.
    const char state = stat.size() > close + 2 ? stat.at(close + 2) : 'X';
    return state != 'Z' && state != 'X';
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, so the check of the initial
// state comes before the first conversion. A slot ending in _data supplies the rows for the slot
// of the same name, and init and cleanup run around every row.
class ConverterTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void stateIsIdleAtStart();
    void init();
    void cleanup();

    // The conversion object.
    void everyTarget_data();
    void everyTarget();
    void pauseResumeStop();
    void stopWhenIdle();
    void stopRightAfterStart();
    void failures_data();
    void failures();
    void awkwardNames_data();
    void awkwardNames();
    void deadParentLeavesNoProgram();
    void programInheritsNoOpenFiles();

    // MediaConverterThread and the converter state.
    void endings_data();
    void endings();
    void stateTakenBeforeTheThreadRuns();
    void pauseDuringStartStaysPaused();
    void cancelIsBoundedAndRemovesOutput();
    void secondConversionIsRefused();
    void pauseAfterTheEndStaysIdle();
    void stopOnAThreadThatNeverRan();

private:
    QString fixture(const QString& name) const { return m_fixtures.path() + QLatin1Char('/') + name; }
    // Valid only after init() has made the folder for the current row.
    QString work(const QString& name) const { return m_work->path() + QLatin1Char('/') + name; }
    // Hidden files are included because a running conversion keeps its temporary file under a name
    // that starts with a dot.
    QStringList leftovers() const { return QDir(m_work->path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // The fixtures are made once and shared by all tests, while the work folder below is replaced
    // for each row, so its contents can be counted exactly.
    QTemporaryDir m_fixtures;
    std::unique_ptr<QTemporaryDir> m_work;
    QString m_short; // 1 s with sound, 160x120
    QString m_long;  // long enough to pause and stop in the middle
    // The same number makes the clip and is passed on as its duration, so the two cannot drift
    // apart.
    const double m_longSeconds = 40;
};

// A failed check here makes Qt Test skip all the tests, which could not work without the program
// and the two clips.
void ConverterTest::initTestCase()
{
    QVERIFY(m_fixtures.isValid());
    QVERIFY2(QFileInfo(program()).isExecutable(), qPrintable(program()));
    m_short = fixture(QStringLiteral("short.mp4"));
    QVERIFY(MediaFixtures::makeVideo(m_short, 1.0));
    // Large enough frames that converting takes several seconds.
    m_long = fixture(QStringLiteral("long.mp4"));
    QString error;
    // The picture and the tone come from ffmpeg's own lavfi generators, so no media file has to be
    // supplied. 40 s at 25 frames a second gives 1000 frames of 1280x720.
    QVERIFY2(MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("testsrc2=size=1280x720:rate=25:duration=%1").arg(m_longSeconds),
                                    QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                    QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(m_longSeconds),
                                    QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                                    QStringLiteral("5"), QStringLiteral("-c:a"), QStringLiteral("aac"), m_long},
                                   &error),
             qPrintable(error));
}

void ConverterTest::stateIsIdleAtStart()
{
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
}

void ConverterTest::init()
{
    // The new folder is made first; reset then destroys the previous one together with its files.
    // QTemporaryDir replaces the XXXXXX with a unique suffix.
    m_work.reset(new QTemporaryDir(TestEnv::home() + QStringLiteral("/work-XXXXXX")));
    QVERIFY(m_work->isValid());
}

// Qt Test calls this after a failed test too, so a converter left busy shows up at the test that
// caused it.
void ConverterTest::cleanup()
{
    // No test may leave the converter busy for the next one.
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
}

void ConverterTest::everyTarget_data()
{
    QTest::addColumn<QString>("extension");
    // Serves twice: as the expected answer of ExportCallFFmpegIsAudioTarget and to choose which
    // streams the output must hold.
    QTest::addColumn<bool>("audioOnly");
    // The extensions the format catalogue converts into.
    const QStringList video = {"avi", "asf", "wmv", "flv", "swf", "mp4", "mov", "m4v", "f4v", "3gp",
                               "3g2", "mkv", "webm", "mpg", "ts", "vob"};
    const QStringList audio = {"wav", "mp3", "wma", "m4a", "m4b", "m4r", "flac", "ogg", "aac", "ac3", "aiff", "mka"};
    for (const QString& e : video)
        QTest::newRow(qPrintable(e)) << e << false;
    for (const QString& e : audio)
        QTest::newRow(qPrintable(e)) << e << true;
}

void ConverterTest::everyTarget()
{
    QFETCH(QString, extension);
    QFETCH(bool, audioOnly);
    QVERIFY(ExportCallFFmpegIsTarget(extension.toStdString()));
    // Extensions must be recognised whatever their case, so "MP4" counts like "mp4".
    QVERIFY(ExportCallFFmpegIsTarget(extension.toUpper().toStdString()));
    QCOMPARE(ExportCallFFmpegIsAudioTarget(extension.toStdString()), audioOnly);

    const QString out = work(QStringLiteral("clip_Lumenforge.") + extension);
    auto run = startConversion(m_short, out, 1.0);
    QVERIFY(run);
    // get() blocks until Convert has returned, so the progress and the error text read below are
    // final.
    const int status = run->status.get();
    QVERIFY2(status == 0, run->converter->GetErrorText().c_str());
    QCOMPARE(run->converter->GetProgress(), 100);
    QVERIFY(QFileInfo(out).size() > 0);
    // An audio target must hold exactly one stream. For video targets the lists become sets,
    // because the order of the streams may differ between containers.
    const QStringList streams = MediaFixtures::probeStreams(out);
    if (audioOnly)
        QCOMPARE(streams, QStringList{QStringLiteral("audio")});
    else
        QCOMPARE(QSet<QString>(streams.begin(), streams.end()),
                 (QSet<QString>{QStringLiteral("video"), QStringLiteral("audio")}));
}

// Takes one object through pause, resume, a stop while paused and then a second conversion, to
// show that none of these leaves it unusable.
void ConverterTest::pauseResumeStop()
{
    const QString out = work(QStringLiteral("long_Lumenforge.mp4"));
    auto run = startConversion(m_long, out, m_longSeconds);
    QVERIFY(run);
    ExportCallFFmpeg* c = run->converter.get();
    // Progress above 0 proves that the program is already converting, so the pause below hits real
    // work and not the start-up.
    QVERIFY2(waitFor([c] { return c->GetProgress() > 0; }, 20000), "no progress");

    c->Pause();
    QThread::msleep(300); // what the program wrote before it stopped
    const int frozen = c->GetProgress();
    QThread::msleep(1200);
    QCOMPARE(c->GetProgress(), frozen);
    // Frozen progress alone could also mean that the conversion had ended. A zero wait only polls
    // the future and shows that Convert has not returned.
    QVERIFY(run->status.wait_for(std::chrono::seconds(0)) != std::future_status::ready);

    c->Resume();
    QVERIFY2(waitFor([c, frozen] { return c->GetProgress() > frozen; }, 20000), "no progress after resume");
    // Some work must still be left, or the stop below would have nothing to interrupt.
    QVERIFY(c->GetProgress() < 100);

    // Stopping from a pause is the harder case: a process suspended by a stop signal does not act
    // on SIGTERM until it is continued.
    c->Pause();
    QThread::msleep(200);
    QElapsedTimer t;
    t.start();
    c->Stop();
    QVERIFY(t.elapsed() < 100); // Stop itself only signals
    QCOMPARE(run->status.wait_for(std::chrono::milliseconds(2000)), std::future_status::ready);
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    // A future gives its value once, so get() comes after the last wait on it.
    QCOMPARE(run->status.get(), int(EXPORT_FFMPEG_STOPPED));
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(leftovers().isEmpty());

    // The object converts again afterwards.
    const QString again = work(QStringLiteral("again.mp3"));
    c->SetOutputFile(again.toUtf8().constData());
    c->SetDuration(1.0);
    // Called directly on the test thread this time, so the line blocks until the conversion is
    // done.
    QCOMPARE(c->Convert(m_short.toUtf8().constData(), "0", "1.000000", "10.000000"), 0);
    QVERIFY(QFileInfo(again).size() > 0);
}

void ConverterTest::stopWhenIdle()
{
    ConverterPtr c = makeConverter();
    QVERIFY(c);
    QElapsedTimer t;
    t.start();
    // The stop is remembered although no conversion runs, and the pause and resume after it do not
    // cancel it: the first Convert below still reports a stop.
    c->Stop();
    c->Pause();
    c->Resume();
    QVERIFY(t.elapsed() < 50);
    QCOMPARE(c->GetProgress(), 0);
    // A stop that came first holds for the conversion that was about to begin.
    const QByteArray out = work(QStringLiteral("never.mp4")).toUtf8();
    c->SetOutputFile(out.constData());
    // The source and the output are both usable here, as the second call with the same arguments
    // shows, so only the earlier stop can end this one.
    QCOMPARE(c->Convert(m_short.toUtf8().constData(), "0", "1.000000", "25.000000"), int(EXPORT_FFMPEG_STOPPED));
    QVERIFY(!QFileInfo::exists(QString::fromUtf8(out)));
    // ... and only for that one.
    QCOMPARE(c->Convert(m_short.toUtf8().constData(), "0", "1.000000", "25.000000"), 0);
    QVERIFY(QFileInfo::exists(QString::fromUtf8(out)));

    // The factory must return null for a missing path, for a program that does not exist and for a
    // file that cannot be executed.
    QVERIFY(!CreateExportCallFFmpeg(nullptr, nullptr));
    QVERIFY(!CreateExportCallFFmpeg(work(QStringLiteral("no-such-program")).toUtf8().constData(), ""));
    QVERIFY(!CreateExportCallFFmpeg(m_short.toUtf8().constData(), "")); // not executable
}

namespace {
// A signal handler gets no context pointer, and a lambda that serves as one cannot capture, so the
// descriptor has to be static.
int s_handlerMarker = -1;
}

void ConverterTest::stopRightAfterStart()
{
    // A stop that reaches the program before it has replaced the copy of this
    // process (between fork and exec) must run no handler of the application
    // there, and must end the conversion as quickly as any other stop.
    const QByteArray marker = work(QStringLiteral("handler-ran")).toUtf8();
    // The descriptor passes through fork, but O_CLOEXEC closes it at exec. So only this process or
    // its copy before the exec can write to the file, and O_APPEND makes each write add to its
    // length.
    s_handlerMarker = ::open(marker.constData(), O_CREAT | O_WRONLY | O_APPEND | O_CLOEXEC, 0600);
    QVERIFY(s_handlerMarker >= 0);
    struct sigaction handler, previous;
    std::memset(&handler, 0, sizeof handler);
    // write() is one of the few calls allowed inside a signal handler. Its result is tested only
    // so that it is not ignored.
    handler.sa_handler = [](int) {
        if (::write(s_handlerMarker, "x", 1) < 0) {
        }
    };
    ::sigaction(SIGTERM, &handler, &previous);
    for (int i = 0; i < 30; ++i) {
        const QString out = work(QStringLiteral("early%1.mp4").arg(i));
        auto run = startConversion(m_long, out, m_longSeconds);
        QVERIFY(run);
        // The delays run from 0 to 900 microseconds in steps of 100 and then start again: i = 7
        // and i = 17 both wait 700. Thirty rounds try each delay three times, so that stops land
        // at different points of the start-up.
        QThread::usleep(static_cast<unsigned long>(i % 10) * 100);
        QElapsedTimer t;
        t.start();
        run->converter->Stop();
        QCOMPARE(run->status.wait_for(std::chrono::milliseconds(2000)), std::future_status::ready);
        QCOMPARE(run->status.get(), int(EXPORT_FFMPEG_STOPPED));
        QVERIFY(!QFileInfo::exists(out));
    }
    ::sigaction(SIGTERM, &previous, nullptr);
    ::close(s_handlerMarker);
    // Checked once after all rounds, since each run of the handler would have left one byte.
    QCOMPARE(QFileInfo(QString::fromUtf8(marker)).size(), 0);
    // Zombies would be listed too, so each program that was started must have been reaped, not
    // just ended.
    QVERIFY(childrenOf(::getpid()).isEmpty());
}

void ConverterTest::failures_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("expected"); // 1 for "any status of the program above 0"
    QTest::newRow("text file named .mp4") << "text" << 1;
    QTest::newRow("missing source") << "missing" << int(EXPORT_FFMPEG_BAD_INPUT);
    QTest::newRow("folder as source") << "folder" << int(EXPORT_FFMPEG_BAD_INPUT);
    QTest::newRow("unknown extension") << "unknown" << int(EXPORT_FFMPEG_UNKNOWN_FORMAT);
    QTest::newRow("no extension") << "noext" << int(EXPORT_FFMPEG_UNKNOWN_FORMAT);
    QTest::newRow("output exists") << "exists" << int(EXPORT_FFMPEG_OUTPUT_EXISTS);
    QTest::newRow("video only to an audio target") << "novideo" << 1;
    QTest::newRow("no output set") << "nooutput" << int(EXPORT_FFMPEG_BAD_ARGUMENT);
}

// Each kind changes one thing in an otherwise valid conversion. "nooutput" has no branch below; it
// differs only in that SetOutputFile is not called.
void ConverterTest::failures()
{
    QFETCH(QString, kind);
    QFETCH(int, expected);
    QString source = m_short;
    QString out = work(QStringLiteral("out.mp4"));
    const QByteArray existing = "a file of the user's";
    if (kind == QLatin1String("text")) {
        source = work(QStringLiteral("x.mp4"));
        QVERIFY(TestEnv::writeAll(source, "this is not a video\n"));
    } else if (kind == QLatin1String("missing")) {
        source = work(QStringLiteral("gone.mp4"));
    } else if (kind == QLatin1String("folder")) {
        source = m_work->path();
    } else if (kind == QLatin1String("unknown")) {
        out = work(QStringLiteral("out.xyz"));
    } else if (kind == QLatin1String("noext")) {
        out = work(QStringLiteral("out"));
    } else if (kind == QLatin1String("exists")) {
        QVERIFY(TestEnv::writeAll(out, existing));
    } else if (kind == QLatin1String("novideo")) {
        source = work(QStringLiteral("silent.mp4"));
        QVERIFY(MediaFixtures::makeVideoOnly(source, 1.0));
        out = work(QStringLiteral("out.mp3"));
    }
    ConverterPtr c = makeConverter();
    QVERIFY(c);
    // A named variable keeps the bytes alive until Convert has run; a temporary would be gone
    // after the SetOutputFile statement.
    const QByteArray outUtf8 = out.toUtf8();
    if (kind != QLatin1String("nooutput"))
        c->SetOutputFile(outUtf8.constData());
    const int status = c->Convert(source.toUtf8().constData(), "0", "1.000000", "25.000000");
    // An expected 1 accepts any exit code from 1 to 255, because the exact number is the program's
    // own choice. The other rows must match exactly.
    if (expected == 1)
        QVERIFY2(status > 0 && status < 256, qPrintable(QString::number(status)));
    else
        QCOMPARE(status, expected);
    QVERIFY(!c->GetErrorText().empty());
    if (kind == QLatin1String("exists"))
        QCOMPARE(TestEnv::readAll(out), existing); // never touched
    else
        QVERIFY(!QFileInfo::exists(out));
}

void ConverterTest::awkwardNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("quotes") << QStringLiteral("it's a \"clip\"");
    // A name that starts with a dash would be read as an option when passed as it is; ffmpeg's -y
    // means overwriting without asking.
    QTest::newRow("leading dash") << QStringLiteral("-y -i x");
    // ffmpeg takes the text before a colon as a protocol, so this name could be opened as a
    // network address instead of a file.
    QTest::newRow("colon") << QStringLiteral("http:clip");
    QTest::newRow("line break") << QStringLiteral("two\nlines");
    // If a shell ever saw this name, it would create a file called pwned, which the test looks for
    // afterwards.
    QTest::newRow("shell") << QStringLiteral("$(touch pwned); `touch pwned`");
    // Percent signs are placeholders in printf-style formats and in ffmpeg's numbered file names,
    // so they must arrive unchanged.
    QTest::newRow("percent") << QStringLiteral("clip%d %%");
    QTest::newRow("non-ascii") << QStringLiteral("clip \u00e9\u4e2d");
}

void ConverterTest::awkwardNames()
{
    QFETCH(QString, name);
    // Relative names, as the program would read them without care.
    const QString previous = QDir::currentPath();
    // The current folder belongs to the whole process. It is put back right after the conversion,
    // before the checks on the result, because a failed check returns at once.
    QVERIFY(QDir::setCurrent(m_work->path()));
    const QString source = name + QStringLiteral(".mp4");
    const QString out = name + QStringLiteral("_Lumenforge.mkv");
    QVERIFY(QFile::copy(m_short, source));
    ConverterPtr c = makeConverter();
    QVERIFY(c);
    c->SetOutputFile(out.toUtf8().constData());
    const int status = c->Convert(source.toUtf8().constData(), "0", "1.000000", "10.000000");
    QDir::setCurrent(previous);
    QVERIFY2(status == 0, c->GetErrorText().c_str());
    QCOMPARE(QFileInfo(work(out)).exists(), true);
    QCOMPARE(MediaFixtures::probeStreams(work(out)).size(), 2);
    // Hidden files count as well, so neither a temporary file nor one created by a command in the
    // name may remain.
    QCOMPARE(leftovers().size(), 2); // the source and the output, nothing else
    QVERIFY(!QFileInfo::exists(work(QStringLiteral("pwned"))));
    QVERIFY(!QFileInfo::exists(previous + QStringLiteral("/pwned")));
}

void ConverterTest::deadParentLeavesNoProgram()
{
    // A child process runs a conversion and is killed; the program it started
    // must not outlive it.
    const QByteArray prog = program().toUtf8();
    // The strings are made before the fork, so the child only passes on pointers that are ready.
    const QByteArray src = m_long.toUtf8();
    const QByteArray out = work(QStringLiteral("orphan.mp4")).toUtf8();
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child must leave through _exit. Returning would carry on with the test run in a second
    // process, and for the same reason no test macro is used here.
    if (child == 0) {
        ExportCallFFmpeg* c = CreateExportCallFFmpeg(prog.constData(), "");
        if (!c)
            ::_exit(3);
        c->SetOutputFile(out.constData());
        c->SetDuration(m_longSeconds);
        c->Convert(src.constData(), "0", "0", "10");
        ::_exit(0);
    }
    QList<pid_t> programs;
    // The list is filled inside the condition and the result is ignored on purpose. The child is
    // killed and reaped first, so that a failed check on the list cannot leave it running. SIGKILL
    // cannot be caught, so no code in the child gets to end the program.
    waitFor([&] { return !(programs = childrenOf(child)).isEmpty(); }, 10000);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    QCOMPARE(programs.size(), 1);
    const pid_t ffmpeg = programs.first();
    // The program is a grandchild, which waitpid cannot wait for, so its end is polled through
    // /proc.
    QVERIFY2(waitFor([ffmpeg] { return !processRuns(ffmpeg); }, 3000), "the program outlived its parent");
}

void ConverterTest::programInheritsNoOpenFiles()
{
    // A file the application holds open without close-on-exec stays its own.
    const QByteArray marker = work(QStringLiteral("held-open.txt")).toUtf8();
    // Opened without O_CLOEXEC, so an ordinary fork and exec would hand this descriptor on to the
    // program.
    const int fd = ::open(marker.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    auto run = startConversion(m_long, work(QStringLiteral("fds.mp4")), m_longSeconds);
    QVERIFY(run);
    ExportCallFFmpeg* c = run->converter.get();
    // Once it reports progress, the program runs (the exec is behind it).
    QList<pid_t> programs;
    const bool found = waitFor([c] { return c->GetProgress() > 0; }, 20000)
                       && !(programs = childrenOf(::getpid())).isEmpty();
    QStringList targets;
    if (found) {
        const QString fdDir = QStringLiteral("/proc/%1/fd").arg(programs.first());
        // The entries are links to the open files. The System filter adds those that lead to no
        // regular file, such as pipes.
        for (const QString& n : QDir(fdDir).entryList(QDir::Files | QDir::System))
            targets << QFileInfo(fdDir + QLatin1Char('/') + n).symLinkTarget();
    }
    // The conversion is stopped and the file closed before the first check on the findings, so a
    // failure leaves nothing running or open.
    run->converter->Stop();
    QCOMPARE(run->status.get(), int(EXPORT_FFMPEG_STOPPED));
    ::close(fd);
    QVERIFY(found);
    QVERIFY2(!targets.contains(QString::fromUtf8(marker)), qPrintable(targets.join(QLatin1Char(' '))));
}

// ---------------------------------------------------------------------------

void ConverterTest::endings_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("result");
    QTest::newRow("converts") << "good" << int(CONVERTER_RESULT_DONE);
    QTest::newRow("text file named .mp4") << "text" << int(CONVERTER_RESULT_REFUSED);
    QTest::newRow("no conversion program") << "noprogram" << int(CONVERTER_RESULT_FAILED);
    QTest::newRow("no extension") << "noext" << int(CONVERTER_RESULT_REFUSED);
    QTest::newRow("duration unknown") << "noduration" << int(CONVERTER_RESULT_DONE);
}

// Runs MediaConverterThread from its parameters to its finished signal and compares result, state
// changes, progress and output file for each kind of ending.
void ConverterTest::endings()
{
    QFETCH(QString, kind);
    QFETCH(int, result);
    QString source = m_short;
    QString out = work(QStringLiteral("short_Lumenforge.mp4"));
    double duration = 1.0;
    if (kind == QLatin1String("text")) {
        source = work(QStringLiteral("x.mp4"));
        QVERIFY(TestEnv::writeAll(source, "plain text"));
    } else if (kind == QLatin1String("noext")) {
        // The name ends in a dot with nothing after it, so there is no extension to choose a
        // format by.
        out = work(QStringLiteral("short_Lumenforge."));
    } else if (kind == QLatin1String("noduration")) {
        // A duration of 0 means unknown. The conversion must still succeed and end at progress
        // 100.
        duration = 0;
    }
    const QString resources = QOvanUtil::getResourcePath();
    // The empty work folder serves as resource folder while the parameters are set, so no
    // conversion program can be found there. The real path returns before start(), which ties the
    // lookup to SetConverterParameter.
    if (kind == QLatin1String("noprogram"))
        QOvanUtil::setResourcePathForTesting(m_work->path());

    QList<tagConverterThreadState> states;
    auto* gate = ConverterThreadState::GetInstance();
    // With this object as context, changes emitted on the conversion thread are queued to the test
    // thread. The processEvents call after the wait delivers those still pending before the list
    // is compared.
    const QMetaObject::Connection watch = connect(gate, &ConverterThreadState::emitConverterStateChanged, this,
                                                  [&states](tagConverterThreadState s) { states << s; });
    MediaConverterThread thread;
    thread.SetConverterParameter(source, out, duration, 25);
    QOvanUtil::setResourcePathForTesting(resources);
    // Attached before start(), so that even a very quick ending is recorded.
    QSignalSpy finished(&thread, &MediaConverterThread::emitConverterFinished);
    QCOMPARE(thread.GetResult(), CONVERTER_RESULT_NOT_FINISHED);
    thread.start(QThread::InheritPriority);
    QVERIFY(finished.wait(20000));
    // The finished signal can arrive while the thread is still on its way out, so the thread is
    // joined before its values are read.
    QVERIFY(thread.wait(5000));
    QCoreApplication::processEvents();
    disconnect(watch);

    QCOMPARE(int(thread.GetResult()), result);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<tagConverterResult>(), tagConverterResult(result));
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
    if (result == CONVERTER_RESULT_DONE) {
        QVERIFY(QFileInfo(out).size() > 0);
        QCOMPARE(thread.GetConverterProgress(), 100);
        QCOMPARE(thread.GetExitStatus(), 0);
        QVERIFY(thread.GetErrorText().isEmpty());
        QCOMPARE(states, (QList<tagConverterThreadState>{CONVERTER_STATE_CONVERTING, CONVERTER_STATE_IDLE}));
    } else {
        QVERIFY(!QFileInfo::exists(out));
        QVERIFY(!thread.GetErrorText().isEmpty());
        QVERIFY(thread.GetExitStatus() != 0);
        if (kind == QLatin1String("noprogram")) {
            QVERIFY(states.isEmpty()); // never left idle
            QCOMPARE(thread.GetConverterProgress(), 0);
        }
    }
}

void ConverterTest::stateTakenBeforeTheThreadRuns()
{
    auto* gate = ConverterThreadState::GetInstance();
    QThread* changedOn = nullptr;
    // A direct connection runs the lambda on the thread that emits the signal. A queued one would
    // run it on the test thread in every case and prove nothing.
    const QMetaObject::Connection watch = connect(
        gate, &ConverterThreadState::emitConverterStateChanged, this,
        [&changedOn](tagConverterThreadState s) {
            if (s == CONVERTER_STATE_CONVERTING && !changedOn)
                changedOn = QThread::currentThread();
        },
        Qt::DirectConnection);
    MediaConverterThread thread;
    thread.SetConverterParameter(m_short, work(QStringLiteral("a.mp3")), 1.0, 10);
    thread.start(QThread::InheritPriority);
    // Checked without any wait: start() must have taken the state by the time it returns, so that
    // a second start cannot slip in between.
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_CONVERTING);
    QCOMPARE(changedOn, QThread::currentThread()); // taken here, not on the conversion thread
    QVERIFY(thread.wait(20000));
    disconnect(watch);
    QCoreApplication::processEvents();
    QCOMPARE(thread.GetResult(), CONVERTER_RESULT_DONE);
}

void ConverterTest::pauseDuringStartStaysPaused()
{
    auto* gate = ConverterThreadState::GetInstance();
    const QString out = work(QStringLiteral("long_Lumenforge.mp4"));
    MediaConverterThread thread;
    thread.SetConverterParameter(m_long, out, m_longSeconds, 25);
    thread.start(QThread::InheritPriority);
    // The pause follows start() at once, when the program may not exist yet, so it has to be
    // remembered and applied later.
    thread.PauseConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_PAUSED);
    // Gives the start-up time to finish; if it set the state back to converting or let the program
    // work, the checks below would show it.
    QThread::msleep(1500);
    QCoreApplication::processEvents();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_PAUSED);
    QCOMPARE(thread.GetConverterProgress(), 0);
    QVERIFY(thread.isRunning());

    thread.ResumeConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_CONVERTING);
    QVERIFY2(waitFor([&thread] { return thread.GetConverterProgress() > 0; }, 20000), "no progress after resume");
    // StopConverter waits for the thread to end: the state, the thread and the result are all
    // checked right after it, with no wait between.
    thread.StopConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
    QVERIFY(!thread.isRunning());
    QCOMPARE(thread.GetResult(), CONVERTER_RESULT_CANCELLED);
    QVERIFY(!QFileInfo::exists(out));
}

void ConverterTest::cancelIsBoundedAndRemovesOutput()
{
    const QString out = work(QStringLiteral("long_Lumenforge.mkv"));
    // Created with new because the second half of the test deletes it while it is running.
    auto* thread = new MediaConverterThread;
    thread->SetConverterParameter(m_long, out, m_longSeconds, 10);
    thread->start(QThread::InheritPriority);
    QVERIFY2(waitFor([thread] { return thread->GetConverterProgress() > 0; }, 20000), "no progress");
    // It writes a hidden temporary file beside the output, never the output itself.
    QVERIFY(!QFileInfo::exists(out));
    // The source lies in the fixtures folder, so the temporary file is the only one in the work
    // folder.
    QCOMPARE(leftovers().size(), 1);
    QVERIFY(leftovers().first().startsWith(QLatin1String(".reelkit-converting-")));
    thread->PauseConverter();
    QElapsedTimer t;
    t.start();
    thread->StopConverter();
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!thread->isRunning());
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
    QCOMPARE(thread->GetResult(), CONVERTER_RESULT_CANCELLED);
    QVERIFY(!QFileInfo::exists(out));
    QVERIFY(leftovers().isEmpty());
    QVERIFY(childrenOf(::getpid()).isEmpty());

    // Deleting a running thread stops it the same way.
    const QString out2 = work(QStringLiteral("second.mkv"));
    // The same thread object takes new parameters and runs again after a cancelled conversion.
    thread->SetConverterParameter(m_long, out2, m_longSeconds, 10);
    thread->start(QThread::InheritPriority);
    QVERIFY2(waitFor([thread] { return thread->GetConverterProgress() > 0; }, 20000), "no progress");
    t.restart();
    // The destructor has to stop the conversion and join the thread, because destroying a QThread
    // that still runs ends the application.
    delete thread;
    QVERIFY(t.elapsed() < 2000);
    QCOMPARE(ConverterThreadState::GetInstance()->GetThreadState(), CONVERTER_STATE_IDLE);
    QVERIFY(!QFileInfo::exists(out2));
}

void ConverterTest::secondConversionIsRefused()
{
    auto* gate = ConverterThreadState::GetInstance();
    MediaConverterThread first;
    first.SetConverterParameter(m_long, work(QStringLiteral("first.mp4")), m_longSeconds, 25);
    // The state is taken inside start(), so the second start below is refused reliably, without
    // waiting for the first conversion to get going.
    first.start(QThread::InheritPriority);

    const QString secondOut = work(QStringLiteral("second.mp3"));
    MediaConverterThread second;
    second.SetConverterParameter(m_short, secondOut, 1.0, 10);
    QSignalSpy finished(&second, &MediaConverterThread::emitConverterFinished);
    second.start(QThread::InheritPriority);
    // A refused start still reports its end through the signal, so listeners are not left waiting.
    QVERIFY(finished.wait(5000));
    QCOMPARE(second.GetResult(), CONVERTER_RESULT_FAILED);
    QVERIFY(!second.GetErrorText().isEmpty());
    QVERIFY(!QFileInfo::exists(secondOut));
    // The refused one leaves the running one's state alone.
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_CONVERTING);
    // The state is shared by the whole process, but only the thread that took it may change it.
    // Pausing or stopping the refused thread must not reach the first conversion.
    second.PauseConverter();
    second.StopConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_CONVERTING);
    QVERIFY(first.isRunning());

    first.StopConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
}

void ConverterTest::pauseAfterTheEndStaysIdle()
{
    auto* gate = ConverterThreadState::GetInstance();
    const QString out = work(QStringLiteral("short.wav"));
    MediaConverterThread thread;
    thread.SetConverterParameter(m_short, out, 1.0, 10);
    thread.start(QThread::InheritPriority);
    // wait() processes no events, so the state must return to idle from the conversion thread
    // itself, not through a queued signal.
    QVERIFY(thread.wait(20000));
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
    thread.PauseConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
    thread.ResumeConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
    thread.StopConverter();
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
    // A late stop must not turn a finished conversion into a cancelled one.
    QCOMPARE(thread.GetResult(), CONVERTER_RESULT_DONE);
    QVERIFY(QFileInfo(out).size() > 0); // a stop after the end keeps the finished file
}

void ConverterTest::stopOnAThreadThatNeverRan()
{
    auto* gate = ConverterThreadState::GetInstance();
    // Counts changes as well as checking the final state, so a short move away from idle and back
    // would be noticed too.
    QSignalSpy changes(gate, &ConverterThreadState::emitConverterStateChanged);
    MediaConverterThread bare;
    QElapsedTimer t;
    t.start();
    bare.StopConverter();
    bare.PauseConverter();
    QCOMPARE(bare.GetConverterProgress(), 0);

    // Has its parameters but is not started. Setting them must not take the state, and stopping
    // must not wait for a thread that does not run.
    MediaConverterThread prepared;
    prepared.SetConverterParameter(m_short, work(QStringLiteral("x.mp4")), 1.0, 25);
    prepared.StopConverter();
    QVERIFY(t.elapsed() < 100);
    QCOMPARE(gate->GetThreadState(), CONVERTER_STATE_IDLE);
    QCOMPARE(changes.size(), 0);
}

REELKIT_TEST_MAIN_CORE(ConverterTest)
#include "tst_core_converter.moc"
