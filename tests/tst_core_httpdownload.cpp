// The downloader interface, its factory and the HTTP piece downloader,
// against a real nginx on loopback.
#include "appsettings.h"
#include "curlglobal.h"
#include "firewaredownimpl.h"
#include "httpdownloadimpl.h"
#include "idownload.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "rtmpdownloadimpl.h"
#include "singlevideopluginshandle.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// An analysis record built by hand, freed with the C allocator as the
// library's own records are.
struct Record {
    tagVideoInfo* info = nullptr;
    // A null address stays a null pointer while an empty one becomes "", because the rows of
    // pieceList test the two cases apart.
    Record(const QString& url, const QStringList& segments, int protocol = VIDEO_PROTOCOL_HTTP)
    {
        // calloc clears the memory, so fields not set here are zero and the segment list starts
        // out empty.
        info = static_cast<tagVideoInfo*>(std::calloc(1, sizeof(tagVideoInfo)));
        info->protocol = protocol;
        info->size = 1000;
        info->url = url.isNull() ? nullptr : strdup(url.toUtf8().constData());
        // tail points at the link to be filled next: first the head in the record, then the next
        // field of the newest node. The order of the list is kept and the first node needs no
        // special case.
        tagVideoSegment** tail = &info->segments;
        for (const QString& s : segments) {
            auto* node = static_cast<tagVideoSegment*>(std::calloc(1, sizeof(tagVideoSegment)));
            // A null entry still gets its node, so a list can hold a gap with further nodes behind
            // it.
            node->url = s.isNull() ? nullptr : strdup(s.toUtf8().constData());
            *tail = node;
            tail = &node->next;
        }
    }
    ~Record()
    {
        tagVideoSegment* s = info->segments;
        while (s) {
            // The link has to be read before its node is freed.
            tagVideoSegment* next = s->next;
            std::free(s->url);
            std::free(s);
            s = next;
        }
        std::free(info->url);
        std::free(info);
    }
};

} // namespace

// Drives downloaders from outside through the factory, start, Suspend, Resume and Stop, and judges
// them by their signals, their piece files and the server's access log. The first tests read the
// url and file lists without starting a thread. The later ones start it and wait for
// QThread::finished or DownloadFinish, since a run reports one result or, after Stop, none. init
// points the reachability test at the local server before each row, and some tests then redirect
// it to act out a different network. m_dir lasts for the whole run, so the tests use different
// file names.
class HttpDownloadTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void pieceList_data();
    void pieceList();
    void storedListsShorterOneDecides();
    void factoryByProtocol();
    void nothingToFetchFailsWithoutNetwork();
    void hlsSegmentsBecomePieceFiles();
    void completePiecesFinishAtOnce();
    void stopDuringSuspensionEndsSilently();
    void stopDuringReachabilityTestEndsSilently();
    void suspendAndResumeFinishIdentical();
    void noRemoteSize_data();
    void noRemoteSize();
    void addressGoneMidwayAsksForAnalysis();
    void unwritablePieceFailsAfterRetries();

private:
    QString local(const QString& name) const { return m_dir.path() + QLatin1Char('/') + name; }
    // Runs the downloader to its one DownloadFinish (or none); returns the results seen.
    QList<tagDownloadResult> runToEnd(IDownload* d, int timeoutMs = 20000);

    NginxServer m_server;
    QTemporaryDir m_dir;
    // The content of seg1.ts to seg3.ts, at index 0 to 2.
    QList<QByteArray> m_segments;
    QByteArray m_big;
};

