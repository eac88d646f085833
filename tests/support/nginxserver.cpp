/*
 * Writes an nginx configuration into a temporary folder, runs nginx on it as a child process and
 * waits until the loopback ports chosen for it accept a connection. start() picks those ports, and
 * url() and rtmpUrl() build addresses from them, so an address built before start() carries port
 * 0. The document root is a fixed path inside the temporary folder, so writeFile() can fill it
 * before the server runs as well as while it runs. stop() ends the child, and the destructor calls
 * it too.
 */
#include "nginxserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

NginxServer::NginxServer(bool withRtmp)
    : m_withRtmp(withRtmp)
{
}

NginxServer::~NginxServer()
{
    // A destructor's body runs before the members are destroyed, so nginx is told to end while
    // m_dir still holds its configuration, logs and files.
    stop();
}

quint16 NginxServer::deadPort()
{
    // A static local is initialised once, even with several threads calling, so the process keeps
    // a single descriptor and gets the same port each time. A failure is kept as well: 0 is then
    // returned on later calls without another try.
    static const quint16 s_port = []() -> quint16 {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return 0;
        // The zeroed address leaves sin_port at 0, which lets the kernel choose a free port;
        // getsockname() then reads that choice back into the same structure.
        sockaddr_in a {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
            ::close(fd);
            return 0;
        }
        return ntohs(a.sin_port); // the descriptor stays open on purpose
    }();
    return s_port;
}

QString NginxServer::root() const
{
    return m_dir.path() + QStringLiteral("/www");
}

QString NginxServer::url(const QString& path) const
{
    QString p = path;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_httpPort).arg(p);
}

QString NginxServer::rtmpUrl(const QString& path) const
{
    QString p = path;
    if (!p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return QStringLiteral("rtmp://127.0.0.1:%1%2").arg(m_rtmpPort).arg(p);
}

bool NginxServer::writeFile(const QString& relativePath, const QByteArray& content) const
{
    const QString path = root() + QLatin1Char('/') + relativePath;
    // QFile creates no folders, so "pages/og.html" needs www/pages first. The result is not looked
    // at here: a folder that could not be made shows as a failed open() below.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Empty content writes 0 bytes, which equals its size, so creating an empty file counts as
    // success.
    return f.write(content) == content.size();
}

bool NginxServer::isRunning() const
{
    return m_process.state() == QProcess::Running;
}

// Connects within 200 ms and drops the connection when s goes out of scope. No request is sent, so
// true means just that something accepts connections on the port.
static bool portAnswers(quint16 port)
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    return s.waitForConnected(200);
}

