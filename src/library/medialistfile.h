#ifndef MEDIALISTFILE_H
#define MEDIALISTFILE_H

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

class QDomDocument;

// One listed media file.
struct MediaListEntry {
    QString filePath;
    QString url; // the page the video came from; empty for local files
};

// A list file of the media library (the downloaded or the converted files):
// an XML document with the root "List" and one "item" per file, in list order,
// carrying "filepath" and, in the downloaded list, "url". Written as UTF-8
// with an indentation of 4, always through a temporary file that replaces the
// old one only once it is complete. A file that cannot be parsed is never
// deleted or overwritten: it is renamed aside ("<name>.bad") and the list
// starts empty.
//
// Not shared between threads: one thread at a time uses an object (the
// library model hands its writes to a BackgroundWriter, in order).
class MediaListFile
{
public:
    MediaListFile(const QString& path, bool withUrl);

    QString path() const { return m_path; }

    // Start-up load: the entries whose files exist, in file order. Items of
    // files that are gone are dropped from the file; other elements stay. A
    // file left with no element under its root is deleted.
    QList<MediaListEntry> load();

    // Appends one item at the end and saves. False, with the file unchanged,
    // when it cannot be read or written or the path cannot be stored. A file
    // given a new name is appended under that name; the item of the old name
    // stays until the next load drops it (no file is there any more).
    bool append(const QString& filePath, const QString& url = QString());

    // Removes the first item whose path equals filePath exactly (later ones
    // with the same path stay) and saves. False when nothing matched or the
    // file cannot be read or written; a damaged file is left as it is.
    bool removeFirst(const QString& filePath);

    // Removes, for each path in turn, the first item still listed under it,
    // and saves once. Returns how many items went (0: the file is untouched).
    int removeEach(const QStringList& filePaths);

    // Forgets every item: the file is deleted, the next append starts anew.
    // False when a file is there and cannot be deleted.
    bool removeAll();

    // Where the last load or append set a damaged file aside; empty when it
    // did not.
    QString setAsidePath() const { return m_setAside; }

    // How many times this object has written the file (a save or a delete).
    int writes() const { return m_writes; }

    // Whether a path can be stored in a list file: not empty and free of the
    // control characters that XML cannot carry.
    static bool canStore(const QString& filePath);


private:
    enum class ReadResult { Missing, Blank, Parsed, Unreadable, Unparsable };
    ReadResult read(QDomDocument* doc) const;
    bool moveAside();
    bool save(const QDomDocument& doc);

    QString m_path;
    bool m_withUrl;
    QString m_setAside;
    std::atomic<int> m_writes{0};
};

#endif
