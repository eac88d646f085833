#include "threadowner.h"

#include <QDeadlineTimer>
#include <QThread>

ThreadOwner::ThreadOwner(const QString& threadName)
    : m_name(threadName)
    , m_token(std::make_shared<StopToken>())
    , m_gate(new QObject)
{
}

ThreadOwner::~ThreadOwner()
{
    stop(kDefaultWaitMs);
}

bool ThreadOwner::start(QObject* worker, int waitMs)
{
    if (!worker)
        return false;
    if (m_thread && !stop(waitMs)) {
        delete worker;
        return false;
    }
    auto* thread = new QThread;
    if (!m_name.isEmpty())
        thread->setObjectName(m_name);
    worker->moveToThread(thread);
    // The worker goes on its own thread, as the thread ends.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    m_thread = thread;
    m_worker = worker;
    thread->start();
    return true;
}

bool ThreadOwner::isRunning() const
{
    return m_thread && m_thread->isRunning();
}

void ThreadOwner::requestStop()
{
    m_token->requestStop();
    if (m_thread)
        m_thread->quit();
}

bool ThreadOwner::stop(int msec)
{
    // Results still queued for the worker are not delivered any more.
    m_gate.reset(new QObject);
    if (!m_thread) {
        m_token = std::make_shared<StopToken>();
        return true;
    }
    requestStop();
    const bool ended = m_thread->wait(QDeadlineTimer(qMax(0, msec)));
    if (ended)
        delete m_thread;
    else
        letGo();
    m_thread = nullptr;
    m_worker = nullptr;
    m_token = std::make_shared<StopToken>();
    return ended;
}

void ThreadOwner::letGo()
{
    // The thread ends by itself (it has been asked to) and then deletes its
    // worker; the thread object goes with the owner thread's next events.
    QThread* thread = m_thread;
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    if (thread->isFinished())
        thread->deleteLater(); // ended between the wait and the connection
}
