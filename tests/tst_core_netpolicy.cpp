// The network policy shared by the analysis and the transfers: what a request
// carries and where it may go (against a real nginx on loopback), the system
// proxy, which site a login belongs to and where it may be sent, and the
// waits between failed tries.
#include "netpolicy.h"
#include "nginxserver.h"
#include "testenv.h"

#include <curl/curl.h>

#include <memory>

namespace {

// Checks the request policy with real curl transfers to a loopback nginx, and the rules for sites,
// logins and waits by direct calls. fetch() makes a curl handle for one request, lets netpolicy
// set it up, adds a time limit and a body collector, and returns curl's code, the HTTP status and
// the body together. The server starts once with the answers from serverExtras(), and requests()
// and systemProxy() share it. The other tests need no transfer.
struct Fetched {
    CURLcode code = CURLE_OK;
    // Stays 0 when no response arrived at all.
    long status = 0;
    QByteArray body;
};

// curl may deliver a body in several parts without a closing zero byte, so each part is appended
// by length. Returning a different count from the one given would make curl stop with a write
// error.
size_t collect(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, int(size * count));
    return size * count;
}

Fetched fetch(const QString& url, netpolicy::Redirects redirects)
{
    Fetched f;
    // The handle is freed on every way out of the function; for a null one the deleter is not
    // called.
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        f.code = CURLE_FAILED_INIT;
        return f;
    }
    const QByteArray address = url.toUtf8();
    // The policy comes first: a later setopt replaces an earlier one, so the limit and the
    // collector below hold whatever the policy set.
    netpolicy::applyRequestPolicy(curl.get(), address.constData(), redirects);
    // The value must be a long, because curl_easy_setopt is variadic and reads it as one.
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &f.body);
    f.code = curl_easy_perform(curl.get());
    // Asked after a failure too: a refused redirection still has the 302 that led to it, and the
    // rows check that status.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &f.status);
    return f;
}

// Each /chain/<n> redirects to /chain/<n - 1>; /chain/0 answers "end".
QString serverExtras()
{
    // nginx puts the received User-Agent header into the body, so the client can see what it sent.
    QString extra = QStringLiteral("location = /agent { return 200 \"$http_user_agent\"; }\n"
                                   "location = /to-ftp { return 302 ftp://127.0.0.1:21/x; }\n"
                                   "location = /to-file { return 302 file:///etc/hostname; }\n"
                                   "location = /chain/0 { return 200 \"end\"; }\n");
    // Asking for /chain/5 takes five redirections to reach the end, /chain/6 takes six.
    for (int n = 1; n <= 6; ++n)
        extra += QStringLiteral("location = /chain/%1 { return 302 /chain/%2; }\n").arg(n).arg(n - 1);
    return extra;
}

} // namespace

// Lets the enum travel through a test data column.
Q_DECLARE_METATYPE(netpolicy::Redirects)

class NetPolicyTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void requests_data();
    void requests();
    void systemProxy();

    void siteOf_data();
    void siteOf();
    void maySendLogin_data();
    void maySendLogin();

    void backoff_data();
    void backoff();
    void finalRefusals();

private:
    NginxServer m_server;
};

void NetPolicyTest::initTestCase()
{
    QVERIFY2(m_server.start(serverExtras()), qPrintable(m_server.errorText()));
}

void NetPolicyTest::requests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<netpolicy::Redirects>("redirects");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");

    const auto follow = netpolicy::Redirects::Follow;
    const QByteArray agent(netpolicy::userAgent());
    QTest::newRow("the user agent") << "/agent" << follow << int(CURLE_OK) << 200 << agent;
    QTest::newRow("five redirections") << "/chain/5" << follow << int(CURLE_OK) << 200 << QByteArray("end");
    // The limit is five. The sixth redirection is not followed, so the status is that of the last
    // 302 received.
    QTest::newRow("six redirections") << "/chain/6" << follow << int(CURLE_TOO_MANY_REDIRECTS) << 302 << QByteArray();
    // Not following makes the 302 itself the answer, which curl counts as a success.
    QTest::newRow("kept redirection") << "/chain/1" << netpolicy::Redirects::Keep << int(CURLE_OK) << 302
                                      << QByteArray();
    // Refused for its protocol, so nothing needs to listen on that port.
    QTest::newRow("redirected to ftp") << "/to-ftp" << follow << int(CURLE_UNSUPPORTED_PROTOCOL) << 302
                                       << QByteArray();
    QTest::newRow("redirected to a file") << "/to-file" << follow << int(CURLE_UNSUPPORTED_PROTOCOL) << 302
                                          << QByteArray();
}

void NetPolicyTest::requests()
{
    QFETCH(QString, path);
    QFETCH(netpolicy::Redirects, redirects);
    QFETCH(int, code);
    QFETCH(int, status);
    QFETCH(QByteArray, body);

    // The server's url() takes paths without a leading slash, so mid(1) turns /agent into agent.
    const Fetched f = fetch(m_server.url(path.mid(1)), redirects);
    QCOMPARE(int(f.code), code);
    QCOMPARE(f.status, long(status));
    // An empty expectation means the body is not compared; nginx sends a small page of its own
    // with a 302.
    if (!body.isEmpty())
        QCOMPARE(f.body, body);
}

