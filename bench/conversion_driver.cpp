// Converts one file into one target format, alternately through
// MediaConverterThread (the way the Downloaded page runs a conversion) and by
// running the ffmpeg program directly with exactly the same arguments, and
// reports the wall times and how often the converter's progress moved.
//   reelkit_bench_conversion <resources folder> <source> <work folder> <extension> <rounds>
// Each round runs the two one after the other and then both at once.
// Output: one line per round, then
//   result <ext> sequential <ffmpeg> <converter> <ratio> paired <ffmpeg> <converter> <ratio>
//          cpu <ffmpeg> <converter> <ratio> maxgap <s> firstmove <s> finish <s>
// (maxgap: the longest time the progress stood still once it had moved and
// before the end; firstmove: how long after the start it first moved; finish:
// from its last move to 100, while the program flushes its encoder and writes
// the file's index, during which it reports nothing)
// (seconds summed over the rounds, so that a run slowed by something else on
// the machine weighs what it took; each ratio is converter / ffmpeg, lower is
// better).
#include "ffmpeg_cmd_ext.h"
#include "mediaconverterthread.h"
#include "qovanutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

namespace {

double total(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return sum;
}

double durationOf(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                                        QStringLiteral("format=duration"), QStringLiteral("-of"),
                                        QStringLiteral("default=nw=1:nk=1"), path});
    p.waitForFinished(-1);
    return p.readAllStandardOutput().trimmed().toDouble();
}

struct Timing {
    double plain = -1;     // wall seconds of the program run by hand (-1: not run or failed)
    double converter = -1; // wall seconds through MediaConverterThread
    double firstMove = 0;  // from the start until the converter's progress first moved
    double maxGap = 0;     // longest time it stood still after that, until the last report
    double finish = 0;     // from the last report to the end (the encoder's flush, the trailer)
};

// Runs the program by hand with the converter's own arguments (its progress
// output read and dropped, as the converter reads it) and/or the conversion
// through MediaConverterThread; both at once when both are asked for. End
// times come from the finished signals, so polling adds nothing to them.
Timing run(const QString& program, const QString& source, const QString& plainOut, const QString& convOut,
           double duration)
{
    Timing timing;
    QEventLoop loop;
    QElapsedTimer clock;
    int running = 0;
    const auto done = [&] {
        if (--running == 0)
            loop.quit();
    };

    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    QObject::connect(&process, &QProcess::readyReadStandardOutput, [&] { process.readAllStandardOutput(); });
    QObject::connect(&process, &QProcess::readyReadStandardError, [&] { process.readAllStandardError(); });
    QObject::connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     [&](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit && code == 0)
                             timing.plain = clock.nsecsElapsed() / 1e9;
                         done();
                     });

    MediaConverterThread thread;
    QObject::connect(&thread, &QThread::finished, &loop, [&] {
        if (thread.GetResult() == CONVERTER_RESULT_DONE)
            timing.converter = clock.nsecsElapsed() / 1e9;
        done();
    });
    int last = -1;
    qint64 lastChange = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const int p = thread.GetConverterProgress();
        const qint64 now = clock.elapsed();
        if (p != last) {
            if (last == 0 && timing.firstMove == 0)
                timing.firstMove = now / 1000.0;
            else if (p == 100)
                timing.finish = std::max(timing.finish, (now - lastChange) / 1000.0);
            else
                timing.maxGap = std::max(timing.maxGap, (now - lastChange) / 1000.0);
            last = p;
            lastChange = now;
        }
    });

    QStringList args;
    for (const std::string& a : ExportCallFFmpegArguments(source.toStdString(), plainOut.toStdString()))
        args << QString::fromStdString(a);
    if (!convOut.isEmpty())
        thread.SetConverterParameter(source, convOut, duration, 10);
    clock.start();
    if (!plainOut.isEmpty()) {
        ++running;
        process.start(program, args);
    }
    if (!convOut.isEmpty()) {
        ++running;
        lastChange = 0;
        last = 0;
        sampler.start(10);
        thread.start(QThread::InheritPriority);
    }
    if (running > 0)
        loop.exec();
    sampler.stop();
    return timing;
}

