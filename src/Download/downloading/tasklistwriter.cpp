#include "tasklistwriter.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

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

TaskListWriter::TaskListWriter(const QString& path)
    : m_path(path)
{
    m_thread = QThread::create([this]() { run(); });
    m_thread->setObjectName(QStringLiteral("TaskListWriter"));
    m_thread->start();
}

TaskListWriter::~TaskListWriter()
{
    flush(kShutdownWaitMs);
    {
        QMutexLocker lock(&m_mutex);
        m_stop.requestStop();
        m_wake.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
}

void TaskListWriter::submit(const QList<tagDownloadTask>& tasks)
{
    QMutexLocker lock(&m_mutex);
    m_tasks = tasks;
    m_writePending = true;
    m_wake.wakeAll();
}

void TaskListWriter::removeFile()
{
    QMutexLocker lock(&m_mutex);
    // A removal makes an earlier list pointless.
    m_writePending = false;
    m_tasks.clear();
    m_removePending = true;
    m_wake.wakeAll();
}

bool TaskListWriter::flush(int msec)
{
    QDeadlineTimer deadline(msec > 0 ? msec : 0);
    QMutexLocker lock(&m_mutex);
    while (m_busy || m_writePending || m_removePending) {
        if (deadline.hasExpired())
            return false;
        m_idle.wait(&m_mutex, deadline);
    }
    return true;
}

void TaskListWriter::run()
{
    QMutexLocker lock(&m_mutex);
    for (;;) {
        while (!m_stop.stopRequested() && !m_writePending && !m_removePending)
            m_wake.wait(&m_mutex);
        if (!m_writePending && !m_removePending)
            break;  // stopping with nothing left to do
        const bool remove = m_removePending;
        const bool write = m_writePending;
        const QList<tagDownloadTask> tasks = m_tasks;
        m_removePending = false;
        m_writePending = false;
        m_busy = true;
        lock.unlock();
        if (remove) {
            DownloadTaskRecord record(m_path);
            record.RemoveAllTask();
        }
        if (write)
            writeNow(m_path, tasks);
        lock.relock();
        m_busy = false;
        m_idle.wakeAll();
    }
    m_idle.wakeAll();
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
