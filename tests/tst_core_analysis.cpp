// Site analysis through the VideoPlugins layer, against a real nginx on loopback.
#include "curlglobal.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "singlevideopluginshandle.h"
#include "testenv.h"

#include <QElapsedTimer>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// What the login callback hands over, and how often it was asked.
struct LoginScript {
    // Both values are handed over as they are. The "cancelled" rows of login_data() leave them
    // empty, while the callback still returns 0.
    QByteArray user;
    QByteArray password;
    // Counts each request, whether or not the login is then accepted, so a test can tell one
    // prompt from a repeated one.
    std::atomic<int> prompts{0};
};

// The login callback that login() passes to AnalyzeUrl(), with a LoginScript as its context. The
// strings it gives out are strdup() copies on the C heap, independent of the script's own arrays;
// it keeps no pointer to them and does not free them.
int scriptedLogin(char** user, char** password, void* context)
{
    // The "no context" row of login_data() ends here, before the counter is touched, which is why
    // that row expects no prompts.
    if (!context)
        return -1;
    auto* script = static_cast<LoginScript*>(context);
    ++script->prompts;
    *user = strdup(script->user.constData());
    *password = strdup(script->password.constData());
    return 0;
}

// Walks the linked pieces in order and stops at the first one without an address. The addresses
// are copied, so the list stays valid after the record is released.
QStringList segmentsOf(const tagVideoInfo* info)
{
    QStringList list;
    for (const tagVideoSegment* s = info->segments; s && s->url; s = s->next)
        list.append(QString::fromUtf8(s->url));
    return list;
}

// A null field becomes a null QString, which compares equal to an empty one, so an unset text
// needs no case of its own.
QString str(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

} // namespace

// The tests share one nginx and one IVideoPlugins object, both set up in initTestCase(), which
// also writes most of the files they ask for. Each test releases the records it receives.
class AnalysisTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void analyse_data();
    void analyse();
    void hlsPlaylistGivesPiecesInOrder();
    void masterPlaylistFollowsRichestVariant();
    void rtmpAddressNeedsNoNetwork();
    void titleFromDownloadName();
    void login_data();
    void login();
    void concurrentAnalyses();
    void cancelEndsTheRunningAnalysisOnly();

private:
    // A helper and not a test, though it shares the name: it is declared outside the private
    // slots, so Qt Test does not run it.
    int analyse(const QString& address, tagVideoInfo** info, VideoLoginCallback login = nullptr, void* context = nullptr);

    NginxServer m_server;
    // Borrowed from SingleVideoPluginsHandle; the test never deletes it.
    IVideoPlugins* m_vp = nullptr;
};