void HttpDownloadTest::initTestCase()
{
    // Nothing registered here: a downloader registers what DownloadFinish carries.
    QVERIFY(CurlGlobal::init());
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    for (int i = 1; i <= 3; ++i) {
        // Sizes of 201000, 202000 and 203000 bytes with different seeds, so swapped or mixed
        // pieces show up in size as well as in content.
        m_segments.append(MediaFixtures::patternBytes(200000 + i * 1000, quint32(i)));
        QVERIFY(m_server.writeFile(QStringLiteral("hls/seg%1.ts").arg(i), m_segments.last()));
    }
    QVERIFY(m_server.writeFile(QStringLiteral("hls/list.m3u8"),
        "#EXTM3U\n#EXT-X-TARGETDURATION:2\n#EXTINF:2,\nseg1.ts\n#EXTINF:2,\nseg2.ts\n#EXTINF:2,\nseg3.ts\n#EXT-X-ENDLIST\n"));
    m_big = MediaFixtures::patternBytes(2 * 1024 * 1024, 11);
    QVERIFY(m_server.writeFile(QStringLiteral("big.bin"), m_big));
}

void HttpDownloadTest::cleanupTestCase()
{
    m_server.stop();
    CurlGlobal::cleanup();
}

void HttpDownloadTest::init()
{
    // Set again before each row because some tests replace it. With the page on the local server,
    // the check for a working network needs no outside connection.
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("hls/list.m3u8")));
    // Shortens the waits between tries. The time limits in the failure tests count on it.
    downloadSpace::HttpDownloadImpl::setRetryScaleForTests(0.02);
    FirewareDownImpl::setBackoffScaleForTests(0.02);
}

void HttpDownloadTest::cleanup()
{
    downloadSpace::HttpDownloadImpl::setRetryScaleForTests(0);
    FirewareDownImpl::setBackoffScaleForTests(0);
}

QList<tagDownloadResult> HttpDownloadTest::runToEnd(IDownload* d, int timeoutMs)
{
    // Both spies have to be connected before start, or a run that ends quickly could signal before
    // anyone listens.
    QSignalSpy finished(d, &IDownload::DownloadFinish);
    QSignalSpy ended(d, &QThread::finished);
    d->start();
    // Waits on the thread's end and not on DownloadFinish, so that a silent end returns too. A
    // timeout gives an empty list, which fails the comparisons with one expected result.
    if (!ended.wait(timeoutMs))
        return {};
    QCoreApplication::processEvents(); // queued DownloadFinish, if any
    QList<tagDownloadResult> results;
    for (const auto& args : finished)
        results.append(args.at(0).value<tagDownloadResult>());
    return results;
}

void HttpDownloadTest::pieceList_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QStringList>("segments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("urls");

    // A whole file is fetched into its first piece file, never into the
    // output's name, where somebody else's file may stand meanwhile.
    QTest::newRow("address only: one piece file beside the output")
        << "http://h/v.mp4" << QStringList() << "/d/My.Clip.mp4"
        << QStringList{"/d/My.Clip_1.mp4"} << QStringList{"http://h/v.mp4"};
    // The number goes before the last suffix: "My.Clip.mp4" splits into "My.Clip" and "mp4" and
    // gives "My.Clip_1.mp4". The dot inside the name stays.
    QTest::newRow("three segments")
        << "" << QStringList{"http://h/1", "http://h/2", "http://h/3"} << "/d/My.Clip.mp4"
        << QStringList{"/d/My.Clip_1.mp4", "/d/My.Clip_2.mp4", "/d/My.Clip_3.mp4"}
        << QStringList{"http://h/1", "http://h/2", "http://h/3"};
    QTest::newRow("segments win over the address")
        << "http://h/whole.mp4" << QStringList{"http://h/1", "http://h/2"} << "/d/a.flv"
        << QStringList{"/d/a_1.flv", "/d/a_2.flv"} << QStringList{"http://h/1", "http://h/2"};
    QTest::newRow("a node without address ends the list")
        << "" << QStringList{"http://h/1", QString(), "http://h/3"} << "/d/a.flv"
        << QStringList{"/d/a_1.flv"} << QStringList{"http://h/1"};
    QTest::newRow("neither") << QString() << QStringList() << "/d/a.mp4" << QStringList() << QStringList();
    QTest::newRow("empty address") << "" << QStringList() << "/d/a.mp4" << QStringList() << QStringList();
}

