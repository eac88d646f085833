// Writes the unfinished-download list off the GUI thread. Each write is
// atomic and may wait for the disk; the window never does. Submissions are
// coalesced: only the latest list is written. Its thread follows the
// program's one model (src/README.md): a QThread, QMutex and QWaitCondition
// for the shared state, and the StopToken to end it.
#ifndef REELKIT_TASKLISTWRITER_H
#define REELKIT_TASKLISTWRITER_H

#include <QList>
#include <QString>

#include <QMutex>
#include <QWaitCondition>

#include "downloadtaskrecord.h"
#include "stoptoken.h"

class QThread;

class TaskListWriter
{
public:
    explicit TaskListWriter(const QString& path);
    // Writes what is still pending (waiting at most kShutdownWaitMs), then stops.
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

private:
    void run();

    const QString m_path;
    QMutex m_mutex;
    QWaitCondition m_wake;
    QWaitCondition m_idle;
    QList<tagDownloadTask> m_tasks;
    bool m_writePending = false;
    bool m_removePending = false;
    bool m_busy = false;
    StopToken m_stop;
    QThread* m_thread = nullptr;
};

#endif
