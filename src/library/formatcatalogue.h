#ifndef FORMATCATALOGUE_H
#define FORMATCATALOGUE_H

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include "conversionprofiles.h" // conversionTarget(), the keys an entry may name

class QDomDocument;
class QDomElement;

// The catalogue of conversion formats (format.xml). The bundle ships it
// read-only; the user's favourites are kept in a copy in the data folder,
// which is read in place of the shipped one once it exists. A copy that cannot
// be parsed is set aside and the shipped catalogue is used.
//
// The root's child elements are the pages ("Video", "Audio", "HD", "Web",
// "Device", "Favorite"; any order; the first of each name counts; other
// elements are kept as they are). On the first five pages an entry is three
// consecutive entry elements: icon path ("icon" or "filepath"), name ("name",
// "Display text---key"), favourite flag ("fav", "true" or anything else); on
// "Favorite" two: icon path and name. Other elements inside a page are passed
// over before the entries are grouped (and left as they are by a save), so a
// stray element never shifts the entries after it.
namespace FormatCatalogue {

extern const char* const kFavorite;

// "Video", "Audio", "HD", "Web", "Device", "Favorite".
QStringList pageNames();

struct Entry {
    QString iconPath;
    QString name;
    bool favorite = false;
    int position = -1; // index of the entry within its page element
};

// The text before the first "---" (the whole name without one).
QString displayText(const QString& name);
// The text after the last "---"; empty when the name holds none.
QString formatKey(const QString& name);
// An icon path that stays inside the resources folder: "/" first, no "..",
// "." or empty segments, no backslash or control character.
bool isSafeIconPath(const QString& path);
// Whether an entry can be offered: a safe icon path and a name whose key is a
// known conversion key.
bool isUsable(const Entry& e, QString* why = nullptr);

QString shippedPath();
QString userPath();

// Reads the catalogue in force: the user's copy when it parses, else the
// shipped one (a damaged copy is first renamed aside). False when neither can
// be read. sourcePath gets the file that was read.
bool loadDocument(QDomDocument* doc, QString* sourcePath = nullptr);

// The usable entries of a page, in file order (entries that cannot be offered
// are left out, with a warning). Only the first element of that name is read.
QList<Entry> readPage(const QDomDocument& doc, const QString& page);

// Writes the flags, by entry position, into every element of that page name.
// A flag element without text gets one.
void writeFlags(QDomDocument& doc, QDomElement& pageElement, const QVector<QPair<int, bool>>& flags);
// Replaces every "Favorite" element by one, last under the root, rebuilt from
// the list as "filepath" and "name" pairs.
void writeFavorite(QDomDocument& doc, const QList<Entry>& favourites);

// Reads the catalogue in force anew, applies the flags of the five pages
// (keyed by page name) and the favourites, and writes the user's copy once,
// atomically, when the result differs from what is on disk. False when it
// could not be read or written.
bool saveFavourites(const QMap<QString, QVector<QPair<int, bool>>>& flags, const QList<Entry>& favourites);

// The user's favourites while the chooser is open: the star of every entry on
// the five category pages (by page name and entry position) and the Favorite
// page in its order. The chooser's tiles read and set them here; save()
// writes them into the user's copy of the catalogue.
class Favourites
{
public:
    // Reads the stars and the Favorite page of the catalogue document.
    void load(const QDomDocument& doc);

    bool flag(const QString& page, int position) const;
    void setFlag(const QString& page, int position, bool on);
    // The page's stars by entry position, in position order.
    QVector<QPair<int, bool>> flags(const QString& page) const;

    const QList<Entry>& list() const { return m_list; }
    void append(const Entry& entry) { m_list.append(entry); }
    void removeAt(int index);
    int indexOf(const QString& iconPath) const;

    // saveFavourites() with these stars and this list.
    bool save() const;

private:
    QMap<QString, QMap<int, bool>> m_flags;
    QList<Entry> m_list;
};

} // namespace FormatCatalogue

#endif
