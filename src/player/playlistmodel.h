#ifndef PLAYLISTMODEL_H
#define PLAYLISTMODEL_H

#include <QAbstractListModel>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVector>

struct MediaProbeResult;

// The player's play list: the files in the order they were added, what the
// engine told about each (name, duration, picture) and which one is current.
// It is the one place of that state; the list beside the picture is its view
// and follows its signals (rows inserted and removed, data changed, the
// current row changed).
//
// Threads: made and used on the GUI thread. A file added is probed by
// MediaProbe on its workers; its duration and picture arrive later, by a
// queued result, as dataChanged of its row (an item removed meanwhile drops
// its result).
class PlayListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role {
        PathRole = Qt::UserRole + 1,
        NameRole,
        DurationRole, // microseconds
        PictureRole,  // QImage, null until probed or when the file has none
        ProbedRole,
        CurrentRole,
    };

    struct Item {
        quint64 id = 0;
        QString path;
        QString name; // the last path component
        qint64 durationUs = 0;
        int width = 0;
        int height = 0;
        // The picture a tenth into the file (at its start when it cannot
        // seek), at most kPictureSize with the video's aspect; the view
        // stretches it into its frame.
        QImage picture;
        bool probed = false;
    };

    // Twice the drawn frame (58 x 43), for sharp pictures on dense screens.
    static const QSize kPictureSize;

    explicit PlayListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return m_items.size(); }
    const Item& at(int row) const { return m_items.at(row); }
    // The first row whose path is exactly path (case and separators count), or -1.
    int indexOf(const QString& path) const;
    QStringList paths() const;

    // Appends an item for path and asks for its probe; returns its row.
    int append(const QString& path);
    void remove(int row);
    void clear();

    // The current row (-1: none) and its path (empty: none).
    int current() const { return m_current; }
    QString currentPath() const;
    void setCurrent(int row);
    // The row after (step 1) or before (-1) the current one, wrapping; the
    // first row when none is current; -1 for an empty list.
    int stepFrom(int step) const;

signals:
    void currentChanged(int row);

private:
    void probed(quint64 id, const MediaProbeResult& result);
    int rowOf(quint64 id) const;

    QVector<Item> m_items;
    int m_current = -1;
    quint64 m_nextId = 1;
};

#endif
