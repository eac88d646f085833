// Where decoded sound goes: ALSA's default device, or a null sink paced by the
// wall clock when there is no device. Stereo, signed 16-bit, interleaved.
// A sink is used by one thread at a time (the sound thread while it runs, the
// controlling thread between runs).
#ifndef REELKIT_MEDIACORE_AUDIOSINK_H
#define REELKIT_MEDIACORE_AUDIOSINK_H

#include <cstdint>
#include <memory>

namespace mediacore {

class AudioSink {
public:
    enum Kind { Alsa = 1, Null = 2 };

    virtual ~AudioSink() = default;
    virtual Kind kind() const = 0;
    virtual int rate() const = 0;
    // Writes up to `frames` stereo frames, waiting at most maxWaitMs for room.
    // Returns the frames taken (0 when there was no room in time), or -1 when the
    // sink has failed for good.
    virtual long write(const int16_t* data, long frames, int maxWaitMs) = 0;
    // Frames written but not heard yet.
    virtual long delay() = 0;
    // Holds the sound at once (true) or resumes it where it stopped (false).
    virtual void setPaused(bool paused) = 0;
    // Drops everything not heard yet and leaves the sink ready to play (not paused).
    virtual void flush() = 0;
    // At the end of the sound: makes sure everything written gets played; returns
    // delay(). Called repeatedly until it returns 0.
    virtual long finish() { return delay(); }
};

// Chooses the sink for a file: REELKIT_MEDIACORE_SINK=null forces the null sink,
// =alsa only ALSA; otherwise ALSA's "default" device, or the null sink when it
// cannot be opened. Null only when neither is possible.
std::unique_ptr<AudioSink> openAudioSink(int rate);

} // namespace mediacore

#endif
