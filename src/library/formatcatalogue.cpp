/*
 * Reads the format catalogue into entries, checks them, and writes the user's stars and favourites
 * back. An entry is known by its position within its page, and reading and writing share one way
 * of grouping elements, so a position read from a page finds the same flag when saving. The
 * Favourites class holds the state between load and save; save hands it to saveFavourites, which
 * reads the document afresh, patches it and stores it only if the bytes differ.
 */
#include "formatcatalogue.h"

#include "apppaths.h"
#include "listfilestore.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QTextStream>

namespace {

const QString kSeparator = QStringLiteral("---");

// The codec is set so that the text does not depend on the system's locale. Without the flush,
// text still held in the stream's buffer could be missing from the returned bytes.
QByteArray serialise(const QDomDocument& doc)
{
    QByteArray bytes;
    QTextStream out(&bytes, QIODevice::WriteOnly);
    out.setCodec("UTF-8");
    doc.save(out, 4);
    out.flush();
    return bytes;
}

// A file that cannot be opened gives an empty array, which saveFavourites then sees as different
// from the document, so it saves.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// The child elements of a page that make up its entries, in order: icon
// path, name and flag elements. Anything else standing between them (a note,
// a stray element) is passed over before the entries are grouped, so it costs
// nothing but itself.
QVector<QDomElement> entryElements(const QDomElement& page, bool favoritePage)
{
    QVector<QDomElement> list;
    for (QDomElement e = page.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        // A "fav" element is no part of an entry on the Favorite page, where entries are pairs;
        // counting it there would shift every later pair by one.
        const bool part = tag == QLatin1String("icon") || tag == QLatin1String("filepath")
            || tag == QLatin1String("name") || (!favoritePage && tag == QLatin1String("fav"));
        if (part)
            list.append(e);
        else
            qWarning().noquote() << "format catalogue:" << page.tagName() << "element" << tag << "is not part of an entry";
    }
    return list;
}

} // namespace

