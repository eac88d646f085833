// A small POSIX thread runner: one run at a time, waited for with a time
// limit. It stays a POSIX thread (src/README.md says why).
#ifndef REELKIT_QUTILTHREAD_H
#define REELKIT_QUTILTHREAD_H

#include <functional>
#include <memory>

#include <pthread.h>

class QUtilThread
{
public:
    // How long Start() and the default Stop() wait for a previous run.
    static constexpr int kDefaultWaitMs = 10000;

    QUtilThread();
    // Joins a run that has ended; a run still going on is left to end by
    // itself (detached). A subclass whose body uses the object ends its run in
    // its own destructor first.
    virtual ~QUtilThread();
    QUtilThread(const QUtilThread&) = delete;
    QUtilThread& operator=(const QUtilThread&) = delete;

    // Waits for the previous run (Stop), then runs the body on a new thread.
    // False when the previous run did not end in time or no thread could be made.
    bool Start();
    // Waits at most msecs for the current run to end. Nothing else runs on the
    // calling thread meanwhile (no event loop): a run that waits for an answer
    // from this thread gets it only after the wait, which then ends at its
    // limit. True once no run is left; the thread has then been joined.
    bool Stop(int msecs = kDefaultWaitMs);
    bool IsRunning() const;
    // Identifier of the last thread started; stays readable after it has ended.
    pthread_t ThreadId() const { return m_threadId; }

    // Called on a run's own thread once that run has ended (IsRunning() of its
    // object is false by then), for every run of every object: the owner of
    // finished runs reacts to it instead of polling. Set once, at start-up.
    static void setRunEndedHook(void (*hook)());

protected:
    // The thread body (the default run).
    virtual void OnExecute() = 0;
    // The work of the next run, made by Start() on the calling thread. The
    // default runs OnExecute() on this object; a subclass may return work that
    // holds everything it needs, so that the object can go away while it runs.
    virtual std::function<void()> PrepareRun();
    // Lets the current run go on without this object: it is no longer waited
    // for or joined.
    void DetachRun();

    static void* ThreadProc(void* arg);

private:
    struct Control;
    std::shared_ptr<Control> m_control;
    pthread_t m_threadId{};
    bool m_joinable = false;
};

#endif
