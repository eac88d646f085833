// One running program per user data folder: the first start holds a lock and
// listens on a local socket in the user's runtime folder; a second start asks
// it to come forward and ends, so that two processes never write the same
// list files.
#ifndef REELKIT_SINGLEINSTANCE_H
#define REELKIT_SINGLEINSTANCE_H

#include <QObject>
#include <QString>

class QLocalServer;
class QLockFile;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    // key names the instance (see defaultKey()).
    explicit SingleInstance(const QString& key, QObject* parent = nullptr);
    ~SingleInstance() override;

    enum class Outcome {
        NotStarted,
        Running,        // this process is the running instance
        OtherAnswered,  // another instance runs and was asked to come forward
        OtherSilent     // a lock is held, and nobody answers on the socket
    };

    // True when this process is now the running instance; false when another
    // one runs (outcome() tells whether it answered). A lock whose contents
    // cannot be read (empty, cut short, garbage) is stale when no running
    // instance answers on the local socket: it is removed and taken.
    bool start();
    Outcome outcome() const { return m_outcome; }

    // The key of this user's program: its data folder, where the list files
    // are (one running program per data folder); keyFor(AppPaths::dataDir()).
    static QString defaultKey();
    // The key of a data folder: the same for every path that reaches it
    // (through links or a second mount).
    static QString keyFor(const QString& dataDir);

    // Tests shorten how long a start waits for a running instance to answer
    // (milliseconds; 0 restores the default).
    static void setAnswerWaitForTesting(int msec);
    QString socketPath() const { return m_base + QStringLiteral(".sock"); }
    QString lockPath() const { return m_base + QStringLiteral(".lock"); }

signals:
    // A second start asked for the running program.
    void activationRequested();

private:
    bool notifyRunning(int msec);
    void onNewConnection();

    QString m_base;
    QLockFile* m_lock = nullptr;
    QLocalServer* m_server = nullptr;
    Outcome m_outcome = Outcome::NotStarted;
};

#endif
