/*
 * Brings a task list file up to date from a background thread. submit() and removeFile() record
 * the latest wish in a State under its mutex, and wakeWriter() queues one job that takes that wish
 * and carries it out. The job holds the State by shared pointer and touches the disk after
 * releasing the mutex, so a submission does not wait for a write.
 */
#include "tasklistwriter.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>

namespace {

bool sameTask(const tagDownloadTask& a, const tagDownloadTask& b)
{
    if (a.url != b.url || a.local != b.local || a.state != b.state || a.totalSize != b.totalSize
        || a.failure != b.failure || a.subItems.size() != b.subItems.size())
        return false;
    // The sizes were found equal above, so i is valid in both lists.
    for (int i = 0; i < a.subItems.size(); ++i) {
        const tagDownloadSubItem& x = a.subItems.at(i);
        const tagDownloadSubItem& y = b.subItems.at(i);
        if (x.url != y.url || x.local != y.local || x.ReciveSize != y.ReciveSize
            || x.identity.device != y.identity.device || x.identity.inode != y.identity.inode
            || x.identity.mtimeNs != y.identity.mtimeNs)
            return false;
    }
    return true;
}

} // namespace

// What the page and the writer's thread share: the latest submission.
struct TaskListWriter::State
{
    explicit State(const QString& p)
        : path(p)
    {
    }
    const QString path;
    QMutex mutex;
    QList<tagDownloadTask> tasks;
    bool writePending = false;
    bool removePending = false;
    bool scheduled = false; // a job that takes the latest is queued
};

TaskListWriter::TaskListWriter(const QString& path)
    : m_state(std::make_shared<State>(path))
    , m_writer(QStringLiteral("TaskListWriter"))
{
}

TaskListWriter::~TaskListWriter()
{
    flush(kShutdownWaitMs);
}

void TaskListWriter::wakeWriter()
{
    // Called with the state's mutex held.
    if (m_state->scheduled)
        return;
    m_state->scheduled = true;
    m_writer.post([state = m_state]() {
        QMutexLocker lock(&state->mutex);
        const bool remove = state->removePending;
        const bool write = state->writePending;
        const QList<tagDownloadTask> tasks = state->tasks;
        state->removePending = false;
        state->writePending = false;
        // Cleared under the same lock that takes the list: a submission that comes during the disk
        // work queues a job of its own and is not lost.
        state->scheduled = false;
        lock.unlock();
        // Removal goes first: after removeFile() and then submit() both flags are set, and the
        // file must end up holding the new list.
        if (remove) {
            DownloadTaskRecord record(state->path);
            record.RemoveAllTask();
        }
        if (write)
            TaskListWriter::writeNow(state->path, tasks);
    });
}

void TaskListWriter::submit(const QList<tagDownloadTask>& tasks)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->tasks = tasks;
    m_state->writePending = true;
    wakeWriter();
}

void TaskListWriter::removeFile()
{
    QMutexLocker lock(&m_state->mutex);
    // A removal makes an earlier list pointless.
    m_state->writePending = false;
    m_state->tasks.clear();
    m_state->removePending = true;
    wakeWriter();
}

bool TaskListWriter::flush(int msec)
{
    return m_writer.flush(msec);
}

void TaskListWriter::writeNow(const QString& path, const QList<tagDownloadTask>& tasks)
{
    DownloadTaskRecord record(path); // reading it also moves an unreadable list aside
    // Tasks are compared by position, so the same tasks in another order are written again; two
    // empty lists count as the same and cause no write.
    bool same = record.GetDownloadTaskListCount() == tasks.size();
    for (int i = 0; same && i < tasks.size(); ++i)
        same = sameTask(record.GetDownloadTaskInfo(i), tasks.at(i));
    if (!same)
        record.ReplaceAllTasks(tasks);
}
