/*
 * Carries a signal out of the restricted context of a signal handler into Qt's event loop. The
 * static handler writes the signal number to one end of a socket pair; a notifier on the other end
 * wakes onReadable(), which emits terminationRequested(). The pair is static because a handler
 * gets no object pointer, so only one watcher may exist at a time.
 */
#include "unixsignalwatcher.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

int UnixSignalWatcher::s_fds[2] = {-1, -1};

namespace {
const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
}

UnixSignalWatcher::UnixSignalWatcher(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, s_fds) != 0) {
        s_fds[0] = s_fds[1] = -1;
        // Without the pair no handler is installed, and the signals keep the action they had.
        return;
    }
    ::fcntl(s_fds[1], F_SETFL, ::fcntl(s_fds[1], F_GETFL) | O_NONBLOCK);
    m_notifier = new QSocketNotifier(s_fds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &UnixSignalWatcher::onReadable);

    struct sigaction action = {};
    action.sa_handler = &UnixSignalWatcher::handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
}

UnixSignalWatcher::~UnixSignalWatcher()
{
    // The default actions return before the descriptors close, so a late signal cannot write to a
    // closed or reused descriptor.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int sig : kSignals)
        ::sigaction(sig, &action, nullptr);
    delete m_notifier;
    for (int& fd : s_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void UnixSignalWatcher::handler(int signalNumber)
{
    // Only async-signal-safe work here: one byte into the pipe.
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (s_fds[1] >= 0) {
        const ssize_t written = ::write(s_fds[1], &byte, 1);
        (void)written;
    }
}

void UnixSignalWatcher::onReadable()
{
    unsigned char byte = 0;
    // One byte per wake-up is enough: the notifier fires again while more bytes wait.
    if (::read(s_fds[0], &byte, 1) == 1)
        emit terminationRequested(byte);
}
