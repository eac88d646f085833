// Fifty download tasks at once on the Downloading page, against two peers
// fetching the same fifty files in parallel, all from the nginx test server
// on loopback: one curl process per file, all started at once ("curl
// processes", as many cores as the machine gives them), and one curl program
// with -Z ("curl -Z", its transfers on one thread). In rounds: the peers go
// first in odd rounds, the page in even ones (the rule of
// bench/lib/rounds.sh); before each run the served files are synced and read
// into the page cache, and the last run's copies are removed and synced away.
// Per round it prints "figure curlprocs <s>", "figure curl <s>", "figure page
// <s>" and "figure stall <ms>" (the GUI thread's longest stall while the
// tasks ran, measured by a 5 ms timer's lateness) for the script to weigh. The choice dialog of every task is answered as soon as it shows; the
// addresses are handed to the page one event after another.
//   reelkit_bench_downloading [tasks] [MiB per file] [rounds]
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
#include <unistd.h>

namespace {

QByteArray digestOf(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha1);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result();
}

// Sync, then every served file through the page cache, so both sides start alike.
void settle(const QStringList& files)
{
    ::sync();
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (const QString& path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) {
            while (f.read(chunk.data(), chunk.size()) > 0) {
            }
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    TestEnv::prepareProcess();
    QApplication app(argc, argv);
    TestEnv::prepareApplication();
    const int tasks = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 50;
    const int mib = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 20;
    const int rounds = argc > 3 ? QString::fromLatin1(argv[3]).toInt() : 1;
    if (tasks <= 0 || mib <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: %s [tasks] [MiB per file] [rounds]\n", argv[0]);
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
    QStringList served;
    QList<QByteArray> digests;
    for (int i = 0; i < tasks; ++i) {
        // Real media: a download is checked to be media before it is listed.
        const QByteArray bytes = paddedVideo(qint64(mib) * 1024 * 1024, quint32(i + 1));
        const QString name = QStringLiteral("f%1/clip%1.mp4").arg(i);
        server.writeFile(name, bytes);
        urls << server.url(name);
        served << server.root() + QLatin1Char('/') + name;
        digests << QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    }
    const double totalMiB = double(tasks) * mib;
    AppSettings::setReachabilityTestPage(urls.first());

    // The curl program, all files in parallel. Returns its seconds, or -1.
    auto runCurl = [&]() -> double {
        QTemporaryDir curlOut(TestEnv::home() + QStringLiteral("/curl-XXXXXX"));
        QStringList args{QStringLiteral("-s"), QStringLiteral("--no-progress-meter"), QStringLiteral("-f"), QStringLiteral("-Z"),
                         QStringLiteral("--parallel-max"), QString::number(tasks)};
        for (int i = 0; i < tasks; ++i)
            args << QStringLiteral("-o") << curlOut.filePath(QStringLiteral("%1.mp4").arg(i)) << urls.at(i);
        QElapsedTimer clock;
        clock.start();
        const int curlExit = QProcess::execute(QStringLiteral("curl"), args);
        const double seconds = clock.nsecsElapsed() / 1e9;
        for (int i = 0; i < tasks; ++i) {
            if (curlExit != 0 || digestOf(curlOut.filePath(QStringLiteral("%1.mp4").arg(i))) != digests.at(i)) {
                std::fprintf(stderr, "curl: file %d differs (exit %d)\n", i, curlExit);
                return -1;
            }
        }
        curlOut.remove();
        return seconds;
    };

    // One curl process per file, all started at once. Returns the seconds
    // until the last has ended, or -1.
    auto runCurlProcesses = [&]() -> double {
        QTemporaryDir curlOut(TestEnv::home() + QStringLiteral("/curlprocs-XXXXXX"));
        QList<QProcess*> procs;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < tasks; ++i) {
            auto* p = new QProcess;
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->setStandardOutputFile(QProcess::nullDevice());
            p->start(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-o"),
                                              curlOut.filePath(QStringLiteral("%1.mp4").arg(i)), urls.at(i)});
            procs << p;
        }
        bool ok = true;
        for (QProcess* p : qAsConst(procs)) {
            // Bounded: a stuck transfer fails the round instead of hanging it.
            if (!p->waitForFinished(600000) || p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
                ok = false;
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        for (QProcess* p : qAsConst(procs)) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        qDeleteAll(procs);
        for (int i = 0; ok && i < tasks; ++i) {
            if (digestOf(curlOut.filePath(QStringLiteral("%1.mp4").arg(i))) != digests.at(i)) {
                std::fprintf(stderr, "curl processes: file %d differs\n", i);
                ok = false;
            }
        }
        if (!ok) {
            std::fprintf(stderr, "curl processes: not every transfer ended well\n");
            return -1;
        }
        curlOut.remove();
        return seconds;
    };

    // The Downloading page, a new one each round. Returns its seconds, or -1.
    qint64 longestStallMs = 0;
    auto runPage = [&](double curlSeconds) -> double {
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
        longestStallMs = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&]() {
            longestStallMs = qMax(longestStallMs, sinceTick.elapsed() - tickMs);
            sinceTick.restart();
        });

        QWidget centre;
        auto* page = new DownloadingWidget(&centre);
        centre.resize(837, 541);
        centre.show();
        QStringList outputs;
        QObject::connect(page, &DownloadingWidget::emitOkBarInfo, [&](const QString& path, const QString&) {
            ++finished;
            outputs << path;
        });
        QElapsedTimer clock;
        sinceTick.start();
        ticker.start(tickMs);
        clock.start();
        // The addresses arrive one event after another, as pasted ones would.
        int added = 0;
        std::function<void()> addNext = [&]() {
            page->AddDowningBar(urls.at(added));
            if (++added < urls.size())
                QTimer::singleShot(0, page, addNext);
        };
        QTimer::singleShot(0, page, addNext);
        const qint64 limitMs = qMax<qint64>(120000, qint64(curlSeconds * 1000) * 20);
        while (finished < tasks && clock.elapsed() < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        const double seconds = clock.nsecsElapsed() / 1e9;
        ticker.stop();
        if (finished < tasks) {
            std::fprintf(stderr, "only %d of %d tasks finished in %.0f s\n", finished, tasks, seconds);
            return -1;
        }
        for (const QString& path : qAsConst(outputs)) {
            const int i = QFileInfo(path).completeBaseName().mid(4).toInt();
            if (digestOf(path) != digests.value(i)) {
                std::fprintf(stderr, "%s differs\n", qPrintable(path));
                return -1;
            }
        }
        return seconds;
    };

    std::printf("tasks %d, %d MiB each, %.0f MiB in all\n", tasks, mib, totalMiB);
    double lastCurl = 10;
    for (int round = 1; round <= rounds; ++round) {
        // Odd rounds: curl processes, curl -Z, the page; even rounds: the
        // page, curl -Z, curl processes.
        const bool peersFirst = round % 2 == 1;
        double procSeconds = -1, curlSeconds = -1, pageSeconds = -1;
        for (int step = 0; step < 3; ++step) {
            const int side = peersFirst ? step : 2 - step; // 0 processes, 1 curl -Z, 2 page
            settle(served);
            double got = -1;
            if (side == 0)
                got = procSeconds = runCurlProcesses();
            else if (side == 1)
                got = lastCurl = curlSeconds = runCurl();
            else
                got = pageSeconds = runPage(lastCurl);
            if (got < 0)
                return 1;
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        std::printf("round %d: curl processes %.3f s %.1f MiB/s, curl -Z %.3f s %.1f MiB/s, page %.3f s %.1f MiB/s, "
                    "gui longest stall %lld ms (%s first)\n",
                    round, procSeconds, totalMiB / procSeconds, curlSeconds, totalMiB / curlSeconds, pageSeconds,
                    totalMiB / pageSeconds, static_cast<long long>(longestStallMs), peersFirst ? "peers" : "page");
        std::printf("figure curlprocs %.3f\nfigure curl %.3f\nfigure page %.3f\nfigure stall %lld\n", procSeconds,
                    curlSeconds, pageSeconds, static_cast<long long>(longestStallMs));
        std::fflush(stdout);
    }
    return 0;
}
