/*
 * Builds small test media by running ffmpeg as a child process, and reads facts back by parsing
 * the text ffmpeg prints. The public makers share one path: the file extension picks the codecs,
 * synthetic picture and tone sources are added as wanted, and the call blocks until ffmpeg ends.
 * Probing takes a separate path that keeps ffmpeg's normal log output, since that log is what the
 * patterns search. No state is kept between calls.
 */
#include "mediafixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace MediaFixtures {

bool ffmpeg(const QStringList& args, QString* errorOut)
{
    // With the channels merged, ffmpeg's error text on stderr is part of what readAll() returns
    // below.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"),
                                                   QStringLiteral("-loglevel"), QStringLiteral("error"),
                                                   QStringLiteral("-y")} + args);
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed process to end before the QProcess goes out of scope.
        p.waitForFinished();
        if (errorOut)
            *errorOut = QStringLiteral("ffmpeg timed out");
        return false;
    }
    if (errorOut)
        *errorOut = QString::fromLocal8Bit(p.readAll());
    // The exit code only means something after a normal exit, so a crash is ruled out first.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

static QStringList codecArgs(const QString& path, bool video, bool audio)
{
    const QString ext = QFileInfo(path).suffix().toLower();
    QStringList a;
    if (ext == QLatin1String("flv")) {
        if (video) a << QStringLiteral("-c:v") << QStringLiteral("flv1");
        if (audio) a << QStringLiteral("-c:a") << QStringLiteral("mp3") << QStringLiteral("-ar") << QStringLiteral("44100");
    } else if (ext == QLatin1String("webm")) {
        if (video) a << QStringLiteral("-c:v") << QStringLiteral("libvpx") << QStringLiteral("-deadline") << QStringLiteral("realtime");
        if (audio) a << QStringLiteral("-c:a") << QStringLiteral("libvorbis");
    } else {
        if (video) a << QStringLiteral("-c:v") << QStringLiteral("mpeg4") << QStringLiteral("-q:v") << QStringLiteral("5");
        if (audio) a << QStringLiteral("-c:a") << QStringLiteral("aac");
    }
    // Appended last for every container, so the pixel format does not depend on the source filter
    // or encoder.
    if (video) a << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    return a;
}

static bool make(const QString& path, double seconds, bool video, bool audio)
{
    QDir().mkpath(QFileInfo(path).path());
    const QString dur = QString::number(seconds);
    QStringList args;
    if (video)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(dur);
    if (audio)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(dur);
    // ffmpeg applies options to the next file named, so codecs and -t must follow the inputs and
    // precede the output path.
    args << codecArgs(path, video, audio) << QStringLiteral("-t") << dur << path;
    return ffmpeg(args);
}

bool rewriteAsVideo(const QString& path, double seconds)
{
    const QFileInfo info(path);
    const QString whole = info.path() + QStringLiteral("/") + info.completeBaseName() + QStringLiteral("-whole.")
        + info.suffix();
    // The clip is made beside the target first, clip.mp4 giving clip-whole.mp4, so a failed encode
    // leaves the target untouched.
    if (!makeVideo(whole, seconds))
        return false;
    QFile source(whole);
    QFile target(path);
    // ExistingOnly makes a missing target fail instead of being created; resize(0) empties the
    // file in place.
    const bool ok = source.open(QIODevice::ReadOnly) && target.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)
        && target.resize(0) && target.write(source.readAll()) == source.size();
    source.close();
    QFile::remove(whole);
    return ok;
}

bool makeVideo(const QString& path, double seconds, bool withAudio)
{
    return make(path, seconds, true, withAudio);
}

bool makeVideoOnly(const QString& path, double seconds)
{
    return make(path, seconds, true, false);
}

bool makeAudioOnly(const QString& path, double seconds)
{
    return make(path, seconds, false, true);
}

QByteArray patternBytes(qint64 size, quint32 seed)
{
    QByteArray out;
    out.resize(int(size));
    // Xorshift would stay at zero forever from a zero state, so seed 0 gives the same bytes as
    // seed 1, starting with 0x21.
    quint32 x = seed ? seed : 1;
    for (qint64 i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[int(i)] = char(x & 0xff);
    }
    return out;
}

static QString probe(const QString& path)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Decodes the whole input into the null muxer, writing no file.
    p.start(QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-i"), path,
                                       QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromLocal8Bit(p.readAll());
}

double probeDuration(const QString& path)
{
    const QString out = probe(path);
    QRegularExpression re(QStringLiteral("Duration: (\\d+):(\\d+):(\\d+\\.\\d+)"));
    const auto m = re.match(out);
    if (!m.hasMatch())
        return -1;
    // "00:01:02.50" gives 0 + 60 + 2.5 = 62.5 seconds.
    return m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
}

QStringList probeStreams(const QString& path)
{
    const QString out = probe(path);
    QStringList kinds;
    QRegularExpression re(QStringLiteral("Stream #0:\\d+[^:]*: (Video|Audio)"));
    auto it = re.globalMatch(out);
    while (it.hasNext()) {
        const QString k = it.next().captured(1).toLower();
        // The log also lists the null output's streams, so each kind is kept once, in order of
        // first appearance.
        if (!kinds.contains(k))
            kinds << k;
    }
    return kinds;
}

} // namespace MediaFixtures
