// The unfinished downloads, kept across restarts in downloadTaskList.xml.
//
// A store is made for each use: it reads the whole file when it is made, and
// writes the whole file back after every change. Writes are atomic: the file is
// either the old list or the new one, never a mix. A file that cannot be read
// or parsed is renamed aside (".bad") and the list starts empty.
#ifndef REELKIT_DOWNLOADTASKRECORD_H
#define REELKIT_DOWNLOADTASKRECORD_H

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QString>

#include "ownedfile.h"

// One piece of a task.
struct tagDownloadSubItem
{
    QString url;            // piece address
    QString local;          // piece file
    qint64 ReciveSize = 0;  // bytes of the piece on disk when the task was stored
    // The file the task made at local (device, inode, and its size and time
    // when stored; the size is ReciveSize). Unknown in lists of the older
    // form and while the task has not made the file yet.
    OwnedFile::Identity identity;
};

// One unfinished download.
struct tagDownloadTask
{
    QString url;                          // page address; identifies the task
    QString local;                        // output path
    QString state = QStringLiteral("Analysis"); // "Analysis" or "Download"
    qint64 totalSize = 0;                 // total bytes of the download
    QList<tagDownloadSubItem> subItems;   // one per piece, in piece order
    QString failure;                      // why the task failed (DownloadFailure::code()); empty when it did not
};
Q_DECLARE_METATYPE(tagDownloadTask)

class DownloadTaskRecord
{
public:
    // Reads the file at path (an empty list when it is missing).
    explicit DownloadTaskRecord(QString path);
    DownloadTaskRecord(const DownloadTaskRecord&) = delete;
    DownloadTaskRecord& operator=(const DownloadTaskRecord&) = delete;

    // The application's file: downloadTaskList.xml in the user's data folder.
    static QString defaultPath();

    void ReadDataFromFile();
    // Writes the whole list; false (and a warning, the file unchanged) when the
    // file could not be written.
    bool SaveToPath();

    int GetDownloadTaskListCount();
    // A default task (empty url) for an index out of range.
    tagDownloadTask GetDownloadTaskInfo(int index);
    // Out-of-range indexes change nothing.
    void UpdateDownloadTaskInfo(int index, tagDownloadTask task);
    void DeleteDownloadTask(int index);
    // Removes the first task with exactly this page address; false when none.
    bool DeleteUrlFromAllTask(QString url);
    void AddDownloadTask(tagDownloadTask task);
    // The list becomes exactly these tasks, written once.
    void ReplaceAllTasks(const QList<tagDownloadTask>& tasks);
    // Deletes the file; the tasks of this store stay in its list.
    void RemoveAllTask();

    // Where a file that could not be read was put (empty when none was).
    QString setAsidePath() const { return m_setAside; }

private:
    void setAside();

    QMutex m_mutex;
    QString m_path;
    QList<tagDownloadTask> m_list;
    QString m_setAside;
};

#endif
