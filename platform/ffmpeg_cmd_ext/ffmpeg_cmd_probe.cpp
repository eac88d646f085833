// What a media file holds, read with libavformat and opened by the media
// engine's own open (MediaCore_OpenInput): a local regular file opened by us,
// no other protocol, no nested open (a demuxer that wants another file gets a
// refusal), the engine's one list of demuxers that read other files, a time
// limit, and a file with neither a picture nor a sound it can decode is not
// media. The
// conversion opens its source here once: this is both its check and its plan.
#include "ffmpeg_cmd_ext.h"

#include "MediaCore.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// How long one open of a source or an output may take (the engine's own limit).
constexpr std::chrono::seconds kOpenBudget(3);

std::string firstName(const char* names)
{
    std::string s = names ? names : "";
    const std::size_t comma = s.find(',');
    return comma == std::string::npos ? s : s.substr(0, comma);
}

int pastDeadline(void* opaque)
{
    return std::chrono::steady_clock::now() > *static_cast<std::chrono::steady_clock::time_point*>(opaque) ? 1 : 0;
}

bool decodable(const AVCodecParameters* par)
{
    return par->codec_id != AV_CODEC_ID_NONE && avcodec_find_decoder(par->codec_id);
}

// One input, opened under the rules above (within kOpenBudget); closes itself.
class Input
{
public:
    ~Input()
    {
        if (ctx)
            avformat_close_input(&ctx);
        avio_closep(&pb);
    }

    // Opens and reads the headers (nothing is decoded). demuxer: the one to
    // use, empty for the one the content names. False when it cannot be
    // opened or its demuxer reads other files (format then names it).
    bool open(const std::string& utf8Path, const std::string& demuxer, std::string* format)
    {
        deadline = std::chrono::steady_clock::now() + kOpenBudget;
        const char* chosen = nullptr;
        ctx = MediaCore_OpenInput(utf8Path.c_str(), demuxer.c_str(), pastDeadline, &deadline, &chosen);
        if (format && chosen)
            *format = firstName(chosen);
        if (!ctx)
            return false;
        pb = ctx->pb;
        return true;
    }

    bool timedOut() const { return std::chrono::steady_clock::now() > deadline; }

    AVFormatContext* ctx = nullptr;
    AVIOContext* pb = nullptr;
    std::chrono::steady_clock::time_point deadline;
};

// An H.264 stream whose decoder configuration (avcC) names a profile that
// is always 8-bit 4:2:0: Baseline, Main, Extended, High.
bool h264Is8Bit420(const AVCodecParameters* par)
{
    if (par->codec_id != AV_CODEC_ID_H264 || par->extradata_size < 4 || par->extradata[0] != 1)
        return false;
    const int profile = par->extradata[1];
    return profile == 66 || profile == 77 || profile == 88 || profile == 100;
}

bool headersSuffice(const AVFormatContext* ctx)
{
    if (ctx->nb_streams == 0)
        return false;
    bool timed = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        const AVStream* s = ctx->streams[i];
        const AVCodecParameters* par = s->codecpar;
        if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
            timed = true;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
            if (s->disposition & AV_DISPOSITION_ATTACHED_PIC)
                continue;
            if (par->codec_id == AV_CODEC_ID_NONE || par->width <= 0 || par->height <= 0
                || s->avg_frame_rate.num <= 0 || s->avg_frame_rate.den <= 0
                || (par->format == AV_PIX_FMT_NONE && !h264Is8Bit420(par)))
                return false;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (par->codec_id == AV_CODEC_ID_NONE || par->ch_layout.nb_channels <= 0 || par->sample_rate <= 0)
                return false;
        }
    }
    return timed;
}

} // namespace

bool ExportCallFFmpegProbe(const std::string& utf8Path, const std::string& demuxer, ExportCallFFmpegMedia* out)
{
    if (!out)
        return false;
    *out = ExportCallFFmpegMedia();
    Input input;
    if (!input.open(utf8Path, demuxer, &out->format))
        return false;
    AVFormatContext* ctx = input.ctx;
    // What the headers say is enough when every stream names its codec and
    // its shape (H.264 from its decoder configuration: the profiles of 8-bit
    // 4:2:0); otherwise a few packets are read and decoded.
    if (!headersSuffice(ctx) && (avformat_find_stream_info(ctx, nullptr) < 0 || input.timedOut()))
        return false;
    out->seconds = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0 ? ctx->duration / 1e6 : 0;
    for (unsigned i = 0; i < ctx->nb_streams; ++i) {
        AVStream* s = ctx->streams[i];
        const AVCodecParameters* par = s->codecpar;
        if (out->seconds <= 0 && s->duration != AV_NOPTS_VALUE && s->duration > 0)
            out->seconds = std::max(out->seconds, s->duration * av_q2d(s->time_base));
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && !out->hasVideo && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)
            && par->width > 0 && par->height > 0 && decodable(par)) {
            out->hasVideo = true;
            out->videoCodec = avcodec_get_name(par->codec_id);
            const char* pix = av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format));
            out->pixelFormat = pix ? pix : (h264Is8Bit420(par) ? "yuv420p" : "");
            out->width = par->width;
            out->height = par->height;
            const AVRational sar = av_guess_sample_aspect_ratio(ctx, s, nullptr);
            out->sarNum = sar.num;
            out->sarDen = sar.den;
            const AVRational rate = s->avg_frame_rate.num > 0 && s->avg_frame_rate.den > 0 ? s->avg_frame_rate
                                                                                             : s->r_frame_rate;
            out->fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !out->hasAudio && par->ch_layout.nb_channels > 0
                   && par->sample_rate > 0 && decodable(par)) {
            out->hasAudio = true;
            out->audioCodec = avcodec_get_name(par->codec_id);
            out->channels = par->ch_layout.nb_channels;
            out->sampleRate = par->sample_rate;
        }
    }
    // Neither a picture nor a sound: not media.
    return out->hasVideo || out->hasAudio;
}

bool ExportCallFFmpegReadOutput(const std::string& utf8Path, ExportCallFFmpegWritten* out)
{
    if (!out)
        return false;
    *out = ExportCallFFmpegWritten();
    Input input;
    if (!input.open(utf8Path, std::string(), nullptr))
        return false;
    // The headers name the streams (or, for formats without a header, the
    // first packets do); a stream counts once a packet of it has been read.
    // Packets are only read, never decoded.
    const int kPacketLimit = 2000;
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    for (int n = 0; n < kPacketLimit && !(out->hasVideo && out->hasAudio); ++n) {
        if (av_read_frame(input.ctx, packet) < 0 || input.timedOut())
            break;
        const AVStream* s = packet->stream_index >= 0 && unsigned(packet->stream_index) < input.ctx->nb_streams
                                ? input.ctx->streams[packet->stream_index]
                                : nullptr;
        if (s && packet->size > 0 && s->codecpar->codec_id != AV_CODEC_ID_NONE) {
            if (s->codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC))
                out->hasVideo = true;
            else if (s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                out->hasAudio = true;
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    return true;
}
