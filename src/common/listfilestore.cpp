#include "listfilestore.h"

#include "ownedfile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDebug>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>
#include <QXmlStreamReader>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ListFileStore {

namespace {

QMutex s_handlerLock;
std::function<void(const QString&)> s_handler;
std::atomic<bool> s_reported{false};

// The lists found unreadable or set aside: told once each per run.
QMutex s_readLock;
std::function<void(const QString&, const QString&)> s_readHandler;
QHash<QString, QString> s_readPending; // path -> where it was set aside (empty: unreadable)
QSet<QString> s_readTold;

// The lists whose change was refused for their size: told once each per run.
QMutex s_tooLargeLock;
std::function<void(const QString&)> s_tooLargeHandler;
QSet<QString> s_tooLargeTold;

// Calls the handler kept in slot (read under lock) on the main thread, from
// its event loop: the writer may be a background thread, or a caller in the
// middle of its own work.
void tellOnMainThread(QMutex* lock, const std::function<void(const QString&)>* slot, const QString& path)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, [lock, slot, path]() {
        std::function<void(const QString&)> handler;
        {
            QMutexLocker locker(lock);
            handler = *slot;
        }
        if (handler)
            handler(path);
    }, Qt::QueuedConnection);
}

bool isXmlChar(uint u)
{
    return u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD)
        || (u >= 0x10000 && u <= 0x10FFFF);
}

// Calls f for every node below root, in document order, without recursion
// (attributes are not nodes of this walk).
template <typename F>
void forEachNode(const QDomNode& root, F f)
{
    QDomNode n = root.firstChild();
    while (!n.isNull()) {
        f(n);
        QDomNode next = n.firstChild();
        if (next.isNull()) {
            QDomNode up = n;
            while (!up.isNull() && up != root && up.nextSibling().isNull())
                up = up.parentNode();
            if (up.isNull() || up == root)
                return;
            next = up.nextSibling();
        }
        n = next;
    }
}

// Whether any attribute value or character data of the document holds a
// character XML 1.0 cannot carry; with clean set, such text is cleaned.
bool holdsForeignText(const QDomDocument& doc, bool clean)
{
    bool found = false;
    forEachNode(doc, [&](QDomNode n) {
        if (n.isElement()) {
            const QDomNamedNodeMap attributes = n.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                QDomAttr a = attributes.item(i).toAttr();
                if (!isXmlText(a.value())) {
                    found = true;
                    if (clean)
                        a.setValue(xmlText(a.value()));
                }
            }
        } else if (n.isCharacterData()) {
            QDomCharacterData d = n.toCharacterData();
            if (!isXmlText(d.data())) {
                found = true;
                if (clean)
                    d.setData(xmlText(d.data()));
            }
        } else if (n.isProcessingInstruction()) {
            QDomProcessingInstruction p = n.toProcessingInstruction();
            if (!isXmlText(p.data())) {
                found = true;
                if (clean)
                    p.setData(xmlText(p.data()));
            }
        }
    });
    return found;
}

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

QString xmlText(const QString& text)
{
    if (isXmlText(text))
        return text;
    QString out;
    out.reserve(text.size());
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            out.append(c);
            out.append(text.at(++i));
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode()))
            continue;
        out.append(c);
    }
    return out;
}

bool isXmlText(const QString& text)
{
    const int n = text.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !isXmlChar(c.unicode()))
            return false;
    }
    return true;
}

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
    // Opened without blocking (a FIFO would wait for a writer for ever), and
    // judged by what was opened, not by the name.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        // No such file (also when a folder on the way is missing or a file).
        if ((e == ENOENT || e == ENOTDIR) && !QFileInfo(path).isSymLink())
            return ReadResult::Missing;
        if (e == ENXIO) {
            // A socket, or a device without its driver.
            if (error)
                *error = QStringLiteral("not a regular file");
            reportReadProblem(path);
            return ReadResult::NotRegular;
        }
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(e));
        reportReadProblem(path);
        return ReadResult::Unreadable;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (error)
            *error = QStringLiteral("not a regular file");
        reportReadProblem(path);
        return ReadResult::NotRegular;
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        reportReadProblem(path);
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
        reportReadProblem(path);
        return ReadResult::Unreadable;
    }
    return parse(content, doc, error);
}

