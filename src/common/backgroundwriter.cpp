/*
 * Keeps posted jobs in a queue under a mutex and lets a worker object on another thread run them
 * in order. post asks for a drain only when none is due, and flush sleeps on a condition that the
 * worker signals after each job. The destructor flushes first and stops the thread second.
 */
#include "backgroundwriter.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QQueue>
#include <QWaitCondition>

// What the poster and the writer's thread share.
struct BackgroundWriter::State
{
    QMutex mutex;
    QWaitCondition idle;
    QQueue<std::function<void()>> jobs;
    // A running job has left the queue already, so an empty queue alone does not mean that the
    // work is done.
    bool busy = false;      // a job is running
    bool scheduled = false; // the worker has been asked to look
};

namespace {

// Lives on the writer's thread; runs the jobs that are pending when asked to.
class WriterWorker : public QObject
{
public:
    WriterWorker(std::shared_ptr<BackgroundWriter::State> state, std::shared_ptr<StopToken> stop)
        : m_state(std::move(state))
        , m_stop(std::move(stop))
    {
    }

    void drain()
    {
        BackgroundWriter::State& s = *m_state;
        QMutexLocker lock(&s.mutex);
        while (!s.jobs.isEmpty()) {
            const std::function<void()> job = s.jobs.dequeue();
            s.busy = true;
            // The job runs unlocked, so post can add to the queue while a slow write is going on.
            lock.unlock();
            job();
            lock.relock();
            s.busy = false;
            s.idle.wakeAll();
            if (m_stop->stopRequested())
                break; // the owner no longer waits for more
        }
        // Cleared under the same lock that saw the queue empty, so a job posted next asks for a
        // new drain and is not left behind.
        s.scheduled = false;
        s.idle.wakeAll();
    }

private:
    std::shared_ptr<BackgroundWriter::State> m_state;
    std::shared_ptr<StopToken> m_stop;
};

} // namespace

BackgroundWriter::BackgroundWriter(const QString& threadName)
    : m_state(std::make_shared<State>())
    , m_owner(threadName)
{
    m_owner.start(new WriterWorker(m_state, m_owner.token()));
}

BackgroundWriter::~BackgroundWriter()
{
    // The order matters: a stop request makes drain leave after the current job. The two waits add
    // up, to 10 seconds at most.
    flush(kShutdownWaitMs);
    m_owner.stop(kShutdownWaitMs);
}

void BackgroundWriter::post(std::function<void()> job)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->jobs.enqueue(std::move(job));
    // The drain already due will reach this job too, so three quick posts lead to one queued call.
    if (m_state->scheduled)
        return;
    auto* worker = m_owner.worker<QObject>();
    if (!worker)
        return;
    m_state->scheduled = true;
    QMetaObject::invokeMethod(worker, [worker]() { static_cast<WriterWorker*>(worker)->drain(); },
                              Qt::QueuedConnection);
}

bool BackgroundWriter::flush(int msec)
{
    // Zero or less expires at once, so flush(0) just reports whether the writer is idle; a
    // negative value given to QDeadlineTimer would mean no limit.
    QDeadlineTimer deadline(msec > 0 ? msec : 0);
    QMutexLocker lock(&m_state->mutex);
    while (m_state->busy || !m_state->jobs.isEmpty()) {
        if (deadline.hasExpired() || !m_owner.isRunning())
            return false;
        m_state->idle.wait(&m_state->mutex, deadline);
    }
    return true;
}
