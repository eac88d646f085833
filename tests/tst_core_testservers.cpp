// The loopback servers and media fixtures the other tests stand on.
#include "mediafixtures.h"
#include "nginxserver.h"
#include "testenv.h"

#include <QTcpSocket>

// Tries out the local servers and generated clips against known answers, so that a fault in them
// shows here and not as a puzzling failure elsewhere. The HTTP test sends hand-written requests
// through rawGet and looks at the raw reply, with no HTTP client in between that could follow
// redirects or retry. The other two check that the RTMP port accepts a connection and that the
// clips hold the expected streams.
class TestServersTest : public QObject
{
    Q_OBJECT
private slots:
    void httpServesRangesAndAuth();
    void rtmpServerStarts();
    void ffmpegMakesMedia();
};

static QByteArray rawGet(quint16 port, const QByteArray& path, const QByteArray& extra = QByteArray())
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(2000))
        return QByteArray();
    s.write("GET " + path + " HTTP/1.0\r\nHost: localhost\r\n" + extra + "\r\n");
    QByteArray all;
    while (s.waitForReadyRead(2000))
        all += s.readAll();
    return all;
}

void TestServersTest::httpServesRangesAndAuth()
{
    NginxServer server;
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(server.writeFile(QStringLiteral("a.bin"), MediaFixtures::patternBytes(1000)));
    const QByteArray whole = rawGet(server.httpPort(), "/a.bin");
    QVERIFY(whole.startsWith("HTTP/1.1 200"));
    const QByteArray part = rawGet(server.httpPort(), "/a.bin", "Range: bytes=100-\r\n");
    QVERIFY(part.startsWith("HTTP/1.1 206"));
    // "bytes=100-" runs to the end, so the body is the last 900 of 1000 bytes; endsWith skips the
    // headers.
    QVERIFY(part.endsWith(MediaFixtures::patternBytes(1000).mid(100)));
    QVERIFY(rawGet(server.httpPort(), "/norange/a.bin", "Range: bytes=100-\r\n").startsWith("HTTP/1.1 200"));
    QVERIFY(rawGet(server.httpPort(), "/auth/a.bin").startsWith("HTTP/1.1 401"));
    QVERIFY(rawGet(server.httpPort(), "/auth/a.bin", "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n").startsWith("HTTP/1.1 200"));
    QVERIFY(rawGet(server.httpPort(), "/status/503").startsWith("HTTP/1.1 503"));
    QVERIFY(rawGet(server.httpPort(), "/redirect/a.bin").startsWith("HTTP/1.1 302"));
}

void TestServersTest::rtmpServerStarts()
{
    NginxServer server(true);
    QVERIFY2(server.start(), qPrintable(server.errorText()));
    QVERIFY(server.rtmpPort() != 0);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.rtmpPort());
    QVERIFY(s.waitForConnected(2000));
}

void TestServersTest::ffmpegMakesMedia()
{
    const QString dir = TestEnv::home() + QStringLiteral("/media");
    QVERIFY(MediaFixtures::makeVideo(dir + QStringLiteral("/a.mp4"), 1.0));
    QVERIFY(MediaFixtures::makeVideoOnly(dir + QStringLiteral("/v.flv"), 1.0));
    QVERIFY(MediaFixtures::makeAudioOnly(dir + QStringLiteral("/s.m4a"), 1.0));
    QCOMPARE(MediaFixtures::probeStreams(dir + QStringLiteral("/a.mp4")), (QStringList{"video", "audio"}));
    QCOMPARE(MediaFixtures::probeStreams(dir + QStringLiteral("/v.flv")), QStringList{"video"});
    // Streams consist of whole frames, so the length is rarely exactly one second.
    QVERIFY(qAbs(MediaFixtures::probeDuration(dir + QStringLiteral("/a.mp4")) - 1.0) < 0.2);
}

REELKIT_TEST_MAIN_CORE(TestServersTest)
#include "tst_core_testservers.moc"