void HttpDownloadTest::pieceList()
{
    QFETCH(QString, url);
    QFETCH(QStringList, segments);
    QFETCH(QString, output);
    QFETCH(QStringList, files);
    QFETCH(QStringList, urls);
    std::unique_ptr<IDownload> d;
    {
        // The record is freed at the end of this block, before the lists are read. A downloader
        // that kept pointers into it would now read freed memory.
        Record r(url, segments);
        d.reset(CreateDownloadObject(r.info, output));
    } // the record is not kept
    QVERIFY(d);
    // The unique_ptr is the owner; a QObject parent would delete the object a second time.
    QVERIFY(!d->parent());
    QCOMPARE(d->GetFileList(), files);
    QCOMPARE(d->GetUrlList(), urls);
    QVERIFY(d->CanBeSuspend());
    QCOMPARE(d->Progress(), qint64(0));
    QCOMPARE(d->Speed(), 0);
    QCOMPARE(d->Totol(), qint64(0));
}

void HttpDownloadTest::storedListsShorterOneDecides()
{
    // Addresses and files are paired by position. With three addresses and two files, the third
    // address has no place to go and is left out.
    std::unique_ptr<IDownload> d(CreateDownloadObject(QStringList{"http://h/1", "http://h/2", "http://h/3"},
                                                      QStringList{"/d/a_1.mp4", "/d/a_2.mp4"}));
    QVERIFY(d);
    QCOMPARE(d->GetUrlList(), (QStringList{"http://h/1", "http://h/2"}));
    QCOMPARE(d->GetFileList(), (QStringList{"/d/a_1.mp4", "/d/a_2.mp4"}));
}

void HttpDownloadTest::factoryByProtocol()
{
    // No record gives no downloader, so callers have to check the result for null.
    QVERIFY(!CreateDownloadObject(nullptr, QStringLiteral("/d/a.mp4")));
    Record http(QStringLiteral("http://h/v.mp4"), {});
    std::unique_ptr<IDownload> d(CreateDownloadObject(http.info, QStringLiteral("/d/a.mp4")));
    QVERIFY(qobject_cast<downloadSpace::HttpDownloadImpl*>(d.get()));
    // What DownloadFinish carries is known by name to queued connections of any kind.
    QVERIFY(QMetaType::type("tagDownloadResult") != QMetaType::UnknownType);
    Record rtmp(QStringLiteral("rtmp://h/vod/v.flv"), {}, VIDEO_PROTOCOL_RTMP);
    std::unique_ptr<IDownload> r(CreateDownloadObject(rtmp.info, QStringLiteral("/d/v.flv")));
    QVERIFY(qobject_cast<downloadSpace::RtmpDownloadImpl*>(r.get()));
    QVERIFY(!r->parent());
    // The same address as in the accepted HTTP record, but protocol 7: the protocol number
    // decides, not the form of the address.
    Record other(QStringLiteral("http://h/v.mp4"), {}, 7);
    QVERIFY(!CreateDownloadObject(other.info, QStringLiteral("/d/a.mp4")));
    ReleaseDownloadObject(nullptr);
}

