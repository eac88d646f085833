#include "tasklistwriter.h"

#include <QFile>

#include <chrono>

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
    , m_thread([this]() { run(); })
{
}

TaskListWriter::~TaskListWriter()
{
    flush(kShutdownWaitMs);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void TaskListWriter::submit(const QList<tagDownloadTask>& tasks)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_tasks = tasks;
        m_writePending = true;
    }
    m_wake.notify_all();
}

void TaskListWriter::removeFile()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A removal makes an earlier list pointless.
        m_writePending = false;
        m_tasks.clear();
        m_removePending = true;
    }
    m_wake.notify_all();
}

bool TaskListWriter::flush(int msec)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(msec),
                           [this]() { return !m_busy && !m_writePending && !m_removePending; });
}

void TaskListWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this]() { return m_stop || m_writePending || m_removePending; });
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
        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    m_idle.notify_all();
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
