#include "listfilestore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamReader>

#include <atomic>

namespace ListFileStore {

namespace {

QMutex s_handlerLock;
std::function<void(const QString&)> s_handler;
std::atomic<bool> s_reported{false};

// Walks the document without recursion: its depth, and whether it is well
// formed as far as the walk went (the parser decides the rest).
ReadResult checkShape(const QByteArray& content, QString* error)
{
    QXmlStreamReader reader(content);
    int depth = 0;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::StartElement) {
            if (++depth > kMaxDepth) {
                if (error)
                    *error = QStringLiteral("elements nested deeper than %1").arg(kMaxDepth);
                return ReadResult::TooDeep;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        } else if (t == QXmlStreamReader::DTD) {
            // Entities could expand into anything: our lists never declare any.
            if (error)
                *error = QStringLiteral("a document type declaration");
            return ReadResult::Unparsable;
        }
    }
    if (reader.hasError()) {
        if (error)
            *error = reader.errorString();
        return ReadResult::Unparsable;
    }
    return ReadResult::Parsed;
}

} // namespace

ReadResult parse(const QByteArray& content, QDomDocument* doc, QString* error)
{
    if (content.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
        return ReadResult::TooLarge;
    }
    if (content.trimmed().isEmpty())
        return ReadResult::Blank;
    const ReadResult shape = checkShape(content, error);
    if (shape != ReadResult::Parsed)
        return shape;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc->setContent(content, false, &message, &line, &column) || doc->documentElement().isNull()) {
        if (error)
            *error = QStringLiteral("%1 at %2:%3").arg(message).arg(line).arg(column);
        return ReadResult::Unparsable;
    }
    return ReadResult::Parsed;
}

ReadResult read(const QString& path, QDomDocument* doc, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return ReadResult::Missing;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return ReadResult::Unreadable;
    }
    // The size of what is open, not of the name: a list that grows meanwhile
    // is still cut at the limit.
    if (file.size() > kMaxBytes) {
        if (error)
            *error = QStringLiteral("larger than %1 bytes").arg(kMaxBytes);
        return ReadResult::TooLarge;
    }
    const QByteArray content = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return ReadResult::Unreadable;
    }
    return parse(content, doc, error);
}

bool save(const QString& path, const QDomDocument& doc, QFileDevice::Permissions permissions)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "error::ParserXML->writeOperateXml->file.open" << path << file.errorString();
        reportWriteFailure(path);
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
        qWarning().noquote() << "cannot write the list file" << path;
        reportWriteFailure(path);
        return false;
    }
    if (!file.commit()) {
        qWarning().noquote() << "cannot write the list file" << path << file.errorString();
        reportWriteFailure(path);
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

void setWriteFailureHandler(std::function<void(const QString& path)> handler)
{
    QMutexLocker lock(&s_handlerLock);
    s_handler = std::move(handler);
}

void reportWriteFailure(const QString& path)
{
    if (s_reported.exchange(true))
        return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Told on the main thread, from its event loop: the writer may be a
    // background thread, or a caller in the middle of its own work.
    QMetaObject::invokeMethod(app, [path]() {
        std::function<void(const QString&)> handler;
        {
            QMutexLocker lock(&s_handlerLock);
            handler = s_handler;
        }
        if (handler)
            handler(path);
    }, Qt::QueuedConnection);
}

void resetWriteFailureReportForTesting()
{
    s_reported = false;
}

} // namespace ListFileStore