void AnalysisTest::initTestCase()
{
    QVERIFY(CurlGlobal::init());
    m_vp = SingleVideoPluginsHandle::getInstance()->VideoPlugins();
    QVERIFY(m_vp);
    QVERIFY(SingleVideoPluginsHandle::getInstance() == SingleVideoPluginsHandle::getInstance());

    // root() is known before the server starts, so the alias can name a file that is written only
    // afterwards; nginx opens it when a request comes. The suggested name holds "../../" and a
    // space on purpose, for titleFromDownloadName().
    const QString extra = QStringLiteral(
        "location = /download {\n"
        "  default_type application/octet-stream;\n"
        "  add_header Content-Disposition 'attachment; filename=\"../../Evening Walk.mp4\"';\n"
        "  alias %1/clip.mp4;\n"
        "}\n").arg(m_server.root());
    QVERIFY2(m_server.start(extra), qPrintable(m_server.errorText()));

    // The copies of this pattern are cut to different lengths, 100000, 5000 and 7777 bytes, so the
    // size in a record shows which file the analysis reached.
    const QByteArray clip = MediaFixtures::patternBytes(100000, 3);
    QVERIFY(m_server.writeFile(QStringLiteral("clip.mp4"), clip));
    QVERIFY(m_server.writeFile(QStringLiteral("clip.webm"), clip.left(5000)));
    // Lies below pages/ so that "media/clip.mp4" in pages/og.html is found only when it is
    // resolved against the page's own folder; resolved against the server's root it would name no
    // file.
    QVERIFY(m_server.writeFile(QStringLiteral("pages/media/clip.mp4"), clip.left(7777)));
    QVERIFY(m_server.writeFile(QStringLiteral("empty.mp4"), QByteArray()));
    // Carries two titles. The expected "My & Clip" shows that og:title goes before the title
    // element and that "&amp;" is decoded.
    QVERIFY(m_server.writeFile(QStringLiteral("pages/og.html"),
        "<!DOCTYPE html><html><head><title>Page title</title>\n"
        "<meta property=\"og:title\" content=\"My &amp; Clip\">\n"
        "<meta property=\"og:video\" content=\"media/clip.mp4\">\n"
        "</head><body>x</body></html>\n"));
    // The video tag inside the script text names a file that does not exist, so reaching
    // /clip.webm shows that script text is not read as markup. The line break and the runs of
    // spaces in the title have to shrink to single spaces.
    QVERIFY(m_server.writeFile(QStringLiteral("pages/video.html"),
        "<html><head><title> Walk\n in   the &quot;park&quot; </title></head><body>\n"
        "<script>var s = '<video src=\"/nothing.mp4\">';</script>\n"
        "<video controls width=320><source src='/clip.webm' type='video/webm'></video>\n"
        "</body></html>\n"));
    // The first link leads to a page and must be passed over. The second, seen from /pages/,
    // resolves to /clip.mp4?x=1 and keeps its query. With no title on the page, the file name
    // supplies "clip".
    QVERIFY(m_server.writeFile(QStringLiteral("pages/link.html"),
        "<html><body><a href=\"/about.html\">About</a> <a href=\"../clip.mp4?x=1\">Download</a></body></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/members.html"),
        "<html><head><meta property=\"og:video\" content=\"/pages/media/clip.mp4\"></head></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/private.html"),
        "<html><head><meta property=\"og:video\" content=\"/auth/pages/media/clip.mp4\"></head></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/locked.html"),
        "<html><head><meta property=\"og:video\" content=\"/auth/pages/media/clip.mp4\"></head></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/elsewhere.html"),
        QStringLiteral("<html><head><meta property=\"og:video\" content=\"http://localhost:%1/auth/pages/media/clip.mp4\">"
                       "</head></html>").arg(m_server.httpPort()).toUtf8()));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/none.html"),
        "<html><head><title>Nothing here</title></head><body><p>Text only</p></body></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/deadlink.html"),
        "<html><head><meta property=\"og:video\" content=\"/missing.mp4\"></head></html>"));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/scheme.html"),
        "<html><head><meta property=\"og:video\" content=\"file:///etc/passwd\"></head>"
        "<body><video src=\"javascript:alert(1)\"></video></body></html>"));
    // The line feed and the control character after it become one space, and the one at the end
    // disappears, which gives "Bad Name". The video is named by og:video:secure_url alone.
    QVERIFY(m_server.writeFile(QStringLiteral("pages/control.html"),
        "<html><head><meta property=\"og:title\" content=\"Bad&#10;&#1;Name&#x7f;\">"
        "<meta property=\"og:video:secure_url\" content=\"/clip.mp4\"></head></html>"));
    // The pieces are named in three ways: beside the playlist, in a folder below it, and from the
    // server's root. All three must resolve under /hls/. The piece files themselves are never
    // written, so the expected results hold without them.
    QVERIFY(m_server.writeFile(QStringLiteral("hls/list.m3u8"),
        "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n"
        "#EXTINF:2.0,\nseg1.ts\n#EXTINF:2.0,\nsub/seg2.ts\n#EXTINF:1.5,\n/hls/seg3.ts\n#EXT-X-ENDLIST\n"));
    QVERIFY(m_server.writeFile(QStringLiteral("hls/locked.m3u8"),
        "#EXTM3U\n#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\"\n#EXTINF:2.0,\nseg1.ts\n#EXT-X-ENDLIST\n"));
    // The richest variant, at 900000, stands between 200000 and 500000, so taking the first or the
    // last one would fail. The other two playlists are not written.
    QVERIFY(m_server.writeFile(QStringLiteral("hls/master.m3u8"),
        "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=200000\nlow.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=900000,RESOLUTION=640x360\nlist.m3u8\n"
        "#EXT-X-STREAM-INF:BANDWIDTH=500000\nmid.m3u8\n"));
    // The same playlist under a video's name (nginx names it video/mp4),
    // once plain and once after a byte order mark.
    const QByteArray typedList = "#EXTM3U\n#EXT-X-TARGETDURATION:2\n"
                                 "#EXTINF:2.0,\n/hls/seg1.ts\n#EXTINF:2.0,\n/hls/sub/seg2.ts\n#EXTINF:1.5,\n/hls/seg3.ts\n"
                                 "#EXT-X-ENDLIST\n";
    // Pieces are named from the root here because the playlist lies in /typed/; relative names
    // would no longer point below /hls/.
    QVERIFY(m_server.writeFile(QStringLiteral("typed/list.mp4"), typedList));
    QVERIFY(m_server.writeFile(QStringLiteral("typed/bom.mp4"), "\xEF\xBB\xBF" + typedList));
    QVERIFY(m_server.writeFile(QStringLiteral("pages/hls.html"),
        "<html><head><title>Live show</title></head><body><video src=\"/hls/list.m3u8\"></video></body></html>"));
}

