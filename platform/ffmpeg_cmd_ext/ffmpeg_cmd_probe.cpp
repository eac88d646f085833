// What a media file holds, read with libavformat under the same rules as the
// media engine: a local regular file opened by us, no other protocol, and no
// nested open (a demuxer that wants another file gets a refusal).
#include "ffmpeg_cmd_ext.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace {

int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

std::string firstName(const char* names)
{
    std::string s = names ? names : "";
    const std::size_t comma = s.find(',');
    return comma == std::string::npos ? s : s.substr(0, comma);
}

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
    struct stat st;
    if (utf8Path.empty() || ::stat(utf8Path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const std::string url = "file:" + utf8Path;

    const AVInputFormat* format = nullptr;
    if (!demuxer.empty()) {
        format = av_find_input_format(firstName(demuxer.c_str()).c_str());
        if (!format)
            return false;
    }
    AVDictionary* ioOptions = nullptr;
    av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
    AVIOContext* pb = nullptr;
    const int opened = avio_open2(&pb, url.c_str(), AVIO_FLAG_READ, nullptr, &ioOptions);
    av_dict_free(&ioOptions);
    if (opened < 0 || !pb)
        return false;
    if (!format && (av_probe_input_buffer2(pb, &format, url.c_str(), nullptr, 0, 0) < 0 || !format)) {
        avio_closep(&pb);
        return false;
    }
    out->format = firstName(format->name);
    if (ExportCallFFmpegOpensOtherFiles(format->name)) {
        avio_closep(&pb);
        return false;
    }
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        avio_closep(&pb);
        return false;
    }
    ctx->pb = pb;
    ctx->flags |= AVFMT_FLAG_CUSTOM_IO;
    ctx->io_open = refuseNestedOpen;
    ctx->protocol_whitelist = av_strdup("file");
    if (avformat_open_input(&ctx, url.c_str(), format, nullptr) < 0) {
        avio_closep(&pb);
        return false;
    }
    // What the headers say is enough when every stream names its codec and
    // its shape (H.264 from its decoder configuration: the profiles of 8-bit
    // 4:2:0); otherwise a few packets are read and decoded.
    bool ok = headersSuffice(ctx) || avformat_find_stream_info(ctx, nullptr) >= 0;
    if (ok) {
        out->seconds = ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0 ? ctx->duration / 1e6 : 0;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            AVStream* s = ctx->streams[i];
            const AVCodecParameters* par = s->codecpar;
            if (out->seconds <= 0 && s->duration != AV_NOPTS_VALUE && s->duration > 0)
                out->seconds = std::max(out->seconds, s->duration * av_q2d(s->time_base));
            if (par->codec_type == AVMEDIA_TYPE_VIDEO && !out->hasVideo && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)
                && par->width > 0 && par->height > 0) {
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
            } else if (par->codec_type == AVMEDIA_TYPE_AUDIO && !out->hasAudio && par->ch_layout.nb_channels > 0) {
                out->hasAudio = true;
                out->audioCodec = avcodec_get_name(par->codec_id);
                out->channels = par->ch_layout.nb_channels;
                out->sampleRate = par->sample_rate;
            }
        }
    }
    avformat_close_input(&ctx);
    avio_closep(&pb);
    return ok;
}
