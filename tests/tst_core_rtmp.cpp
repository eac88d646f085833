// RTMP transfers against nginx's RTMP module on loopback: the rtmpdownload
// layer and the RTMP downloader on top of it.
#include "idownload.h"
#include "mediafixtures.h"
#include "nginxserver.h"
#include "rtmpdownload.h"
#include "rtmpdownloadimpl.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

// Records the results of a downloader on the test's thread.
class FinishRecorder : public QObject
{
    Q_OBJECT
public:
    explicit FinishRecorder(IDownload* d)
    {
        connect(d, &IDownload::DownloadFinish, this, &FinishRecorder::onFinish, Qt::QueuedConnection);
    }
    QList<tagDownloadResult> results;
public slots:
    void onFinish(tagDownloadResult r) { results.append(r); }
};

struct Transfer
{
    QByteArray url;
    QByteArray param;
    tagRtmpInfo info{};
    tagRtmpStatus status{};
    std::atomic<int> result{-1};
    std::atomic<bool> done{false};
    std::thread thread;

    Transfer(const QString& u, const QString& p)
        : url(u.toUtf8())
        , param(p.toUtf8())
    {
        info.url = url.data();
        info.rtmpParam = param.data();
    }
    void start(const QString& out)
    {
        const QByteArray path = QFile::encodeName(out);
        thread = std::thread([this, path] {
            result = RtmpDownload(&info, path.constData(), &status);
            done = true;
        });
    }
    ~Transfer()
    {
        if (thread.joinable()) {
            RtmpClose(&info);
            thread.join();
        }
        RtmpReset(&info);
    }
};

} // namespace

class RtmpTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void layerResults_data();
    void layerResults();
    void closeEndsOnlyItsTransferWithinASecond();
    void closeBeforeTheTransferBeganIsKept();
    void downloaderResults_data();
    void downloaderResults();
    void downloaderStopReportsFailureAndCanRetry();
    void progressTotalAndSpeed();
    void filesAndFactory();

private:
    QString out(const QString& name) const { return m_work.path() + QLatin1Char('/') + name; }

    NginxServer m_server{true};
    QTemporaryDir m_work;
    qint64 m_clipSize = 0;
};

void RtmpTest::initTestCase()
{
    qRegisterMetaType<tagDownloadResult>("tagDownloadResult");
    QVERIFY2(m_server.start(), qPrintable(m_server.errorText()));
    const QString root = m_server.root();
    QVERIFY(MediaFixtures::makeVideo(root + QStringLiteral("/clip.flv"), 2.0));
    QVERIFY(MediaFixtures::makeVideo(root + QStringLiteral("/long.flv"), 20.0));
    m_clipSize = QFileInfo(root + QStringLiteral("/clip.flv")).size();
    // A stream that breaks off halfway: its metadata still announces 20 seconds.
    QFile whole(root + QStringLiteral("/long.flv"));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QVERIFY(m_server.writeFile(QStringLiteral("short.flv"), whole.read(whole.size() / 2)));
}

void RtmpTest::layerResults_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<QString>("param");
    QTest::addColumn<int>("expected");

    QTest::newRow("complete stream") << "vod/clip.flv" << "" << int(RTMP_DOWNLOAD_OK);
    QTest::newRow("wrong stream name") << "vod/nothere.flv" << "" << int(RTMP_DOWNLOAD_STREAM_FAILED);
    QTest::newRow("stream that ends short") << "vod/short.flv" << "" << int(RTMP_DOWNLOAD_INCOMPLETE);
    QTest::newRow("nothing listening") << "closed" << "" << int(RTMP_DOWNLOAD_CONNECT_FAILED);
    QTest::newRow("space in the address") << "vod/clip.flv playpath=short.flv" << "" << int(RTMP_DOWNLOAD_BAD_ARGUMENT);
    QTest::newRow("proxy from the parameters") << "vod/clip.flv" << "socks=127.0.0.1:9" << int(RTMP_DOWNLOAD_BAD_ARGUMENT);
}

