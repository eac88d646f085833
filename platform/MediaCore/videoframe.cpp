// Frames handed to the frame callback, and the Frame_* functions reading them.
#include "videoframe.h"

#include "MediaCore.h"

namespace mediacore {

namespace {

// Decides whether makeVideoFrame may share the decoder's planes. A different pixel format or
// full-range colour rules it out, and so does a plane whose stride breaks what the callback is
// promised.
bool usableAsIs(const AVFrame* f)
{
    if (f->format != AV_PIX_FMT_YUV420P || isFullRange(f))
        return false;
    for (int i = 0; i < 3; ++i) {
        // In FFmpeg a negative linesize means rows stored bottom-up, which readers of positive
        // strides can't follow. A stride of 962 also fails, since 962 % 4 is 2.
        if (!f->data[i] || f->linesize[i] <= 0 || f->linesize[i] % 4 != 0)
            return false;
    }
    return true;
}

} // namespace

std::shared_ptr<VideoFrame> makeVideoFrame(const AVFrame* decoded, Scaler& scaler, int64_t timeUs)
{
    if (!decoded || decoded->width <= 0 || decoded->height <= 0)
        return nullptr;
    auto out = std::make_shared<VideoFrame>();
    out->frame = av_frame_alloc();
    if (!out->frame)
        return nullptr;
    out->timeUs = timeUs;
    // Clearing the lowest bit rounds down to even: 1921 becomes 1920, and 1 becomes 0. A zero here
    // is what sends one-pixel-wide or one-pixel-high pictures to the BGRX branch.
    const int evenWidth = decoded->width & ~1;
    const int evenHeight = decoded->height & ~1;
    if (evenWidth > 0 && evenHeight > 0) {
        out->format = MEDIACORE_FORMAT_YUV420P;
        out->width = evenWidth;
        out->height = evenHeight;
        // Even sizes of the same planes: an odd last column or row is left out.
        if (usableAsIs(decoded))
            return av_frame_ref(out->frame, decoded) == 0 ? out : nullptr;
        out->frame->format = AV_PIX_FMT_YUV420P;
        out->frame->color_range = AVCOL_RANGE_MPEG;
    } else {
        out->format = MEDIACORE_FORMAT_BGRX;
        out->width = decoded->width;
        out->height = decoded->height;
        out->frame->format = AV_PIX_FMT_BGRA;
    }
    out->frame->width = out->width;
    out->frame->height = out->height;
    // Format, width and height must be set before this call, because it sizes the planes from
    // them. Alignment to 32 also keeps the strides multiples of 4.
    if (av_frame_get_buffer(out->frame, 32) < 0)
        return nullptr;
    if (!scaler.convert(decoded, out->frame->data, out->frame->linesize,
                        static_cast<AVPixelFormat>(out->frame->format), out->width, out->height))
        return nullptr;
    return out;
}

} // namespace mediacore

using mediacore::VideoFrame;

namespace {

const VideoFrame* asFrame(void* frame)
{
    return static_cast<const VideoFrame*>(frame);
}

// A packed frame has just plane 0, so planes 1 and 2 give null here and 0 in planeStride. The
// pointer belongs to the frame and is valid only while the frame lives.
unsigned char* planeData(void* frame, int plane)
{
    const VideoFrame* f = asFrame(frame);
    if (!f || !f->frame || (f->format == MEDIACORE_FORMAT_BGRX && plane > 0))
        return nullptr;
    return f->frame->data[plane];
}

int planeStride(void* frame, int plane)
{
    const VideoFrame* f = asFrame(frame);
    if (!f || !f->frame || (f->format == MEDIACORE_FORMAT_BGRX && plane > 0))
        return 0;
    return f->frame->linesize[plane];
}

} // namespace

extern "C" {

int Frame_GetVideoFormat(void* frame)
{
    const VideoFrame* f = asFrame(frame);
    return f ? f->format : -1;
}

int Frame_GetVideoWidth(void* frame)
{
    const VideoFrame* f = asFrame(frame);
    return f ? f->width : 0;
}

int Frame_GetVideoHeight(void* frame)
{
    const VideoFrame* f = asFrame(frame);
    return f ? f->height : 0;
}

unsigned char* Frame_GetVideoData0(void* frame) { return planeData(frame, 0); }
unsigned char* Frame_GetVideoData1(void* frame) { return planeData(frame, 1); }
unsigned char* Frame_GetVideoData2(void* frame) { return planeData(frame, 2); }
int Frame_GetVideoStride0(void* frame) { return planeStride(frame, 0); }
int Frame_GetVideoStride1(void* frame) { return planeStride(frame, 1); }
int Frame_GetVideoStride2(void* frame) { return planeStride(frame, 2); }

// Takes ownership: the destructor drops the AVFrame and its buffer references. The pointer must be
// a VideoFrame allocated with new that nothing else owns; one still held by a shared_ptr would be
// destroyed twice. Null does nothing.
void Frame_Release(void* retained)
{
    delete static_cast<VideoFrame*>(retained);
}

int64_t Frame_GetTime(void* frame)
{
    const VideoFrame* f = asFrame(frame);
    return f ? f->timeUs : 0;
}

int64_t MediaCoreTest_GetFrameTime(void* frame)
{
    const VideoFrame* f = asFrame(frame);
    return f ? f->timeUs : 0;
}

} // extern "C"
