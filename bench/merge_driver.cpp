// Joins the pieces of a join list into one file with the VideoPlugins layer's
// MergeFiles (stream copy through the concat demuxer) and reports the wall
// time and the peak resident memory of the process.
//   reelkit_bench_merge <output file> <join list>
#include "VideoPlugins.h"
#include "singlevideopluginshandle.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output file> <join list>\n", argv[0]);
        return 2;
    }
    IVideoPlugins* plugins = SingleVideoPluginsHandle::getInstance()->VideoPlugins();
    if (!plugins) {
        std::fprintf(stderr, "no VideoPlugins handle\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const int result = plugins->MergeFiles(argv[1], argv[2], nullptr, 1);
    const double seconds = timer.nsecsElapsed() / 1e9;

    const qint64 bytes = QFileInfo(QString::fromUtf8(argv[1])).size();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result %d\nbytes %lld\nseconds %.3f\nmaxrss %ld KiB\n", result, static_cast<long long>(bytes),
                seconds, usage.ru_maxrss);
    return result == 0 ? 0 : 1;
}
