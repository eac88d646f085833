// The ALSA sink and the null sink.
#include "audiosink.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mediacore {

namespace {

// Counts in this file are in frames, one frame being a sample for each channel, while the vectors
// hold single samples. Moving between the two therefore means multiplying or dividing by
// kChannels.
constexpr int kChannels = 2;
constexpr unsigned kLatencyUs = 100000;   // device buffer: volume and pause act within it

int64_t steadyUs()
{
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Swallows the messages alsa-lib would otherwise print to stderr, for example when there is no
// device.
void quietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Plays through ALSA. Sound in pending_ has not reached the device and goes out before newly
// written data. When the device cannot pause, history_ keeps a copy of recent writes, so that
// setPaused() can take back what was still queued.
class AlsaSink final : public AudioSink {
public:
    static std::unique_ptr<AudioSink> open(int rate)
    {
        static std::once_flag quiet;
        // The error handler belongs to the whole process, so it is installed once, before the
        // first open.
        std::call_once(quiet, [] { snd_lib_error_set_handler(quietAlsaErrors); });
        snd_pcm_t* pcm = nullptr;
        // Non-blocking, so a busy device fails at once instead of waiting.
        if (snd_pcm_open(&pcm, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0)
            return nullptr;
        // The sink owns pcm from here on: when configure() fails, the destructor closes the
        // device.
        std::unique_ptr<AlsaSink> sink(new AlsaSink(pcm, rate));
        if (!sink->configure())
            return nullptr;
        return sink;
    }

    ~AlsaSink() override
    {
        // Drop discards what is still queued, so destruction does not wait for it to play.
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
    }

    Kind kind() const override { return Alsa; }
    int rate() const override { return rate_; }

    long write(const int16_t* data, long frames, int maxWaitMs) override
    {
        if (!pending_.empty()) {
            // Sound held back by a pause on a device that cannot pause goes first.
            const long taken = writeRaw(pending_.data(), long(pending_.size() / kChannels), maxWaitMs);
            if (taken < 0)
                return taken;
            // Only the frames the device took are removed. While some remain the caller is told 0,
            // so it keeps its own data and offers it again, and the order of the sound holds.
            pending_.erase(pending_.begin(), pending_.begin() + taken * kChannels);
            if (!pending_.empty())
                return 0;
        }
        // finish() calls with no data just to push pending_ out, and ends here.
        if (frames <= 0)
            return 0;
        const long taken = writeRaw(data, frames, maxWaitMs);
        if (taken > 0)
            remember(data, taken);
        return taken;
    }

    long delay() override
    {
        const snd_pcm_state_t state = snd_pcm_state(pcm_);
        long pending = long(pending_.size() / kChannels);
        // In other states, such as after an underrun, nothing queued in the device counts and only
        // pending_ is reported.
        if (state != SND_PCM_STATE_RUNNING && state != SND_PCM_STATE_PREPARED && state != SND_PCM_STATE_PAUSED)
            return pending;
        snd_pcm_sframes_t d = 0;
        if (snd_pcm_delay(pcm_, &d) < 0 || d < 0)
            return pending;
        // Both parts are in frames: 480 held back plus 960 in the device gives 1440.
        return pending + long(d);
    }

    void setPaused(bool paused) override
    {
        if (paused) {
            // Only a running stream can be paused in hardware. If the device refuses, control
            // falls through to the path that takes the sound back.
            if (canPause_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) == 0) {
                hwPaused_ = true;
                return;
            }
            // Without hardware pause: keep what was not heard and play it on resume.
            const long unheard = std::min<long>(delay() - long(pending_.size() / kChannels),
                                                long(history_.size() / kChannels));
            // The last unheard frames of history_ come first, then the old pending_, because
            // history was written earlier. With delay() at 3000 and 1000 frames pending, 2000
            // frames sit in the device, so the last 4000 samples of history_ are copied, if it
            // holds that many.
            std::vector<int16_t> held;
            if (unheard > 0)
                held.assign(history_.end() - unheard * kChannels, history_.end());
            held.insert(held.end(), pending_.begin(), pending_.end());
            // Drop empties the device queue, so delay() and the copy above have to come before it.
            // Prepare makes the device accept writes again.
            snd_pcm_drop(pcm_);
            snd_pcm_prepare(pcm_);
            pending_.swap(held);
            history_.clear();
        } else if (hwPaused_) {
            // After a pause without hardware support hwPaused_ is false and resuming does nothing
            // here: the next write() or finish() sends pending_.
            hwPaused_ = false;
            if (snd_pcm_pause(pcm_, 0) < 0)
                snd_pcm_prepare(pcm_);
        }
    }

    long finish() override
    {
        // Each call moves at most one portion of the held sound and waits up to 10 ms for room,
        // which is why the caller has to repeat finish().
        if (!pending_.empty())
            write(nullptr, 0, 10);
        // A tail shorter than one period stays below the start threshold set in configure(), so
        // the device would never begin to play it by itself.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && delay() > 0)
            snd_pcm_start(pcm_);
        return delay();
    }

    void flush() override
    {
        // Cleared because the drop below also ends a hardware pause; a later setPaused(false) must
        // not try to release it again.
        hwPaused_ = false;
        pending_.clear();
        history_.clear();
        snd_pcm_drop(pcm_);
        snd_pcm_prepare(pcm_);
    }

private:
    AlsaSink(snd_pcm_t* pcm, int rate) : pcm_(pcm), rate_(rate) {}

    bool configure()
    {
        // The 1 allows ALSA to resample, so a device without this rate still takes sound at rate_.
        if (snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, kChannels,
                               unsigned(rate_), 1, kLatencyUs) < 0)
            return false;
        snd_pcm_uframes_t bufferSize = 0, periodSize = 0;
        if (snd_pcm_get_params(pcm_, &bufferSize, &periodSize) < 0)
            return false;
        bufferFrames_ = long(bufferSize);
        // Start as soon as one period is there, so short sounds and ends play too.
        snd_pcm_sw_params_t* sw = nullptr;
        snd_pcm_sw_params_alloca(&sw);
        // A failure here is not fatal: the sink then works with the threshold that
        // snd_pcm_set_params chose.
        if (snd_pcm_sw_params_current(pcm_, sw) == 0) {
            snd_pcm_sw_params_set_start_threshold(pcm_, sw, periodSize);
            snd_pcm_sw_params(pcm_, sw);
        }
        snd_pcm_hw_params_t* hw = nullptr;
        snd_pcm_hw_params_alloca(&hw);
        // Stays false when the parameters cannot be read, which selects the history_ method of
        // pausing.
        canPause_ = snd_pcm_hw_params_current(pcm_, hw) == 0 && snd_pcm_hw_params_can_pause(hw);
        return true;
    }

    // Returns the frames written, 0 when the caller should try again, or -1 when the device could
    // not be recovered.
    long writeRaw(const int16_t* data, long frames, int maxWaitMs)
    {
        snd_pcm_sframes_t avail = snd_pcm_avail_update(pcm_);
        if (avail < 0) {
            // A negative count reports an underrun or a suspend. Recovery prepares the stream
            // again, after which the room is asked for once more.
            if (snd_pcm_recover(pcm_, int(avail), 1) < 0)
                return -1;
            avail = snd_pcm_avail_update(pcm_);
            if (avail < 0)
                return -1;
        }
        if (avail == 0) {
            // Waits for room but writes nothing, so the caller's next call does the writing.
            const int r = snd_pcm_wait(pcm_, maxWaitMs);
            if (r < 0 && snd_pcm_recover(pcm_, r, 1) < 0)
                return -1;
            return 0;
        }
        // Never asks for more than fits: 1000 frames with room for 300 are sent as 300.
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, data, std::min<long>(frames, avail));
        if (written == -EAGAIN)
            return 0;
        // A recovered error counts as 0 frames taken, so the same data is offered again.
        if (written < 0)
            return snd_pcm_recover(pcm_, int(written), 1) < 0 ? -1 : 0;
        return long(written);
    }

