// Turns the termination signals (SIGTERM, SIGINT, SIGHUP) into a Qt signal on
// the GUI thread, so that the program can save before it ends.
#ifndef REELKIT_UNIXSIGNALWATCHER_H
#define REELKIT_UNIXSIGNALWATCHER_H

#include <QObject>

class QSocketNotifier;

class UnixSignalWatcher : public QObject
{
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

signals:
    void terminationRequested(int signalNumber);

private:
    static void handler(int signalNumber);
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
    static int s_fds[2];
};

#endif