bool save(const QString& path, const QDomDocument& given, QFileDevice::Permissions permissions)
{
    // One rule for text from outside, whichever writer brought it: the list
    // must always read back. The caller's document is left as it is.
    QDomDocument doc = given;
    if (holdsForeignText(given, false)) {
        qWarning().noquote() << "list file: characters XML cannot carry left out of" << path;
        doc = given.cloneNode(true).toDocument();
        holdsForeignText(doc, true);
    }
    // The whole document is made first: a list its reader would refuse is
    // never written, so the file keeps its last good content.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QTextStream out(&buffer);
        out.setCodec("UTF-8");
        // The encoding named by the document's own declaration wins; documents
        // we create name none, so they are UTF-8.
        doc.save(out, 4);
        out.flush();
        if (out.status() != QTextStream::Ok) {
            qWarning().noquote() << "cannot write the list file" << path;
            reportWriteFailure(path);
            return false;
        }
    }
    if (bytes.size() > kMaxBytes) {
        qWarning().noquote() << "list file: not written, it would be larger than" << kMaxBytes << "bytes:" << path;
        reportTooLarge(path);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning().noquote() << "error::ParserXML->writeOperateXml->file.open" << path << file.errorString();
        reportWriteFailure(path);
        return false;
    }
    if (permissions)
        file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        qWarning().noquote() << "cannot write the list file" << path << file.errorString();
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

QString moveAside(const QString& path)
{
    const QString base = path + QStringLiteral(".bad");
    // Never over an earlier set-aside copy, nor through a link at its name.
    const QString target = OwnedFile::moveToFreeName(
        path, [&base](int n) { return n == 0 ? base : QStringLiteral("%1.%2").arg(base).arg(n); });
    if (target.isEmpty()) {
        qWarning().noquote() << "cannot move the unreadable list aside:" << path;
        return QString();
    }
    qWarning().noquote() << "the unreadable list was kept as" << target;
    reportReadProblem(path, target);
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
    tellOnMainThread(&s_handlerLock, &s_handler, path);
}

void resetWriteFailureReportForTesting()
{
    s_reported = false;
}

void setTooLargeHandler(std::function<void(const QString& path)> handler)
{
    QMutexLocker lock(&s_tooLargeLock);
    s_tooLargeHandler = std::move(handler);
}

void reportTooLarge(const QString& path)
{
    {
        QMutexLocker lock(&s_tooLargeLock);
        if (s_tooLargeTold.contains(path))
            return;
        s_tooLargeTold.insert(path);
    }
    tellOnMainThread(&s_tooLargeLock, &s_tooLargeHandler, path);
}

void resetTooLargeReportsForTesting()
{
    QMutexLocker lock(&s_tooLargeLock);
    s_tooLargeTold.clear();
}

void setReadProblemHandler(std::function<void(const QString&, const QString&)> handler)
{
    QMutexLocker lock(&s_readLock);
    s_readHandler = std::move(handler);
}

void reportReadProblem(const QString& path, const QString& setAside)
{
    bool schedule = false;
    {
        QMutexLocker lock(&s_readLock);
        if (s_readTold.contains(path))
            return;
        schedule = !s_readPending.contains(path);
        // Set aside says more than unreadable: it wins while both wait.
        if (schedule || !setAside.isEmpty())
            s_readPending.insert(path, setAside);
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!schedule || !app)
        return;
    // Told from the main thread's event loop, once the reader is done.
    QMetaObject::invokeMethod(app, [path]() {
        QString aside;
        std::function<void(const QString&, const QString&)> handler;
        {
            QMutexLocker lock(&s_readLock);
            const auto it = s_readPending.find(path);
            if (it == s_readPending.end())
                return;
            aside = it.value();
            s_readPending.erase(it);
            s_readTold.insert(path);
            handler = s_readHandler;
        }
        if (handler)
            handler(path, aside);
    }, Qt::QueuedConnection);
}

void resetReadProblemReportsForTesting()
{
    QMutexLocker lock(&s_readLock);
    s_readPending.clear();
    s_readTold.clear();
}

} // namespace ListFileStore
