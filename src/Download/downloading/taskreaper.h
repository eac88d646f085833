// Keeps the downloaders and analysis workers that their tasks have let go of
// until their threads have ended, then removes the files the task left and
// deletes them. Nothing here waits on the GUI thread, except waitAll at
// shutdown, which waits with a time limit.
#ifndef REELKIT_TASKREAPER_H
#define REELKIT_TASKREAPER_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class IDownload;
class DownloadingAnalyThread;
class QTimer;

class TaskReaper : public QObject
{
    Q_OBJECT
public:
    static TaskReaper* instance();

    // A downloader that was told to stop: when its thread has ended the files
    // are removed, the reserved output path is released and it is deleted.
    void retireDownloader(IDownload* downloader, const QStringList& filesToRemove, const QString& reservation);
    // A worker whose results nobody takes any more: it is cancelled and
    // deleted once its thread has ended.
    void retireWorker(DownloadingAnalyThread* worker);

    // Number of downloaders and workers still running.
    int pending() const;
    // Shutdown: waits at most msec for all of them (processing events, so
    // that a worker blocked on the GUI thread can go on); true when none is
    // left running.
    bool waitAll(int msec);

signals:
    // Every retired item has ended (tests wait on it).
    void allDone();

private:
    TaskReaper();
    void poll();

    struct DownloaderEntry {
        IDownload* downloader;
        QStringList files;
        QString reservation;
    };
    QList<DownloaderEntry> m_downloaders;
    QList<DownloadingAnalyThread*> m_workers;
    QTimer* m_poll;
};

#endif
