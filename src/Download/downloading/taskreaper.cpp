#include "taskreaper.h"

#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "idownload.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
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

void TaskReaper::retireDownloader(IDownload* downloader, const QStringList& filesToRemove, const QString& reservation)
{
    if (!downloader)
        return;
    m_downloaders.append({downloader, filesToRemove, reservation});
    poll();
}

void TaskReaper::retireWorker(DownloadingAnalyThread* worker)
{
    if (!worker)
        return;
    worker->Cancel();
    m_workers.append(worker);
    poll();
}

int TaskReaper::pending() const
{
    return m_downloaders.size() + m_workers.size();
}

void TaskReaper::poll()
{
    for (int i = m_downloaders.size() - 1; i >= 0; --i) {
        const DownloaderEntry e = m_downloaders.at(i);
        if (e.downloader->isRunning())
            continue;
        m_downloaders.removeAt(i);
        for (const QString& f : e.files)
            QFile::remove(f);
        OutputPathReservations::release(e.reservation);
        delete e.downloader;
    }
    for (int i = m_workers.size() - 1; i >= 0; --i) {
        DownloadingAnalyThread* w = m_workers.at(i);
        if (w->IsRunning())
            continue;
        m_workers.removeAt(i);
        delete w;
    }
    if (pending() == 0) {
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
    while (pending() > 0 && clock.elapsed() < msec) {
        for (const DownloaderEntry& e : qAsConst(m_downloaders))
            e.downloader->wait(10);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        poll();
    }
    return pending() == 0;
}
