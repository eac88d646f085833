#include "taskreaper.h"

#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "idownload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

namespace {
const int kPollMs = 50;
}

TaskReaper* TaskReaper::instance()
{
    static TaskReaper* s_reaper = nullptr;
    if (!s_reaper)
        s_reaper = new TaskReaper();
    return s_reaper;
}

TaskReaper::TaskReaper()
    : m_poll(new QTimer(this))
{
    m_poll->setInterval(kPollMs);
    connect(m_poll, &QTimer::timeout, this, &TaskReaper::poll);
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
    m_entries.append({downloader, worker, filesToRemove, reservation});
    poll();
}

int TaskReaper::pending() const
{
    return m_entries.size();
}

void TaskReaper::poll()
{
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        const Entry e = m_entries.at(i);
        if ((e.downloader && e.downloader->isRunning()) || (e.worker && e.worker->IsRunning()))
            continue;
        m_entries.removeAt(i);
        for (const QString& f : e.files)
            QFile::remove(f);
        OutputPathReservations::release(e.reservation);
        delete e.downloader;
        delete e.worker;
    }
    if (m_entries.isEmpty()) {
        m_poll->stop();
        emit allDone();
    } else if (!m_poll->isActive()) {
        m_poll->start();
    }
}

bool TaskReaper::waitAll(int msec)
{
    QElapsedTimer clock;
    clock.start();
    poll();
    while (!m_entries.isEmpty() && clock.elapsed() < msec) {
        for (const Entry& e : qAsConst(m_entries))
            if (e.downloader)
                e.downloader->wait(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        poll();
    }
    return m_entries.isEmpty();
}
