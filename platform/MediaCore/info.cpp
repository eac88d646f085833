// Media information handles: duration, size, seekability and pictures, read on the
// caller's thread.
#include "MediaCore.h"

#include "mediacore_internal.h"

#include <climits>
#include <cstring>
#include <vector>

namespace mediacore {

namespace {

constexpr int64_t kOpenBudgetUs = 3000000;
constexpr int64_t kImageBudgetUs = 3000000;
constexpr int kMaxPackets = 3000;
constexpr size_t kHeaderSize = 54;

void putLE(uint8_t* p, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A BMP file header and info header for a top-down 32-bit picture.
void writeBitmapHeader(uint8_t* p, int width, int height)
{
    const uint32_t pixelBytes = uint32_t(width) * uint32_t(height) * 4u;
    std::memset(p, 0, kHeaderSize);
    p[0] = 'B';
    p[1] = 'M';
    putLE(p + 2, uint32_t(kHeaderSize) + pixelBytes, 4);
    putLE(p + 10, uint32_t(kHeaderSize), 4);
    putLE(p + 14, 40, 4);
    putLE(p + 18, uint32_t(width), 4);
    putLE(p + 22, uint32_t(-height), 4);   // negative: first row at the top
    putLE(p + 26, 1, 2);
    putLE(p + 28, 32, 2);
    putLE(p + 34, pixelBytes, 4);
    putLE(p + 38, 2835, 4);                // 72 dpi
    putLE(p + 42, 2835, 4);
}

// The size a width x height picture takes inside maxWidth x maxHeight: the
// aspect kept, never enlarged, at least one pixel each way (QSize::scale's
// rule with Qt::KeepAspectRatio, so the callers can tell the size beforehand).
void fitInside(int& width, int& height, int maxWidth, int maxHeight)
{
    if (maxWidth <= 0 || maxHeight <= 0 || (width <= maxWidth && height <= maxHeight))
        return;
    const int64_t byHeight = int64_t(maxHeight) * width / height;
    if (byHeight <= maxWidth) {
        width = int(byHeight);
        height = maxHeight;
    } else {
        height = int(int64_t(maxWidth) * height / width);
        width = maxWidth;
    }
    width = std::max(1, width);
    height = std::max(1, height);
}

} // namespace

class Info {
public:
    Info() = default;
    Info(const Info&) = delete;
    Info& operator=(const Info&) = delete;
    ~Info() { close(); }

    bool open(const char* path)
    {
        close();
        if (!file.open(path, &interrupt, kOpenBudgetUs))
            return false;
        for (unsigned i = 0; i < file.fmt->nb_streams; ++i) {
            if (int(i) != file.videoIndex)
                file.fmt->streams[i]->discard = AVDISCARD_ALL;
        }
        return true;
    }

    void close()
    {
        avcodec_free_context(&decoder);
        images.clear();
        file.close();
    }

    const unsigned char* image(int64_t timeUs, int mode, int maxWidth, int maxHeight)
    {
        if (!file.isOpen() || file.videoIndex < 0 || file.displayWidth <= 0 || file.displayHeight <= 0)
            return nullptr;
        const int64_t duration = file.durationUs;
        if (timeUs < 0)   // a wrapped unsigned time: beyond the end
            timeUs = duration;
        if (duration > 0 && timeUs > duration)
            timeUs = duration;
        if (!decoder) {
            decoder = openDecoder(file.fmt->streams[file.videoIndex], 1);
            if (!decoder)
                return nullptr;
        }
        interrupt.setBudget(kImageBudgetUs);
        decoder->skip_frame = mode == 1 ? AVDISCARD_NONKEY : AVDISCARD_DEFAULT;
        AVFrame* picture = decode(timeUs, mode == 1);
        if (!picture && mode == 1 && !interrupt.triggered()) {
            // A key frame that does not decode on its own (an open group of
            // pictures): decode on from it instead.
            decoder->skip_frame = AVDISCARD_DEFAULT;
            picture = decode(timeUs, false);
        }
        interrupt.setBudget(0);
        if (!picture)
            return nullptr;
        // Converted and scaled in one step: a small picture is never made
        // from a full-size copy.
        int w = file.displayWidth;
        int h = file.displayHeight;
        fitInside(w, h, maxWidth, maxHeight);
        const bool smaller = w < file.displayWidth || h < file.displayHeight;
        // libswscale's vector code writes whole blocks of pixels: on widths
        // that are not a multiple of its block it runs past the last row's end.
        // The slack (one more row and a block) keeps that inside the buffer.
        const size_t slack = size_t(w) * 4 + 256;
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kHeaderSize + size_t(w) * size_t(h) * 4 + slack]);
        bool ok = false;
        if (buffer) {
            writeBitmapHeader(buffer.get(), w, h);
            uint8_t* const data[4] = { buffer.get() + kHeaderSize, nullptr, nullptr, nullptr };
            const int stride[4] = { w * 4, 0, 0, 0 };
            // Scaled down by area averaging, with the colour worked out for
            // every pixel (packed RGB otherwise shares it between neighbours,
            // which fringes every edge of a small picture).
            const int filter = smaller ? SWS_AREA | SWS_FULL_CHR_H_INT : SWS_BILINEAR;
            ok = scaler.convert(picture, data, stride, AV_PIX_FMT_BGRA, w, h, filter);
            if (ok) {
                // RGB32: the fourth byte is always 0xff.
                uint8_t* px = data[0];
                for (size_t i = 3; i < size_t(w) * size_t(h) * 4; i += 4)
                    px[i] = 0xff;
            }
        }
        av_frame_free(&picture);
        if (!ok)
            return nullptr;
        images.push_back(std::move(buffer));
        return images.back().get();
    }

