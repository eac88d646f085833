// Drives the media engine for the benchmarks (run-playback, run-probing).
//
//   reelkit_bench_playback play <clip>
//     plays the clip to the end (set REELKIT_MEDIACORE_SINK=null for the null
//     sink); the frame callback copies the planes as the video view does and
//     measures each frame's offset from the play time itself. Prints the frames
//     delivered, the largest A/V offset and the process's CPU seconds.
//   reelkit_bench_playback info <file>...
//     opens each file for information: duration, size, seekability and a key
//     frame thumbnail at a tenth of the duration. Prints the time per file and
//     the resident memory after each tenth of the files.
#include "MediaCore.h"

#include "processfigures.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct Playback {
    int handle = 0;
    std::atomic<long> frames{0};
    std::atomic<long long> maxOffsetUs{0};
    std::vector<unsigned char> copy;
};

int onFrame(void* user, void* frame)
{
    auto* p = static_cast<Playback*>(user);
    const long long offset = std::llabs(MediaCoreTest_GetFrameTime(frame) - Player_GetPlayTime(p->handle));
    if (Frame_GetVideoFormat(frame) == MEDIACORE_FORMAT_YUV420P) {
        const int h = Frame_GetVideoHeight(frame);
        const size_t y = size_t(h) * Frame_GetVideoStride0(frame);
        const size_t u = size_t(h / 2) * Frame_GetVideoStride1(frame);
        const size_t v = size_t(h / 2) * Frame_GetVideoStride2(frame);
        p->copy.resize(y + u + v);
        std::memcpy(p->copy.data(), Frame_GetVideoData0(frame), y);
        std::memcpy(p->copy.data() + y, Frame_GetVideoData1(frame), u);
        std::memcpy(p->copy.data() + y + u, Frame_GetVideoData2(frame), v);
    }
    long long seen = p->maxOffsetUs.load();
    while (offset > seen && !p->maxOffsetUs.compare_exchange_weak(seen, offset)) {
    }
    ++p->frames;
    return 1;
}

int play(const char* clip)
{
    Playback p;
    p.handle = Player_Create(27);
    if (!Player_Open(p.handle, clip)) {
        std::fprintf(stderr, "cannot open %s\n", clip);
        return 1;
    }
    Player_SetVideoFrameHandle(p.handle, onFrame, &p);
    Player_SetAudioVolume(p.handle, 50);
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    Player_Play(p.handle);
    while (!Player_IsCompleted(p.handle))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    MediaCoreStats stats;
    MediaCoreTest_GetStats(p.handle, &stats);
    const int sink = MediaCoreTest_GetSinkKind(p.handle);
    Player_Close(p.handle);
    Player_Release(p.handle);
    const double cpu = cpuSeconds() - cpu0;
    std::printf("sink %s\n", sink == 2 ? "null" : sink == 1 ? "alsa" : "none");
    std::printf("frames_decoded %lld\nframes_delivered %ld\nframes_dropped %lld\n",
                static_cast<long long>(stats.framesDecoded), p.frames.load(),
                static_cast<long long>(stats.framesDropped));
    std::printf("max_av_offset_ms %.1f\n", p.maxOffsetUs.load() / 1000.0);
    std::printf("samples_played %lld\n", static_cast<long long>(stats.samplesPlayed));
    std::printf("wall_s %.3f\ncpu_s %.3f\n", wall, cpu);
    return 0;
}

int info(int count, char** files)
{
    std::vector<long> rss;
    long images = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const int h = Info_Create(-1);
        Info_Open(h, files[i]);
        const int64_t duration = Info_GetDuration(h);
        const int w = Info_GetVideoWidth(h);
        const int ht = Info_GetVideoHeight(h);
        const int64_t at = Info_CanSeek(h) ? duration / 10 : 0;
        if (w > 0 && ht > 0 && Info_GetVideoImage(h, at, 1, 0, 0))
            ++images;
        Info_Close(h);
        Info_Release(h);
        if ((i + 1) % std::max(1, count / 10) == 0)
            rss.push_back(residentKiB());
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("files %d\nimages %ld\nwall_s %.3f\nms_per_file %.2f\n", count, images, wall,
                count ? wall * 1000 / count : 0.0);
    std::printf("rss_kib");
    for (long r : rss)
        std::printf(" %ld", r);
    std::printf("\n");
    return images == count ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "play") == 0)
        return play(argv[2]);
    if (argc >= 3 && std::strcmp(argv[1], "info") == 0)
        return info(argc - 2, argv + 2);
    std::fprintf(stderr, "usage: %s play <clip> | info <file>...\n", argv[0]);
    return 2;
}
