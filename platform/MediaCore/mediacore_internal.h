// Pieces shared by the player and the information handles.
#ifndef REELKIT_MEDIACORE_INTERNAL_H
#define REELKIT_MEDIACORE_INTERNAL_H

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace mediacore {

using SteadyClock = std::chrono::steady_clock;

inline int64_t nowUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               SteadyClock::now().time_since_epoch()).count();
}

// Interrupt state of one format context: a deadline for the current operation and
// an abort flag for the threads reading it. Checked by FFmpeg's interrupt callback.
struct Interrupt {
    std::atomic<int64_t> deadlineUs{0};   // 0: no deadline
    std::atomic<bool> abort{false};

    void setBudget(int64_t us) { deadlineUs.store(us > 0 ? nowUs() + us : 0); }
    bool triggered() const
    {
        if (abort.load())
            return true;
        const int64_t d = deadlineUs.load();
        return d != 0 && nowUs() > d;
    }
};

// An opened media file with its chosen streams.
struct MediaFile {
    AVFormatContext* fmt = nullptr;
    int videoIndex = -1;       // real video (never cover art), -1 when none
    int audioIndex = -1;       // decodable sound, -1 when none
    int displayWidth = 0;      // video width corrected by the sample aspect ratio
    int displayHeight = 0;
    int64_t startUs = 0;       // file start time, subtracted from every timestamp
    int64_t durationUs = 0;    // 0 when unknown

    MediaFile() = default;
    MediaFile(const MediaFile&) = delete;
    MediaFile& operator=(const MediaFile&) = delete;
    ~MediaFile() { close(); }

    // Opens utf8Path as a "file:" URL of an absolute path naming a regular file, with
    // only the file protocol allowed and no nested opens (playlists, references);
    // refuses a demuxer that reads other files (opensOtherFiles) and a file with
    // neither a picture nor a sound stream it can decode. The interrupt (owned by the caller, outliving the file) bounds the time.
    bool open(const char* utf8Path, Interrupt* interrupt, int64_t budgetUs);
    void close();
    bool isOpen() const { return fmt != nullptr; }
    bool canSeek() const;

    // Stream timestamp -> microseconds from the file start (AV_NOPTS_VALUE kept).
    int64_t toUs(int streamIndex, int64_t ts) const;
    // Microseconds from the file start -> stream timestamp.
    int64_t fromUs(int streamIndex, int64_t us) const;
};

// MediaCore_OpensOtherFiles: the one list of demuxers that read more than their input.
bool opensOtherFiles(const char* demuxer);

// Opens a decoder for a stream. threads: 0 automatic, 1 single.
AVCodecContext* openDecoder(const AVStream* st, int threads);

// Full-range (JPEG) YUV input?
bool isFullRange(const AVFrame* frame);

// Converts a decoded frame with libswscale into dst (already allocated with its
// format, width and height), bringing full-range input to dst's range: limited for
// YUV destinations, full for RGB ones, and scaling in the same step with the given
// filter (SWS_BILINEAR, or SWS_AREA for small pictures of large ones). Keeps one
// cached context.
class Scaler {
public:
    Scaler() = default;
    Scaler(const Scaler&) = delete;
    Scaler& operator=(const Scaler&) = delete;
    ~Scaler();
    bool convert(const AVFrame* src, uint8_t* const dstData[4], const int dstStride[4],
                 AVPixelFormat dstFormat, int dstWidth, int dstHeight, int filter = SWS_BILINEAR);

private:
    struct Key {
        int srcWidth, srcHeight;
        AVPixelFormat srcFormat;
        int dstWidth, dstHeight;
        AVPixelFormat dstFormat;
        int srcRange, space;
        int filter;
    };
    SwsContext* ctx_ = nullptr;
    Key key_{};
};

// Handle numbers: one counter for both kinds, so a player handle is never taken for
// an information handle.
int nextHandleNumber();

// A locked table of handles of one kind.
template <typename T>
class HandleTable {
public:
    int add(std::shared_ptr<T> obj)
    {
        const int h = nextHandleNumber();
        if (h <= 0)
            return 0;
        std::lock_guard<std::mutex> lock(mutex_);
        items_[h] = std::move(obj);
        return h;
    }
    std::shared_ptr<T> find(int h)
    {
        if (h <= 0)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = items_.find(h);
        return it == items_.end() ? nullptr : it->second;
    }
    std::shared_ptr<T> take(int h)
    {
        if (h <= 0)
            return nullptr;
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = items_.find(h);
        if (it == items_.end())
            return nullptr;
        std::shared_ptr<T> obj = std::move(it->second);
        items_.erase(it);
        return obj;
    }
    // Runs f on the handle's object with the object's own lock (lockMember)
    // held; def for a missing handle or one whose object is released.
    template <typename R, typename F>
    R withLocked(int h, std::mutex T::*lockMember, R def, F f)
    {
        std::shared_ptr<T> obj = find(h);
        if (!obj)
            return def;
        std::lock_guard<std::mutex> lock((*obj).*lockMember);
        if (obj->released)
            return def;
        return f(*obj);
    }

private:
    std::mutex mutex_;
    std::map<int, std::shared_ptr<T>> items_;
};

} // namespace mediacore

#endif
