// The player: one file per handle, played by a session of four threads.
//
//  demux    reads packets into the video and sound queues;
//  video    decodes and converts pictures into a short frame queue;
//  present  hands each frame to the callback when the clock reaches its time;
//  sound    decodes, resamples to stereo 16-bit, applies the volume and writes to
//           the sink; what the sink has played drives the clock.
//
// Control calls (open, play, pause, seek, stop, close) are serialised per handle by
// `control`. Stop and Close end the session (the threads are joined) before
// touching the file, the decoders or the sink, so those belong either to the
// session's threads or to the thread holding `control`, never to both at once.
//
// A seek during a session never waits: it leaves its target for the handle's seek
// thread, which takes `control` and restarts the session at the target. Targets
// that arrive while the last restart has not shown its first frame yet replace
// each other, so a drag decodes toward the newest target only, and shows each
// frame as it comes.
#include "MediaCore.h"

#include "audiosink.h"
#include "mediacore_internal.h"
#include "videoframe.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <thread>
#include <vector>

namespace mediacore {

namespace {

constexpr int64_t kOpenBudgetUs = 5000000;
constexpr size_t kQueueBytes = 32u << 20;
constexpr size_t kQueuePackets = 60;
constexpr size_t kFrameQueue = 3;
constexpr int64_t kLateDropUs = 80000;
constexpr int64_t kLevelWindowUs = 100000;
constexpr auto kIdleWait = std::chrono::milliseconds(20);

// Every change a waiting thread looks for is notified; while playing a time
// limit serves as a safety net, while paused a thread waits for the notification
// only, so a paused player costs no wake-ups.
template <typename Pred>
void waitForChange(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, bool paused, Pred pred)
{
    if (paused)
        cv.wait(lock, pred);
    else
        cv.wait_for(lock, kIdleWait, pred);
}

// The play position: set by the sound thread from what the sink has played, and
// running on the wall clock in between (and for files without sound).
class Clock {
public:
    int64_t get() const
    {
        std::lock_guard<std::mutex> lock(m_);
        return running_ ? base_ + (nowUs() - t0_) : base_;
    }
    void set(int64_t v)
    {
        std::lock_guard<std::mutex> lock(m_);
        base_ = v;
        t0_ = nowUs();
    }
    void setIfRunning(int64_t v)
    {
        std::lock_guard<std::mutex> lock(m_);
        if (running_) {
            base_ = v;
            t0_ = nowUs();
        }
    }
    void pause()
    {
        std::lock_guard<std::mutex> lock(m_);
        if (running_) {
            base_ += nowUs() - t0_;
            running_ = false;
        }
    }
    void resume()
    {
        std::lock_guard<std::mutex> lock(m_);
        if (!running_) {
            t0_ = nowUs();
            running_ = true;
        }
    }

private:
    mutable std::mutex m_;
    int64_t base_ = 0;
    int64_t t0_ = 0;
    bool running_ = false;
};

struct Level {
    int64_t startUs;
    int64_t endUs;
    int peak;
};

void freePackets(std::deque<AVPacket*>& q)
{
    for (AVPacket* p : q)
        av_packet_free(&p);
    q.clear();
}

} // namespace

class Player {
public:
    Player() = default;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;
    ~Player()
    {
        endSeekThread();
        std::lock_guard<std::mutex> lock(control);
        closeFile();
    }

    // Ends the seek thread; called without `control` held (the thread takes it).
    void endSeekThread()
    {
        {
            std::lock_guard<std::mutex> lock(seekMutex);
            seekQuit = true;
            seekPending = false;
        }
        seekCv.notify_all();
        if (seekThread.joinable())
            seekThread.join();
    }

    // ---- control (callers hold `control`) ----

