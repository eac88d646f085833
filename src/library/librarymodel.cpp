/*
 * Keeps a page's records in memory and carries changes over to the list file as queued writes. A
 * change is made in m_records at once, while write() posts the matching step to the background
 * writer. Signals go out after m_records has changed: an added or renamed index is valid then,
 * while a removed one is the position the record had before. The search decides which records
 * matches() accepts, and removeShown() takes exactly those.
 */
#include "librarymodel.h"

#include "apppaths.h"
#include "mediaprobe.h"
#include "ownedfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void LibraryRecord::setPath(const QString& filePath)
{
    path = filePath;
    name = QFileInfo(filePath).fileName();
}

QString LibraryModel::listPathOf(Kind kind)
{
    return AppPaths::dataFile(kind == Downloaded ? AppPaths::DataFile::DownloadedList
                                                 : AppPaths::DataFile::ConvertedList);
}

LibraryModel::LibraryModel(Kind kind, QObject* parent)
    : LibraryModel(kind, listPathOf(kind), parent)
{
}

LibraryModel::LibraryModel(Kind kind, const QString& listPath, QObject* parent)
    : QObject(parent)
    , m_kind(kind)
    , m_list(std::make_shared<MediaListFile>(listPath, kind == Downloaded))
    , m_writer(sharedWriter())
{
}

namespace {
// Made and dropped on the GUI thread, with the models.
std::weak_ptr<BackgroundWriter>& sharedSlot()
{
    // A weak pointer, so this slot does not keep the writer alive: the writer goes with its last
    // holder, and the next sharedWriter() call makes a new one.
    static std::weak_ptr<BackgroundWriter> shared;
    return shared;
}
} // namespace

bool LibraryModel::flushAllWrites(int msec)
{
    const std::shared_ptr<BackgroundWriter> writer = sharedSlot().lock();
    return !writer || writer->flush(msec);
}

std::shared_ptr<BackgroundWriter> LibraryModel::sharedWriter()
{
    std::weak_ptr<BackgroundWriter>& shared = sharedSlot();
    std::shared_ptr<BackgroundWriter> writer = shared.lock();
    if (!writer) {
        writer = std::make_shared<BackgroundWriter>(QStringLiteral("MediaListWriter"));
        shared = writer;
    }
    return writer;
}

void LibraryModel::write(std::function<void(MediaListFile&)> change)
{
    // The task holds its own shared_ptr to the list file, so a change that runs after this model
    // is destroyed still has an object to work on.
    m_writer->post([list = m_list, change = std::move(change)]() { change(*list); });
}

bool LibraryModel::flushWrites(int msec)
{
    return m_writer->flush(msec);
}

Qt::CaseSensitivity LibraryModel::searchCase() const
{
    return m_kind == Downloaded ? Qt::CaseInsensitive : Qt::CaseSensitive;
}

int LibraryModel::load()
{
    // After any change still on its way (bounded: a stuck disk delays the
    // start by at most the limit).
    flushWrites();
    const QList<MediaListEntry> entries = m_list->load();
    for (const MediaListEntry& e : entries) {
        LibraryRecordPtr r(new LibraryRecord);
        r->setPath(e.filePath);
        r->url = e.url;
        m_records.append(r);
        emit recordAdded(m_records.size() - 1);
    }
    return entries.size();
}

int LibraryModel::indexOf(const LibraryRecord* record) const
{
    for (int i = 0; i < m_records.size(); ++i) {
        // Compared by address, not by path: add() accepts a path that is already listed, and each
        // such record must still find its own index.
        if (m_records[i].data() == record)
            return i;
    }
    return -1;
}

QStringList LibraryModel::paths() const
{
    QStringList out;
    out.reserve(m_records.size());
    for (const LibraryRecordPtr& r : m_records)
        out << r->path;
    return out;
}

LibraryRecordPtr LibraryModel::add(const QString& path, const QString& url)
{
    // The url is tested only where it is kept: the Converted page drops it, so an unstorable one
    // does not refuse the file there.
    if (!MediaListFile::canStore(path) || (m_kind == Downloaded && !url.isEmpty() && !MediaListFile::canStore(url))) {
        qWarning() << "library: not listed, the path cannot be stored:" << path;
        return LibraryRecordPtr();
    }
    LibraryRecordPtr r(new LibraryRecord);
    r->setPath(path);
    if (m_kind == Downloaded)
        r->url = url;
    m_records.append(r);
    write([path, url = r->url](MediaListFile& list) { list.append(path, url); });
    emit recordAdded(m_records.size() - 1);
    return r;
}