void RtmpTest::layerResults()
{
    QFETCH(QString, stream);
    QFETCH(QString, param);
    QFETCH(int, expected);

    const QString url = stream == QLatin1String("closed")
        ? QStringLiteral("rtmp://127.0.0.1:%1/vod/clip.flv").arg(NginxServer::deadPort())
        : m_server.rtmpUrl(stream);
    const QString target = out(QStringLiteral("layer.flv"));
    QFile::remove(target);
    Transfer t(url, param);
    QElapsedTimer timer;
    timer.start();
    t.start(target);
    t.thread.join();
    QCOMPARE(t.result.load(), expected);
    QVERIFY2(timer.elapsed() < 10000, "the transfer took too long to end");

    if (expected == RTMP_DOWNLOAD_OK) {
        QCOMPARE(qint64(t.status.bytes), QFileInfo(target).size());
        QVERIFY(t.status.bytes > m_clipSize / 2);
        QCOMPARE(t.status.fraction, 1.0);
        QStringList streams = MediaFixtures::probeStreams(target);
        streams.sort();
        QCOMPARE(streams, (QStringList{"audio", "video"}));
        QVERIFY(qAbs(MediaFixtures::probeDuration(target) - 2.0) < 0.2);
    } else {
        // A failed transfer leaves no file that could pass for a download.
        QVERIFY(!QFileInfo::exists(target));
    }
}

