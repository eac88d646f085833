#include "taskreaper.h"

#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "idownload.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>

TaskReaper* TaskReaper::instance()
{
    static TaskReaper* s_reaper = nullptr;
    if (!s_reaper)
        s_reaper = new TaskReaper();
    return s_reaper;
}

TaskReaper::TaskReaper()
{
    // A worker's run ends on its own thread; the news comes here queued.
    connect(DownloadingAnalyThread::runEvents(), &WorkerRunEvents::runEnded, this, &TaskReaper::reap,
            Qt::QueuedConnection);
}

void TaskReaper::retire(IDownload* downloader, DownloadingAnalyThread* worker, const QStringList& filesToRemove,
                        const QString& reservation)
{
    if (worker)
        worker->Cancel();
    if (!downloader && !worker) {
        for (const QString& f : filesToRemove)
            QFile::remove(f);
        return;
    }
    if (!reservation.isEmpty())
        OutputPathReservations::reserve(reservation);
    if (downloader) {
        // Connected before looking: an end between the two is not missed.
        connect(downloader, &QThread::finished, this, &TaskReaper::reap,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    m_entries.append({downloader, worker, filesToRemove, reservation});
    reap();
}

int TaskReaper::pending() const
{
    return m_entries.size();
}

void TaskReaper::reap()
{
    bool reaped = false;
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry e = m_entries.at(i);
        if ((e.downloader && e.downloader->isRunning()) || (e.worker && e.worker->IsRunning()))
            continue;
        m_entries.removeAt(i);
        reaped = true;
        for (const QString& f : e.files)
            QFile::remove(f);
        OutputPathReservations::release(e.reservation);
        if (e.downloader)
            disconnect(e.downloader, nullptr, this, nullptr);
        delete e.downloader;
        delete e.worker;
    }
    if (reaped && m_entries.isEmpty())
        emit allDone();
}

bool TaskReaper::waitAll(int msec)
{
    reap();
    if (m_entries.isEmpty())
        return true;
    // The ends arrive as events: they are processed here until the last one
    // or the time limit.
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TaskReaper::allDone, &loop, &QEventLoop::quit);
    limit.start(qMax(0, msec));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_entries.isEmpty();
}