    std::mutex mutex;
    bool released = false;
    MediaFile file;

private:
    // The picture at timeUs: the first key frame from the one at or before it
    // (keyOnly), or the frame on screen at that time. Null on failure.
    AVFrame* decode(int64_t timeUs, bool keyOnly)
    {
        AVFormatContext* fmt = file.fmt;
        const int index = file.videoIndex;
        const int64_t ts = file.fromUs(index, timeUs);
        if (avformat_seek_file(fmt, index, INT64_MIN, ts, ts, 0) < 0)
            av_seek_frame(fmt, index, ts, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(decoder);

        AVPacket* pkt = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        AVFrame* best = nullptr;
        bool done = false;
        bool draining = false;
        for (int packets = 0; pkt && frame && !done && packets < kMaxPackets && !interrupt.triggered(); ++packets) {
            if (!draining) {
                const int r = av_read_frame(fmt, pkt);
                if (r < 0) {
                    draining = true;
                    avcodec_send_packet(decoder, nullptr);
                } else if (pkt->stream_index != index) {
                    av_packet_unref(pkt);
                    continue;
                } else {
                    const bool key = (pkt->flags & AV_PKT_FLAG_KEY) != 0;
                    avcodec_send_packet(decoder, pkt);
                    av_packet_unref(pkt);
                    // A decoder that holds frames back for reordering gives the key
                    // frame at once when drained.
                    if (keyOnly && key) {
                        const int got = avcodec_receive_frame(decoder, frame);
                        if (got == 0) {
                            best = frame;
                            frame = nullptr;
                            break;
                        }
                        draining = true;
                        avcodec_send_packet(decoder, nullptr);
                    }
                }
            }
            int got = 0;
            while (!done && (got = avcodec_receive_frame(decoder, frame)) == 0) {
                const int64_t t = file.toUs(index, frame->best_effort_timestamp);
                if (keyOnly || best == nullptr || t == AV_NOPTS_VALUE || t <= timeUs) {
                    av_frame_free(&best);
                    best = frame;
                    frame = av_frame_alloc();
                    if (!frame)
                        break;
                } else {
                    av_frame_unref(frame);
                }
                if (keyOnly || (t != AV_NOPTS_VALUE && t >= timeUs))
                    done = true;
            }
            if (draining && got == AVERROR_EOF)
                break;
            if (draining && got != 0 && !done)
                break;
        }
        av_packet_free(&pkt);
        av_frame_free(&frame);
        return best;
    }

    Interrupt interrupt;
    AVCodecContext* decoder = nullptr;
    Scaler scaler;   // kept across pictures of the same size and format
    std::vector<std::unique_ptr<uint8_t[]>> images;
};

namespace {

HandleTable<Info>& infos()
{
    static HandleTable<Info> table;
    return table;
}

template <typename R, typename F>
R withInfo(int h, R def, F f)
{
    return infos().withLocked(h, &Info::mutex, def, f);
}

} // namespace

} // namespace mediacore

using namespace mediacore;

extern "C" {

int Info_Create(int)
{
    return infos().add(std::make_shared<Info>());
}

int Info_Open(int h, const char* utf8Path)
{
    return withInfo(h, 0, [&](Info& i) { return i.open(utf8Path) ? 1 : 0; });
}

void Info_Close(int h)
{
    withInfo(h, 0, [](Info& i) {
        i.close();
        return 0;
    });
}

void Info_Release(int h)
{
    std::shared_ptr<Info> p = infos().take(h);
    if (!p)
        return;
    std::lock_guard<std::mutex> lock(p->mutex);
    p->released = true;
    p->close();
}

int64_t Info_GetDuration(int h)
{
    return withInfo(h, int64_t(0), [](Info& i) { return i.file.durationUs; });
}

const char* Info_GetFormatName(int h)
{
    return withInfo(h, static_cast<const char*>(nullptr), [](Info& i) -> const char* {
        return i.file.isOpen() && i.file.fmt->iformat ? i.file.fmt->iformat->name : nullptr;
    });
}

int Info_GetVideoWidth(int h)
{
    return withInfo(h, 0, [](Info& i) { return i.file.displayWidth; });
}

int Info_GetVideoHeight(int h)
{
    return withInfo(h, 0, [](Info& i) { return i.file.displayHeight; });
}

int Info_GetVideoBitRate(int h)
{
    return withInfo(h, 0, [](Info& i) {
        if (!i.file.isOpen() || i.file.videoIndex < 0)
            return 0;
        const int64_t rate = i.file.fmt->streams[i.file.videoIndex]->codecpar->bit_rate;
        return int(std::max<int64_t>(0, std::min<int64_t>(rate, INT_MAX)));
    });
}

int Info_CanSeek(int h)
{
    return withInfo(h, 0, [](Info& i) { return i.file.canSeek() ? 1 : 0; });
}

const unsigned char* Info_GetVideoImage(int h, int64_t timeUs, int mode, int maxWidth, int maxHeight)
{
    return withInfo(h, static_cast<const unsigned char*>(nullptr),
                    [&](Info& i) { return i.image(timeUs, mode, maxWidth, maxHeight); });
}

} // extern "C"