void NetPolicyTest::systemProxy()
{
    // libcurl itself never reads HTTP_PROXY in capitals; the policy does, so
    // an address that resolves nowhere arrives at the loopback server only
    // through the policy's proxy.
    const QByteArray lower = qgetenv("http_proxy");
    const QByteArray upper = qgetenv("HTTP_PROXY");
    // libcurl reads the lower-case variable by itself, so leaving it set could let the request
    // succeed without the policy.
    qunsetenv("http_proxy");
    qputenv("HTTP_PROXY", QByteArray("127.0.0.1:") + QByteArray::number(m_server.httpPort()));
    const Fetched f = fetch(QStringLiteral("http://reelkit-proxy-test.invalid/agent"), netpolicy::Redirects::Follow);
    // Put back before the checks, because a failed QCOMPARE returns at once and would leave the
    // proxy set for later tests.
    qputenv("http_proxy", lower);
    qputenv("HTTP_PROXY", upper);
    QCOMPARE(int(f.code), int(CURLE_OK));
    QCOMPARE(f.status, 200L);
    QCOMPARE(f.body, QByteArray(netpolicy::userAgent()));
}

void NetPolicyTest::siteOf_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("site");

    // A site is scheme, host and port. The port is written out even when it is the default, so
    // that an address with :80 and one without it compare equal.
    QTest::newRow("default port, lower case") << "http://Example.COM/a/b?c" << "http://example.com:80";
    QTest::newRow("https port") << "https://example.com/x" << "https://example.com:443";
    QTest::newRow("own port") << "https://example.com:8443/x" << "https://example.com:8443";
    // The login is no part of the site, so the same host with and without one is the same site.
    QTest::newRow("login in the address") << "http://user:pw@example.com/" << "http://example.com:80";
    QTest::newRow("blanks around") << "  http://example.com/ \n" << "http://example.com:80";
    // The host is turned into its ASCII form, so this row and the next name one site.
    QTest::newRow("international host") << "http://bücher.example/x" << "http://xn--bcher-kva.example:80";
    QTest::newRow("same site in ASCII") << "http://xn--bcher-kva.example/y" << "http://xn--bcher-kva.example:80";
    QTest::newRow("loopback v6") << "http://[::1]:8080/" << "http://[::1]:8080";
    // An empty result stands for no site; other schemes and text without a scheme get it.
    QTest::newRow("rtmp") << "rtmp://example.com/app" << "";
    QTest::newRow("no scheme") << "example.com/a" << "";
    QTest::newRow("empty") << "" << "";
}

void NetPolicyTest::siteOf()
{
    QFETCH(QString, url);
    QFETCH(QString, site);
    QCOMPARE(QString::fromStdString(netpolicy::siteOf(url.toStdString())), site);
}

void NetPolicyTest::maySendLogin_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("allowed");

    // Over https a login may go to any host; over plain http it may go to this machine alone.
    QTest::newRow("https") << "https://example.com/x" << true;
    QTest::newRow("plain http elsewhere") << "http://example.com/x" << false;
    QTest::newRow("localhost") << "http://localhost:8080/x" << true;
    QTest::newRow("LOCALHOST") << "HTTP://LOCALHOST/x" << true;
    QTest::newRow("127.0.0.1") << "http://127.0.0.1:1234/x" << true;
    // The whole 127 range is loopback, not just its first address.
    QTest::newRow("127.8.9.10") << "http://127.8.9.10/x" << true;
    QTest::newRow("::1") << "http://[::1]:8080/x" << true;
    // Starts with 127 and a dot but is a name that DNS may point anywhere, so comparing the start
    // of the text is not enough.
    QTest::newRow("a host named like loopback") << "http://127.example.com/x" << false;
    QTest::newRow("localhost as a subdomain") << "http://localhost.example.com/x" << false;
    // A loopback host does not help when the scheme is neither http nor https.
    QTest::newRow("ftp to this machine") << "ftp://127.0.0.1/x" << false;
    QTest::newRow("not an address") << "no address" << false;
}

void NetPolicyTest::maySendLogin()
{
    QFETCH(QString, url);
    QFETCH(bool, allowed);
    QCOMPARE(netpolicy::maySendLogin(url.toStdString()), allowed);
}

void NetPolicyTest::backoff_data()
{
    QTest::addColumn<int>("failures");
    QTest::addColumn<int>("waitMs");

    QTest::newRow("first") << 1 << 1000;
    QTest::newRow("second") << 2 << 2000;
    // One second, doubled for each failure after the first: 1000 * 2^4 = 16000. The sixth would
    // give 32000 and is held at 30000.
    QTest::newRow("fifth") << 5 << 16000;
    QTest::newRow("sixth, capped") << 6 << 30000;
    // Doubling this often would overflow an int, so the cap has to take effect before that.
    QTest::newRow("far on, capped") << 1000 << 30000;
    // Zero failures wait as long as one does.
    QTest::newRow("none yet") << 0 << 1000;
}

void NetPolicyTest::backoff()
{
    QFETCH(int, failures);
    QFETCH(int, waitMs);
    QCOMPARE(netpolicy::backoffMs(failures), waitMs);
}

void NetPolicyTest::finalRefusals()
{
    // The 4xx range is final as a rule, with 499 at its upper end; trying again would bring the
    // same answer.
    for (long status : {400L, 401L, 403L, 404L, 410L, 499L})
        QVERIFY2(netpolicy::isFinalRefusal(status), qPrintable(QString::number(status)));
    // 408 and 429 are the exceptions within 4xx, as they concern timing and not the request
    // itself. 0 is the status when no response came.
    for (long status : {0L, 200L, 206L, 302L, 408L, 429L, 500L, 503L})
        QVERIFY2(!netpolicy::isFinalRefusal(status), qPrintable(QString::number(status)));
}

REELKIT_TEST_MAIN_CORE(NetPolicyTest)
#include "tst_core_netpolicy.moc"
