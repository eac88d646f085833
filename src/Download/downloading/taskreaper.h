// Keeps the downloaders and analysis workers that their tasks have let go of
// until their threads have ended, then removes the files the task left and
// deletes them. It reacts to the ends of those threads (a downloader's
// finished(), a worker's run end): nothing polls, and nothing here waits on
// the GUI thread, except waitAll at shutdown, which waits with a time limit.
#ifndef REELKIT_TASKREAPER_H
#define REELKIT_TASKREAPER_H

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "ownedfile.h"

class IDownload;
class DownloadingAnalyThread;

class TaskReaper : public QObject
{
    Q_OBJECT
public:
    static TaskReaper* instance();

    // A file the task made, known by identity (a file not known so is never removed).
    using OwnedPath = QPair<QString, OwnedFile::Identity>;

    // A downloader that was told to stop and a worker that was cancelled
    // (either may be null): once both have ended, the reserved output path is
    // released and both are deleted.
    // With downloaderFiles, the downloader's own files are removed first,
    // known by the identities it has once its thread has ended (a stream
    // learns its output's only then), each only while it is still the task's.
    void retire(IDownload* downloader, DownloadingAnalyThread* worker, const QString& reservation,
                bool downloaderFiles = false);
    // The files of a downloader with the identities it knows.
    static QList<OwnedPath> ownedFilesOf(IDownload* downloader);
    // Removes the file only while it is the task's (known by identity).
    static void removeOwned(const OwnedPath& file);

    // Number of entries still waiting for a thread to end.
    int pending() const;
    // Shutdown: waits at most msec for all of them, deleting each that has
    // ended; true when none is left. Runs no event loop meanwhile.
    bool waitAll(int msec);

signals:
    // Every retired entry has ended (tests wait on it).
    void allDone();

private:
    TaskReaper();
    // Takes care of every entry whose threads have ended.
    void reap();

    struct Entry {
        IDownload* downloader;
        DownloadingAnalyThread* worker;
        QString reservation;
        bool downloaderFiles;
    };
    QList<Entry> m_entries;
};

#endif
