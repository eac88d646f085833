// Writes the unfinished-download list off the GUI thread (a BackgroundWriter).
// Each write is atomic and may wait for the disk; the window never does.
// Submissions are coalesced: only the latest list is written.
#ifndef REELKIT_TASKLISTWRITER_H
#define REELKIT_TASKLISTWRITER_H

#include <QList>
#include <QString>

#include <memory>

#include "downloadtaskrecord.h"
#include "backgroundwriter.h"

class TaskListWriter
{
public:
    explicit TaskListWriter(const QString& path);
    // Writes what is still pending (waiting at most kShutdownWaitMs), then
    // stops its thread (waiting at most kShutdownWaitMs again).
    ~TaskListWriter();
    TaskListWriter(const TaskListWriter&) = delete;
    TaskListWriter& operator=(const TaskListWriter&) = delete;

    static constexpr int kShutdownWaitMs = 5000;

    // The file is to hold exactly these tasks.
    void submit(const QList<tagDownloadTask>& tasks);
    // The file is to go (after what was submitted before).
    void removeFile();
    // Waits at most msec until everything submitted is on disk; true when it is.
    bool flush(int msec);

    // Brings the file at path to exactly these tasks with one write, or none
    // when it holds them already. Runs on the calling thread.
    static void writeNow(const QString& path, const QList<tagDownloadTask>& tasks);

    struct State;

private:
    // Has the writer look at what is pending, unless it is about to.
    void wakeWriter();

    std::shared_ptr<State> m_state;
    BackgroundWriter m_writer;
};

#endif