    bool openFile(const char* path)
    {
        closeFile();
        if (!file.open(path, &interrupt, kOpenBudgetUs))
            return false;
        for (unsigned i = 0; i < file.fmt->nb_streams; ++i)
            file.fmt->streams[i]->discard = AVDISCARD_ALL;
        if (file.videoIndex >= 0) {
            videoDec = openDecoder(file.fmt->streams[file.videoIndex], 0);
            if (videoDec)
                file.fmt->streams[file.videoIndex]->discard = AVDISCARD_DEFAULT;
        }
        if (file.audioIndex >= 0) {
            audioDec = openDecoder(file.fmt->streams[file.audioIndex], 1);
            if (audioDec) {
                sink = openAudioSink(audioDec->sample_rate);
                if (!sink) {
                    closeFile();
                    return false;
                }
                file.fmt->streams[file.audioIndex]->discard = AVDISCARD_DEFAULT;
            }
        }
        frameDurationUs = 40000;
        if (videoDec) {
            const AVRational rate = av_guess_frame_rate(file.fmt, file.fmt->streams[file.videoIndex], nullptr);
            if (rate.num > 0 && rate.den > 0)
                frameDurationUs = std::max<int64_t>(1000, av_rescale(1000000, rate.den, rate.num));
        }
        durationUs.store(file.durationUs);
        hasVideo.store(videoDec != nullptr);
        hasAudio.store(audioDec != nullptr);
        displayWidth.store(videoDec ? file.displayWidth : 0);
        displayHeight.store(videoDec ? file.displayHeight : 0);
        fileOpen.store(true);
        return true;
    }

    void closeFile()
    {
        dropPendingSeek();
        endSession();
        dropLastFrame();
        fileOpen.store(false);
        completed.store(false);
        paused.store(false);
        hasVideo.store(false);
        hasAudio.store(false);
        displayWidth.store(0);
        displayHeight.store(0);
        durationUs.store(0);
        avcodec_free_context(&videoDec);
        avcodec_free_context(&audioDec);
        sink.reset();
        file.close();
        clock.pause();
        clock.set(0);
        seekTargetUs = 0;
        resetStats();
    }

    bool play()
    {
        if (!fileOpen.load())
            return false;
        if (completed.load()) {
            endSession();
            seekFile(0);
        }
        if (session) {
            setPaused(false);
            return true;
        }
        setPaused(false);
        startSession();
        return true;
    }

    bool pause()
    {
        if (!fileOpen.load())
            return false;
        setPaused(true);
        return true;
    }

    bool stop()
    {
        if (!fileOpen.load())
            return false;
        dropPendingSeek();
        endSession();
        dropLastFrame();
        setPaused(false);
        seekFile(0);
        return true;
    }

    bool seek(int64_t target)
    {
        if (!fileOpen.load())
            return false;
        target = clampTarget(target);
        completed.store(false);
        if (!session) {
            // Nothing is decoding: moving the file is quick.
            dropPendingSeek();
            seekFile(target);
            return true;
        }
        {
            std::lock_guard<std::mutex> lock(seekMutex);
            leaveSeekLocked(target);
        }
        seekCv.notify_all();
        return true;
    }

    // Leaves the target for the seek thread (made on the first use), replacing
    // one not yet taken. Under seekMutex; the caller wakes the thread.
    void leaveSeekLocked(int64_t target)
    {
        seekPending = true;
        pendingTargetUs = target;
        requestedTargetUs.store(target);
        if (!seekThread.joinable())
            seekThread = std::thread(&Player::seekLoop, this);
    }

    // A seek during a session (or while one is on its way), without `control`:
    // the seek thread takes it. Returns 1 when left for the seek thread, 0 when
    // the caller must seek under `control`, -1 when there is nothing to seek.
    int requestSeek(int64_t target)
    {
        if (!fileOpen.load())
            return -1;
        target = clampTarget(target);
        {
            std::lock_guard<std::mutex> lock(seekMutex);
            if (seekQuit)
                return -1;
            if (!session.load() && !seekPending && !seekBusy)
                return 0;
            completed.store(false);
            leaveSeekLocked(target);
        }
        seekCv.notify_all();
        return 1;
    }

    int64_t clampTarget(int64_t target) const
    {
        const int64_t duration = durationUs.load();
        // Callers read times as unsigned: a negative value is a wrapped, huge one.
        if (target < 0)
            target = duration > 0 ? duration : 0;
        if (duration > 0 && target > duration)
            target = duration;
        return target;
    }

    int showFrame()
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        if (!lastFrame || !callback)
            return 0;
        return callback(callbackUser, lastFrame.get());
    }

    int64_t playTime() const
    {
        if (!fileOpen.load())
            return 0;
        // A seek on its way reports its target.
        const int64_t requested = requestedTargetUs.load();
        int64_t t = requested >= 0 ? requested : clock.get();
        const int64_t duration = durationUs.load();
        if (t < 0)
            t = 0;
        if (duration > 0 && t > duration)
            t = duration;
        return t;
    }

