/*
 * Keeps the play list's rows and the current row, and tells views of changes through the model
 * signals. An appended file shows its name at once, while its duration and picture are filled in
 * by probed() when the media probe answers. Items carry an id because rows shift while a probe is
 * running. Removing and clearing keep m_current either -1 or a valid row.
 */
#include "playlistmodel.h"

#include "mediaprobe.h"

#include <QFileInfo>

#include <limits>

namespace {
// The picture is taken a tenth into the file.
constexpr int kPictureDivisor = 10;
} // namespace

const QSize PlayListModel::kPictureSize(116, 86);

PlayListModel::PlayListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int PlayListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is an item, and items have no children.
    return parent.isValid() ? 0 : m_items.size();
}

QVariant PlayListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_items.size())
        return QVariant();
    const Item& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return item.name;
    case PathRole:
        return item.path;
    case DurationRole:
        return item.durationUs;
    case PictureRole:
        return item.picture;
    case ProbedRole:
        return item.probed;
    case CurrentRole:
        return index.row() == m_current;
    default:
        return QVariant();
    }
}

QHash<int, QByteArray> PlayListModel::roleNames() const
{
    // Replaces the base class's names instead of adding to them, so the name is reachable as
    // "name" but not as "display".
    return { { PathRole, "path" },         { NameRole, "name" },     { DurationRole, "duration" },
             { PictureRole, "picture" },   { ProbedRole, "probed" }, { CurrentRole, "current" } };
}

int PlayListModel::indexOf(const QString& path) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).path == path)
            return i;
    }
    return -1;
}

QStringList PlayListModel::paths() const
{
    QStringList out;
    out.reserve(m_items.size());
    for (const Item& item : m_items)
        out.append(item.path);
    return out;
}

int PlayListModel::rowOf(quint64 id) const
{
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).id == id)
            return i;
    }
    return -1;
}

int PlayListModel::append(const QString& path)
{
    Item item;
    // Ids are not reused, so a late result cannot land on another item, even one with the same
    // path.
    item.id = m_nextId++;
    item.path = path;
    item.name = QFileInfo(path).fileName();
    const int row = m_items.size();
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(item);
    endInsertRows();
    const quint64 id = item.id;
    // The callback keeps the id, not the row, which may have changed by the time the result
    // arrives.
    MediaProbe::instance()->request(
        path, kPictureSize, this,
        [this, id](const MediaProbeResult& r) { probed(id, r); },
        kPictureDivisor);
    return row;
}

void PlayListModel::probed(quint64 id, const MediaProbeResult& r)
{
    const int row = rowOf(id);
    if (row < 0)
        return; // removed meanwhile
    Item& item = m_items[row];
    // Capped before the conversion to signed; a value above the qint64 maximum would otherwise
    // turn negative.
    item.durationUs = qint64(qMin<quint64>(r.durationUs, quint64(std::numeric_limits<qint64>::max())));
    item.width = r.width;
    item.height = r.height;
    item.picture = r.thumbnail;
    item.probed = true;
    const QModelIndex at = index(row);
    // Width and height have no role, so views are not told of them.
    emit dataChanged(at, at, { DurationRole, PictureRole, ProbedRole });
}

void PlayListModel::remove(int row)
{
    if (row < 0 || row >= m_items.size())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_items.removeAt(row);
    endRemoveRows();
    // Removing row 1 while row 3 is current makes 2 the current row without a signal, as the item
    // is the same. Only removing the current item itself emits currentChanged.
    if (m_current == row) {
        m_current = -1;
        emit currentChanged(-1);
    } else if (m_current > row) {
        // The same item, one row up.
        --m_current;
    }
}

void PlayListModel::clear()
{
    if (m_items.isEmpty() && m_current < 0)
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    if (m_current >= 0) {
        m_current = -1;
        emit currentChanged(-1);
    }
}

QString PlayListModel::currentPath() const
{
    return m_current >= 0 ? m_items.at(m_current).path : QString();
}

void PlayListModel::setCurrent(int row)
{
    // Any row out of range means none.
    if (row < -1 || row >= m_items.size())
        row = -1;
    if (row == m_current)
        return;
    const int before = m_current;
    // Set before the signals, so a view asking for CurrentRole gets the new answer for both rows.
    m_current = row;
    if (before >= 0)
        emit dataChanged(index(before), index(before), { CurrentRole });
    if (row >= 0)
        emit dataChanged(index(row), index(row), { CurrentRole });
    emit currentChanged(row);
}

int PlayListModel::stepFrom(int step) const
{
    const int n = m_items.size();
    if (n == 0)
        return -1;
    if (m_current < 0)
        return 0;
    // In C++ the remainder of a negative number is negative, hence the added n: with 3 rows,
    // stepping -1 from row 0 gives -1, then 2.
    return ((m_current + step) % n + n) % n;
}
