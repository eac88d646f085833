#ifndef MEDIALISTFILE_H
#define MEDIALISTFILE_H

#include <QList>
#include <QString>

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
class MediaListFile
{
public:
    MediaListFile(const QString& path, bool withUrl);

    QString path() const { return m_path; }

    // Start-up load: the entries whose files exist, in file order. Items of
    // files that are gone are dropped from the file; other elements stay.
    QList<MediaListEntry> load();

    // Appends one item at the end and saves. False, with the file unchanged,
    // when it cannot be read or written or the path cannot be stored.
    bool append(const QString& filePath, const QString& url = QString());

    // Whether a path can be stored in a list file: not empty and free of the
    // control characters that XML cannot carry.
    static bool canStore(const QString& filePath);


private:
    enum class ReadResult { Missing, Blank, Parsed, Unreadable, Unparsable };
    ReadResult read(QDomDocument* doc) const;
    bool moveAside() const;
    bool save(const QDomDocument& doc) const;

    QString m_path;
    bool m_withUrl;
};

#endif