namespace FormatCatalogue {

const char* const kFavorite = "Favorite";

QStringList pageNames()
{
    return {QStringLiteral("Video"), QStringLiteral("Audio"), QStringLiteral("HD"),
            QStringLiteral("Web"), QStringLiteral("Device"), QLatin1String(kFavorite)};
}

// Cuts at the first separator while formatKey cuts at the last, so a name may hold several:
// "A---B---c" is shown as "A" and has the key "c".
QString displayText(const QString& name)
{
    const int p = name.indexOf(kSeparator);
    return p < 0 ? name : name.left(p);
}

// A name that ends in the separator gives an empty key as well, just like a name without one.
QString formatKey(const QString& name)
{
    const int p = name.lastIndexOf(kSeparator);
    return p < 0 ? QString() : name.mid(p + kSeparator.size());
}

bool isSafeIconPath(const QString& path)
{
    // The length test refuses both an empty path and a lone slash.
    if (path.size() < 2 || !path.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c == QLatin1Char('\\') || c.unicode() == 0x7f)
            return false;
    }
    // The leading slash is cut off first, as it would yield an empty first part. "/image//a.png"
    // splits into "image", "" and "a.png" and is refused; a trailing slash is refused for the same
    // reason.
    const QStringList parts = path.mid(1).split(QLatin1Char('/'));
    for (const QString& part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// Stops at the first failed check, and why, which may be null, gets that reason only; it is left
// untouched for a usable entry.
bool isUsable(const Entry& e, QString* why)
{
    if (!isSafeIconPath(e.iconPath)) {
        if (why)
            *why = QStringLiteral("icon path outside the resources folder");
        return false;
    }
    if (!e.name.contains(kSeparator)) {
        if (why)
            *why = QStringLiteral("name without a format key");
        return false;
    }
    if (!conversionTarget(formatKey(e.name)).known) {
        if (why)
            *why = QStringLiteral("unknown format key");
        return false;
    }
    return true;
}

QString shippedPath()
{
    return AppPaths::resource(QStringLiteral("/format.xml"));
}

QString userPath()
{
    return AppPaths::dataFile(AppPaths::DataFile::UserFormats);
}

bool loadDocument(QDomDocument* doc, QString* sourcePath)
{
    const QString user = userPath();
    QString error;
    const ListFileStore::ReadResult r = ListFileStore::read(user, doc, &error);
    if (r == ListFileStore::ReadResult::Parsed) {
        if (sourcePath)
            *sourcePath = user;
        return true;
    }
    // A damaged or blank copy is moved out of the way with a warning. Other failed reads go on to
    // the shipped catalogue silently. The document is reset in either case, so nothing of a failed
    // read is left in it.
    if (ListFileStore::isDamaged(r) || r == ListFileStore::ReadResult::Blank) {
        qWarning().noquote() << "format catalogue: the user's copy cannot be used:" << error;
        ListFileStore::moveAside(user);
    }
    *doc = QDomDocument();
    const QString shipped = shippedPath();
    if (ListFileStore::read(shipped, doc, &error) != ListFileStore::ReadResult::Parsed) {
        qWarning().noquote() << "format catalogue: cannot read" << shipped << error;
        *doc = QDomDocument();
        return false;
    }
    if (sourcePath)
        *sourcePath = shipped;
    return true;
}

QList<Entry> readPage(const QDomDocument& doc, const QString& page)
{
    QList<Entry> entries;
    const QDomElement root = doc.documentElement();
    if (root.isNull() || root.firstChildElement().isNull()) {
        qDebug() << "XML_________error!";
        return entries;
    }
    QDomElement pageElement;
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == page) {
            pageElement = e;
            break;
        }
    }
    if (pageElement.isNull())
        return entries;
    const bool favoritePage = page == QLatin1String(kFavorite);
    // Entry size in elements: path and name on the Favorite page, path, name and flag elsewhere.
    const int width = favoritePage ? 2 : 3;
    const QVector<QDomElement> items = entryElements(pageElement, favoritePage);
    // The position advances for entries that are left out too. If the second of three is unusable,
    // the result holds positions 0 and 2, and writeFlags still finds the right flag for each.
    for (int i = 0, position = 0; i < items.size(); i += width, ++position) {
        Entry e;
        e.position = position;
        e.iconPath = items[i].text();
        // A group cut short at the end of the page gets an empty name, which isUsable refuses; a
        // missing flag alone just counts as not starred.
        e.name = i + 1 < items.size() ? items[i + 1].text() : QString();
        e.favorite = favoritePage || (i + 2 < items.size() && items[i + 2].text() == QLatin1String("true"));
        QString why;
        if (!isUsable(e, &why)) {
            qWarning().noquote() << "format catalogue:" << page << "entry" << position << "left out:" << why;
            continue;
        }
        entries.append(e);
    }
    return entries;
}

void writeFlags(QDomDocument& doc, QDomElement& pageElement, const QVector<QPair<int, bool>>& flags)
{
    // Must group exactly as readPage does for a category page, so this is not meant for the
    // Favorite page with its pairs.
    const QVector<QDomElement> items = entryElements(pageElement, false);
    for (const QPair<int, bool>& f : flags) {
        // The flag is the third element of its group: position 2 gives index 8. Positions that are
        // negative or past the end are ignored.
        const int index = f.first * 3 + 2;
        if (f.first < 0 || index >= items.size())
            continue;
        QDomElement flag = items[index];
        const QString value = f.second ? QStringLiteral("true") : QStringLiteral("false");
        // An existing text node is changed in place, and an empty element gets a new one.
        const QDomNode first = flag.firstChild();
        if (first.isText())
            first.toText().setData(value);
        else if (first.isNull())
            flag.appendChild(doc.createTextNode(value));
    }
}