double cpuSeconds(int who)
{
    struct rusage u;
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <resources folder> <source> <work folder> <extension> <rounds>\n", argv[0]);
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // the state traces
    QOvanUtil::setResourcePathForTesting(QString::fromLocal8Bit(argv[1]));
    const QString program = QOvanUtil::getResourcePath() + QStringLiteral("/ffconver");
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString work = QString::fromLocal8Bit(argv[3]);
    const QString ext = QString::fromLocal8Bit(argv[4]);
    const int rounds = std::max(1, atoi(argv[5]));
    const double duration = durationOf(source);

    std::vector<double> plain, ours, pairedPlain, pairedOurs, cpuPlain, cpuOurs, selfPlain, selfOurs;
    double worstGap = 0, worstFirst = 0, worstFinish = 0;
    const QString a = work + QStringLiteral("/ffmpeg.") + ext;
    const QString b = work + QStringLiteral("/converter.") + ext;
    const auto clean = [&] {
        QFile::remove(a);
        QFile::remove(b);
    };
    for (int round = 1; round <= rounds; ++round) {
        // One after the other, alternating which goes first so that neither
        // always meets a warm cache; CPU times from the same runs.
        Timing first, second;
        clean();
        const double c0 = cpuSeconds(RUSAGE_CHILDREN), s0 = cpuSeconds(RUSAGE_SELF);
        if (round % 2)
            first = run(program, source, a, QString(), duration);
        else
            second = run(program, source, QString(), b, duration);
        const double c1 = cpuSeconds(RUSAGE_CHILDREN), s1 = cpuSeconds(RUSAGE_SELF);
        if (round % 2)
            second = run(program, source, QString(), b, duration);
        else
            first = run(program, source, a, QString(), duration);
        const double c2 = cpuSeconds(RUSAGE_CHILDREN), s2 = cpuSeconds(RUSAGE_SELF);
        // The program's own CPU time, and this process's (the runner, and the
        // sampling of this driver, which both ways have).
        cpuPlain.push_back(round % 2 ? c1 - c0 : c2 - c1);
        cpuOurs.push_back(round % 2 ? c2 - c1 : c1 - c0);
        selfPlain.push_back(round % 2 ? s1 - s0 : s2 - s1);
        selfOurs.push_back(round % 2 ? s2 - s1 : s1 - s0);
        if (first.plain < 0 || second.converter < 0) {
            std::fprintf(stderr, "a conversion failed (ffmpeg %.3f, converter %.3f)\n", first.plain, second.converter);
            return 1;
        }
        const double dA = durationOf(a), dB = durationOf(b);
        if (std::abs(dA - dB) > 0.1) {
            std::fprintf(stderr, "the outputs differ: %.3f s against %.3f s\n", dA, dB);
            return 1;
        }
        clean();
        // Both at once: whatever else the machine does meets both alike.
        const Timing both = run(program, source, a, b, duration);
        clean();
        if (both.plain < 0 || both.converter < 0) {
            std::fprintf(stderr, "a paired conversion failed\n");
            return 1;
        }
        plain.push_back(first.plain);
        ours.push_back(second.converter);
        pairedPlain.push_back(both.plain);
        pairedOurs.push_back(both.converter);
        worstGap = std::max({worstGap, second.maxGap, both.maxGap});
        worstFirst = std::max({worstFirst, second.firstMove, both.firstMove});
        worstFinish = std::max({worstFinish, second.finish, both.finish});
        std::printf("%s round %d: one after the other ffmpeg %.3f s, converter %.3f s; at once ffmpeg %.3f s, "
                    "converter %.3f s; program CPU ffmpeg %.3f s, converter %.3f s (this process %.3f s, %.3f s); "
                    "progress first moved after %.3f s, "
                    "then stood still at most %.3f s, last report to the end %.3f s\n",
                    qPrintable(ext), round, first.plain, second.converter, both.plain, both.converter,
                    cpuPlain.back(), cpuOurs.back(), selfPlain.back(), selfOurs.back(),
                    std::max(second.firstMove, both.firstMove),
                    std::max(second.maxGap, both.maxGap), std::max(second.finish, both.finish));
        std::fflush(stdout);
    }
    const double mPlain = total(plain), mOurs = total(ours);
    const double pPlain = total(pairedPlain), pOurs = total(pairedOurs);
    const double cPlain = total(cpuPlain), cOurs = total(cpuOurs);
    std::printf("result %s sequential %.3f %.3f %.3f paired %.3f %.3f %.3f cpu %.3f %.3f %.3f maxgap %.3f firstmove %.3f finish %.3f\n",
                qPrintable(ext), mPlain, mOurs, mOurs / mPlain, pPlain, pOurs, pOurs / pPlain, cPlain, cOurs,
                cOurs / cPlain, worstGap, worstFirst, worstFinish);
    return 0;
}
