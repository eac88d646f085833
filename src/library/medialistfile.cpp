#include "medialistfile.h"

#include "listfilestore.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace {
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
    if (filePath.isEmpty())
        return false;
    for (const QChar c : filePath) {
        const ushort u = c.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0a && u != 0x0d)
            return false;
        if (u == 0xfffe || u == 0xffff)
            return false;
    }
    // Unpaired surrogates cannot be written as UTF-8 either.
    return QString::fromUtf8(filePath.toUtf8()) == filePath;
}

MediaListFile::ReadResult MediaListFile::read(QDomDocument* doc) const
{
    if (!QFileInfo::exists(m_path))
        return ReadResult::Missing;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "media list: cannot read" << m_path << file.errorString();
        return ReadResult::Unreadable;
    }
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        qWarning() << "media list: cannot read" << m_path << file.errorString();
        return ReadResult::Unreadable;
    }
    file.close();
    if (content.trimmed().isEmpty())
        return ReadResult::Blank;
    QString error;
    int line = 0, column = 0;
    if (!doc->setContent(content, false, &error, &line, &column) || doc->documentElement().isNull()) {
        qWarning() << "media list: cannot parse" << m_path << "at" << line << column << error;
        return ReadResult::Unparsable;
    }
    return ReadResult::Parsed;
}

bool MediaListFile::moveAside() const
{
    return !ListFileStore::moveAside(m_path).isEmpty();
}

bool MediaListFile::save(const QDomDocument& doc) const
{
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
    default:
        return entries;
    }

    bool dropped = false;
    const QDomElement root = doc.documentElement();
    QDomElement element = root.firstChildElement();
    while (!element.isNull()) {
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
    if (dropped)
        save(doc);
    return entries;
}

bool MediaListFile::append(const QString& filePath, const QString& url)
{
    if (!canStore(filePath) || (m_withUrl && !url.isEmpty() && !canStore(url))) {
        qWarning() << "media list: this path cannot be listed:" << filePath;
        return false;
    }
    QDomDocument doc;
    switch (read(&doc)) {
    case ReadResult::Parsed:
        break;
    case ReadResult::Unreadable:
        return false;
    case ReadResult::Unparsable:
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
        doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0'")));
        doc.appendChild(doc.createElement(kRoot));
    }
    QDomElement item = doc.createElement(kItem);
    item.setAttribute(kFilePath, filePath);
    if (m_withUrl)
        item.setAttribute(kUrl, url);
    doc.documentElement().appendChild(item);
    return save(doc);
}
