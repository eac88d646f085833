// One conversion as the Downloaded page runs it (ConversionJob: the key's
// profile, the one open of the source, MediaConverterThread running the
// bundle's ffconver, the output checked from its headers and renamed), timed from the start to its end
// signal; or the argument list that conversion hands the program, so that
// bench/run-conversion can run the program by hand with exactly those.
//   reelkit_bench_conversion convert <resources folder> <source> <key> <output folder>
//       prints "seconds <wall seconds> output <path>" (exit 1 when it failed)
//   reelkit_bench_conversion arguments <resources folder> <source> <key> <output path>
//       prints the program's arguments, one a line
#include "conversionjob.h"
#include "conversionprofiles.h"
#include "ffmpeg_cmd_ext.h"
#include "qovanutil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QTimer>

#include <cstdio>

namespace {

int convert(const QString& source, const QString& key, const QString& folder)
{
    ConversionJob job;
    QEventLoop loop;
    QElapsedTimer clock;
    double seconds = -1;
    QString output, failure;
    QObject::connect(&job, &ConversionJob::converted, &loop, [&](const QString& path) {
        seconds = clock.nsecsElapsed() / 1e9;
        output = path;
        loop.quit();
    });
    QObject::connect(&job, &ConversionJob::failed, &loop, [&](const QString& why) {
        failure = why;
        loop.quit();
    });
    clock.start();
    if (job.start(source, key, folder))
        loop.exec();
    if (seconds < 0) {
        std::fprintf(stderr, "the conversion failed: %s\n", qPrintable(failure.isEmpty() ? job.failureText() : failure));
        return 1;
    }
    std::printf("seconds %.4f output %s\n", seconds, qPrintable(output));
    return 0;
}

int arguments(const QString& source, const QString& key, const QString& output)
{
    const ConversionProfile* profile = ConversionProfiles::find(key);
    if (!profile)
        return 1;
    // The one open of the source the conversion thread makes.
    ExportCallFFmpegMedia media;
    if (!ExportCallFFmpegProbe(source.toStdString(), std::string(), &media))
        return 1;
    const ConversionPlan plan = ConversionProfiles::plan(*profile, media);
    if (plan.refused)
        return 1;
    for (const std::string& a : ExportCallFFmpegArguments(source.toStdString(), output.toStdString(), plan.inputFormat,
                                                          plan.options))
        std::printf("%s\n", a.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s convert|arguments <resources folder> <source> <key> <output>\n", argv[0]);
        return 2;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); // the state traces
    QOvanUtil::setResourcePathForTesting(QString::fromLocal8Bit(argv[2]));
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString source = QString::fromLocal8Bit(argv[3]);
    const QString key = QString::fromLocal8Bit(argv[4]);
    const QString out = QString::fromLocal8Bit(argv[5]);
    if (mode == QLatin1String("convert"))
        return convert(source, key, out);
    if (mode == QLatin1String("arguments"))
        return arguments(source, key, out);
    return 2;
}
