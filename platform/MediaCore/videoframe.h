// Frames as the frame callback sees them.
#ifndef REELKIT_MEDIACORE_VIDEOFRAME_H
#define REELKIT_MEDIACORE_VIDEOFRAME_H

#include "mediacore_internal.h"

namespace mediacore {

struct VideoFrame {
    AVFrame* frame = nullptr;   // owned; planes Y, U, V or one packed BGRX plane
    int format = 0;             // MEDIACORE_FORMAT_YUV420P or MEDIACORE_FORMAT_BGRX
    int width = 0;
    int height = 0;
    int64_t timeUs = 0;         // from the file start

    VideoFrame() = default;
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;
    ~VideoFrame() { av_frame_free(&frame); }
};

// A frame for the callback from a decoded one: planar 4:2:0, limited range, positive
// strides that are multiples of 4 and even sizes; the decoder's own buffers are
// shared when they already are that, otherwise the picture is converted. Packed
// BGRX only when no 4:2:0 picture can be made (a one-pixel-wide video). Null on
// failure.
std::shared_ptr<VideoFrame> makeVideoFrame(const AVFrame* decoded, Scaler& scaler, int64_t timeUs);

} // namespace mediacore

#endif