void AnalysisTest::cleanupTestCase()
{
    // Qt Test calls this even when initTestCase() failed; stop() returns at once if nginx is not
    // running.
    m_server.stop();
    CurlGlobal::cleanup();
}

// Clears *info first, so a record found afterwards comes from this call. The UTF-8 copy of the
// address lives until AnalyzeUrl() has returned. The caller releases the record, also when the
// result is an error.
int AnalysisTest::analyse(const QString& address, tagVideoInfo** info, VideoLoginCallback login, void* context)
{
    *info = nullptr;
    const QByteArray a = address.toUtf8();
    return m_vp->AnalyzeUrl(login, a.constData(), info, context);
}

void AnalysisTest::analyse_data()
{
    QTest::addColumn<QString>("address");   // relative to the server unless it has a scheme
    QTest::addColumn<int>("result");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("url");       // relative to the server
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("extension");

    QTest::newRow("direct file") << "clip.mp4" << 0 << qint64(100000) << "/clip.mp4" << "clip" << "mp4";
    // The expected address is the one after the redirect, not the one that was asked for.
    QTest::newRow("redirected file") << "redirect/clip.webm" << 0 << qint64(5000) << "/clip.webm" << "clip" << "webm";
    QTest::newRow("relative og:video") << "pages/og.html" << 0 << qint64(7777) << "/pages/media/clip.mp4" << "My & Clip" << "mp4";
    QTest::newRow("video source") << "pages/video.html" << 0 << qint64(5000) << "/clip.webm" << "Walk in the \"park\"" << "webm";
    QTest::newRow("link to a media file") << "pages/link.html" << 0 << qint64(100000) << "/clip.mp4?x=1" << "clip" << "mp4";
    QTest::newRow("control characters in the title") << "pages/control.html" << 0 << qint64(100000) << "/clip.mp4" << "Bad Name" << "mp4";
    // Result 0 with size 0 means that the address was fetched but gave no usable video. A negative
    // result means that the analysis itself failed.
    QTest::newRow("page without media") << "pages/none.html" << 0 << qint64(0) << "" << "" << "";
    QTest::newRow("media address gone") << "pages/deadlink.html" << 0 << qint64(0) << "" << "" << "";
    QTest::newRow("other schemes on a page ignored") << "pages/scheme.html" << 0 << qint64(0) << "" << "" << "";
    QTest::newRow("empty media file") << "empty.mp4" << 0 << qint64(0) << "" << "" << "";
    QTest::newRow("encrypted playlist") << "hls/locked.m3u8" << 0 << qint64(0) << "" << "" << "";
    // A failed request carries its HTTP status as a distance below the base value, so the result
    // for 503 is 99 lower than the one for 404.
    QTest::newRow("404") << "status/404" << int(VIDEO_ANALYZE_HTTP_STATUS_BASE) - 404 << qint64(0) << "" << "" << "";
    QTest::newRow("503") << "status/503" << int(VIDEO_ANALYZE_HTTP_STATUS_BASE) - 503 << qint64(0) << "" << "" << "";
    // This address redirects to itself for ever, so the analysis has to give up by its own limit,
    // within the 15 seconds that analyse() allows.
    QTest::newRow("redirect loop ends") << "loop" << -1 << qint64(0) << "" << "" << "";
    QTest::newRow("file scheme refused") << "file:///etc/passwd" << -1 << qint64(0) << "" << "" << "";
    QTest::newRow("ftp scheme refused") << "ftp://127.0.0.1/clip.mp4" << -1 << qint64(0) << "" << "" << "";
    QTest::newRow("data scheme refused") << "data:text/html,<video src=x>" << -1 << qint64(0) << "" << "" << "";
    QTest::newRow("empty address") << "" << -1 << qint64(0) << "" << "" << "";
    QTest::newRow("nothing listening") << QStringLiteral("http://127.0.0.1:%1/a.mp4").arg(NginxServer::deadPort())
                                        << int(VIDEO_ANALYZE_CONNECTION_REFUSED) << qint64(0) << "" << "" << "";
}

