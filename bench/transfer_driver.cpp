// Fetches one address into one file with FirewareDownImpl and reports the
// wall time, the throughput and the peak resident memory of the process.
//   reelkit_bench_transfer <address> <output file>
#include "firewaredownimpl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <curl/curl.h>

#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <address> <output file>\n", argv[0]);
        return 2;
    }
    curl_global_init(CURL_GLOBAL_ALL);
    const QString url = QString::fromUtf8(argv[1]);
    const QString out = QString::fromUtf8(argv[2]);

    int result = 0;
    QElapsedTimer timer;
    timer.start();
    {
        FirewareDownImpl transfer;
        result = transfer.startDownload(url, out);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    curl_global_cleanup();

    const qint64 bytes = QFileInfo(out).size();
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    std::printf("result %d\nbytes %lld\nseconds %.3f\nthroughput %.1f MiB/s\nmaxrss %ld KiB\n", result,
                static_cast<long long>(bytes), seconds, bytes / seconds / (1024.0 * 1024.0), usage.ru_maxrss);
    return result == 0 ? 0 : 1;
}