    // Keeps the last buffer's worth of written sound for a pause without hardware pause.
    void remember(const int16_t* data, long frames)
    {
        if (canPause_)
            return;
        history_.insert(history_.end(), data, data + frames * kChannels);
        const size_t keep = size_t(bufferFrames_) * kChannels;
        // Trims the oldest samples: a buffer of 4800 frames keeps the last 9600 samples, as the
        // device cannot hold more unheard sound than that.
        if (history_.size() > keep)
            history_.erase(history_.begin(), history_.end() - keep);
    }

    snd_pcm_t* pcm_;
    int rate_;
    // The size ALSA granted, which can differ from what kLatencyUs asks for.
    long bufferFrames_ = 0;
    bool canPause_ = false;
    bool hwPaused_ = false;
    std::vector<int16_t> history_;
    std::vector<int16_t> pending_;
};

// Plays nothing, at the speed a device would: a buffer of kLatencyUs drained by the
// wall clock.
class NullSink final : public AudioSink {
public:
    // At 48000 Hz the 100000 us buffer is 4800 frames.
    explicit NullSink(int rate) : rate_(rate), bufferFrames_(long(int64_t(rate) * kLatencyUs / 1000000)) {}

    Kind kind() const override { return Null; }
    int rate() const override { return rate_; }

