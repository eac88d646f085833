// The fair peer of run-probing: one process on the FFmpeg libraries doing the
// library row's work and nothing more, file after file: open (with the stream
// information), duration, picture size, a seek to a third of the duration,
// the first key frame from there decoded (one decoder thread, non-key frames
// skipped), and that picture converted and scaled in one step to fit the
// row's picture size, keeping its aspect (area averaging with the colour
// worked out for every pixel, as the engine does).
//
//   reelkit_bench_probing_peer <width>x<height> <file>...
// Prints what reelkit_bench_probing prints.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "processfigures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The key frame at or after the seek point, or null.
AVFrame* keyFrame(AVFormatContext* fmt, int index, AVCodecContext* dec)
{
    AVPacket* pkt = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool got = false;
    bool draining = false;
    for (int packets = 0; pkt && frame && !got && packets < 2000; ++packets) {
        if (!draining) {
            if (av_read_frame(fmt, pkt) < 0) {
                draining = true;
                avcodec_send_packet(dec, nullptr);
            } else if (pkt->stream_index != index) {
                av_packet_unref(pkt);
                continue;
            } else {
                const bool key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
                avcodec_send_packet(dec, pkt);
                av_packet_unref(pkt);
                if (key && avcodec_receive_frame(dec, frame) != 0) {
                    // A decoder holding frames back gives the key frame when drained.
                    draining = true;
                    avcodec_send_packet(dec, nullptr);
                } else if (key) {
                    got = true;
                    break;
                }
            }
        }
        const int r = avcodec_receive_frame(dec, frame);
        if (r == 0)
            got = true;
        else if (draining)
            break;
    }
    av_packet_free(&pkt);
    if (!got)
        av_frame_free(&frame);
    return frame;
}

bool picture(const char* path, int maxW, int maxH, std::vector<uint8_t>& out)
{
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path, nullptr, nullptr) < 0)
        return false;
    bool ok = false;
    AVCodecContext* dec = nullptr;
    AVFrame* frame = nullptr;
    do {
        if (avformat_find_stream_info(fmt, nullptr) < 0)
            break;
        const int64_t duration = fmt->duration != AV_NOPTS_VALUE ? fmt->duration : 0;   // microseconds
        const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index < 0 || duration <= 0)
            break;
        AVStream* st = fmt->streams[index];
        for (unsigned i = 0; i < fmt->nb_streams; ++i)
            fmt->streams[i]->discard = int(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        int w = st->codecpar->width;
        const int h = st->codecpar->height;
        const AVRational sar = st->sample_aspect_ratio.num ? st->sample_aspect_ratio : st->codecpar->sample_aspect_ratio;
        if (sar.num > 0 && sar.den > 0)
            w = int(int64_t(w) * sar.num / sar.den);
        if (w <= 0 || h <= 0)
            break;
        const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
        dec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!dec || avcodec_parameters_to_context(dec, st->codecpar) < 0)
            break;
        dec->thread_count = 1;
        dec->skip_frame = AVDISCARD_NONKEY;
        if (avcodec_open2(dec, codec, nullptr) < 0)
            break;
        const int64_t ts = av_rescale_q(duration / 3, AVRational{1, AV_TIME_BASE}, st->time_base) +
                           (st->start_time != AV_NOPTS_VALUE ? st->start_time : 0);
        if (avformat_seek_file(fmt, index, INT64_MIN, ts, ts, 0) < 0)
            av_seek_frame(fmt, index, ts, AVSEEK_FLAG_BACKWARD);
        frame = keyFrame(fmt, index, dec);
        if (!frame)
            break;
        // Fit the row's picture, keeping the aspect; never enlarge.
        int tw = w, th = h;
        if (w > maxW || h > maxH) {
            const int64_t byHeight = int64_t(maxH) * w / h;
            tw = byHeight <= maxW ? int(byHeight) : maxW;
            th = byHeight <= maxW ? maxH : int(int64_t(maxW) * h / w);
            tw = std::max(1, tw);
            th = std::max(1, th);
        }
        SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), tw, th,
                                         AV_PIX_FMT_BGRA, SWS_AREA | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
        if (!sws)
            break;
        out.resize(size_t(tw) * th * 4);
        uint8_t* data[4] = {out.data(), nullptr, nullptr, nullptr};
        const int stride[4] = {tw * 4, 0, 0, 0};
        ok = sws_scale(sws, frame->data, frame->linesize, 0, frame->height, data, stride) == th;
        sws_freeContext(sws);
    } while (false);
    av_frame_free(&frame);
    avcodec_free_context(&dec);
    avformat_close_input(&fmt);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    int w = 0, h = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) {
        std::fprintf(stderr, "usage: %s <width>x<height> <file>...\n", argv[0]);
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    const int count = argc - 2;
    std::vector<long> rss;
    std::vector<uint8_t> pixels;
    long images = 0;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        if (picture(argv[i + 2], w, h, pixels))
            ++images;
        if ((i + 1) % std::max(1, count / 10) == 0)
            rss.push_back(residentKiB());
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("files %d\nimages %ld\nwall_s %.3f\ncpu_s %.3f\n", count, images, wall, cpuSeconds() - cpu0);
    std::printf("rss_kib");
    for (long r : rss)
        std::printf(" %ld", r);
    std::printf("\n");
    return images == count ? 0 : 1;
}
