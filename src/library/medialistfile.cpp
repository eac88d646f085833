/*
 * Edits an XML list of file paths by parsing it from disk, changing the tree and saving it whole;
 * only removeAll skips the parsing. No parsed list is kept between calls, so each call sees what
 * the previous one saved. Reading sorts the outcome into five cases, and each caller decides from
 * them whether it may write: load and append may set a damaged file aside, while the removals give
 * up on it.
 */
#include "medialistfile.h"

#include "listfilestore.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {
// These names are the stored format: items written under other names would no longer be found. The
// root's name matters only when a new document is made, as reading accepts any root.
const QString kRoot = QStringLiteral("List");
const QString kItem = QStringLiteral("item");
const QString kFilePath = QStringLiteral("filepath");
const QString kUrl = QStringLiteral("url");
}

MediaListFile::MediaListFile(const QString& path, bool withUrl)
    : m_path(path)
    , m_withUrl(withUrl)
{
}

bool MediaListFile::canStore(const QString& filePath)
{
    // The lists' one rule for outside text; a path is refused rather than
    // changed, as a changed path would name another file.
    return !filePath.isEmpty() && ListFileStore::isXmlText(filePath);
}

MediaListFile::ReadResult MediaListFile::read(QDomDocument* doc) const
{
    // Size and depth are checked before parsing (ListFileStore): a damaged or
    // hostile list is refused and set aside like one that does not parse.
    QString error;
    switch (ListFileStore::read(m_path, doc, &error)) {
    case ListFileStore::ReadResult::Missing:
        return ReadResult::Missing;
    case ListFileStore::ReadResult::Blank:
        return ReadResult::Blank;
    case ListFileStore::ReadResult::Parsed:
        return ReadResult::Parsed;
    case ListFileStore::ReadResult::Unreadable:
        qWarning() << "media list: cannot read" << m_path << error;
        return ReadResult::Unreadable;
    default:
        qWarning() << "media list: cannot parse" << m_path << error;
        return ReadResult::Unparsable;
    }
}

bool MediaListFile::moveAside()
{
    m_setAside = ListFileStore::moveAside(m_path);
    return !m_setAside.isEmpty();
}

bool MediaListFile::save(const QDomDocument& doc)
{
    ++m_writes;
    return ListFileStore::save(m_path, doc);
}

QList<MediaListEntry> MediaListFile::load()
{
    QList<MediaListEntry> entries;
    QDomDocument doc;
    switch (read(&doc)) {
    case ReadResult::Parsed:
        break;
    case ReadResult::Unparsable:
        moveAside();
        return entries;
    // A missing, blank or unreadable file gives an empty list and is left alone.
    default:
        return entries;
    }

    bool dropped = false;
    const QDomElement root = doc.documentElement();
    QDomElement element = root.firstChildElement();
    while (!element.isNull()) {
        // Taken before the element may be removed, because a detached node has no next sibling.
        const QDomElement next = element.nextSiblingElement();
        if (element.tagName() == kItem) {
            MediaListEntry entry;
            entry.filePath = element.attribute(kFilePath);
            if (m_withUrl)
                entry.url = element.attribute(kUrl);
            if (!entry.filePath.isEmpty() && QFileInfo(entry.filePath).isFile()) {
                entries.append(entry);
            } else {
                element.parentNode().removeChild(element);
                dropped = true;
            }
        }
        element = next;
    }
    // Any element counts here, not just items, so one of an unknown kind keeps the file.
    if (root.firstChildElement().isNull()) {
        // Nothing left to keep (the last item went, or there never was one).
        if (m_withUrl)
            qDebug("XML_________error!");
        QFile::remove(m_path);
    } else if (dropped) {
        // A failed save does no lasting harm: the next load finds the same items gone and drops
        // them again.
        save(doc);
    }
    return entries;
}

bool MediaListFile::append(const QString& filePath, const QString& url)
{
    if (!canStore(filePath)) {
        qWarning() << "media list: this path cannot be listed:" << filePath;
        return false;
    }
    QDomDocument doc;
    switch (read(&doc)) {
    case ReadResult::Parsed:
        break;
    // Starting a new document here would let the save replace a list that may still be intact.
    case ReadResult::Unreadable:
        return false;
    case ReadResult::Unparsable:
        // Without the rename, the save below would overwrite the damaged file.
        if (!moveAside())
            return false;
        doc = QDomDocument();
        break;
    case ReadResult::Missing:
    case ReadResult::Blank:
        doc = QDomDocument();
        break;
    }
    if (doc.documentElement().isNull()) {
        // The XML declaration must come before the root element.
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0'")));
        doc.appendChild(doc.createElement(kRoot));
    }
    QDomElement item = doc.createElement(kItem);
    item.setAttribute(kFilePath, filePath);
    // The page's address is text from outside: cleaned, never a reason to
    // leave the file unlisted.
    if (m_withUrl)
        item.setAttribute(kUrl, ListFileStore::xmlText(url));
    // Duplicates are not checked: listing a path twice makes two items, which removeFirst takes
    // away one at a time.
    doc.documentElement().appendChild(item);
    return save(doc);
}

bool MediaListFile::removeFirst(const QString& filePath)
{
    QDomDocument doc;
    if (read(&doc) != ReadResult::Parsed)
        return false;
    for (QDomElement e = doc.documentElement().firstChildElement(kItem); !e.isNull();
         e = e.nextSiblingElement(kItem)) {
        if (e.attribute(kFilePath) == filePath) {
            e.parentNode().removeChild(e);
            // If this was the last item, the file is saved with an empty root; the next load
            // deletes it.
            return save(doc);
        }
    }
    return false;
}

int MediaListFile::removeEach(const QStringList& filePaths)
{
    if (filePaths.isEmpty())
        return 0;
    QDomDocument doc;
    if (read(&doc) != ReadResult::Parsed)
        return 0;
    // The items by path, each path's items in file order.
    QHash<QString, QList<QDomElement>> byPath;
    // Grouping walks the document once, however many paths are given. With items A, B, A, the
    // paths A, A, C remove both A items and return 2; the path A alone removes only the first.
    for (QDomElement e = doc.documentElement().firstChildElement(kItem); !e.isNull();
         e = e.nextSiblingElement(kItem))
        byPath[e.attribute(kFilePath)].append(e);
    int removed = 0;
    for (const QString& path : filePaths) {
        auto it = byPath.find(path);
        if (it == byPath.end() || it->isEmpty())
            continue;
        QDomElement e = it->takeFirst();
        e.parentNode().removeChild(e);
        ++removed;
    }
    // After a failed save the file still holds the items, so none count as removed.
    if (removed > 0 && !save(doc))
        return 0;
    return removed;
}

bool MediaListFile::removeAll()
{
    const QFileInfo info(m_path);
    // exists() follows links and is false for a broken one; isSymLink() catches that case, so the
    // link itself is deleted.
    if (!info.exists() && !info.isSymLink())
        return true;
    ++m_writes;
    return QFile::remove(m_path);
}
