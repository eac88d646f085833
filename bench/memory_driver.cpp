// A quarter of an hour of use compressed into a few minutes, with the real
// program on an X display, driven from outside like a user would: five
// videos downloaded from a loopback server, three of them converted, five
// played in the player, twenty browser tabs opened on a loopback page and
// closed, then every window but the main one closed again. The program's
// resident memory is read from /proc at the start, all along (its peak) and
// at the end, once it has been left alone for a few seconds.
//
//   reelkit_bench_memory [settle seconds]      (on an X display, with xdotool)
#include "appdriver.h"
#include "mediafixtures.h"
#include "nginxserver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

const QString kDownloadedList = QStringLiteral("downlaodedlist.xml");
const QString kConvertedList = QStringLiteral("convertedlist.xml");
// The player's close button (player coordinates).
const QPoint kPlayerClose(20, 19);
// The browser's address field and the tab strip's "+" with one tab open, the
// second tab's close button with two (window coordinates).
const QPoint kAddressField(300, 137);
const QPoint kNewTabOfOne(174, 110);
const QPoint kSecondTabClose(195, 112);

// A field of /proc/<pid>/status in KiB (VmRSS, VmHWM).
qint64 statusKiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

double mib(qint64 kib)
{
    return kib / 1024.0;
}

class Session
{
public:
    bool run(int settleSeconds);

private:
    bool fail(const char* what)
    {
        std::fprintf(stderr, "memory bench: %s\n", what);
        AppDriver::snapshot(QString::fromLatin1(what).left(40));
        return false;
    }
    void note(const char* step)
    {
        const qint64 rss = statusKiB(m_app.processId(), "VmRSS");
        std::printf("%-28s rss %7.1f MiB  (%.0f s)\n", step, mib(rss), m_clock.elapsed() / 1000.0);
        std::fflush(stdout);
    }
    bool waitListed(const QString& list, int count, int timeoutMs)
    {
        return AppDriver::waitUntil([&] { return m_driver.listedFiles(list).size() >= count; }, timeoutMs);
    }

    QTemporaryDir m_dir;
    AppDriver m_driver;
    NginxServer m_server;
    QProcess m_app;
    AppDriver::Window m_main;
    QElapsedTimer m_clock;
};

bool Session::run(int settleSeconds)
{
    QString error;
    if (!m_dir.isValid() || !m_driver.prepare(m_dir.path(), &error))
        return fail(qPrintable(error));
    if (!m_server.start())
        return fail(qPrintable(m_server.errorText()));
    const int kVideos = 5;
    for (int i = 0; i < kVideos; ++i)
        if (!MediaFixtures::makeVideo(m_server.root() + QStringLiteral("/media/clip%1.mp4").arg(i), 4.0))
            return fail("could not make the media (ffmpeg)");
    m_server.writeFile(QStringLiteral("pages/page.html"),
                       "<html><head><title>A page</title><style>p{font:14px sans-serif}</style></head>"
                       "<body><h1>A page</h1><p>Some text to lay out.</p>"
                       "<video src=\"/media/clip0.mp4\" width=\"320\" height=\"180\"></video></body></html>");

    m_clock.start();
    if (!m_driver.startAndWait(&m_app, &m_main))
        return fail("the program did not show its window");
    QTest::qWait(3000);
    const qint64 start = statusKiB(m_app.processId(), "VmRSS");
    note("started");
    const QPoint at = m_main.geometry.topLeft();

    for (int i = 0; i < kVideos; ++i) {
        if (!AppDriver::pasteAddress(m_main, m_server.url(QStringLiteral("media/clip%1.mp4").arg(i))))
            return fail("could not paste an address");
        if (!AppDriver::confirmChoice(&m_app, m_main))
            return fail("the entry choice did not come or go");
        if (!waitListed(kDownloadedList, i + 1, 60000))
            return fail("a download did not end");
    }
    note("five downloaded");

    if (!AppDriver::click(at + AppDriver::kDownloadedTab))
        return fail("no Downloaded tab");
    QTest::qWait(800);
    const QStringList formats = {QStringLiteral("MKV"), QStringLiteral("MP3"), QStringLiteral("AVI")};
    for (int i = 0; i < formats.size(); ++i) {
        if (!AppDriver::convertFirstRow(&m_app, m_main, formats.at(i)))
            return fail("the format chooser did not come or go");
        if (!waitListed(kConvertedList, i + 1, 120000))
            return fail("a conversion did not end");
    }
    note("three converted");

    // Three from the Downloaded page and two from the Converted page ("Play",
    // the first entry of a row's menu), each played a while and closed.
    const struct { QPoint tab; int row; } plays[] = {
        {AppDriver::kDownloadedTab, 0}, {AppDriver::kDownloadedTab, 1}, {AppDriver::kDownloadedTab, 2},
        {AppDriver::kConvertedTab, 0}, {AppDriver::kConvertedTab, 1}};
    for (const auto& play : plays) {
        if (!AppDriver::click(at + play.tab))
            return fail("no library tab");
        QTest::qWait(500);
        if (!AppDriver::rowMenu(m_main, play.row, 1))
            return fail("no row menu");
        AppDriver::Window player;
        if (!AppDriver::waitForDialog(&m_app, m_main.id, &player, 10000, QSize(600, 400)))
            return fail("no player window");
        QTest::qWait(2500);
        if (!AppDriver::click(player.geometry.topLeft() + kPlayerClose) ||
            !AppDriver::waitForWindowGone(&m_app, player.id, 10000))
            return fail("the player did not close");
    }
    note("five played");

    // "Online Video", then twenty tabs, each with the loopback page, closed again.
    if (!AppDriver::click(at + QPoint(m_main.geometry.width() / 2 + 55, 62)))
        return fail("no Online Video tab");
    QTest::qWait(1000);
    for (int i = 0; i < 20; ++i) {
        if (!AppDriver::click(at + kNewTabOfOne))
            return fail("no new tab");
        QTest::qWait(400);
        AppDriver::click(at + kAddressField);
        AppDriver::keys({QStringLiteral("ctrl+a")});
        AppDriver::type(m_server.url(QStringLiteral("pages/page.html")));
        AppDriver::keys({QStringLiteral("Return")});
        QTest::qWait(1200);
        if (!AppDriver::click(at + kSecondTabClose))
            return fail("could not close a tab");
        QTest::qWait(300);
    }
    note("twenty tabs opened, closed");

    // Back to the download area, everything else closed, left alone.
    AppDriver::click(at + QPoint(m_main.geometry.width() / 2 - 55, 62));
    QTest::qWait(settleSeconds * 1000);
    const qint64 end = statusKiB(m_app.processId(), "VmRSS");
    const qint64 peak = statusKiB(m_app.processId(), "VmHWM");
    note("settled");
    AppDriver::quitThroughMenu(&m_app, m_main);
    AppDriver::stop(&m_app);

    std::printf("resident at start   %7.1f MiB\n", mib(start));
    std::printf("resident at peak    %7.1f MiB\n", mib(peak));
    std::printf("resident at the end %7.1f MiB\n", mib(end));
    std::printf("grown by            %7.1f MiB (goal: at most 100 MB, %.1f MiB)\n", mib(end - start),
                100e6 / 1048576.0);
    // Lower is better: the growth over the 100 MB allowed; 1 or less meets the goal.
    std::printf("ratio %.3f\n", std::max<qint64>(0, end - start) * 1024.0 / 100e6);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int settle = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    Session session;
    return session.run(settle) ? 0 : 1;
}