void HttpDownloadTest::nothingToFetchFailsWithoutNetwork()
{
    // The query text marks this test's request in the access log, which the whole run shares.
    AppSettings::setReachabilityTestPage(m_server.url(QStringLiteral("hls/list.m3u8?probe-nothing")));
    Record r(QString(), {});
    std::unique_ptr<IDownload> d(CreateDownloadObject(r.info, local(QStringLiteral("none.mp4"))));
    QCOMPARE(runToEnd(d.get()), QList<tagDownloadResult>{DOWNLOAD_RESULT_FAILED});
    QFile log(QFileInfo(m_server.root()).path() + QStringLiteral("/access.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The run has to fail before it tests the network, so the marked page was not requested.
    QVERIFY(!log.readAll().contains("probe-nothing"));
}

void HttpDownloadTest::hlsSegmentsBecomePieceFiles()
{
    // From a page address through the analysis to three piece files.
    IVideoPlugins* vp = SingleVideoPluginsHandle::getInstance()->VideoPlugins();
    QVERIFY(vp);
    tagVideoInfo* info = nullptr;
    const QByteArray address = m_server.url(QStringLiteral("hls/list.m3u8")).toUtf8();
    // 0 means success, and info then points to a record made by the library. It goes back through
    // ReleaseVideoInfo and not through a plain free.
    QCOMPARE(vp->AnalyzeUrl(nullptr, address.constData(), &info, nullptr), 0);
    const QString output = local(QStringLiteral("Show.ts"));
    std::unique_ptr<IDownload> d(CreateDownloadObject(info, output));
    // Released before the run, as the downloader took its addresses when it was made.
    vp->ReleaseVideoInfo(&info);
    QVERIFY(d);

    QCOMPARE(runToEnd(d.get()), QList<tagDownloadResult>{DOWNLOAD_RESULT_OK});
    const QStringList files = d->GetFileList();
    QCOMPARE(files, (QStringList{local("Show_1.ts"), local("Show_2.ts"), local("Show_3.ts")}));
    qint64 total = 0;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(TestEnv::readAll(files.at(i)) == m_segments.at(i));
        total += m_segments.at(i).size();
    }
    // 201000 + 202000 + 203000 = 606000 bytes.
    QCOMPARE(d->Totol(), total);
    QVERIFY(!QFileInfo::exists(output)); // joining comes later
    // Progress comes from sampling the piece files, and a short run can end before the timer took
    // its last sample. One sample by hand brings it up to the final size. The object lives in this
    // thread, so the call runs directly.
    d->metaObject()->invokeMethod(d.get(), "SpeedCalc");
    QCOMPARE(d->Progress(), total);
}

void HttpDownloadTest::completePiecesFinishAtOnce()
{
    QStringList urls;
    QStringList files;
    for (int i = 1; i <= 3; ++i) {
        urls.append(m_server.url(QStringLiteral("hls/seg%1.ts?complete").arg(i)));
        files.append(local(QStringLiteral("Done_%1.ts").arg(i)));
        QFile f(files.last());
        // The file object goes out of scope at the end of each round, which closes it. The bytes
        // are on disk before the identities are taken below.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_segments.at(i - 1));
    }
    // The pieces the task made earlier, known by identity.
    QList<OwnedFile::Identity> identities;
    for (const QString& f : qAsConst(files))
        identities << OwnedFile::identityAt(f);
    // The three lists run in parallel: address, file and identity at one index belong to the same
    // piece.
    std::unique_ptr<IDownload> d(CreateDownloadObject(urls, files, identities));
    QElapsedTimer t;
    t.start();
    QCOMPARE(runToEnd(d.get()), QList<tagDownloadResult>{DOWNLOAD_RESULT_OK});
    QVERIFY(t.elapsed() < 3000);
    for (int i = 0; i < 3; ++i)
        QVERIFY(TestEnv::readAll(files.at(i)) == m_segments.at(i));
}

void HttpDownloadTest::stopDuringSuspensionEndsSilently()
{
    const QString file = local(QStringLiteral("suspended.bin"));
    std::unique_ptr<IDownload> d(CreateDownloadObject(QStringList{m_server.url(QStringLiteral("veryslow/big.bin"))},
                                                      QStringList{file}));
    // runToEnd would block until the end, but this test has to act in the middle of the run, so it
    // keeps its own spies.
    QSignalSpy finished(d.get(), &IDownload::DownloadFinish);
    QSignalSpy ended(d.get(), &QThread::finished);
    d->start();
    // The first bytes on disk show that the transfer is under way; suspending earlier would test a
    // different state.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(file).size() > 0, 10000);
    d->Suspend();
    QTest::qWait(900); // past one 800 ms round of waiting
    QElapsedTimer t;
    t.start();
    d->Stop();
    // The count is looked at first because the thread may already have ended. wait would then look
    // for another signal and time out.
    QVERIFY(ended.count() == 1 || ended.wait(1000));
    QVERIFY(t.elapsed() < 1000);
    // Gives a queued DownloadFinish the time to arrive; without this the zero below would prove
    // little.
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
}

void HttpDownloadTest::stopDuringReachabilityTestEndsSilently()
{
    // A server that takes connections and never answers.
    QTcpServer silent;
    // The system completes the connection for a listening socket, but no code here accepts or
    // answers it, so the reachability test hangs until Stop breaks it off.
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    AppSettings::setReachabilityTestPage(QStringLiteral("http://127.0.0.1:%1/").arg(silent.serverPort()));
    // The file's own address works, so what holds the run up is the reachability test.
    std::unique_ptr<IDownload> d(CreateDownloadObject(QStringList{m_server.url(QStringLiteral("big.bin"))},
                                                      QStringList{local(QStringLiteral("unreached.bin"))}));
    QSignalSpy finished(d.get(), &IDownload::DownloadFinish);
    QSignalSpy ended(d.get(), &QThread::finished);
    d->start();
    QTest::qWait(300);
    QElapsedTimer t;
    t.start();
    d->Stop();
    QVERIFY(ended.count() == 1 || ended.wait(1500));
    QVERIFY(t.elapsed() < 1500);
    QTest::qWait(50);
    QCOMPARE(finished.count(), 0);
    // The network is tested before the piece file is made, so stopping here leaves nothing on
    // disk.
    QVERIFY(!QFileInfo::exists(local(QStringLiteral("unreached.bin"))));
}

void HttpDownloadTest::suspendAndResumeFinishIdentical()
{
    const QString file = local(QStringLiteral("resumed.bin"));
    std::unique_ptr<IDownload> d(CreateDownloadObject(QStringList{m_server.url(QStringLiteral("slow/big.bin"))},
                                                      QStringList{file}));
    QSignalSpy finished(d.get(), &IDownload::DownloadFinish);
    d->start();
    // The speed timer samples the piece file while the thread runs.
    QTRY_VERIFY_WITH_TIMEOUT(d->Progress() > 0 && d->Speed() > 0, 10000);
    QCOMPARE(d->Totol(), qint64(m_big.size()));
    d->Suspend();
    // Data already on its way may still be written after Suspend, so the size is taken a little
    // later.
    QTest::qWait(400);
    const qint64 atSuspend = QFileInfo(file).size();
    QTest::qWait(1200);
    // The file may grow by less than 64 KiB in 1.2 seconds, which allows for a last buffer but not
    // for a transfer that goes on.
    QVERIFY(QFileInfo(file).size() - atSuspend < 64 * 1024);
    // Suspending keeps the thread alive and waiting; it does not end the run.
    QVERIFY(d->isRunning());
    d->Resume();
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).value<tagDownloadResult>(), DOWNLOAD_RESULT_OK);
    QVERIFY(d->wait(2000));
    // Equal bytes show that the transfer went on at the right place, with no gap and no part
    // written twice.
    QVERIFY(TestEnv::readAll(file) == m_big);
}

