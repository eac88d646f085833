#include "conversionprofiles.h"

#include <QObject>

#include <cmath>
#include <cstring>
#include <set>

namespace {

// The key table: each key's output extension and the code the row hands to
// the runner, then the arguments that profile stands for. The code is the
// one of the row's key table; where that code alone cannot tell two profiles
// of one extension apart (HD AVI from AVI; VCD and DVD from MPG), the profile
// that is not the plain one gets a code of its own, from 101 up, so that the
// runner, which is given only the output path and the code, finds it again.
//
// On top of each row, plan() adds what the source calls for:
//  - refusals before anything runs: a sound target from a file without sound
//    ("This file has no sound."); a target that needs pictures (VCD, DVD)
//    from a file without them ("This file has no pictures."); any other video
//    target takes a sound-only file and carries its sound alone;
//  - stream copy, for the plain keys only, where the target carries the
//    source's codec and its players take it (see copyable());
//  - even picture sizes for every encoded video (H.264 and MPEG-1/2 need
//    them; the sample aspect ratio is kept, so the shape is kept);
//  - sound down-mixed to stereo for encoders that take at most two channels
//    (WMA, MP3, MP2; Opus without a channel mapping) and sample rates the encoder takes (ffmpeg resamples
//    to an encoder's own list; FLV and SWF carry MP3 at 44.1 kHz only);
//  - the nearest standard picture rate for MPEG-1/2 (mpg, ts, vob), which
//    take no other;
//  - VCD and DVD: PAL when the source runs at 25 or 50 pictures a second
//    (or nearer to those), NTSC otherwise (-target pal-vcd / ntsc-vcd /
//    pal-dvd / ntsc-dvd: their sizes, rates, bit rates and muxers).
//
// HD keeps at least 720 lines (smaller sources are scaled up, larger ones
// keep theirs) at a high quality.
const char kX264[] = "-c:v libx264 -pix_fmt yuv420p";
const char kX264HD[] = "-c:v libx264 -preset veryfast -crf 18 -pix_fmt yuv420p -vf scale=w=-2:h='max(720,trunc(ih/2)*2)'";

const std::vector<ConversionProfile> kProfiles = {
    // key      ext     code  audio  video arguments / audio arguments / what it is
    {"avi",  "avi",    9, false, "-c:v mpeg4 -q:v 3", "-c:a libmp3lame -q:a 2", "MPEG-4 Part 2 and MP3"},
    {"havi", "avi",  102, false, "-c:v mpeg4 -q:v 1 -vf scale=w=-2:h='max(720,trunc(ih/2)*2)'",
     "-c:a libmp3lame -b:a 256k", "HD: at least 720 lines, MPEG-4 Part 2 at its best quality, MP3 256k"},
    {"asf",  "asf",   10, false, "-c:v msmpeg4 -q:v 3", "-c:a wmav2 -b:a 160k", "MS MPEG-4 v3 and WMA 2"},
    {"wmv",  "wmv",   10, false, "-c:v wmv2 -q:v 3", "-c:a wmav2 -b:a 160k", "WMV 8 and WMA 2"},
    {"flv",  "flv",    9, false, "-c:v flv1 -q:v 3", "-c:a libmp3lame -q:a 2 -ar 44100", "Sorenson H.263 and MP3"},
    {"hlv",  "flv",   10, false, kX264HD, "-c:a aac -b:a 192k -ar 44100", "HD: at least 720 lines, H.264 CRF 18, AAC 192k"},
    {"mp4",  "mp4",   25, false, kX264, "-c:a aac", "H.264 and AAC"},
    {"mov",  "mov",   10, false, kX264, "-c:a aac", "H.264 and AAC"},
    {"3gp",  "3gp",    0, false, kX264, "-c:a aac", "H.264 and AAC"},
    {"3g2",  "3g2",    0, false, kX264, "-c:a aac", "H.264 and AAC"},
    {"mkv",  "mkv",   10, false, kX264, "-c:a libvorbis", "H.264 and Vorbis"},
    {"webm", "webm",   0, false,
     "-c:v libvpx-vp9 -pix_fmt yuv420p -deadline realtime -cpu-used 8 -row-mt 1", "-c:a libopus",
     "VP9 (real-time settings) and Opus"},
    {"vcd",  "mpg",  120, false, "", "", "Video CD: -target pal-vcd or ntsc-vcd by the source's rate"},
    {"dvd",  "mpg",  121, false, "", "", "DVD: -target pal-dvd or ntsc-dvd by the source's rate"},
    {"mpg",  "mpg",   10, false, "-c:v mpeg1video -q:v 3", "-c:a mp2 -b:a 224k", "MPEG-1 and MP2"},
    {"ts",   "ts",    10, false, "-c:v mpeg2video -q:v 3", "-c:a mp2 -b:a 224k", "MPEG-2 and MP2"},
    {"wav",  "wav",   10, true, "", "-c:a pcm_s16le", "PCM 16-bit"},
    {"mp3",  "mp3",   10, true, "", "-c:a libmp3lame -q:a 2", "MP3 (VBR, about 190k)"},
    {"wma",  "wma",   10, true, "", "-c:a wmav2 -b:a 160k", "WMA 2"},
    {"m4a",  "m4a",   10, true, "", "-c:a aac -b:a 192k", "AAC"},
    {"m4b",  "m4b",   10, true, "", "-c:a aac -b:a 128k", "AAC (audio book)"},
    {"m4r",  "m4r",   10, true, "", "-c:a aac -b:a 192k", "AAC (ring tone)"},
    {"flac", "flac",  10, true, "", "-c:a flac", "FLAC"},
    {"ogg",  "ogg",   10, true, "", "-c:a libvorbis", "Vorbis"},
    {"aac",  "aac",   10, true, "", "-c:a aac -b:a 192k", "AAC (ADTS)"},
    {"ac3",  "ac3",   10, true, "", "-c:a ac3", "AC-3"},
    {"aiff", "aiff",  10, true, "", "-c:a pcm_s16be", "PCM 16-bit"},
    {"m4v",  "m4v",   10, false, kX264, "-c:a aac", "H.264 and AAC"},
    {"swf",  "swf",   10, false, "-c:v flv1 -q:v 3", "-c:a libmp3lame -q:a 2 -ar 44100", "Sorenson H.263 and MP3"},
    {"f4v",  "f4v",   10, false, kX264, "-c:a aac", "H.264 and AAC"},
    {"vob",  "vob",   10, false, "-c:v mpeg2video -q:v 3", "-c:a mp2 -b:a 224k", "MPEG-2 and MP2"},
    {"mka",  "mka",   10, true, "", "-c:a libvorbis", "Vorbis"},
};

// Targets that need pictures (the disc standards, made by ffmpeg's -target):
// their standards have no sound-only stream.
bool needsPictures(const ConversionProfile& p)
{
    return std::strcmp(p.key, "vcd") == 0 || std::strcmp(p.key, "dvd") == 0;
}

bool isPlain(const ConversionProfile& p)
{
    return std::strcmp(p.key, p.extension) == 0;
}

// Stream copy: which source codecs a plain target carries as they are and
// its players take (H.264 only in 8-bit 4:2:0).
bool copyableVideo(const std::string& ext, const ExportCallFFmpegMedia& m)
{
    static const std::set<std::string> h264Targets = {"mp4", "mov", "m4v", "mkv", "ts", "flv"};
    if (m.videoCodec == "h264")
        return h264Targets.count(ext) && (m.pixelFormat == "yuv420p" || m.pixelFormat == "yuvj420p");
    if (m.videoCodec == "vp9" || m.videoCodec == "vp8")
        return ext == "webm" || ext == "mkv";
    return false;
}

bool copyableAudio(const std::string& ext, const ExportCallFFmpegMedia& m)
{
    static const std::set<std::string> aacTargets = {"mp4", "mov", "m4v", "mkv", "ts", "flv", "m4a", "aac"};
    if (m.audioCodec == "aac")
        return aacTargets.count(ext) > 0;
    if (m.audioCodec == "opus" || m.audioCodec == "vorbis")
        return ext == "webm" || ext == "mkv";
    if (m.audioCodec == "mp3")
        return ext == "mp3";
    return false;
}

void append(std::vector<std::string>& out, const char* words)
{
    // Space-separated; no argument of the table holds a space.
    std::string w;
    for (const char* c = words; ; ++c) {
        if (*c == ' ' || *c == '\0') {
            if (!w.empty())
                out.push_back(w);
            w.clear();
            if (*c == '\0')
                break;
        } else {
            w += *c;
        }
    }
}

// Moves "-vf x" out of a list, so that a second filter can join it.
std::string takeFilter(std::vector<std::string>& args)
{
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == "-vf") {
            const std::string f = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
            return f;
        }
    }
    return std::string();
}

} // namespace

