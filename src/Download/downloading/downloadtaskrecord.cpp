/*
 * Keeps the stored download tasks in memory and mirrors them in one XML file. The constructor
 * fills m_list from that file; from then on lookups are answered from memory, and each change to
 * the list writes the whole file again through SaveToPath(). Tasks are addressed by position, so
 * an index holds only until a removal shifts the entries behind it. ReadDataFromFile() and
 * SaveToPath() do not lock m_mutex themselves; their callers here hold it.
 */
#include "downloadtaskrecord.h"

#include "listfilestore.h"
#include "apppaths.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace {

// Outside text passes the lists' one rule (ListFileStore::xmlText): a
// character XML cannot carry would make the whole list unreadable.
QString xmlSafe(const QString& text)
{
    return ListFileStore::xmlText(text);
}

qint64 readInt64(const QDomElement& e, const QString& name)
{
    // The whole text must be a number: "12x", an absent attribute or a value beyond 64 bits gives
    // 0, while "-5" passes as -5.
    bool ok = false;
    const qint64 v = e.attribute(name).toLongLong(&ok, 10);
    return ok ? v : 0;
}

} // namespace

DownloadTaskRecord::DownloadTaskRecord(QString path)
    : m_path(path)
{
    QMutexLocker l(&m_mutex);
    ReadDataFromFile();
}

QString DownloadTaskRecord::defaultPath()
{
    return AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList);
}

void DownloadTaskRecord::setAside()
{
    m_setAside = ListFileStore::moveAside(m_path);
}

void DownloadTaskRecord::ReadDataFromFile()
{
    // Emptied before the read, so a missing or refused file leaves an empty list rather than old
    // entries.
    m_list.clear();
    // The file is outside input: a damaged, too large or too deeply nested
    // one is refused before the parser sees it, and kept aside.
    QDomDocument doc;
    QString error;
    const ListFileStore::ReadResult result = ListFileStore::read(m_path, &doc, &error);
    switch (result) {
    case ListFileStore::ReadResult::Parsed:
        break;
    case ListFileStore::ReadResult::Missing:
        return;
    default:
        // Every result but Parsed and Missing ends here. The file has to leave m_path, because the
        // next change to the list saves to that same path.
        qWarning("downloadTaskList: %s", qUtf8Printable(error));
        setAside();
        return;
    }

    const QDomElement root = doc.documentElement();
    for (QDomElement item = root.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item"))) {
        // An absent text attribute reads as an empty string, and the item is kept all the same.
        tagDownloadTask task;
        task.url = item.attribute(QStringLiteral("url"));
        task.local = item.attribute(QStringLiteral("local"));
        task.state = item.attribute(QStringLiteral("state"));
        task.totalSize = readInt64(item, QStringLiteral("totalSize"));
        task.failure = item.attribute(QStringLiteral("failure"));
        for (QDomElement sub = item.firstChildElement(QStringLiteral("subItem")); !sub.isNull();
             sub = sub.nextSiblingElement(QStringLiteral("subItem"))) {
            tagDownloadSubItem piece;
            piece.url = sub.attribute(QStringLiteral("url"));
            piece.local = sub.attribute(QStringLiteral("local"));
            // Read before the identity, which takes this value as its size; no separate size is
            // stored. The spelling is part of the file format and must match SaveToPath().
            piece.ReciveSize = readInt64(sub, QStringLiteral("ReciveSize"));
            // Lists of the older form have no identity: the piece is then
            // judged by its size alone, once.
            piece.identity = OwnedFile::fromTexts(sub.attribute(QStringLiteral("device")),
                                                  sub.attribute(QStringLiteral("inode")), piece.ReciveSize,
                                                  sub.attribute(QStringLiteral("mtime")));
            task.subItems.append(piece);
        }
        m_list.append(task);
    }
}

