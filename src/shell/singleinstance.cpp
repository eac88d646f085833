#include "singleinstance.h"

#include "apppaths.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {
const QByteArray kShowRequest = "show\n";
// How long a start asks a running instance before giving up on it.
const int kAnswerWaitMs = 5000;
int s_answerWaitMs = kAnswerWaitMs;
}

void SingleInstance::setAnswerWaitForTesting(int msec)
{
    s_answerWaitMs = msec > 0 ? msec : kAnswerWaitMs;
}

SingleInstance::SingleInstance(const QString& key, QObject* parent)
    : QObject(parent)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    m_base = dir + QStringLiteral("/reelkit-%1-%2").arg(::getuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    delete m_lock;
}

QString SingleInstance::defaultKey()
{
    return keyFor(AppPaths::dataDir());
}

QString SingleInstance::keyFor(const QString& dataDir)
{
    // The folder itself, however it is reached: a link in the path, a second
    // mount of the same folder. Its device and inode say which folder it is;
    // without them, its canonical path does.
    struct stat st;
    if (::stat(QFile::encodeName(dataDir).constData(), &st) == 0 && S_ISDIR(st.st_mode))
        return QStringLiteral("folder:%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    const QString canonical = QDir(dataDir).canonicalPath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(dataDir).absolutePath()) : canonical;
}

bool SingleInstance::start()
{
    m_lock = new QLockFile(lockPath());
    // Held for the whole run; only a lock whose process is gone is stale.
    m_lock->setStaleLockTime(0);
    for (int attempt = 0;; ++attempt) {
        if (m_lock->tryLock(0))
            break;
        if (m_lock->error() != QLockFile::LockFailedError) {
            // The folder cannot hold a lock: run without the guard rather than not at all.
            qWarning("single instance: cannot create %s", qPrintable(lockPath()));
            m_outcome = Outcome::Running;
            return true;
        }
        qint64 pid = 0;
        QString host;
        QString app;
        // A lock that names nobody (left empty or cut short by a crash or a
        // full disk) cannot tell whether its owner lives: only the socket can.
        const bool readable = m_lock->getLockInfo(&pid, &host, &app);
        if (notifyRunning(s_answerWaitMs)) {
            m_outcome = Outcome::OtherAnswered;
            return false;
        }
        if (!readable && attempt == 0) {
            qWarning("single instance: removing the unreadable lock %s that nobody answers for",
                     qPrintable(lockPath()));
            m_lock->removeStaleLockFile();
            continue;
        }
        m_outcome = Outcome::OtherSilent;
        return false;
    }
    m_outcome = Outcome::Running;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        qWarning("single instance: cannot listen on %s: %s", qPrintable(socketPath()),
                 qPrintable(m_server->errorString()));
        return true;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    return true;
}

bool SingleInstance::notifyRunning(int msec)
{
    // The running program may still be starting: try for a few seconds.
    QDeadlineTimer deadline(msec);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(socketPath());
        if (socket.waitForConnected(500)) {
            socket.write(kShowRequest);
            const bool sent = socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(100);
    }
    return false;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            // Only the one request is understood; anything else is dropped.
            const QByteArray data = socket->read(64);
            if (data.startsWith(kShowRequest.trimmed()))
                emit activationRequested();
            socket->disconnectFromServer();
        });
    }
}