void AnalysisTest::analyse()
{
    QFETCH(QString, address);
    QFETCH(int, result);
    QFETCH(qint64, size);
    QFETCH(QString, url);
    QFETCH(QString, title);
    QFETCH(QString, extension);

    // An address with a colon is taken as complete. The empty one is passed on as it is, since
    // url() would turn it into the server's "/" and the empty case would go untested.
    const QString full = address.contains(QLatin1Char(':')) || address.isEmpty() ? address : m_server.url(address);
    tagVideoInfo* info = nullptr;
    QElapsedTimer timer;
    timer.start();
    QCOMPARE(analyse(full, &info), result);
    QVERIFY(timer.elapsed() < 15000);
    QVERIFY2(info, "a record is stored on every call");
    QCOMPARE(qint64(info->size), size);
    // Rows with size 0 have no video to describe, so their other fields are not compared.
    if (size != 0) {
        QCOMPARE(info->protocol, int(VIDEO_PROTOCOL_HTTP));
        QCOMPARE(str(info->url), m_server.url(url));
        QCOMPARE(str(info->title), title);
        QCOMPARE(str(info->extension), extension);
        QVERIFY(!info->segments);
    }
    m_vp->ReleaseVideoInfo(&info);
    // Releasing also sets the caller's pointer to null; cancelEndsTheRunningAnalysisOnly() reuses
    // one variable on the strength of this.
    QVERIFY(!info);
    m_vp->ReleaseVideoInfo(&info); // a pointer holding null is accepted
}

void AnalysisTest::hlsPlaylistGivesPiecesInOrder()
{
    // A playlist is known by what it says, whatever type the server names:
    // one served under a video's name and type gives its pieces too.
    for (const QString& address : {QStringLiteral("hls/list.m3u8"), QStringLiteral("pages/hls.html"),
                                   QStringLiteral("typed/list.mp4"), QStringLiteral("typed/bom.mp4")}) {
        tagVideoInfo* info = nullptr;
        QCOMPARE(analyse(m_server.url(address), &info), 0);
        QVERIFY(info);
        QCOMPARE(info->protocol, int(VIDEO_PROTOCOL_HTTP));
        QCOMPARE(qint64(info->size), qint64(-1)); // usable, sum learned by the downloader
        // Compared as a whole list, so a missing, repeated or misplaced piece fails as well as a
        // wrong address.
        QCOMPARE(segmentsOf(info), (QStringList{m_server.url(QStringLiteral("hls/seg1.ts")),
                                                m_server.url(QStringLiteral("hls/sub/seg2.ts")),
                                                m_server.url(QStringLiteral("hls/seg3.ts"))}));
        QCOMPARE(str(info->extension), QStringLiteral("ts"));
        // Only the HTML page has a title of its own, "Live show". The playlists are titled after
        // their file names without the extension.
        if (address.startsWith(QLatin1String("typed/bom")))
            QCOMPARE(str(info->title), QStringLiteral("bom"));
        else
            QCOMPARE(str(info->title),
                     address.endsWith(QLatin1String("html")) ? QStringLiteral("Live show") : QStringLiteral("list"));
        m_vp->ReleaseVideoInfo(&info);
    }
}

void AnalysisTest::masterPlaylistFollowsRichestVariant()
{
    tagVideoInfo* info = nullptr;
    QCOMPARE(analyse(m_server.url(QStringLiteral("hls/master.m3u8")), &info), 0);
    // The record names the chosen variant's playlist, not the master that was asked for.
    QCOMPARE(str(info->url), m_server.url(QStringLiteral("hls/list.m3u8")));
    QCOMPARE(segmentsOf(info).size(), 3);
    m_vp->ReleaseVideoInfo(&info);
}

void AnalysisTest::rtmpAddressNeedsNoNetwork()
{
    tagVideoInfo* info = nullptr;
    QElapsedTimer timer;
    timer.start();
    // A name that resolves nowhere: any network access would fail or stall.
    QCOMPARE(analyse(QStringLiteral("rtmp://video.invalid/vod/Evening_News.flv"), &info), 0);
    QVERIFY(timer.elapsed() < 1000);
    QCOMPARE(info->protocol, int(VIDEO_PROTOCOL_RTMP));
    QCOMPARE(str(info->url), QStringLiteral("rtmp://video.invalid/vod/Evening_News.flv"));
    QVERIFY(info->rtmpParam);
    QCOMPARE(str(info->extension), QStringLiteral("flv"));
    QCOMPARE(str(info->title), QStringLiteral("Evening_News"));
    // Size 0 would mark the record as holding no usable video; the real length is not known
    // without asking the server.
    QVERIFY(info->size != 0);
    QVERIFY(!info->segments);
    m_vp->ReleaseVideoInfo(&info);
}