    int sinkLevel()
    {
        if (!session || paused.load() || completed.load())
            return 0;
        const int64_t now = clock.get();
        std::lock_guard<std::mutex> lock(levelMutex);
        int peak = 0;
        for (const Level& l : levels) {
            if (l.endUs > now - kLevelWindowUs && l.startUs <= now)
                peak = std::max(peak, l.peak);
        }
        return peak;
    }

    // ---- state ----

    std::mutex control;
    bool released = false;

    std::mutex callbackMutex;               // guards callback, callbackUser, lastFrame
    MediaCoreFrameCallback callback = nullptr;
    void* callbackUser = nullptr;
    std::shared_ptr<VideoFrame> lastFrame;

    std::atomic<int> volume{100};
    std::atomic<bool> fileOpen{false};
    std::atomic<bool> completed{false};
    std::atomic<bool> paused{false};
    std::atomic<bool> hasVideo{false};
    std::atomic<bool> hasAudio{false};
    std::atomic<int> displayWidth{0};
    std::atomic<int> displayHeight{0};
    std::atomic<int64_t> durationUs{0};
    AudioSink::Kind sinkKind() const { return sink ? sink->kind() : AudioSink::Kind(0); }

    std::atomic<int64_t> framesDecoded{0};
    std::atomic<int64_t> framesShown{0};
    std::atomic<int64_t> framesDropped{0};
    std::atomic<int64_t> maxAvOffsetUs{0};
    std::atomic<int64_t> samplesPlayed{0};

private:
    // ---- seeking during a session ----

    // Forgets a seek not applied yet (callers hold `control`).
    void dropPendingSeek()
    {
        std::lock_guard<std::mutex> lock(seekMutex);
        seekPending = false;
        requestedTargetUs.store(-1);
    }

    // The session has shown the first frame after its start (or will show none).
    void markSettled()
    {
        {
            std::lock_guard<std::mutex> lock(seekMutex);
            if (!settling)
                return;
            settling = false;
        }
        seekCv.notify_all();
    }

