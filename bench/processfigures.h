#ifndef REELKIT_BENCH_PROCESSFIGURES_H
#define REELKIT_BENCH_PROCESSFIGURES_H

// What a benchmark driver reads of its own process: CPU time so far (user and
// system) and resident memory now.
#include <fstream>
#include <sys/resource.h>
#include <unistd.h>

inline double cpuSeconds()
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

inline long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

#endif