void AnalysisTest::titleFromDownloadName()
{
    // The name the server suggests, without the folders it tries to sneak in.
    tagVideoInfo* info = nullptr;
    // The address ends in "download", without an extension, so both expected texts come from the
    // server's header: "../../Evening Walk.mp4" gives the title "Evening Walk" and the extension
    // "mp4".
    QCOMPARE(analyse(m_server.url(QStringLiteral("download")), &info), 0);
    QCOMPARE(qint64(info->size), qint64(100000));
    QCOMPARE(str(info->title), QStringLiteral("Evening Walk"));
    QCOMPARE(str(info->extension), QStringLiteral("mp4"));
    m_vp->ReleaseVideoInfo(&info);
}

void AnalysisTest::login_data()
{
    QTest::addColumn<QString>("page");      // behind the login
    QTest::addColumn<QString>("video");     // what the page names; empty when no size is expected
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    // False passes a null context, which makes scriptedLogin() refuse to answer.
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("prompts");
    const QString open = QStringLiteral("auth/pages/members.html");       // its video needs no login
    const QString closed = QStringLiteral("auth/pages/private.html");     // its video needs the same login
    const QString other = QStringLiteral("auth/pages/elsewhere.html");    // its video is on another site
    const QString publicPage = QStringLiteral("pages/locked.html");       // open, but its video needs the login
    const QString openVideo = QStringLiteral("pages/media/clip.mp4");
    const QString closedVideo = QStringLiteral("auth/pages/media/clip.mp4");
    QTest::newRow("right password") << open << openVideo << QByteArray("user") << QByteArray("secret") << true << 0 << 1;
    // A rejected login ends the analysis with -2 after a single prompt; the user is not asked
    // again.
    QTest::newRow("wrong password") << open << QString() << QByteArray("user") << QByteArray("guess") << true << -2 << 1;
    QTest::newRow("cancelled") << open << QString() << QByteArray("") << QByteArray("") << true << -2 << 1;
    QTest::newRow("no context") << open << QString() << QByteArray("user") << QByteArray("secret") << false << -2 << 0;
    // Page and video both need the login, yet one prompt is expected: what was typed for the page
    // serves the video on the same site.
    QTest::newRow("video behind the same login") << closed << closedVideo << QByteArray("user") << QByteArray("secret") << true << 0 << 1;
    // The login typed for one site is never sent to another.
    QTest::newRow("open page, video behind a login") << publicPage << closedVideo << QByteArray("user") << QByteArray("secret") << true << 0 << 1;
    QTest::newRow("open page, video login wrong") << publicPage << QString() << QByteArray("user") << QByteArray("guess") << true << -2 << 1;
    QTest::newRow("open page, video login cancelled") << publicPage << QString() << QByteArray("") << QByteArray("") << true << -2 << 1;
    // The result is 0 because the page itself was read. Its video stays out of reach, so the size
    // is 0, and the prompt count of 1 shows that no second login was asked for.
    QTest::newRow("video behind a login of another site") << other << QString() << QByteArray("user") << QByteArray("secret") << true << 0 << 1;
}

void AnalysisTest::login()
{
    QFETCH(QString, page);
    QFETCH(QString, video);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(bool, withContext);
    QFETCH(int, result);
    QFETCH(int, prompts);
    LoginScript script;
    script.user = user;
    script.password = password;
    tagVideoInfo* info = nullptr;
    QCOMPARE(analyse(m_server.url(page), &info, scriptedLogin, withContext ? &script : nullptr), result);
    QCOMPARE(script.prompts.load(), prompts);
    QVERIFY(info);
    if (!video.isEmpty()) {
        // /pages/media/clip.mp4 and its /auth/ form are the same file behind nginx's rewrite, so
        // one size fits every row that names a video.
        QCOMPARE(qint64(info->size), qint64(7777));
        QCOMPARE(str(info->url), m_server.url(video));
    } else {
        QCOMPARE(qint64(info->size), qint64(0));
    }
    m_vp->ReleaseVideoInfo(&info);
}

