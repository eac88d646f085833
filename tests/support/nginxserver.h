#ifndef REELKIT_NGINXSERVER_H
#define REELKIT_NGINXSERVER_H

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real nginx on loopback, started by a test with a configuration written
// into a temporary folder, and stopped when the object goes away.
//
// Locations every server has (document root: root()):
//   /<file>              static files with byte ranges
//   /auth/<file>         Basic authentication, user "user", password "secret"
//   /slow/<file>         the same files, sent at about 256 KiB/s (limit_rate)
//   /veryslow/<file>     the same files, at about 32 KiB/s
//   /norange/<file>      the same files, byte ranges ignored (always 200, whole file)
//   /redirect/<path>     302 to /<path>
//   /loop                302 to itself, for ever
//   /status/<code>       answers with that status (404, 403, 500, 503) and a small body
// With RTMP on, an application "vod" plays the FLV files of root()
// (rtmp://127.0.0.1:<rtmpPort>/vod/<name>.flv).
class NginxServer
{
public:
    explicit NginxServer(bool withRtmp = false);
    ~NginxServer();

    // extraHttp is added inside the HTTP server block. Returns false (see
    // errorText()) when nginx could not be started.
    bool start(const QString& extraHttp = QString());
    void stop();
    bool isRunning() const;

    QString root() const;            // document root, writable
    quint16 httpPort() const { return m_httpPort; }
    quint16 rtmpPort() const { return m_rtmpPort; }
    QString url(const QString& path) const;      // http://127.0.0.1:port/path
    QString rtmpUrl(const QString& path) const;  // rtmp://127.0.0.1:port/path
    QString errorText() const { return m_error; }

    // Writes a file into the document root (folders created as needed).
    bool writeFile(const QString& relativePath, const QByteArray& content) const;

    // A loopback port where nothing listens, for "server down" cases. The
    // port stays bound (never listening) for the life of the process, so a
    // server started meanwhile by another test can never take it.
    static quint16 deadPort();

private:
    bool m_withRtmp;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_httpPort = 0;
    quint16 m_rtmpPort = 0;
    QString m_error;
};

#endif
