#ifndef STOPPABLEWAIT_H
#define STOPPABLEWAIT_H

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <atomic>

// Waits ms milliseconds on a transfer thread, waking every 50 ms to look at the
// stop flag. Returns true when the time ran out, false as soon as stop is set.
inline bool waitUnlessStopped(const std::atomic<bool>& stop, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!stop) {
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            return true;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, 50)));
    }
    return false;
}

#endif