void HttpDownloadTest::noRemoteSize_data()
{
    QTest::addColumn<bool>("networkUp");
    QTest::addColumn<int>("result");
    QTest::newRow("network up: analyse again") << true << int(DOWNLOAD_RESULT_REANALYSE);
    QTest::newRow("network down: failed") << false << int(DOWNLOAD_RESULT_FAILED);
}

void HttpDownloadTest::noRemoteSize()
{
    QFETCH(bool, networkUp);
    QFETCH(int, result);
    // The piece addresses still reach the running server in both rows. Just the reachability page
    // moves to a port where no server answers, and that alone turns REANALYSE into FAILED.
    if (!networkUp)
        AppSettings::setReachabilityTestPage(QStringLiteral("http://127.0.0.1:%1/").arg(NginxServer::deadPort()));
    const QString file = local(QStringLiteral("nosize.bin"));
    std::unique_ptr<IDownload> d(CreateDownloadObject(
        QStringList{m_server.url(QStringLiteral("status/404")), m_server.url(QStringLiteral("status/403"))},
        QStringList{file, file + QStringLiteral("2")}));
    QElapsedTimer t;
    t.start();
    QCOMPARE(runToEnd(d.get()), QList<tagDownloadResult>{tagDownloadResult(result)});
    QVERIFY(t.elapsed() < 5000);
    // Without a size no piece is begun, so an error page cannot end up under the piece's name.
    QVERIFY(!QFileInfo::exists(file));
    QCOMPARE(d->Totol(), qint64(0));
}