void RtmpTest::closeEndsOnlyItsTransferWithinASecond()
{
    // With a short client buffer the server sends the 20-second stream in real time.
    Transfer a(m_server.rtmpUrl(QStringLiteral("vod/long.flv")), QStringLiteral("buffer=500"));
    Transfer b(m_server.rtmpUrl(QStringLiteral("vod/long.flv")), QStringLiteral("buffer=500"));
    a.start(out(QStringLiteral("a.flv")));
    b.start(out(QStringLiteral("b.flv")));
    QTRY_VERIFY_WITH_TIMEOUT(a.status.bytes > 0 && b.status.bytes > 0, 10000);

    QElapsedTimer timer;
    timer.start();
    RtmpClose(&a.info);
    QTRY_VERIFY_WITH_TIMEOUT(a.done.load(), 2000);
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    a.thread.join();
    QCOMPARE(a.result.load(), int(RTMP_DOWNLOAD_ABORTED));
    QVERIFY(!QFileInfo::exists(out(QStringLiteral("a.flv"))));

    // The other transfer goes on receiving.
    const qint64 before = b.status.bytes;
    QTRY_VERIFY_WITH_TIMEOUT(b.status.bytes > before, 5000);
    QVERIFY(!b.done.load());
    RtmpClose(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(b.done.load(), 2000);
    b.thread.join();
    QCOMPARE(b.result.load(), int(RTMP_DOWNLOAD_ABORTED));

    // No process-wide interrupt is left behind: a new transfer still completes.
    Transfer c(m_server.rtmpUrl(QStringLiteral("vod/clip.flv")), QString());
    c.start(out(QStringLiteral("c.flv")));
    c.thread.join();
    QCOMPARE(c.result.load(), int(RTMP_DOWNLOAD_OK));
}

void RtmpTest::closeBeforeTheTransferBeganIsKept()
{
    Transfer t(m_server.rtmpUrl(QStringLiteral("vod/clip.flv")), QString());
    RtmpClose(&t.info);
    t.start(out(QStringLiteral("early.flv")));
    t.thread.join();
    QCOMPARE(t.result.load(), int(RTMP_DOWNLOAD_ABORTED));
    QVERIFY(!QFileInfo::exists(out(QStringLiteral("early.flv"))));

    // The kept close was used up; after a reset nothing is left for the record.
    RtmpClose(&t.info);
    RtmpReset(&t.info);
    t.start(out(QStringLiteral("early.flv")));
    t.thread.join();
    QCOMPARE(t.result.load(), int(RTMP_DOWNLOAD_OK));
}

void RtmpTest::downloaderResults_data()
{
    QTest::addColumn<QString>("stream");
    QTest::addColumn<int>("expected");
    QTest::addColumn<int>("reason"); // DownloadFailure::Kind the downloader keeps
    QTest::addColumn<QString>("standing"); // what stands at the output's name: "", "file" or "link"
    QTest::newRow("complete") << "vod/clip.flv" << int(DOWNLOAD_RESULT_OK) << int(DownloadFailure::None) << QString();
    QTest::newRow("wrong stream name") << "vod/nothere.flv" << int(DOWNLOAD_RESULT_FAILED)
                                       << int(DownloadFailure::NoVideo) << QString();
    QTest::newRow("ends short") << "vod/short.flv" << int(DOWNLOAD_RESULT_FAILED)
                                << int(DownloadFailure::ConnectionDropped) << QString();
    QTest::newRow("nobody listening") << "@dead" << int(DOWNLOAD_RESULT_FAILED)
                                      << int(DownloadFailure::ConnectionRefused) << QString();
    // Something not the stream's at its name: left as it is, and the task
    // takes a fresh name.
    QTest::newRow("user's file at the name") << "vod/clip.flv" << int(DOWNLOAD_RESULT_REANALYSE)
                                             << int(DownloadFailure::NotOurs) << QStringLiteral("file");
    // The stream fails before its output is made: the file at the name is
    // still not the task's, neither now nor when the stream is tried again.
    QTest::newRow("user's file, nobody listening") << "@dead" << int(DOWNLOAD_RESULT_FAILED)
                                                   << int(DownloadFailure::ConnectionRefused) << QStringLiteral("file");
    QTest::newRow("dangling link at the name") << "vod/clip.flv" << int(DOWNLOAD_RESULT_REANALYSE)
                                               << int(DownloadFailure::NotOurs) << QStringLiteral("link");
}

void RtmpTest::downloaderResults()
{
    QFETCH(QString, stream);
    QFETCH(int, expected);
    QFETCH(int, reason);
    QFETCH(QString, standing);
    QByteArray url = stream == QLatin1String("@dead")
        ? QStringLiteral("rtmp://127.0.0.1:%1/vod/clip.flv").arg(NginxServer::deadPort()).toUtf8()
        : m_server.rtmpUrl(stream).toUtf8();
    tagVideoInfo record{};
    record.protocol = VIDEO_PROTOCOL_RTMP;
    record.size = -1;
    record.url = url.data();
    const QString target = out(QStringLiteral("down.flv"));
    QFile::remove(target);
    const QString linkTarget = out(QStringLiteral("nowhere.flv"));
    const QByteArray users("the user's own bytes");
    if (standing == QLatin1String("file"))
        QVERIFY(TestEnv::writeAll(target, users));
    else if (standing == QLatin1String("link"))
        QVERIFY(QFile::link(linkTarget, target));

    downloadSpace::RtmpDownloadImpl d(&record, target);
    FinishRecorder rec(&d);
    d.start();
    QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 1, 15000);
    QCOMPARE(int(rec.results.first()), expected);
    // Why it failed is kept for the row.
    QCOMPARE(int(d.failure().kind), reason);
    QVERIFY(d.wait(2000));
    if (standing == QLatin1String("file")) {
        QCOMPARE(TestEnv::readAll(target), users);
        QVERIFY(!d.GetFileIdentities().value(0).known());
        // A second run starts by removing the output the first one made.
        d.start();
        QTRY_COMPARE_WITH_TIMEOUT(rec.results.size(), 2, 15000);
        QVERIFY(d.wait(2000));
        QCOMPARE(TestEnv::readAll(target), users);
    } else if (standing == QLatin1String("link")) {
        QVERIFY(QFileInfo(target).isSymLink());
        QVERIFY(!QFileInfo::exists(linkTarget));
        QFile::remove(target);
    } else {
        QCOMPARE(QFileInfo::exists(target), expected == DOWNLOAD_RESULT_OK);
    }
}