void writeFavorite(QDomDocument& doc, const QList<Entry>& favourites)
{
    QDomElement root = doc.documentElement();
    if (root.isNull())
        return;
    for (QDomElement e = root.firstChildElement(QLatin1String(kFavorite)); !e.isNull();) {
        // The next sibling is fetched before the removal, since a removed element no longer has
        // siblings to go on to.
        QDomElement next = e.nextSiblingElement(QLatin1String(kFavorite));
        root.removeChild(e);
        e = next;
    }
    QDomElement fav = doc.createElement(QLatin1String(kFavorite));
    root.appendChild(fav);
    // The order of the list becomes the order on the page. An empty list still leaves an empty
    // Favorite element.
    for (const Entry& entry : favourites) {
        QDomElement path = doc.createElement(QStringLiteral("filepath"));
        path.appendChild(doc.createTextNode(entry.iconPath));
        fav.appendChild(path);
        QDomElement name = doc.createElement(QStringLiteral("name"));
        name.appendChild(doc.createTextNode(entry.name));
        fav.appendChild(name);
    }
}

bool saveFavourites(const QMap<QString, QVector<QPair<int, bool>>>& flags, const QList<Entry>& favourites)
{
    QDomDocument doc;
    QString source;
    // The document is read again rather than kept from load, so that elements outside the flags
    // and favourites are carried over. If nothing can be read, nothing is written.
    if (!loadDocument(&doc, &source))
        return false;
    QDomElement root = doc.documentElement();
    if (root.isNull() || root.firstChildElement().isNull()) {
        qDebug() << "XML_________error!";
        return false;
    }
    for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // Pages without an entry in the map keep their flags. Every element with a matching name
        // is patched, not just the first.
        const auto it = flags.constFind(e.tagName());
        if (it != flags.constEnd())
            writeFlags(doc, e, it.value());
    }
    writeFavorite(doc, favourites);
    const QByteArray bytes = serialise(doc);
    // Compared with the file that was read, which may be the shipped one; so no user copy is
    // created while the result equals it. The comparison is by bytes, so a difference in layout
    // alone also leads to a save.
    if (bytes == fileBytes(source))
        return true; // nothing changed
    // Saving goes to the user's path even when the shipped catalogue was the source.
    return ListFileStore::save(userPath(), doc);
}

// Replaces whatever was held before. The Favorite page fills the list, the other pages fill the
// stars. Unusable entries get no star record, so a later save leaves their flags as they are in
// the file.
void Favourites::load(const QDomDocument& doc)
{
    m_flags.clear();
    m_list.clear();
    const QStringList pages = pageNames();
    for (const QString& page : pages) {
        const QList<Entry> entries = readPage(doc, page);
        if (page == QLatin1String(kFavorite)) {
            m_list = entries;
            continue;
        }
        for (const Entry& e : entries)
            m_flags[page].insert(e.position, e.favorite);
    }
}

bool Favourites::flag(const QString& page, int position) const
{
    // Both lookups return defaults, so an unknown page or position reads as not starred and adds
    // nothing to the maps.
    return m_flags.value(page).value(position, false);
}

void Favourites::setFlag(const QString& page, int position, bool on)
{
    m_flags[page].insert(position, on);
}

QVector<QPair<int, bool>> Favourites::flags(const QString& page) const
{
    QVector<QPair<int, bool>> out;
    // The map is copied into a local so that both iterators belong to the same object; two
    // separate value() calls would give iterators into different temporaries. QMap iterates by
    // ascending key, which gives the position order.
    const QMap<int, bool> flags = m_flags.value(page);
    for (auto it = flags.constBegin(); it != flags.constEnd(); ++it)
        out.append(qMakePair(it.key(), it.value()));
    return out;
}

void Favourites::removeAt(int index)
{
    if (index >= 0 && index < m_list.size())
        m_list.removeAt(index);
}

// Returns the first match by icon path alone, or -1, which removeAt ignores.
int Favourites::indexOf(const QString& iconPath) const
{
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list[i].iconPath == iconPath)
            return i;
    }
    return -1;
}

bool Favourites::save() const
{
    QMap<QString, QVector<QPair<int, bool>>> all;
    for (auto it = m_flags.constBegin(); it != m_flags.constEnd(); ++it)
        all.insert(it.key(), flags(it.key()));
    return saveFavourites(all, m_list);
}

} // namespace FormatCatalogue