void HttpDownloadTest::addressGoneMidwayAsksForAnalysis()
{
    // The first piece is there, the second answers 404 once the size is known:
    // no error page lands in the piece and the addresses are reported stale.
    const QStringList files{local(QStringLiteral("Gone_1.ts")), local(QStringLiteral("Gone_2.ts"))};
    // A copy under its own name, so that removing it leaves seg2.ts in place for the other tests.
    QVERIFY(m_server.writeFile(QStringLiteral("vanishing.ts"), m_segments.at(1)));
    const QString extra = m_server.root() + QStringLiteral("/vanishing.ts");
    // The slow path for the first piece leaves time to remove the second file before its turn
    // comes.
    std::unique_ptr<IDownload> d(CreateDownloadObject(
        QStringList{m_server.url(QStringLiteral("slow/hls/seg1.ts")), m_server.url(QStringLiteral("vanishing.ts"))},
        files));
    QSignalSpy finished(d.get(), &IDownload::DownloadFinish);
    d->start();
    // Once the first piece is being fetched the sizes are known: remove the second.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(files.at(0)).size() > 0, 10000);
    QVERIFY(QFile::remove(extra));
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.at(0).at(0).value<tagDownloadResult>(), DOWNLOAD_RESULT_REANALYSE);
    // Should the site keep sending the task back, this is why it failed.
    QCOMPARE(int(d->failure().kind), int(DownloadFailure::HttpStatus));
    QCOMPARE(d->failure().status, 404);
    // The first piece was complete before the failure and has to be kept whole.
    QVERIFY(TestEnv::readAll(files.at(0)) == m_segments.at(0));
    // The second piece may have been opened before the 404 arrived, so an empty file is accepted
    // as well as none.
    QVERIFY(!QFileInfo::exists(files.at(1)) || QFileInfo(files.at(1)).size() == 0);
}

void HttpDownloadTest::unwritablePieceFailsAfterRetries()
{
    // The folder does not exist, so opening the piece for writing fails while the address itself
    // works. The query text makes the requests countable in the log.
    std::unique_ptr<IDownload> d(CreateDownloadObject(QStringList{m_server.url(QStringLiteral("big.bin?unwritable"))},
                                                      QStringList{local(QStringLiteral("missing/folder/a.bin"))}));
    QElapsedTimer t;
    t.start();
    QCOMPARE(runToEnd(d.get()), QList<tagDownloadResult>{DOWNLOAD_RESULT_FAILED});
    QVERIFY(t.elapsed() < 5000);
    // The row can tell the user why.
    QCOMPARE(int(d->failure().kind), int(DownloadFailure::FolderNotWritable));
    // Only a few tries reached the server, not a hot loop.
    QFile log(QFileInfo(m_server.root()).path() + QStringLiteral("/access.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    // The limit covers the requests of the whole run, a question for the size included, and not
    // just the tries to fetch the content.
    QVERIFY(log.readAll().count("unwritable") <= 12);
}

REELKIT_TEST_MAIN_CORE(HttpDownloadTest)
#include "tst_core_httpdownload.moc"
