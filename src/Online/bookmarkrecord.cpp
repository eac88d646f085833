#include "bookmarkrecord.h"

#include "appsettings.h"
#include "apppaths.h"
#include "listfilestore.h"

#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>

namespace {
const QString kRoot = QStringLiteral("List");
const QString kItem = QStringLiteral("item");
const QString kUrl = QStringLiteral("url");
const QString kTitle = QStringLiteral("title");
const QString kIcon = QStringLiteral("icon");
}

BookmarkRecord::BookmarkRecord(QString path)
    : m_path(std::move(path))
{
    ReadDataFromFile();
}

void BookmarkRecord::ReadDataFromFile()
{
    m_list.clear();
    m_beyond.clear();
    m_read = 0;
    m_removed = 0;
    QDomDocument doc;
    QString error;
    const ListFileStore::ReadResult r = ListFileStore::read(m_path, &doc, &error);
    if (r == ListFileStore::ReadResult::Missing || r == ListFileStore::ReadResult::Blank) {
        m_state = State::Missing;
        return;
    }
    if (r == ListFileStore::ReadResult::Unreadable) {
        qWarning() << "favourite sites: cannot read" << m_path << error;
        m_state = State::Unreadable;
        return;
    }
    if (ListFileStore::isDamaged(r)) {
        qWarning() << "favourite sites: cannot parse" << m_path << error;
        m_setAside = ListFileStore::moveAside(m_path);
        // When even the rename fails, the file is kept and never overwritten.
        m_state = m_setAside.isEmpty() ? State::Unreadable : State::SetAside;
        return;
    }
    m_state = State::Read;
    // The root's own name plays no part; only its "item" children are sites.
    for (QDomElement e = doc.documentElement().firstChildElement(kItem); !e.isNull(); e = e.nextSiblingElement(kItem)) {
        const tagBookmarkInfo info{e.attribute(kUrl), e.attribute(kTitle), e.attribute(kIcon)};
        (m_list.size() < kMaxSites ? m_list : m_beyond).append(info);
    }
    m_read = m_list.size() + m_beyond.size();
    if (!m_beyond.isEmpty())
        qWarning() << "favourite sites:" << m_beyond.size() << "sites past the first" << kMaxSites << "are not shown";
}

bool BookmarkRecord::SaveToPath()
{
    if (m_state == State::Unreadable) {
        qWarning() << "favourite sites: the unreadable list is left as it is:" << m_path;
        return false;
    }
    // A good list is never replaced by a shorter one unless the user removed
    // sites from it.
    if (m_list.size() + m_beyond.size() < m_read - m_removed) {
        qWarning() << "favourite sites: not written, it would lose sites:" << m_path;
        return false;
    }
    QDomDocument doc;
    QDomElement root = doc.createElement(kRoot);
    doc.appendChild(root);
    for (const tagBookmarkInfo& info : m_list + m_beyond) {
        QDomElement item = doc.createElement(kItem);
        item.setAttribute(kUrl, info.url);
        item.setAttribute(kTitle, info.title);
        item.setAttribute(kIcon, info.icon);
        root.appendChild(item);
    }
    return ListFileStore::save(m_path, doc);
}

int BookmarkRecord::GetBookmarkListCount() const
{
    return m_list.size();
}

tagBookmarkInfo BookmarkRecord::GetBookmarkInfo(int index) const
{
    if (index < 0 || index >= m_list.size())
        return tagBookmarkInfo();
    return m_list.at(index);
}

bool BookmarkRecord::AddBookmark(tagBookmarkInfo info)
{
    if (isFull()) {
        qWarning() << "favourite sites: the list is full, not added:" << info.url;
        return false;
    }
    // Titles and addresses come from pages and from typing: kept as XML can
    // carry them. A picture path is never changed: one XML cannot carry is
    // not stored (the tile shows the fallback picture).
    info.title = boundedTitle(ListFileStore::xmlText(info.title));
    info.url = ListFileStore::xmlText(info.url);
    if (!ListFileStore::isXmlText(info.icon))
        info.icon.clear();
    m_list.append(std::move(info));
    return SaveToPath();
}

QString BookmarkRecord::boundedTitle(const QString& title)
{
    if (title.size() <= kMaxTitleLength)
        return title;
    int end = 0;
    for (int n = 0; n < kMaxTitleLength && end < title.size(); ++n) {
        const bool pair = title.at(end).isHighSurrogate() && end + 1 < title.size() && title.at(end + 1).isLowSurrogate();
        end += pair ? 2 : 1;
    }
    return title.left(end);
}

bool BookmarkRecord::DeleteBookmark(int index)
{
    if (index < 0 || index >= m_list.size())
        return false;
    const QString icon = m_list.at(index).icon;
    m_list.removeAt(index);
    ++m_removed;
    if (!SaveToPath())
        return false;
    dropUnusedPicture(icon);
    return true;
}

void BookmarkRecord::dropUnusedPicture(const QString& icon) const
{
    if (icon.isEmpty())
        return;
    for (const tagBookmarkInfo& other : m_list + m_beyond) {
        if (other.icon == icon)
            return;
    }
    // Only a picture the program saved for a site: one in the data folder's
    // picture folder (a shipped one, or anything else, stays).
    const QFileInfo info(icon);
    const QString own = QDir(AppPaths::dataPath(QStringLiteral("/image/urlicon"))).canonicalPath();
    if (own.isEmpty() || QDir(info.absolutePath()).canonicalPath() != own)
        return;
    if (!info.exists() && !info.isSymLink())
        return;
    if (!QFile::remove(icon))
        qWarning() << "favourite sites: cannot delete the picture" << icon;
}

bool BookmarkRecord::DeleteBookmark(const tagBookmarkInfo& info)
{
    return DeleteBookmark(m_list.indexOf(info));
}

QList<tagBookmarkInfo> BookmarkRecord::WriteDefaults(const QString& path)
{
    BookmarkRecord record(path);
    QList<tagBookmarkInfo> written;
    const auto sites = AppSettings::defaultFavouriteSites();
    for (const auto& site : sites) {
        const tagBookmarkInfo info{site.second, site.first,
                                   AppPaths::resource(QStringLiteral("/image/urlicon/web_icon_") + site.first + QStringLiteral(".png"))};
        record.m_list.append(info);
        written.append(info);
    }
    // One write for the ten sites instead of one per site.
    record.SaveToPath();
    return written;
}
