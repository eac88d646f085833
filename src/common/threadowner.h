// The one owner of a work thread (see src/README.md).
//
// A worker is a QObject that lives on a QThread of its own and works in its
// slots (called by queued calls or on the thread's start). The owner, made on
// the thread that owns the worker (the GUI thread for the program's workers),
// holds both: it starts the thread, hands the worker the stop token, and is
// the only one that stops, waits for and deletes them, like a unique pointer
// to a running thread.
//
// Stopping asks through the token, ends the thread's event loop and waits for
// the thread with a time limit; nothing runs on the waiting thread meanwhile
// (no event loop, no timer, no posted event). A thread that ended in time is
// gone when stop() returns, its worker deleted on it. One that did not is let
// go: it deletes its worker and itself once it ends, and reads nothing of the
// owner after that (the token is shared).
//
// The owner is made, used and deleted on one thread.
//
// Results come back through connectResult(): queued to the owner's thread and
// delivered only while the owner still holds that worker, so a result that
// arrives after stop() or after the owner is gone is dropped.
#ifndef REELKIT_THREADOWNER_H
#define REELKIT_THREADOWNER_H

#include "stoptoken.h"

#include <QObject>
#include <QString>

#include <memory>

class QThread;

class ThreadOwner
{
public:
    static constexpr int kDefaultWaitMs = 5000;

    explicit ThreadOwner(const QString& threadName = QString());
    // Stops with kDefaultWaitMs (see stop()).
    ~ThreadOwner();
    ThreadOwner(const ThreadOwner&) = delete;
    ThreadOwner& operator=(const ThreadOwner&) = delete;

    // The token of the next (or current) worker; a worker keeps its own copy
    // of the pointer, so that it outlives an owner that let it go.
    std::shared_ptr<StopToken> token() const { return m_token; }

    // Takes the worker (a QObject without parent, on the calling thread),
    // moves it onto a new thread and starts that thread. A worker still held
    // is stopped first. False when a previous worker did not end in time or
    // the thread could not start (the new worker is then deleted).
    bool start(QObject* worker, int waitMs = kDefaultWaitMs);

    // For an owner that starts its worker at first use: a new W, started,
    // with its result signal connected to func (see connectResult), unless a
    // worker is already held. False when it could not be started.
    template <class W, class Signal, class Func>
    bool startOnce(Signal signal, Func func)
    {
        if (m_worker)
            return true;
        auto* fresh = new W;
        if (!start(fresh))
            return false;
        connectResult(fresh, signal, std::move(func));
        return true;
    }

    // Asks the worker to stop (the token) and ends its event loop, without
    // waiting: an owner of several threads asks them all first, then stops
    // each, so that their ends overlap.
    void requestStop();

    // Asks the worker to stop (the token), ends its event loop and waits at
    // most msec for the thread. True when no thread is left; false when it
    // was let go at the limit. Either way the owner holds nothing afterwards,
    // and the next start() gets a fresh token.
    bool stop(int msec = kDefaultWaitMs);

    // The worker held, or null. Call its slots only by queued calls.
    QObject* worker() const { return m_worker; }
    template <class W>
    W* worker() const
    {
        return qobject_cast<W*>(m_worker);
    }
    bool isRunning() const;

    // Connects a signal of the held worker to func, run on the owner's thread
    // while the owner still holds this worker. Connect after start().
    template <class Sender, class Signal, class Func>
    QMetaObject::Connection connectResult(Sender* sender, Signal signal, Func func)
    {
        return QObject::connect(sender, signal, m_gate.get(), std::move(func), Qt::QueuedConnection);
    }

private:
    void letGo();

    QString m_name;
    std::shared_ptr<StopToken> m_token;
    QThread* m_thread = nullptr;
    // Deleted on its thread as that thread ends; the worker never ends its
    // thread itself, the owner does.
    QObject* m_worker = nullptr;
    // The context of the results of the current worker: replaced at every
    // stop, which discards the results still queued for it.
    std::unique_ptr<QObject> m_gate;
};

#endif
