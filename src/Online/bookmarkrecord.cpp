#include "bookmarkrecord.h"

#include "appsettings.h"
#include "apppaths.h"
#include "listfilestore.h"

#include <QDebug>
#include <QDomDocument>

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
    for (QDomElement e = doc.documentElement().firstChildElement(kItem); !e.isNull(); e = e.nextSiblingElement(kItem))
        m_list.append({e.attribute(kUrl), e.attribute(kTitle), e.attribute(kIcon)});
}

bool BookmarkRecord::SaveToPath()
{
    if (m_state == State::Unreadable) {
        qWarning() << "favourite sites: the unreadable list is left as it is:" << m_path;
        return false;
    }
    QDomDocument doc;
    QDomElement root = doc.createElement(kRoot);
    doc.appendChild(root);
    for (const tagBookmarkInfo& info : qAsConst(m_list)) {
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
    m_list.append(std::move(info));
    return SaveToPath();
}

bool BookmarkRecord::DeleteBookmark(int index)
{
    if (index < 0 || index >= m_list.size())
        return false;
    m_list.removeAt(index);
    return SaveToPath();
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