// Rebuilds the document from m_list in list order, so a task has the same position after the next
// load. The result is that of the final write.
bool DownloadTaskRecord::SaveToPath()
{
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"),
                                                    QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = doc.createElement(QStringLiteral("List"));
    doc.appendChild(root);
    for (const tagDownloadTask& task : qAsConst(m_list)) {
        QDomElement item = doc.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("url"), xmlSafe(task.url));
        item.setAttribute(QStringLiteral("local"), xmlSafe(task.local));
        item.setAttribute(QStringLiteral("state"), xmlSafe(task.state));
        item.setAttribute(QStringLiteral("totalSize"), QString::number(task.totalSize));
        // Reading does not rely on this number; it walks the subItem elements themselves.
        item.setAttribute(QStringLiteral("subCount"), QString::number(task.subItems.size()));
        if (!task.failure.isEmpty())
            item.setAttribute(QStringLiteral("failure"), xmlSafe(task.failure));
        for (const tagDownloadSubItem& piece : task.subItems) {
            QDomElement sub = doc.createElement(QStringLiteral("subItem"));
            sub.setAttribute(QStringLiteral("url"), xmlSafe(piece.url));
            sub.setAttribute(QStringLiteral("local"), xmlSafe(piece.local));
            sub.setAttribute(QStringLiteral("ReciveSize"), QString::number(piece.ReciveSize));
            // The three attributes are written together or not at all, so a piece without a known
            // identity reads back like one from an older list.
            if (piece.identity.known()) {
                sub.setAttribute(QStringLiteral("device"), OwnedFile::deviceText(piece.identity));
                sub.setAttribute(QStringLiteral("inode"), OwnedFile::inodeText(piece.identity));
                sub.setAttribute(QStringLiteral("mtime"), OwnedFile::mtimeText(piece.identity));
            }
            item.appendChild(sub);
        }
        root.appendChild(item);
    }

    // The addresses the user downloads from are nobody else's business.
    return ListFileStore::save(m_path, doc, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

int DownloadTaskRecord::GetDownloadTaskListCount()
{
    return m_list.size();
}

tagDownloadTask DownloadTaskRecord::GetDownloadTaskInfo(int index)
{
    // A bad index gives a default task, which looks the same as a blank entry. With three tasks 0
    // to 2 are valid; with none, no index is.
    if (index < 0 || index >= m_list.size())
        return tagDownloadTask();
    return m_list.at(index);
}

void DownloadTaskRecord::UpdateDownloadTaskInfo(int index, tagDownloadTask task)
{
    if (index < 0 || index >= m_list.size())
        return;
    // The entry is replaced whole, pieces included, so the caller must pass every field it wants
    // kept.
    m_list[index] = task;
    QMutexLocker l(&m_mutex);
    SaveToPath();
}

void DownloadTaskRecord::DeleteDownloadTask(int index)
{
    if (index < 0 || index >= m_list.size())
        return;
    // Removing index 1 of three moves the task at 2 down to 1.
    m_list.removeAt(index);
    QMutexLocker l(&m_mutex);
    SaveToPath();
}

bool DownloadTaskRecord::DeleteUrlFromAllTask(QString url)
{
    for (int i = 0; i < m_list.size(); ++i) {
        // An exact comparison that stops at the first match: two tasks with the same address take
        // two calls. True means an entry was removed, not that the file was written.
        if (m_list.at(i).url == url) {
            m_list.removeAt(i);
            QMutexLocker l(&m_mutex);
            SaveToPath();
            return true;
        }
    }
    return false;
}

void DownloadTaskRecord::AddDownloadTask(tagDownloadTask task)
{
    // Addresses are not checked for duplicates here.
    m_list.append(task);
    QMutexLocker l(&m_mutex);
    SaveToPath();
}

void DownloadTaskRecord::ReplaceAllTasks(const QList<tagDownloadTask>& tasks)
{
    m_list = tasks;
    QMutexLocker l(&m_mutex);
    SaveToPath();
}

void DownloadTaskRecord::RemoveAllTask()
{
    QFile::remove(m_path);
}
