// The one stop token of the program's work threads (see src/README.md).
//
// A thread's owner asks it to stop with requestStop(); the thread looks at
// stopRequested() between steps, and waits with waitFor(), which returns at
// once when a stop is requested instead of sleeping its time out. It can be
// read from C callbacks (libcurl's progress callbacks) through its address.
// Safe on any thread.
#ifndef REELKIT_STOPTOKEN_H
#define REELKIT_STOPTOKEN_H

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>

class StopToken
{
public:
    StopToken() = default;
    StopToken(const StopToken&) = delete;
    StopToken& operator=(const StopToken&) = delete;

    // Asks the thread to stop; wakes a waitFor() at once.
    void requestStop()
    {
        QMutexLocker lock(&m_mutex);
        m_stop.store(true);
        m_wake.wakeAll();
    }

    // A new run of the same thread starts without the old request.
    void reset()
    {
        QMutexLocker lock(&m_mutex);
        m_stop.store(false);
    }

    bool stopRequested() const { return m_stop.load(); }
    explicit operator bool() const { return stopRequested(); }

    // Waits msec milliseconds unless a stop is requested: true when the time
    // ran out, false as soon as (or if already) a stop was requested.
    bool waitFor(int msec) const
    {
        QDeadlineTimer deadline(msec > 0 ? msec : 0);
        QMutexLocker lock(&m_mutex);
        while (!m_stop.load()) {
            if (deadline.hasExpired())
                return true;
            m_wake.wait(&m_mutex, deadline);
        }
        return false;
    }

private:
    std::atomic<bool> m_stop{false};
    mutable QMutex m_mutex;
    mutable QWaitCondition m_wake;
};

#endif
