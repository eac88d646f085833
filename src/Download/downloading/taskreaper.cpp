#include "taskreaper.h"

#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "idownload.h"

#include <QDeadlineTimer>
#include <QFile>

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

QList<TaskReaper::OwnedPath> TaskReaper::ownedFilesOf(IDownload* downloader)
{
    QList<OwnedPath> files;
    if (!downloader)
        return files;
    const QStringList paths = downloader->GetFileList();
    const QList<OwnedFile::Identity> ids = downloader->GetFileIdentities();
    for (int i = 0; i < paths.size(); ++i)
        files.append({paths.at(i), i < ids.size() ? ids.at(i) : OwnedFile::Identity()});
    return files;
}

void TaskReaper::removeOwned(const OwnedPath& file)
{
    // A file not known by identity was never made by the task (a piece not
    // begun yet): whatever stands at its name is not the task's to remove.
    if (file.second.known())
        OwnedFile::removeIfOurs(file.first, file.second);
}

void TaskReaper::retire(IDownload* downloader, DownloadingAnalyThread* worker, const QString& reservation,
                        bool downloaderFiles)
{
    if (worker)
        worker->Cancel();
    if (!downloader && !worker)
        return;
    if (!reservation.isEmpty())
        OutputPathReservations::reserve(reservation);
    if (downloader) {
        // Connected before looking: an end between the two is not missed.
        connect(downloader, &QThread::finished, this, &TaskReaper::reap,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    m_entries.append({downloader, worker, reservation, downloaderFiles});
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
        if (e.downloaderFiles) {
            for (const OwnedPath& f : ownedFilesOf(e.downloader))
                removeOwned(f);
        }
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
    // The threads need nothing of this one to end (they were told to stop,
    // and nothing they do waits for the GUI thread), so each is waited for
    // directly, against one deadline, and no event loop runs meanwhile.
    const QDeadlineTimer deadline(qMax(0, msec));
    for (const Entry& e : qAsConst(m_entries)) {
        if (e.downloader)
            e.downloader->wait(deadline);
        if (e.worker)
            e.worker->Stop(int(qMax<qint64>(0, deadline.remainingTime())));
    }
    reap();
    return m_entries.isEmpty();
}
