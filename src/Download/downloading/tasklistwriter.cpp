#include "tasklistwriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QWaitCondition>

namespace {

bool sameTask(const tagDownloadTask& a, const tagDownloadTask& b)
{
    if (a.url != b.url || a.local != b.local || a.state != b.state || a.totalSize != b.totalSize
        || a.subItems.size() != b.subItems.size())
        return false;
    for (int i = 0; i < a.subItems.size(); ++i) {
        const tagDownloadSubItem& x = a.subItems.at(i);
        const tagDownloadSubItem& y = b.subItems.at(i);
        if (x.url != y.url || x.local != y.local || x.ReciveSize != y.ReciveSize)
            return false;
    }
    return true;
}

} // namespace

// What the page and the writer's thread share.
struct TaskListWriter::State
{
    explicit State(const QString& p)
        : path(p)
    {
    }
    const QString path;
    QMutex mutex;
    QWaitCondition idle;
    QList<tagDownloadTask> tasks;
    bool writePending = false;
    bool removePending = false;
    bool busy = false;      // a write is on its way to the disk
    bool scheduled = false; // the worker has been asked to look
};

namespace {

// Lives on the writer's thread; writes whatever is pending when asked to.
class ListWriterWorker : public QObject
{
public:
    ListWriterWorker(std::shared_ptr<TaskListWriter::State> state, std::shared_ptr<StopToken> stop)
        : m_state(std::move(state))
        , m_stop(std::move(stop))
    {
    }

    void drain()
    {
        TaskListWriter::State& s = *m_state;
        QMutexLocker lock(&s.mutex);
        while (s.writePending || s.removePending) {
            const bool remove = s.removePending;
            const bool write = s.writePending;
            const QList<tagDownloadTask> tasks = s.tasks;
            s.removePending = false;
            s.writePending = false;
            s.busy = true;
            lock.unlock();
            if (remove) {
                DownloadTaskRecord record(s.path);
                record.RemoveAllTask();
            }
            if (write)
                TaskListWriter::writeNow(s.path, tasks);
            lock.relock();
            s.busy = false;
            s.idle.wakeAll();
            if (m_stop->stopRequested())
                break; // the owner no longer waits for more
        }
        s.scheduled = false;
        s.idle.wakeAll();
    }

private:
    std::shared_ptr<TaskListWriter::State> m_state;
    std::shared_ptr<StopToken> m_stop;
};

} // namespace

TaskListWriter::TaskListWriter(const QString& path)
    : m_state(std::make_shared<State>(path))
    , m_owner(QStringLiteral("TaskListWriter"))
{
    m_owner.start(new ListWriterWorker(m_state, m_owner.token()));
}

TaskListWriter::~TaskListWriter()
{
    flush(kShutdownWaitMs);
    m_owner.stop(kShutdownWaitMs);
}

void TaskListWriter::wakeWorker()
{
    // Called with the state's mutex held.
    if (m_state->scheduled)
        return;
    auto* worker = m_owner.worker<QObject>();
    if (!worker)
        return;
    m_state->scheduled = true;
    QMetaObject::invokeMethod(worker, [worker]() { static_cast<ListWriterWorker*>(worker)->drain(); },
                              Qt::QueuedConnection);
}

void TaskListWriter::submit(const QList<tagDownloadTask>& tasks)
{
    QMutexLocker lock(&m_state->mutex);
    m_state->tasks = tasks;
    m_state->writePending = true;
    wakeWorker();
}

void TaskListWriter::removeFile()
{
    QMutexLocker lock(&m_state->mutex);
    // A removal makes an earlier list pointless.
    m_state->writePending = false;
    m_state->tasks.clear();
    m_state->removePending = true;
    wakeWorker();
}

bool TaskListWriter::flush(int msec)
{
    QDeadlineTimer deadline(msec > 0 ? msec : 0);
    QMutexLocker lock(&m_state->mutex);
    while (m_state->busy || m_state->writePending || m_state->removePending) {
        if (deadline.hasExpired() || !m_owner.isRunning())
            return false;
        m_state->idle.wait(&m_state->mutex, deadline);
    }
    return true;
}

void TaskListWriter::writeNow(const QString& path, const QList<tagDownloadTask>& tasks)
{
    DownloadTaskRecord record(path); // reading it also moves an unreadable list aside
    bool same = record.GetDownloadTaskListCount() == tasks.size();
    for (int i = 0; same && i < tasks.size(); ++i)
        same = sameTask(record.GetDownloadTaskInfo(i), tasks.at(i));
    if (!same)
        record.ReplaceAllTasks(tasks);
}
