// One running program per user and bundle: the first start holds a lock and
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

    // True when this process is now the running instance; false when another
    // one runs (it has been asked to come forward).
    bool start();

    // The key of this bundle: its resources folder, where the list files are.
    static QString defaultKey();
    QString socketPath() const { return m_base + QStringLiteral(".sock"); }
    QString lockPath() const { return m_base + QStringLiteral(".lock"); }

signals:
    // A second start asked for the running program.
    void activationRequested();

private:
    bool notifyRunning();
    void onNewConnection();

    QString m_base;
    QLockFile* m_lock = nullptr;
    QLocalServer* m_server = nullptr;
};

#endif