void LibraryModel::dropIndexes(const QVector<int>& indexes)
{
    // From the last index down, so the indexes still to go keep their meaning: for {1, 3}, taking
    // 1 first would move record 3 to 2. The caller must pass them in ascending order.
    for (int i = indexes.size() - 1; i >= 0; --i)
        m_records.removeAt(indexes[i]);
    if (!indexes.isEmpty())
        emit recordsRemoved(indexes);
}

bool LibraryModel::remove(int index)
{
    if (index < 0 || index >= m_records.size())
        return false;
    write([path = m_records[index]->path](MediaListFile& list) { list.removeFirst(path); });
    dropIndexes({index});
    return true;
}

QVector<int> LibraryModel::removeShown()
{
    QVector<int> gone;
    QStringList paths;
    for (int i = 0; i < m_records.size(); ++i) {
        if (matches(*m_records[i])) {
            gone.append(i);
            paths.append(m_records[i]->path);
        }
    }
    // This return must come before the size test below: in an empty model 0 == 0 would count as
    // every record shown, and the whole list file would be removed.
    if (gone.isEmpty())
        return gone;
    if (gone.size() == m_records.size())
        write([](MediaListFile& list) { list.removeAll(); });
    else
        write([paths](MediaListFile& list) { list.removeEach(paths); });
    dropIndexes(gone);
    return gone;
}

void LibraryModel::removeListed(const QString& path, bool all)
{
    if (all)
        write([](MediaListFile& list) { list.removeAll(); });
    else
        write([path](MediaListFile& list) { list.removeFirst(path); });
}

QVector<int> LibraryModel::clearMissing()
{
    QVector<int> gone;
    for (int i = 0; i < m_records.size(); ++i) {
        if (!QFile::exists(m_records[i]->path))
            gone.append(i);
    }
    dropIndexes(gone);
    return gone;
}

bool LibraryModel::rename(const LibraryRecordPtr& record, const QString& newName)
{
    if (!record || record->isConverting())
        return false; // never under a running conversion
    const QString path = record->path;
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName.contains(QDir::separator())
        || newName == QLatin1String(".") || newName == QLatin1String(".."))
        return false;
    // Everything up to and including the last separator is kept: "/a/b.mp4" renamed to "c.mp4"
    // gives "/a/" + "c.mp4". A path without a separator gives -1 + 1 = 0 characters, so the target
    // is the bare new name.
    const QString target = path.left(path.lastIndexOf(QDir::separator()) + 1) + newName;
    if (target == path)
        return false;
    // The one no-replace move: nothing at the new name (a dangling link
    // included) is replaced or written through.
    if (!MediaListFile::canStore(target) || !OwnedFile::moveNoReplace(path, target))
        return false;
    record->setPath(target);
    // The new item goes to the end of the list file, while the record keeps its place in
    // m_records.
    write([target, url = record->url](MediaListFile& list) { list.append(target, url); });
    // The record need not be in this model: the index is then -1, and the file is renamed and
    // listed without a signal.
    const int index = indexOf(record.data());
    if (index >= 0)
        emit recordRenamed(index);
    return true;
}

bool LibraryModel::applyProbe(LibraryRecord& record, const MediaProbeResult& result)
{
    if (result.path != record.path)
        return false; // renamed meanwhile: the name changed, the media did not
    record.probed = true;
    record.durationUs = result.durationUs;
    record.width = result.width;
    record.height = result.height;
    record.thumbnail = result.thumbnail;
    return true;
}

void LibraryModel::setFilter(const QString& text)
{
    if (text == m_filter)
        return;
    m_filter = text;
    emit filterChanged();
}

bool LibraryModel::matches(const LibraryRecord& record) const
{
    // An empty filter is contained in every name, so all records are shown. The text "abc" finds
    // "My ABC.mp4" on the Downloaded page but not on the Converted one.
    return record.name.contains(m_filter, searchCase());
}

bool LibraryModel::isShown(int index) const
{
    return index >= 0 && index < m_records.size() && matches(*m_records[index]);
}

int LibraryModel::shownCount() const
{
    int n = 0;
    for (const LibraryRecordPtr& r : m_records)
        n += matches(*r) ? 1 : 0;
    return n;
}
