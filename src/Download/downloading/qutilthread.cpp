/*
 * Runs one piece of work at a time on a POSIX thread. Start() waits out the previous run, packs
 * the work into a Control and gives the new thread its own reference to it. ThreadProc runs the
 * work, then sets the ended flag that Stop(), IsRunning() and DetachRun() read under the Control's
 * lock. Both sides hold the Control by shared pointer, so either may let go of it first.
 */
#include "qutilthread.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

#include <atomic>

struct QUtilThread::Control
{
    QMutex lock;
    QWaitCondition endedCondition;
    bool ended = false;
    std::function<void()> body;
};

namespace {
std::atomic<void (*)()> s_runEndedHook{nullptr};
}

void QUtilThread::setRunEndedHook(void (*hook)())
{
    s_runEndedHook = hook;
}

QUtilThread::QUtilThread() = default;

QUtilThread::~QUtilThread()
{
    DetachRun();
}

std::function<void()> QUtilThread::PrepareRun()
{
    // Captures the bare object, which must therefore outlive a run made by this default.
    return [this] { OnExecute(); };
}

void* QUtilThread::ThreadProc(void* arg)
{
    if (!arg)
        return nullptr;
    auto* holder = static_cast<std::shared_ptr<Control>*>(arg);
    std::shared_ptr<Control> control = *holder;
    delete holder;
    if (control->body)
        control->body();
    // What the body held goes away on this thread, before the end is announced.
    control->body = nullptr;
    {
        QMutexLocker l(&control->lock);
        control->ended = true;
        control->endedCondition.wakeAll();
    }
    if (void (*hook)() = s_runEndedHook.load())
        hook();
    return nullptr;
}

bool QUtilThread::Start()
{
    if (!Stop())
        return false;
    auto control = std::make_shared<Control>();
    control->body = PrepareRun();
    auto* arg = new std::shared_ptr<Control>(control);
    pthread_t thread;
    // The holder passes to ThreadProc only when a thread was made; on failure it is still this
    // method's to delete.
    if (pthread_create(&thread, nullptr, &QUtilThread::ThreadProc, arg) != 0) {
        delete arg;
        return false;
    }
    m_threadId = thread;
    m_control = control;
    m_joinable = true;
    return true;
}

bool QUtilThread::Stop(int msecs)
{
    if (!m_joinable)
        return true;
    Control* c = m_control.get();
    {
        // A negative limit counts as 0, since QDeadlineTimer would take -1 as no limit at all.
        QDeadlineTimer deadline(qMax(0, msecs));
        QMutexLocker l(&c->lock);
        while (!c->ended) {
            if (deadline.hasExpired())
                return false;
            c->endedCondition.wait(&c->lock, deadline);
        }
    }
    pthread_join(m_threadId, nullptr);
    m_joinable = false;
    m_control.reset();
    return true;
}

bool QUtilThread::IsRunning() const
{
    if (!m_joinable)
        return false;
    QMutexLocker l(&m_control->lock);
    return !m_control->ended;
}

void QUtilThread::DetachRun()
{
    if (!m_joinable)
        return;
    bool ended;
    {
        QMutexLocker l(&m_control->lock);
        ended = m_control->ended;
    }
    // A run that ends just after the flag was read is detached, which frees its thread as well.
    if (ended)
        pthread_join(m_threadId, nullptr);
    else
        pthread_detach(m_threadId);
    m_joinable = false;
    m_control.reset();
}
