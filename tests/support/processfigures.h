#ifndef REELKIT_PROCESSFIGURES_H
#define REELKIT_PROCESSFIGURES_H

// What a test or a benchmark driver reads of its own process: CPU time so far
// (user and system), resident memory now, and how often its threads have been
// switched out (a thread that wakes to poll shows here). Plain C++, so that
// drivers that link no Qt can use it too.
#include <dirent.h>
#include <fstream>
#include <string>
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

// Voluntary and involuntary context switches of every thread of this process
// (but the thread whose id is skipTid, when one is given: a test that waits
// on its own thread measures what the others woke for).
inline long long contextSwitches(long skipTid = 0)
{
    const std::string skip = skipTid ? std::to_string(skipTid) : std::string();
    long long total = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.' || skip == entry->d_name)
            continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                total += std::stoll(line.substr(line.find(':') + 1));
        }
    }
    closedir(tasks);
    return total;
}

#endif
