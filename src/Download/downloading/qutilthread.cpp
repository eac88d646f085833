#include "qutilthread.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <condition_variable>
#include <mutex>

struct QUtilThread::Control
{
    std::mutex lock;
    std::condition_variable endedCondition;
    bool ended = false;
    std::function<void()> body;
};

QUtilThread::QUtilThread() = default;

QUtilThread::~QUtilThread()
{
    DetachRun();
}

std::function<void()> QUtilThread::PrepareRun()
{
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
        std::lock_guard<std::mutex> l(control->lock);
        control->ended = true;
    }
    control->endedCondition.notify_all();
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
    const bool canProcessEvents = QAbstractEventDispatcher::instance() != nullptr;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        {
            std::unique_lock<std::mutex> l(c->lock);
            if (c->ended)
                break;
            if (timer.elapsed() >= msecs)
                return false;
            c->endedCondition.wait_for(l, std::chrono::milliseconds(canProcessEvents ? 10 : 50));
            if (c->ended)
                break;
        }
        if (canProcessEvents)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    std::lock_guard<std::mutex> l(m_control->lock);
    return !m_control->ended;
}

void QUtilThread::DetachRun()
{
    if (!m_joinable)
        return;
    bool ended;
    {
        std::lock_guard<std::mutex> l(m_control->lock);
        ended = m_control->ended;
    }
    if (ended)
        pthread_join(m_threadId, nullptr);
    else
        pthread_detach(m_threadId);
    m_joinable = false;
    m_control.reset();
}