    long write(const int16_t*, long frames, int maxWaitMs) override
    {
        const int64_t now = steadyUs();
        settle(now);
        long room = bufferFrames_ - long(written_ - heard(now));
        if (room <= 0) {
            // Time stands still during a pause, so no room can appear and the whole wait is slept.
            if (paused_) {
                std::this_thread::sleep_for(std::chrono::milliseconds(maxWaitMs));
                return 0;
            }
            // Sleep until a tenth of the buffer has been heard, or the wait ends.
            const int64_t needUs = int64_t(bufferFrames_ / 10 - room) * 1000000 / rate_;
            // With a full buffer of 4800 frames at 48000 Hz, 480 frames must drain, which takes
            // 10000 us; a maxWaitMs of 5 cuts the sleep to 5000 us.
            std::this_thread::sleep_for(std::chrono::microseconds(std::min<int64_t>(needUs, maxWaitMs * 1000LL)));
            return 0;
        }
        const long taken = std::min(frames, room);
        written_ += taken;
        return taken;
    }

    long delay() override
    {
        const int64_t now = steadyUs();
        settle(now);
        return long(written_ - heard(now));
    }

    void setPaused(bool paused) override
    {
        const int64_t now = steadyUs();
        settle(now);
        if (paused == paused_)
            return;
        // heard() depends on the old base time and the old paused_, so it is read before either
        // changes. On resume it returns the frozen position, which keeps the paused time from
        // counting as played.
        heardBase_ = heard(now);
        baseTimeUs_ = now;
        paused_ = paused;
    }

    void flush() override
    {
        paused_ = false;
        written_ = heardBase_ = 0;
        baseTimeUs_ = steadyUs();
    }

private:
    int64_t heard(int64_t now) const
    {
        if (paused_)
            return heardBase_;
        // Position at the last base plus the time since then, capped at what was written: 50 ms at
        // 48000 Hz adds 2400 frames.
        return std::min<int64_t>(written_, heardBase_ + (now - baseTimeUs_) * rate_ / 1000000);
    }

    // After an underrun the device time restarts from the last written sample.
    void settle(int64_t now)
    {
        // Without this, idle time would count as playing time: after one second with nothing
        // written, the next 4800 frames would be taken as heard at once.
        if (!paused_ && heard(now) >= written_) {
            heardBase_ = written_;
            baseTimeUs_ = now;
        }
    }

    int rate_;
    long bufferFrames_;
    int64_t written_ = 0;
    int64_t heardBase_ = 0;
    int64_t baseTimeUs_ = 0;
    bool paused_ = false;
};

} // namespace

std::unique_ptr<AudioSink> openAudioSink(int rate)
{
    // NullSink divides by the rate, so it has to be positive from here on.
    if (rate <= 0)
        rate = 48000;
    const char* choice = std::getenv("REELKIT_MEDIACORE_SINK");
    const std::string wanted = choice ? choice : "";
    if (wanted == "null")
        return std::unique_ptr<AudioSink>(new NullSink(rate));
    std::unique_ptr<AudioSink> alsa = AlsaSink::open(rate);
    // When ALSA was asked for by name, a failed open is returned as null instead of being replaced
    // by the null sink.
    if (alsa || wanted == "alsa")
        return alsa;
    return std::unique_ptr<AudioSink>(new NullSink(rate));
}

} // namespace mediacore
