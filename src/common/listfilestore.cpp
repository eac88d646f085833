#include "listfilestore.h"

#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace ListFileStore {

bool save(const QString& path, const QDomDocument& doc, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "error::ParserXML->writeOperateXml->file.open" << path << file.errorString();
        return false;
    }
    if (permissions)
        file.setPermissions(permissions);
    QTextStream out(&file);
    out.setCodec("UTF-8");
    // The encoding named by the document's own declaration wins; documents we
    // create name none, so they are UTF-8.
    doc.save(out, 4);
    out.flush();
    if (out.status() != QTextStream::Ok) {
        file.cancelWriting();
        qWarning().noquote() << "error::ParserXML->writeOperateXml->file.write" << path;
        return false;
    }
    if (!file.commit()) {
        qWarning().noquote() << "error::ParserXML->writeOperateXml->file.write" << path << file.errorString();
        return false;
    }
    return true;
}

static bool taken(const QString& name)
{
    return QFileInfo::exists(name) || QFileInfo(name).isSymLink();
}

QString moveAside(const QString& path)
{
    const QString base = path + QStringLiteral(".bad");
    QString target = base;
    for (int n = 1; taken(target); ++n)
        target = QStringLiteral("%1.%2").arg(base).arg(n);
    if (!QFile::rename(path, target)) {
        qWarning().noquote() << "cannot move the unreadable list aside:" << path;
        return QString();
    }
    qWarning().noquote() << "the unreadable list was kept as" << target;
    return target;
}

} // namespace ListFileStore