void RtmpTest::downloaderStopReportsFailureAndCanRetry()
{
    QByteArray url = m_server.rtmpUrl(QStringLiteral("vod/long.flv")).toUtf8();
    QByteArray param("buffer=500");
    tagVideoInfo record{};
    record.protocol = VIDEO_PROTOCOL_RTMP;
    record.url = url.data();
    record.rtmpParam = param.data();
    const QString target = out(QStringLiteral("stopped.flv"));

    downloadSpace::RtmpDownloadImpl d(&record, target);
    FinishRecorder rec(&d);
    d.start();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(target).size() > 0, 10000);
    QElapsedTimer timer;
    timer.start();
    d.Stop();
    QVERIFY(d.wait(1500));
    QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    QTRY_COMPARE(rec.results.size(), 1);
    QCOMPARE(rec.results.first(), DOWNLOAD_RESULT_FAILED);
    QVERIFY(!QFileInfo::exists(target));

    // A stop right after the start is not lost either.
    d.start();
    d.Stop();
    QVERIFY(d.wait(1500));
    QTRY_COMPARE(rec.results.size(), 2);
    QCOMPARE(rec.results.at(1), DOWNLOAD_RESULT_FAILED);

    // Started again, the same downloader fetches the stream (here in full, at speed).
    QByteArray fast = m_server.rtmpUrl(QStringLiteral("vod/clip.flv")).toUtf8();
    record.url = fast.data();
    record.rtmpParam = nullptr;
    downloadSpace::RtmpDownloadImpl again(&record, target);
    FinishRecorder rec2(&again);
    again.Stop(); // not running: nothing to stop, nothing kept
    again.start();
    QTRY_COMPARE_WITH_TIMEOUT(rec2.results.size(), 1, 10000);
    QCOMPARE(rec2.results.first(), DOWNLOAD_RESULT_OK);
    QVERIFY(QFileInfo(target).size() > 0);
}

void RtmpTest::progressTotalAndSpeed()
{
    tagVideoInfo record{};
    QByteArray url("rtmp://127.0.0.1/vod/x.flv");
    record.url = url.data();
    downloadSpace::RtmpDownloadImpl d(&record, out(QStringLiteral("p.flv")));
    QCOMPARE(d.Progress(), 0);
    QCOMPARE(d.Totol(), 0);
    QCOMPARE(d.Speed(), 0);

    d.setStatusForTesting(1000, 0.0); // no duration known yet: no total
    d.SpeedCalc();
    QCOMPARE(d.Progress(), 1000);
    QCOMPARE(d.Speed(), 1000);
    QCOMPARE(d.Totol(), 0);

    d.setStatusForTesting(3000, 0.25); // first tick with a fraction: total = bytes / fraction
    d.SpeedCalc();
    QCOMPARE(d.Totol(), 12000);
    QCOMPARE(d.Speed(), 2000);

    d.setStatusForTesting(3000, 0.5); // nothing new: the speed shows the last growth
    d.SpeedCalc();
    QCOMPARE(d.Speed(), 2000);
    QCOMPARE(d.Totol(), 12000); // estimated once only

    // Sizes past 4 GiB are carried whole.
    d.setStatusForTesting(5000000000LL, 0.5);
    d.SpeedCalc();
    QCOMPARE(d.Progress(), 5000000000LL);
}

void RtmpTest::filesAndFactory()
{
    QByteArray url("rtmp://127.0.0.1/vod/x.flv");
    tagVideoInfo record{};
    record.protocol = VIDEO_PROTOCOL_RTMP;
    record.url = url.data();
    const QString target = out(QStringLiteral("back\\slash.flv"));
    IDownload* d = CreateDownloadObject(&record, target);
    QVERIFY(d);
    QVERIFY(!d->CanBeSuspend());
    // A backslash is part of a Linux file name: the path is kept as it is.
    QCOMPARE(d->GetFileList(), QStringList{target});
    QVERIFY(d->GetUrlList().isEmpty());
    d->Suspend();
    d->Resume();
    QVERIFY(!d->isRunning());
    delete d;
}

REELKIT_TEST_MAIN_CORE(RtmpTest)
#include "tst_core_rtmp.moc"
