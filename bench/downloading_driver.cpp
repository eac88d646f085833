// Fifty download tasks at once on the Downloading page, against the curl
// program fetching the same fifty files in parallel, both from the nginx test
// server on loopback. Prints both aggregate throughputs, "ratio <x>" (ours /
// curl's) and the longest stall of the GUI thread while the tasks ran,
// measured by a 5 ms timer's lateness. The choice dialog of every task is
// answered as soon as it shows.
// The addresses are handed to the page one event after another.
//   reelkit_bench_downloading [tasks] [MiB per file]
#include "appsettings.h"
#include "downloadingwidget.h"
#include "mediafixtures.h"
#include "paddedvideo.h"
#include "nginxserver.h"
#include "preferences.h"
#include "qovanutil.h"
#include "taskreaper.h"
#include "testenv.h"
#include "videoresourcedialog.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

QByteArray digestOf(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result();
}

} // namespace

int main(int argc, char** argv)
{
    TestEnv::prepareProcess();
    QApplication app(argc, argv);
    TestEnv::prepareApplication();
    const int tasks = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 50;
    const int mib = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 20;
    if (tasks <= 0 || mib <= 0) {
        std::fprintf(stderr, "usage: %s [tasks] [MiB per file]\n", argv[0]);
        return 2;
    }

    NginxServer server;
    if (!server.start()) {
        std::fprintf(stderr, "nginx: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    std::printf("making %d files of %d MiB...\n", tasks, mib);
    std::fflush(stdout);
    QStringList urls;
    QList<QByteArray> digests;
    for (int i = 0; i < tasks; ++i) {
        // Real media: a download is checked to be media before it is listed.
        const QByteArray bytes = paddedVideo(qint64(mib) * 1024 * 1024, quint32(i + 1));
        const QString name = QStringLiteral("f%1/clip%1.mp4").arg(i);
        server.writeFile(name, bytes);
        urls << server.url(name);
        digests << QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    }
    const double totalMiB = double(tasks) * mib;
    AppSettings::setReachabilityTestPage(urls.first());

    // The curl program, all files in parallel.
    QTemporaryDir curlOut(TestEnv::home() + QStringLiteral("/curl-XXXXXX"));
    QStringList args{QStringLiteral("-s"), QStringLiteral("--no-progress-meter"), QStringLiteral("-f"), QStringLiteral("-Z"), QStringLiteral("--parallel-max"),
                     QString::number(tasks)};
    for (int i = 0; i < tasks; ++i)
        args << QStringLiteral("-o") << curlOut.filePath(QStringLiteral("%1.mp4").arg(i)) << urls.at(i);
    QElapsedTimer clock;
    clock.start();
    const int curlExit = QProcess::execute(QStringLiteral("curl"), args);
    const double curlSeconds = clock.nsecsElapsed() / 1e9;
    for (int i = 0; i < tasks; ++i) {
        if (curlExit != 0 || digestOf(curlOut.filePath(QStringLiteral("%1.mp4").arg(i))) != digests.at(i)) {
            std::fprintf(stderr, "curl: file %d differs (exit %d)\n", i, curlExit);
            return 1;
        }
    }
    curlOut.remove();

    // The Downloading page.
    QTemporaryDir folder(TestEnv::home() + QStringLiteral("/ours-XXXXXX"));
    Preferences::Instance()->SetUserPreferences(KEY_DOWNLOAD_PATH, folder.path());
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&]() {
        if (auto* d = qobject_cast<VideoResourceDialog*>(QApplication::activeModalWidget()))
            d->findChild<QPushButton*>(QStringLiteral("m_btnDown"))->click();
    });
    answer.start(1);

    // The GUI thread's lateness: a 5 ms timer that measures its own ticks.
    int finished = 0;
    const int tickMs = 5;
    qint64 longestStallMs = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        longestStallMs = qMax(longestStallMs, sinceTick.elapsed() - tickMs);
        sinceTick.restart();
    });

    QWidget centre;
    DownloadingWidget page(&centre);
    centre.resize(837, 541);
    centre.show();
    QStringList outputs;
    QObject::connect(&page, &DownloadingWidget::emitOkBarInfo, [&](const QString& path, const QString&) {
        ++finished;
        outputs << path;
    });
    sinceTick.start();
    ticker.start(tickMs);
    clock.restart();
    // The addresses arrive one event after another, as pasted ones would.
    int added = 0;
    std::function<void()> addNext = [&]() {
        page.AddDowningBar(urls.at(added));
        if (++added < urls.size())
            QTimer::singleShot(0, &page, addNext);
    };
    QTimer::singleShot(0, &page, addNext);
    const qint64 limitMs = qMax<qint64>(120000, qint64(curlSeconds * 1000) * 20);
    while (finished < tasks && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    const double oursSeconds = clock.nsecsElapsed() / 1e9;
    ticker.stop();
    if (finished < tasks) {
        std::fprintf(stderr, "only %d of %d tasks finished in %.0f s\n", finished, tasks, oursSeconds);
        return 1;
    }
    for (const QString& path : qAsConst(outputs)) {
        const int i = QFileInfo(path).completeBaseName().mid(4).toInt();
        if (digestOf(path) != digests.value(i)) {
            std::fprintf(stderr, "%s differs\n", qPrintable(path));
            return 1;
        }
    }

    std::printf("tasks %d, %d MiB each, %.0f MiB in all\n", tasks, mib, totalMiB);
    std::printf("curl (parallel)      %.3f s  %.1f MiB/s\n", curlSeconds, totalMiB / curlSeconds);
    std::printf("Downloading page     %.3f s  %.1f MiB/s\n", oursSeconds, totalMiB / oursSeconds);
    std::printf("gui longest stall    %lld ms\n", static_cast<long long>(longestStallMs));
    std::printf("ratio %.3f\n", curlSeconds / oursSeconds);
    return 0;
}
