// A misbehaving HTTP server on loopback, for what nginx will not do: it
// answers every GET with the whole file (200, ranges ignored) but drops the
// connection after the same number of bytes every time. HEAD gets the
// headers only. It runs on a thread of its own until the object goes away,
// and counts the requests it answered.
#ifndef REELKIT_DROPPINGSERVER_H
#define REELKIT_DROPPINGSERVER_H

#include <QByteArray>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

class DroppingServer
{
public:
    // content: the file; dropAfter: bytes of the body sent before each drop.
    DroppingServer(const QByteArray& content, qint64 dropAfter)
        : m_content(content)
        , m_dropAfter(dropAfter)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int one = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr;
        std::memset(&addr, 0, sizeof addr);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(m_listen, 16) == 0) {
            socklen_t len = sizeof addr;
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
            m_port = ntohs(addr.sin_port);
            m_thread = std::thread([this]() { serve(); });
        }
    }

    ~DroppingServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_listen >= 0)
            ::close(m_listen);
    }

    bool isListening() const { return m_port != 0; }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
    }
    int getRequests() const { return m_gets.load(); }
    int rangedRequests() const { return m_ranged.load(); }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            answer(fd);
            ::close(fd);
        }
    }

    void answer(int fd)
    {
        QByteArray request;
        char buffer[4096];
        while (!request.contains("\r\n\r\n") && request.size() < 65536 && !m_stop) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return;
            request.append(buffer, int(n));
        }
        const bool head = request.startsWith("HEAD ");
        if (!head) {
            ++m_gets;
            if (request.toLower().contains("\r\nrange:"))
                ++m_ranged;
        }
        const QByteArray headers = "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: "
            + QByteArray::number(m_content.size()) + "\r\nConnection: close\r\n\r\n";
        sendAll(fd, headers.constData(), headers.size());
        if (!head)
            sendAll(fd, m_content.constData(), int(qMin<qint64>(m_dropAfter, m_content.size())));
        ::shutdown(fd, SHUT_RDWR);
    }

    static void sendAll(int fd, const char* data, int size)
    {
        while (size > 0) {
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            data += n;
            size -= int(n);
        }
    }

    QByteArray m_content;
    qint64 m_dropAfter;
    int m_listen = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_gets{0};
    std::atomic<int> m_ranged{0};
    std::thread m_thread;
};

#endif