// Makes up to five attempts, each with new ports and a rewritten configuration. A port conflict is
// what leads to another attempt; other failures return at once with the reason in m_error.
bool NginxServer::start(const QString& extraHttp)
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    const QString d = m_dir.path();
    QDir().mkpath(root());
    // nginx creates the last folder of each temp path below, such as tmp/body, but not its parent.
    QDir().mkpath(d + QStringLiteral("/tmp"));
    QFile htpasswd(d + QStringLiteral("/htpasswd"));
    if (htpasswd.open(QIODevice::WriteOnly)) {
        htpasswd.write("user:{PLAIN}secret\n");
        htpasswd.close();
    }

    for (int attempt = 0; attempt < 5; ++attempt) {
        // Both probes stay open until both ports are known, so the two
        // servers never get one port (nginx would then share it between
        // HTTP and RTMP, and a request could land on the wrong one).
        QTcpServer httpProbe;
        QTcpServer rtmpProbe;
        // Port 0 asks the system for a free port. Without RTMP the second probe never listens and
        // m_rtmpPort becomes 0.
        if (!httpProbe.listen(QHostAddress::LocalHost, 0) || (m_withRtmp && !rtmpProbe.listen(QHostAddress::LocalHost, 0))) {
            m_error = QStringLiteral("no free port on loopback");
            return false;
        }
        m_httpPort = httpProbe.serverPort();
        m_rtmpPort = m_withRtmp ? rtmpProbe.serverPort() : 0;
        // nginx can bind these ports only once the probes have let go of them.
        httpProbe.close();
        rtmpProbe.close();
        QString conf;
        // nginx accepts load_module only ahead of the configuration's blocks, so this text comes
        // first.
        if (m_withRtmp)
            conf += QStringLiteral("load_module /usr/lib/nginx/modules/ngx_rtmp_module.so;\n");
        // Started as root, nginx would hand its workers to an unprivileged user, who cannot enter
        // a temporary folder that is open to its owner alone.
        if (geteuid() == 0)
            conf += QStringLiteral("user root;\n");
        // With "daemon off" nginx stays in the foreground, so m_process is the server itself and
        // stop() signals the right process. The "break" rewrites map a prefixed address to the
        // plain file while the settings of the prefix stay in force: /slow/a.mp4 sends www/a.mp4
        // at the limited rate. extraHttp is filled in last, so percent signs in it stay as they
        // are.
        conf += QStringLiteral(
            "daemon off;\n"
            "worker_processes 1;\n"
            "pid %1/nginx.pid;\n"
            "error_log %1/error.log warn;\n"
            "events { worker_connections 256; }\n"
            "http {\n"
            "  access_log %1/access.log;\n"
            "  client_body_temp_path %1/tmp/body;\n"
            "  proxy_temp_path %1/tmp/proxy;\n"
            "  fastcgi_temp_path %1/tmp/fastcgi;\n"
            "  uwsgi_temp_path %1/tmp/uwsgi;\n"
            "  scgi_temp_path %1/tmp/scgi;\n"
            "  types { text/html html htm; video/mp4 mp4; video/x-flv flv; video/webm webm;\n"
            "          application/vnd.apple.mpegurl m3u8; video/mp2t ts; audio/mp4 m4a; audio/mpeg mp3;\n"
            "          text/plain txt; }\n"
            "  default_type application/octet-stream;\n"
            "  sendfile off;\n"
            "  server {\n"
            "    listen 127.0.0.1:%2;\n"
            "    server_name localhost;\n"
            "    root %3;\n"
            "    location /auth/ { auth_basic \"Reelkit test\"; auth_basic_user_file %1/htpasswd;\n"
            "                      rewrite ^/auth/(.*)$ /$1 break; }\n"
            "    location /slow/ { limit_rate 256k; rewrite ^/slow/(.*)$ /$1 break; }\n"
            "    location /veryslow/ { limit_rate 32k; rewrite ^/veryslow/(.*)$ /$1 break; }\n"
            "    location /norange/ { max_ranges 0; rewrite ^/norange/(.*)$ /$1 break; }\n"
            "    location /redirect/ { rewrite ^/redirect/(.*)$ /$1 redirect; }\n"
            "    location = /loop { return 302 /loop; }\n"
            "    location = /status/403 { return 403 \"status 403\\n\"; }\n"
            "    location = /status/404 { return 404 \"status 404\\n\"; }\n"
            "    location = /status/500 { return 500 \"status 500\\n\"; }\n"
            "    location = /status/503 { return 503 \"status 503\\n\"; }\n"
            "%4\n"
            "  }\n"
            "}\n")
                    .arg(d)
                    .arg(m_httpPort)
                    .arg(root())
                    .arg(extraHttp);
        if (m_withRtmp) {
            conf += QStringLiteral(
                "rtmp {\n"
                "  server {\n"
                "    listen 127.0.0.1:%1;\n"
                "    application vod { play %2; }\n"
                "  }\n"
                "}\n")
                        .arg(m_rtmpPort)
                        .arg(root());
        }
        QFile cf(d + QStringLiteral("/nginx.conf"));
        if (!cf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            m_error = QStringLiteral("cannot write the configuration");
            return false;
        }
        cf.write(conf.toUtf8());
        cf.close();

        // nginx reports early errors on its error stream; merging the channels lets one readAll()
        // below collect them.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("/usr/sbin/nginx"),
                        {QStringLiteral("-p"), d, QStringLiteral("-c"), d + QStringLiteral("/nginx.conf")});
        // True here means that the program was launched, not that it accepted the configuration or
        // holds its ports; the loop below finds that out.
        if (!m_process.waitForStarted(5000)) {
            m_error = QStringLiteral("nginx did not start: ") + m_process.errorString();
            return false;
        }
        QElapsedTimer t;
        t.start();
        bool up = false;
        while (t.elapsed() < 5000 && m_process.state() == QProcess::Running) {
            if (portAnswers(m_httpPort) && (!m_withRtmp || portAnswers(m_rtmpPort))) {
                up = true;
                break;
            }
            QThread::msleep(20);
        }
        if (up)
            return true;
        // The process must have ended before the next attempt can start it again, and its output
        // is read after that.
        m_process.kill();
        m_process.waitForFinished(2000);
        QFile log(d + QStringLiteral("/error.log"));
        log.open(QIODevice::ReadOnly);
        // The pipe and the log file are joined, so the search below finds a bind failure whichever
        // of the two it was written to.
        m_error = QString::fromUtf8(m_process.readAll() + log.readAll());
        // A port taken between the probe and nginx's bind: try other ports.
        if (!m_error.contains(QLatin1String("Address already in use")))
            return false;
    }
    // Reached when all five attempts met a taken port; m_error holds the text of the last one.
    return false;
}

// Does nothing when the process is not running, so the destructor may follow an explicit stop(). A
// server that ignores the request for five seconds is killed.
void NginxServer::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate(); // SIGTERM: fast shutdown
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}