void AnalysisTest::concurrentAnalyses()
{
    // The layer keeps no shared state: many workers at once all succeed.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        // The loop changes i while the threads run, so it is captured by value. Successes are
        // counted because a failed QVERIFY would only return from the lambda; the check comes
        // after the joins.
        threads.emplace_back([&, i] {
            // Even numbers take the playlist and odd ones the page, four of each, so two kinds of
            // analysis overlap.
            const QByteArray a = m_server.url(i % 2 ? QStringLiteral("pages/og.html") : QStringLiteral("hls/list.m3u8")).toUtf8();
            tagVideoInfo* info = nullptr;
            // A playlist's record has size -1, so "not 0" is the test that accepts both kinds.
            if (m_vp->AnalyzeUrl(nullptr, a.constData(), &info, nullptr) == 0 && info && info->size != 0)
                ++good;
            m_vp->ReleaseVideoInfo(&info);
        });
    }
    // The threads use good and the members by reference, so all must end before the count is read
    // and the function returns.
    for (auto& t : threads)
        t.join();
    QCOMPARE(good.load(), 8);
}

void AnalysisTest::cancelEndsTheRunningAnalysisOnly()
{
    // A 2 MiB page sent at 32 KiB/s would keep the analysis busy for a minute.
    QByteArray page = "<html><head><title>Slow</title></head><body>";
    // 2 << 20 is 2,097,152 bytes, about 64 seconds at 32 KiB/s. The video tag comes after the
    // filler, so the page cannot give its answer early.
    page += QByteArray(2 << 20, 'x');
    page += "<video src=\"/clip.mp4\"></video></body></html>";
    QVERIFY(m_server.writeFile(QStringLiteral("pages/slow.html"), page));
    const QByteArray slow = m_server.url(QStringLiteral("veryslow/pages/slow.html")).toUtf8();
    const QByteArray quick = m_server.url(QStringLiteral("pages/og.html")).toUtf8();

    // Only the addresses of these two variables matter: each identifies one analysis to
    // CancelAnalyze() and ForgetAnalyze(). Their values are never used.
    int cancelledContext = 0, otherContext = 0;
    std::atomic<int> slowResult{1};
    // Stays at -1 until the slow analysis returns, which lets the main thread see whether it is
    // still running.
    std::atomic<qint64> slowMs{-1};
    std::thread slowRun([&] {
        QElapsedTimer t;
        t.start();
        tagVideoInfo* info = nullptr;
        slowResult = m_vp->AnalyzeUrl(nullptr, slow.constData(), &info, &cancelledContext);
        slowMs = t.elapsed();
        m_vp->ReleaseVideoInfo(&info);
    });
    // Gives the thread time to get into the slow transfer, so that the later cancel meets a
    // running analysis.
    QTest::qWait(400);
    // A cancel that comes before its analysis starts still counts; the
    // analysis running with another context goes on.
    CancelAnalyze(&otherContext);
    tagVideoInfo* info = nullptr;
    QVERIFY(m_vp->AnalyzeUrl(nullptr, quick.constData(), &info, &otherContext) != 0);
    m_vp->ReleaseVideoInfo(&info);
    // The second failure shows that a cancel is not used up by the first analysis it stops; it
    // holds for this context until it is forgotten.
    QVERIFY(m_vp->AnalyzeUrl(nullptr, quick.constData(), &info, &otherContext) != 0);
    m_vp->ReleaseVideoInfo(&info);
    ForgetAnalyze(&otherContext);
    // After ForgetAnalyze() the same context works again, so an address can be reused for a new
    // analysis.
    QCOMPARE(m_vp->AnalyzeUrl(nullptr, quick.constData(), &info, &otherContext), 0);
    QVERIFY(info && info->size != 0);
    m_vp->ReleaseVideoInfo(&info);
    QCOMPARE(slowMs.load(), qint64(-1)); // still running

    CancelAnalyze(&cancelledContext);
    // Joined before slowResult is read and before the local variables that the thread uses go out
    // of scope.
    slowRun.join();
    QVERIFY(slowResult.load() != 0);
    // The clock in the thread started at about the beginning of the 400 ms wait. The limit of 3400
    // ms covers that wait, the quick analyses and the cancelling, far below the 64 seconds of a
    // full transfer.
    QVERIFY2(slowMs.load() < 400 + 3000, qPrintable(QString::number(slowMs.load())));
}

REELKIT_TEST_MAIN_CORE(AnalysisTest)
#include "tst_core_analysis.moc"
