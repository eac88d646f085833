// Fixtures of the media library tests: a folder holding a one-second clip and
// copies of it, and the items of a list file as they stand in the file.
#ifndef REELKIT_LIBRARYFIXTURES_H
#define REELKIT_LIBRARYFIXTURES_H

#include "mediafixtures.h"
#include "medialistfile.h"
#include "testenv.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QtTest>

// A folder under the test home with clip.mp4, one second long, in it.
class ClipFolder
{
public:
    // Makes the clip; false when the folder or the clip could not be made.
    bool make()
    {
        if (!m_dir.isValid())
            return false;
        m_clip = m_dir.filePath(QStringLiteral("clip.mp4"));
        return MediaFixtures::makeVideo(m_clip, 1.0);
    }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    const QString& clip() const { return m_clip; }
    // A copy of the clip under name, in a folder of the running test
    // function; a copy made before is kept as it is.
    QString copyForTest(const QString& name) const
    {
        const QString path = m_dir.filePath(QStringLiteral("%1/%2").arg(QTest::currentTestFunction(), name));
        QDir().mkpath(QFileInfo(path).path());
        if (!QFile::exists(path))
            QFile::copy(m_clip, path);
        return path;
    }

private:
    QTemporaryDir m_dir{TestEnv::home() + QStringLiteral("/media-XXXXXX")};
    QString m_clip;
};

namespace LibraryFixtures {

// The items of a library list file, read as written (without the start-up
// load's pruning); empty when the file is missing or not a document.
inline QList<MediaListEntry> listedItems(const QString& listFile)
{
    QList<MediaListEntry> items;
    QDomDocument doc;
    QFile f(listFile);
    if (!f.open(QIODevice::ReadOnly) || !doc.setContent(&f))
        return items;
    for (QDomElement e = doc.documentElement().firstChildElement(QStringLiteral("item")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("item")))
        items << MediaListEntry{e.attribute(QStringLiteral("filepath")), e.attribute(QStringLiteral("url"))};
    return items;
}

} // namespace LibraryFixtures

#endif