    void seekLoop()
    {
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(seekMutex);
                seekCv.wait(lock, [this] { return seekQuit || (seekPending && !settling); });
                if (seekQuit)
                    return;
            }
            std::lock_guard<std::mutex> controlLock(control);
            int64_t target = 0;
            {
                std::lock_guard<std::mutex> lock(seekMutex);
                // A stop, a close or a quick seek may have taken the target meanwhile.
                if (seekQuit)
                    return;
                if (!seekPending)
                    continue;
                seekPending = false;
                seekBusy = true;
                target = pendingTargetUs;
            }
            if (!fileOpen.load() || released) {
                std::lock_guard<std::mutex> lock(seekMutex);
                seekBusy = false;
                requestedTargetUs.store(-1);
                continue;
            }
            const bool wasRunning = session;
            endSession();
            seekFile(target);
            if (wasRunning) {
                {
                    std::lock_guard<std::mutex> lock(seekMutex);
                    settling = videoDec != nullptr;
                }
                startSession();
            }
            std::lock_guard<std::mutex> lock(seekMutex);
            seekBusy = false;
            if (!seekPending)
                requestedTargetUs.store(-1);
        }
    }

    void resetStats()
    {
        framesDecoded.store(0);
        framesShown.store(0);
        framesDropped.store(0);
        maxAvOffsetUs.store(0);
        samplesPlayed.store(0);
        std::lock_guard<std::mutex> lock(levelMutex);
        levels.clear();
    }

    void dropLastFrame()
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        lastFrame.reset();
    }

    void setPaused(bool on)
    {
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            paused.store(on);
            if (on)
                clock.pause();
            else if (session && prerolled)
                clock.resume();
        }
        frameCv.notify_all();
    }

    // Moves the file to a time (no session running).
    void seekFile(int64_t target)
    {
        AVFormatContext* fmt = file.fmt;
        const int64_t ts = target + file.startUs;
        interrupt.setBudget(kOpenBudgetUs);
        if (avformat_seek_file(fmt, -1, INT64_MIN, ts, ts, 0) < 0)
            avformat_seek_file(fmt, -1, INT64_MIN, ts, INT64_MAX, 0);
        interrupt.setBudget(0);
        if (videoDec)
            avcodec_flush_buffers(videoDec);
        if (audioDec)
            avcodec_flush_buffers(audioDec);
        if (sink)
            sink->flush();
        seekTargetUs = target;
        completed.store(false);
        clock.set(target);
    }

    void startSession()
    {
        stopping.store(false);
        interrupt.abort.store(false);
        videoDone = audioDone = false;
        frameQueueEnded = false;
        previewPending = paused.load() && videoDec != nullptr;
        // With video, the clock starts with the first frame (decoders with many
        // threads take a moment for it); sound waits for it too.
        prerolled = videoDec == nullptr;
        if (!paused.load() && prerolled)
            clock.resume();
        session = true;
        demuxThread = std::thread(&Player::demuxLoop, this);
        if (videoDec) {
            videoThread = std::thread(&Player::videoLoop, this);
            presentThread = std::thread(&Player::presentLoop, this);
        }
        if (audioDec)
            audioThread = std::thread(&Player::audioLoop, this);
        if (!videoDec && !audioDec)
            finishStream(true);
    }

    void endSession()
    {
        if (!session)
            return;
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            stopping.store(true);
            interrupt.abort.store(true);
        }
        packetCv.notify_all();
        frameCv.notify_all();
        for (std::thread* t : { &demuxThread, &videoThread, &presentThread, &audioThread }) {
            if (t->joinable())
                t->join();
        }
        session = false;
        interrupt.abort.store(false);
        freePackets(videoPackets);
        freePackets(audioPackets);
        queuedBytes = 0;
        frames.clear();
        previewPending = false;
        clock.pause();
        markSettled();
    }

    // ---- session threads ----

    bool queuesFull() const
    {
        if (queuedBytes > kQueueBytes)
            return true;
        const bool videoFull = !videoDec || videoPackets.size() >= kQueuePackets;
        const bool audioFull = !audioDec || audioPackets.size() >= kQueuePackets;
        return videoFull && audioFull;
    }

    void pushEnd()
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (videoDec)
            videoPackets.push_back(nullptr);
        if (audioDec)
            audioPackets.push_back(nullptr);
        packetCv.notify_all();
    }

    void demuxLoop()
    {
        AVPacket* pkt = av_packet_alloc();
        while (pkt && !stopping.load()) {
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                waitForChange(packetCv, lock, paused.load(), [this] { return stopping.load() || !queuesFull(); });
                if (stopping.load())
                    break;
                if (queuesFull())
                    continue;
            }
            const int r = av_read_frame(file.fmt, pkt);
            if (r == AVERROR(EAGAIN)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            if (r < 0) {
                // The end, or a damaged or truncated file: play what was read.
                if (!stopping.load())
                    pushEnd();
                break;
            }
            std::deque<AVPacket*>* queue = nullptr;
            if (videoDec && pkt->stream_index == file.videoIndex)
                queue = &videoPackets;
            else if (audioDec && pkt->stream_index == file.audioIndex)
                queue = &audioPackets;
            if (!queue) {
                av_packet_unref(pkt);
                continue;
            }
            AVPacket* copy = av_packet_alloc();
            if (!copy) {
                av_packet_unref(pkt);
                continue;
            }
            av_packet_move_ref(copy, pkt);
            std::lock_guard<std::mutex> lock(queueMutex);
            queuedBytes += size_t(copy->size);
            queue->push_back(copy);
            packetCv.notify_all();
        }
        av_packet_free(&pkt);
    }

    // Takes the next packet of a queue; false when the session stops. A null packet
    // is the end of the stream.
    bool nextPacket(std::deque<AVPacket*>& queue, AVPacket** out)
    {
        std::unique_lock<std::mutex> lock(queueMutex);
        packetCv.wait(lock, [&] { return stopping.load() || !queue.empty(); });
        if (stopping.load())
            return false;
        *out = queue.front();
        queue.pop_front();
        if (*out)
            queuedBytes -= size_t((*out)->size);
        packetCv.notify_all();
        return true;
    }

    void finishStream(bool video)
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (video)
            videoDone = true;
        else
            audioDone = true;
        if ((videoDone || !videoDec) && (audioDone || !audioDec)) {
            clock.pause();
            // The end of a stretch a waiting seek leaves is no completion.
            if (requestedTargetUs.load() < 0)
                completed.store(true);
        }
    }

    void videoLoop()
    {
        AVFrame* decoded = av_frame_alloc();
        // The last frame before the target: shown when the target is past the
        // last frame, so a seek to the end still shows the end's picture.
        AVFrame* held = av_frame_alloc();
        int64_t heldTime = 0;
        bool queuedAny = false;
        Scaler scaler;
        int64_t nextTime = seekTargetUs;
        while (decoded && held) {
            AVPacket* pkt = nullptr;
            if (!nextPacket(videoPackets, &pkt))
                break;
            const bool end = pkt == nullptr;
            avcodec_send_packet(videoDec, pkt);
            av_packet_free(&pkt);
            bool stopped = false;
            while (!stopped && avcodec_receive_frame(videoDec, decoded) == 0) {
                int64_t t = timeUs(videoDec, decoded->best_effort_timestamp);
                if (t == AV_NOPTS_VALUE)
                    t = nextTime;
                nextTime = t + frameDurationUs;
                framesDecoded.fetch_add(1);
                // After a seek, only the frame on screen at the target and later ones.
                if (t + frameDurationUs <= seekTargetUs) {
                    av_frame_unref(held);
                    av_frame_move_ref(held, decoded);
                    heldTime = t;
                    continue;
                }
                std::shared_ptr<VideoFrame> frame = makeVideoFrame(decoded, scaler, t);
                av_frame_unref(decoded);
                if (!frame)
                    continue;
                std::unique_lock<std::mutex> lock(queueMutex);
                frameCv.wait(lock, [this] { return stopping.load() || frames.size() < kFrameQueue; });
                if (stopping.load()) {
                    stopped = true;
                    break;
                }
                frames.push_back(std::move(frame));
                queuedAny = true;
                frameCv.notify_all();
            }
            if (stopped)
                break;
            if (end) {
                std::shared_ptr<VideoFrame> last;
                if (!queuedAny && held->buf[0])
                    last = makeVideoFrame(held, scaler, heldTime);
                av_frame_unref(held);
                std::lock_guard<std::mutex> lock(queueMutex);
                if (last && !stopping.load())
                    frames.push_back(std::move(last));
                frameQueueEnded = true;
                frameCv.notify_all();
                break;
            }
        }
        av_frame_free(&held);
        av_frame_free(&decoded);
    }

    // A decoder's timestamp in microseconds from the file start. The decoding
    // threads use their decoder's time base, never the format context's stream
    // list, which the demuxer may grow meanwhile.
    int64_t timeUs(const AVCodecContext* dec, int64_t ts) const
    {
        if (ts == AV_NOPTS_VALUE)
            return AV_NOPTS_VALUE;
        return av_rescale_q(ts, dec->pkt_timebase, AV_TIME_BASE_Q) - file.startUs;
    }

    // The first frame is there: the clock may run (called with queueMutex held).
    void markPrerolled()
    {
        if (prerolled)
            return;
        prerolled = true;
        if (!paused.load())
            clock.resume();
        frameCv.notify_all();
    }

    void deliver(const std::shared_ptr<VideoFrame>& frame)
    {
        std::lock_guard<std::mutex> lock(callbackMutex);
        lastFrame = frame;
        if (callback)
            callback(callbackUser, frame.get());
    }

    void presentLoop()
    {
        for (;;) {
            std::shared_ptr<VideoFrame> frame;
            bool preview = false;
            {
                std::unique_lock<std::mutex> lock(queueMutex);
                waitForChange(frameCv, lock, paused.load(), [this] {
                    return stopping.load() || (!frames.empty() && (!paused.load() || previewPending))
                           || (frames.empty() && frameQueueEnded && (!paused.load() || previewPending));
                });
                if (stopping.load())
                    return;
                if (frames.empty()) {
                    if (!frameQueueEnded)
                        continue;
                    if (paused.load()) {
                        // Paused at the end with nothing to show: the seek is done.
                        if (previewPending) {
                            previewPending = false;
                            lock.unlock();
                            markSettled();
                        }
                        continue;
                    }
                    markPrerolled();
                    lock.unlock();
                    markSettled();
                    finishStream(true);
                    return;
                }
                markPrerolled();
                if (paused.load() && !previewPending)
                    continue;
                frame = frames.front();
                preview = previewPending;
            }
            if (preview) {
                // The first frame after a seek while paused: shown now, kept for
                // ShowVideoFrame, and not again on resume.
                deliver(frame);
                {
                    std::lock_guard<std::mutex> lock(queueMutex);
                    frames.pop_front();
                    previewPending = false;
                    frameCv.notify_all();
                }
                markSettled();
                continue;
            }
            const int64_t now = clock.get();
            const int64_t ahead = frame->timeUs - now;
            if (ahead > 1000) {
                std::unique_lock<std::mutex> lock(queueMutex);
                frameCv.wait_for(lock, std::chrono::microseconds(std::min<int64_t>(ahead, 20000)),
                                 [this] { return stopping.load() || paused.load(); });
                continue;
            }
            bool drop = false;
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                if (stopping.load())
                    return;
                // Late by more than a few frames with the next one due too: skip it.
                drop = ahead < -kLateDropUs && frames.size() >= 2 && frames[1]->timeUs <= now;
                frames.pop_front();
                frameCv.notify_all();
            }
            if (drop) {
                framesDropped.fetch_add(1);
                continue;
            }
            deliver(frame);
            markSettled();
            framesShown.fetch_add(1);
            const int64_t offset = std::abs(ahead);
            int64_t seen = maxAvOffsetUs.load();
            while (offset > seen && !maxAvOffsetUs.compare_exchange_weak(seen, offset)) {
            }
        }
    }

    // Writes sound that starts at startUs, applying the volume; false when the
    // session stops.
    bool output(int16_t* samples, long count, int64_t startUs, bool& sinkPaused)
    {
        const int rate = sink->rate();
        const int vol = volume.load();
        int peak = 0;
        for (long i = 0; i < count * 2; ++i) {
            int v = samples[i];
            if (vol != 100)
                v = v * vol / 100;
            samples[i] = int16_t(v);
            peak = std::max(peak, v < 0 ? -v : v);
        }
        const int64_t endUs = startUs + int64_t(count) * 1000000 / rate;
        {
            std::lock_guard<std::mutex> lock(levelMutex);
            levels.push_back(Level{ startUs, endUs, std::min(peak, 32767) });
            while (levels.size() > 64)
                levels.pop_front();
        }
        long written = 0;
        while (written < count) {
            if (!holdWhilePaused(sinkPaused))
                return false;
            long n = sink->write(samples + written * 2, count - written, 10);
            if (n < 0)
                n = count - written;   // the device failed: drop the sound, keep the pace
            written += n;
            samplesPlayed.fetch_add(n);
            const int64_t writtenEndUs = startUs + int64_t(written) * 1000000 / rate;
            clock.setIfRunning(writtenEndUs - int64_t(sink->delay()) * 1000000 / rate);
        }
        return true;
    }

    // While paused (or before the first frame), holds the sound; false when the
    // session stops.
    bool holdWhilePaused(bool& sinkPaused)
    {
        for (;;) {
            if (stopping.load())
                return false;
            bool held = false;
            {
                std::lock_guard<std::mutex> lock(queueMutex);
                if (!paused.load() && prerolled)
                    break;
                held = paused.load();
            }
            if (held && !sinkPaused) {
                sink->setPaused(true);
                sinkPaused = true;
            }
            std::unique_lock<std::mutex> lock(queueMutex);
            waitForChange(frameCv, lock, paused.load(), [this] { return stopping.load() || (!paused.load() && prerolled); });
        }
        if (sinkPaused) {
            sink->setPaused(false);
            sinkPaused = false;
        }
        return true;
    }

    void audioLoop()
    {
        AVFrame* decoded = av_frame_alloc();
        SwrContext* swr = nullptr;
        std::vector<int16_t> buffer;
        const int rate = sink->rate();
        int64_t nextTime = seekTargetUs;
        bool sinkPaused = false;
        bool running = decoded != nullptr;
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        while (running) {
            AVPacket* pkt = nullptr;
            if (!nextPacket(audioPackets, &pkt))
                break;
            const bool end = pkt == nullptr;
            avcodec_send_packet(audioDec, pkt);
            av_packet_free(&pkt);
            while (running && avcodec_receive_frame(audioDec, decoded) == 0) {
                if (!swr) {
                    if (swr_alloc_set_opts2(&swr, &stereo, AV_SAMPLE_FMT_S16, rate, &decoded->ch_layout,
                                            AVSampleFormat(decoded->format), decoded->sample_rate, 0, nullptr) < 0
                        || swr_init(swr) < 0) {
                        swr_free(&swr);
                        av_frame_unref(decoded);
                        continue;
                    }
                }
                int64_t t = timeUs(audioDec, decoded->best_effort_timestamp);
                if (t == AV_NOPTS_VALUE)
                    t = nextTime;
                if (decoded->sample_rate > 0)
                    nextTime = t + int64_t(decoded->nb_samples) * 1000000 / decoded->sample_rate;
                const int capacity = swr_get_out_samples(swr, decoded->nb_samples);
                buffer.resize(size_t(std::max(capacity, 0)) * 2 + 2);
                uint8_t* out = reinterpret_cast<uint8_t*>(buffer.data());
                const int got = swr_convert(swr, &out, capacity, const_cast<const uint8_t**>(decoded->extended_data),
                                            decoded->nb_samples);
                av_frame_unref(decoded);
                if (got <= 0)
                    continue;
                // After a seek, sound from the target on.
                long skip = 0;
                if (t < seekTargetUs)
                    skip = long(std::min<int64_t>(got, (seekTargetUs - t) * rate / 1000000));
                if (skip >= got)
                    continue;
                running = output(buffer.data() + skip * 2, got - skip, t + int64_t(skip) * 1000000 / rate, sinkPaused);
            }
            if (!running || !end)
                continue;
            if (swr) {
                const int capacity = swr_get_out_samples(swr, 0);
                if (capacity > 0) {
                    buffer.resize(size_t(capacity) * 2 + 2);
                    uint8_t* out = reinterpret_cast<uint8_t*>(buffer.data());
                    const int got = swr_convert(swr, &out, capacity, nullptr, 0);
                    if (got > 0)
                        running = output(buffer.data(), got, nextTime, sinkPaused);
                }
            }
            // Completion waits until the sink has played everything.
            while (running && sink->finish() > 0) {
                running = holdWhilePaused(sinkPaused);
                if (running) {
                    const int64_t remainingUs = int64_t(sink->delay()) * 1000000 / rate;
                    clock.setIfRunning(nextTime - remainingUs);
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
            }
            if (running)
                finishStream(false);
            break;
        }
        // A sink left paused is flushed or closed by the controlling thread next.
        av_channel_layout_uninit(&stereo);
        swr_free(&swr);
        av_frame_free(&decoded);
    }

    MediaFile file;
    Interrupt interrupt;
    AVCodecContext* videoDec = nullptr;
    AVCodecContext* audioDec = nullptr;
    std::unique_ptr<AudioSink> sink;
    int64_t frameDurationUs = 40000;
    Clock clock;

    // The session: set up by the controlling thread before the threads start.
    std::atomic<bool> session{false};     // written under `control` only
    int64_t seekTargetUs = 0;
    std::thread demuxThread, videoThread, presentThread, audioThread;
    std::atomic<bool> stopping{false};

    std::mutex queueMutex;                  // guards everything down to previewPending
    std::condition_variable packetCv;       // packet queues
    std::condition_variable frameCv;        // frame queue, pause, stop
    std::deque<AVPacket*> videoPackets;     // null: end of stream
    std::deque<AVPacket*> audioPackets;
    size_t queuedBytes = 0;
    std::deque<std::shared_ptr<VideoFrame>> frames;
    bool frameQueueEnded = false;
    bool videoDone = false;
    bool audioDone = false;
    bool previewPending = false;
    bool prerolled = false;

    std::mutex levelMutex;
    std::deque<Level> levels;

    // The seek thread: made by the first seek during a session, ended at release.
    std::thread seekThread;
    std::mutex seekMutex;                   // guards the five below
    std::condition_variable seekCv;
    bool seekPending = false;
    bool seekBusy = false;                  // the seek thread is applying a target
    int64_t pendingTargetUs = 0;
    bool settling = false;                  // the last restart has not shown a frame yet
    bool seekQuit = false;
    std::atomic<int64_t> requestedTargetUs{-1};   // the newest target not applied yet, -1 none

};

