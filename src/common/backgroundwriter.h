// Runs the program's file writes off the GUI thread, one after another in the
// order they were posted. Each write may wait for the disk (an atomic save
// syncs the file); the window never does. Its thread follows the program's
// one model (src/README.md): a worker object on a QThread held by a
// ThreadOwner, which stops it through the StopToken.
//
// Made, used and deleted on one thread (the GUI thread). A write still pending
// when the writer goes is finished first, waiting at most kShutdownWaitMs.
#ifndef REELKIT_BACKGROUNDWRITER_H
#define REELKIT_BACKGROUNDWRITER_H

#include "threadowner.h"

#include <QString>

#include <functional>
#include <memory>

class BackgroundWriter
{
public:
    static constexpr int kShutdownWaitMs = 5000;

    explicit BackgroundWriter(const QString& threadName);
    // Finishes what is pending (waiting at most kShutdownWaitMs), then stops
    // its thread (waiting at most kShutdownWaitMs again).
    ~BackgroundWriter();
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Runs job on the writer's thread, after every job posted before it. A job
    // reads nothing of the poster that may go before it runs (capture copies
    // or shared pointers).
    void post(std::function<void()> job);
    // Waits at most msec until every job posted so far has run; true when
    // they have.
    bool flush(int msec);

    struct State;

private:
    std::shared_ptr<State> m_state;
    ThreadOwner m_owner;
};

#endif
