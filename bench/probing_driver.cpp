// The library row's media information through the engine, for run-probing:
// MediaProbe::probe (open, duration, size, one key-frame picture at a third of
// the duration, scaled to the row's picture size) on each file in turn, in one
// process, as the probe pool's thread does it.
//
//   reelkit_bench_probing <width>x<height> <file>...
// Prints the files, the pictures made, the wall and CPU seconds, and the
// resident memory after each tenth of the files (it should stay flat).
#include "mediaprobe.h"
#include "processfigures.h"

#include <QCoreApplication>
#include <QSize>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <vector>
#include <sys/resource.h>
#include <unistd.h>


int main(int argc, char** argv)
{
    int w = 0, h = 0;
    if (argc < 3 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w < 1 || h < 1) {
        std::fprintf(stderr, "usage: %s <width>x<height> <file>...\n", argv[0]);
        return 2;
    }
    QCoreApplication app(argc, argv);
    const int count = argc - 2;
    std::vector<long> rss;
    long images = 0;
    const double cpu0 = cpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        const MediaProbeResult r = MediaProbe::probe(QString::fromLocal8Bit(argv[i + 2]), QSize(w, h));
        if (r.opened && r.durationUs > 0 && !r.thumbnail.isNull())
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
