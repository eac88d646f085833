#ifndef BOOKMARKRECORD_H
#define BOOKMARKRECORD_H

#include <QList>
#include <QString>

// One favourite site.
struct tagBookmarkInfo {
    QString url;   // opened when its tile is clicked
    QString title; // shown under the tile; may be empty
    QString icon;  // absolute path of its picture; empty when it has none

    bool operator==(const tagBookmarkInfo& o) const { return url == o.url && title == o.title && icon == o.icon; }
    bool operator!=(const tagBookmarkInfo& o) const { return !(*this == o); }
};

// The favourite-site list file (bookmark.xml): root "List", one empty "item"
// per site with the attributes "url", "title" and "icon", UTF-8 without a
// declaration, indented by 4. Each instance reads the whole file when it is
// made and rewrites it whole, atomically, after every change. A file that
// cannot be parsed (or is no regular file) is renamed aside (".bad") and the
// list starts empty; a file that exists but cannot be read is left alone and
// never overwritten; either is told to the user (ListFileStore). Titles and
// addresses are stored as XML can carry them (ListFileStore::xmlText); an
// icon path it cannot carry is not stored. At most kMaxSites sites are
// listed: sites past them in the file are kept in it but not offered.
class BookmarkRecord
{
public:
    static constexpr int kMaxSites = 500;
    // A title longer than this many characters is cut when a site is added:
    // a page's title is outside text and can be of any length.
    static constexpr int kMaxTitleLength = 1000;
    // The title as a site keeps it: at most kMaxTitleLength characters (a
    // character outside the Basic Multilingual Plane is never split).
    static QString boundedTitle(const QString& title);

    enum class State {
        Missing,   // no file (or an empty one): nothing listed yet
        Read,      // the file was read
        SetAside,  // the file could not be parsed and was renamed aside
        Unreadable // the file could not be read; it is kept, and not written
    };

    explicit BookmarkRecord(QString path);

    int GetBookmarkListCount() const;
    // A copy of the site at the index; three empty strings when out of range.
    tagBookmarkInfo GetBookmarkInfo(int index) const;
    // Appends the site (its title and address cleaned for XML, its title cut
    // by boundedTitle()) and rewrites the file; false when the list is full
    // (nothing changes) or the file could not be written (the list in memory
    // keeps the site; the file keeps its old content).
    bool AddBookmark(tagBookmarkInfo info);
    bool isFull() const { return m_list.size() >= kMaxSites; }
    // Removes the site at the index and rewrites the file; an index out of
    // range changes nothing and gives false. Its picture, when it is one the
    // program saved in the data folder and no other site uses it, is deleted.
    bool DeleteBookmark(int index);
    // Removes the first site equal to the given one (all three fields); false
    // when there is none.
    bool DeleteBookmark(const tagBookmarkInfo& info);

    State state() const { return m_state; }
    QString setAsidePath() const { return m_setAside; }

    // Writes the built-in favourite sites, in their order, into an empty list
    // file; their pictures are the bundle's. The sites written.
    static QList<tagBookmarkInfo> WriteDefaults(const QString& path);

private:
    void ReadDataFromFile();
    bool SaveToPath();

    void dropUnusedPicture(const QString& icon) const;

    QString m_path;
    QList<tagBookmarkInfo> m_list;
    QList<tagBookmarkInfo> m_beyond; // sites past kMaxSites: kept, not offered
    int m_read = 0;                  // sites the file held
    int m_removed = 0;               // sites the user removed since
    State m_state = State::Missing;
    QString m_setAside;
};

#endif