namespace {

HandleTable<Player>& players()
{
    static HandleTable<Player> table;
    return table;
}

// Runs f with the handle's control lock held; def for a missing or released handle.
template <typename R, typename F>
R withPlayer(int h, R def, F f)
{
    return players().withLocked(h, &Player::control, def, f);
}

} // namespace

} // namespace mediacore

using namespace mediacore;

extern "C" {

int Player_Create(int)
{
    return players().add(std::make_shared<Player>());
}

void Player_Release(int h)
{
    std::shared_ptr<Player> p = players().take(h);
    if (!p)
        return;
    p->endSeekThread();
    std::lock_guard<std::mutex> lock(p->control);
    p->released = true;
    p->closeFile();
    std::lock_guard<std::mutex> callbackLock(p->callbackMutex);
    p->callback = nullptr;
    p->callbackUser = nullptr;
}

int Player_Open(int h, const char* utf8Path)
{
    return withPlayer(h, 0, [&](Player& p) { return p.openFile(utf8Path) ? 1 : 0; });
}

int Player_Close(int h)
{
    return withPlayer(h, 0, [](Player& p) {
        const bool wasOpen = p.fileOpen.load();
        p.closeFile();
        return wasOpen ? 1 : 0;
    });
}

int Player_Play(int h)
{
    return withPlayer(h, 0, [](Player& p) { return p.play() ? 1 : 0; });
}

int Player_Pause(int h)
{
    return withPlayer(h, 0, [](Player& p) { return p.pause() ? 1 : 0; });
}

int Player_Stop(int h)
{
    return withPlayer(h, 0, [](Player& p) { return p.stop() ? 1 : 0; });
}

int Player_Seek(int h, int64_t timeUs)
{
    // During a session the target is left for the seek thread without waiting
    // for `control`, which the seek thread may hold while it restarts decoding.
    std::shared_ptr<Player> p = players().find(h);
    if (!p)
        return 0;
    const int queued = p->requestSeek(timeUs);
    if (queued != 0)
        return queued > 0 ? 1 : 0;
    return withPlayer(h, 0, [&](Player& q) { return q.seek(timeUs) ? 1 : 0; });
}

// The getters take no control lock: they may be called from the frame callback
// while a control call waits for the session to end.
int64_t Player_GetPlayTime(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p ? p->playTime() : 0;
}

int64_t Player_GetDuration(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p ? p->durationUs.load() : 0;
}

int Player_IsCompleted(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p && p->fileOpen.load() && p->completed.load() ? 1 : 0;
}

int Player_HasVideo(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p && p->hasVideo.load() ? 1 : 0;
}

int Player_HasAudio(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p && p->hasAudio.load() ? 1 : 0;
}

int Player_GetVideoWidth(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p ? p->displayWidth.load() : 0;
}

int Player_GetVideoHeight(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p ? p->displayHeight.load() : 0;
}

int Player_SetAudioVolume(int h, int volume)
{
    std::shared_ptr<Player> p = players().find(h);
    if (!p)
        return 0;
    p->volume.store(std::max(0, std::min(100, volume)));
    return 1;
}

int Player_SetVideoFrameHandle(int h, MediaCoreFrameCallback callback, void* user)
{
    std::shared_ptr<Player> p = players().find(h);
    if (!p)
        return 0;
    std::lock_guard<std::mutex> lock(p->callbackMutex);
    p->callback = callback;
    p->callbackUser = callback ? user : nullptr;
    return 1;
}

int Player_ShowVideoFrame(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    return p ? p->showFrame() : 0;
}

void* Player_RetainVideoFrame(int h)
{
    std::shared_ptr<Player> p = players().find(h);
    if (!p)
        return nullptr;
    std::lock_guard<std::mutex> lock(p->callbackMutex);
    if (!p->lastFrame || !p->lastFrame->frame)
        return nullptr;
    // The picture's buffers are shared, not copied.
    auto copy = std::make_unique<VideoFrame>();
    copy->frame = av_frame_clone(p->lastFrame->frame);
    if (!copy->frame)
        return nullptr;
    copy->format = p->lastFrame->format;
    copy->width = p->lastFrame->width;
    copy->height = p->lastFrame->height;
    copy->timeUs = p->lastFrame->timeUs;
    return copy.release();
}

int Player_EnableVideoCropBorder(int, int)
{
    return 0;
}

int MediaCoreTest_GetSinkKind(int h)
{
    return withPlayer(h, 0, [](Player& p) { return p.fileOpen.load() && p.hasAudio.load() ? int(p.sinkKind()) : 0; });
}

int MediaCoreTest_GetSinkLevel(int h)
{
    return withPlayer(h, 0, [](Player& p) { return p.sinkLevel(); });
}

int MediaCoreTest_GetStats(int h, MediaCoreStats* stats)
{
    std::shared_ptr<Player> p = players().find(h);
    if (!p || !stats)
        return 0;
    stats->framesDecoded = p->framesDecoded.load();
    stats->framesShown = p->framesShown.load();
    stats->framesDropped = p->framesDropped.load();
    stats->maxAvOffsetUs = p->maxAvOffsetUs.load();
    stats->samplesPlayed = p->samplesPlayed.load();
    return 1;
}

} // extern "C"