ConversionTarget conversionTarget(const QString& key)
{
    ConversionTarget t;
    if (const ConversionProfile* p = ConversionProfiles::find(key)) {
        t.extension = QLatin1String(p->extension);
        t.code = p->code;
        t.known = true;
    }
    return t;
}

QStringList conversionKeys()
{
    return ConversionProfiles::keys();
}

namespace ConversionProfiles {

const std::vector<ConversionProfile>& all()
{
    return kProfiles;
}

const ConversionProfile* find(const QString& key)
{
    const QByteArray k = key.toLower().toUtf8();
    for (const ConversionProfile& p : kProfiles) {
        if (k == p.key)
            return &p;
    }
    return nullptr;
}

const ConversionProfile* forTarget(const QString& extension, int code)
{
    const QByteArray e = extension.toLower().toUtf8();
    for (const ConversionProfile& p : kProfiles) {
        if (p.code == code && e == p.extension)
            return &p;
    }
    return byExtension(extension);
}

const ConversionProfile* byExtension(const QString& extension)
{
    const QByteArray e = extension.toLower().toUtf8();
    for (const ConversionProfile& p : kProfiles) {
        if (isPlain(p) && e == p.extension)
            return &p;
    }
    return nullptr;
}

QStringList keys()
{
    QStringList out;
    for (const ConversionProfile& p : kProfiles)
        out << QLatin1String(p.key);
    return out;
}

double nearestStandardRate(double fps)
{
    static const double rates[] = {24000.0 / 1001, 24, 25, 30000.0 / 1001, 30, 50, 60000.0 / 1001, 60};
    double best = 25;
    for (double r : rates) {
        if (std::fabs(r - fps) < std::fabs(best - fps))
            best = r;
    }
    return best;
}

bool isPalRate(double fps)
{
    if (fps <= 0)
        return true;
    const double pal = std::min(std::fabs(fps - 25), std::fabs(fps - 50));
    const double ntsc = std::min({std::fabs(fps - 24000.0 / 1001), std::fabs(fps - 30000.0 / 1001),
                                  std::fabs(fps - 60000.0 / 1001)});
    return pal <= ntsc;
}

ConversionPlan plan(const ConversionProfile& p, const ExportCallFFmpegMedia& m)
{
    ConversionPlan out;
    out.inputFormat = m.format;
    if (p.audioOnly && !m.hasAudio) {
        out.refused = true;
        out.reason = QObject::tr("This file has no sound.");
        return out;
    }
    if (!p.audioOnly && !m.hasVideo && (needsPictures(p) || !m.hasAudio)) {
        out.refused = true;
        out.reason = QObject::tr("This file has no pictures.");
        return out;
    }
    const std::string ext = p.extension;
    std::vector<std::string>& args = out.options;
    args = {"-sn", "-dn"};
    if (needsPictures(p)) {
        const std::string system = isPalRate(m.fps) ? "pal-" : "ntsc-";
        args.insert(args.end(), {"-target", system + p.key});
        return out;
    }
    if (p.audioOnly || !m.hasVideo)
        args.push_back("-vn");

    if (!p.audioOnly && m.hasVideo) {
        out.copiesVideo = isPlain(p) && copyableVideo(ext, m);
        if (out.copiesVideo) {
            args.insert(args.end(), {"-c:v", "copy"});
        } else {
            std::vector<std::string> video;
            append(video, p.video);
            std::string filter = takeFilter(video);
            if (filter.empty() && ((m.width % 2) || (m.height % 2)))
                filter = "scale=w=trunc(iw/2)*2:h=trunc(ih/2)*2";
            args.insert(args.end(), video.begin(), video.end());
            if (!filter.empty())
                args.insert(args.end(), {"-vf", filter});
            const bool mpeg12 = ext == "mpg" || ext == "ts" || ext == "vob";
            if (mpeg12 && m.fps > 0 && std::fabs(nearestStandardRate(m.fps) - m.fps) > 0.01) {
                char rate[32];
                std::snprintf(rate, sizeof rate, "%.6f", nearestStandardRate(m.fps));
                args.insert(args.end(), {"-r", rate});
            }
        }
    }
    if (m.hasAudio) {
        out.copiesAudio = isPlain(p) && copyableAudio(ext, m);
        if (out.copiesAudio) {
            args.insert(args.end(), {"-c:a", "copy"});
        } else {
            append(args, p.audio);
            const std::string audio = p.audio;
            // (Opus takes more only with a channel mapping of its own.)
            const bool stereoOnly = audio.find("wmav2") != std::string::npos || audio.find("mp3lame") != std::string::npos
                                    || audio.find("mp2") != std::string::npos || audio.find("libopus") != std::string::npos;
            if (stereoOnly && m.channels > 2 && audio.find("-ac ") == std::string::npos)
                args.insert(args.end(), {"-ac", "2"});
        }
    }
    return out;
}

} // namespace ConversionProfiles
