// Plays files in the real player window and reports what it cost.
//   reelkit_bench_player play <file>            one file to its end
//   reelkit_bench_player size <file>            the size the picture is drawn at
//   reelkit_bench_player sequence <file>...     files one after another
//   reelkit_bench_player drag <file> paused|playing
//                                               20 slider steps across the file,
//                                               one every 60 ms; prints the GUI stalls
//   reelkit_bench_player idle <file> <seconds>  plays, pauses, then counts the
//                                               process's wake-ups a second
//   reelkit_bench_player latency <long> <file>...
//                                               opens, lists and seeks while
//                                               reelkit_bench_pinger pings the
//                                               window (see OutsidePinger)
//   reelkit_bench_player show <file> <what>     shows a state for a screenshot
//                                               (playing, paused-list, full,
//                                               snapshot, audio) until killed
// "play" prints frames shown (drawn to the view), the longest stall of the GUI
// thread, CPU seconds and peak resident memory; "sequence" prints the resident
// memory after each file. The driver waits for events as the program does (it
// never spins), and sets the allocator as the program's main() does.
#include "MediaCore.h"
#include "pinglog.h"
#include "playbtnwidget.h"
#include "playerwidget.h"
#include "playlistwidget.h"
#include "processfigures.h"
#include "qimagebutton.h"
#include "qovanutil.h"
#include "qvideoshowwidget.h"
#include "ui_playbtnwidget.h"
#include "ui_playerwidget.h"
#include "videoimagewindow.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <QProcess>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>
#include <functional>
#include <malloc.h>
#include <time.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The longest gap between ticks of a 5 ms timer on the GUI thread, beyond its interval.
struct StallWatch {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    QList<QPair<qint64, qint64>> long_; // (when, how long) of stalls over 30 ms
    QTimer timer;
    StallWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            const qint64 gap = now - last - 5;
            worst = qMax(worst, gap);
            if (gap > 30)
                long_.append({last, gap});
            last = now;
        });
        clock.start();
        timer.start();
    }
};

// Runs the event loop for a while (waiting for events, not spinning).
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until the file handed over is open (it opens off the
// GUI thread), then until it is no longer playing or paused.
void waitUntilFinished(PlayerWidget* player, int limitMs)
{
    if (player->session()->isOpening()) {
        QEventLoop loop;
        QObject::connect(player->session(), &PlaybackSession::openFinished, &loop, &QEventLoop::quit);
        QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (!player->session()->isActive())
        return;
    QEventLoop loop;
    QObject::connect(player->session(), &PlaybackSession::stateChanged, &loop, [&] {
        if (!player->session()->isActive())
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until pred holds or limitMs passed, looking every 5 ms.
bool waitFor(const std::function<bool()>& pred, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < limitMs)
        runFor(5);
    return pred();
}

qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The outside measure of the window's answers: reelkit_bench_pinger (beside
// this driver) sends the player window a _NET_WM_PING every 10 ms, which the
// toolkit answers from the GUI thread when it next handles events, so an
// answer waits exactly as long as input would. The driver notes when each
// phase begins and ends on the pinger's clock (CLOCK_MONOTONIC); once the
// pinger has written its pings it prints per kind of phase the longest wait
// of a ping whose wait overlapped one of them:
//   answer_ms <open|list|seek> <longest ms> <pings> <longest of each phase, ms,...>
//   unanswered_pings <open|list|seek> <count>
// A ping never answered counts as waiting until the last answer that came.
class OutsidePinger
{
public:
    // Starts the pinger on the window and waits for its first answer.
    bool start(QWidget* window)
    {
        if (!m_dir.isValid()) {
            std::fprintf(stderr, "no temporary folder for the pings\n");
            return false;
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_said += m_process.readAllStandardOutput();
            m_ready = m_said.contains("ready");
        });
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/reelkit_bench_pinger");
        m_process.start(program, {QString::number(window->winId()), pingsPath(), QStringLiteral("10")});
        waitFor([this] { return m_ready || m_process.state() == QProcess::NotRunning; }, 10000);
        if (m_ready)
            return true;
        if (m_process.error() == QProcess::FailedToStart)
            std::fprintf(stderr, "the pinger (%s) did not start\n", qPrintable(program));
        else
            std::fprintf(stderr, "the pinger (%s) got no answer from window 0x%llx\n", qPrintable(program),
                         static_cast<unsigned long long>(window->winId()));
        m_process.kill();
        m_process.waitForFinished(1000);
        return false;
    }

    void begin(char kind) { m_phases.append(Phase{kind, monotonicNs(), -1}); }
    void end() { m_phases.last().endNs = monotonicNs(); }

    // Stops the pinger (it waits a moment for the answers on their way, then
    // writes its pings) and prints the figures; false when there are none.
    bool finish()
    {
        m_process.terminate();
        waitFor([this] { return m_process.state() == QProcess::NotRunning; }, 10000);
        if (m_process.state() != QProcess::NotRunning || m_process.exitStatus() != QProcess::NormalExit
            || m_process.exitCode() != 0) {
            std::fprintf(stderr, "the pinger did not end well\n");
            return false;
        }
        PingLog log;
        if (!log.read(pingsPath())) {
            std::fprintf(stderr, "no pings written\n");
            return false;
        }
        bool ok = true;
        const struct {
            char kind;
            const char* name;
        } kinds[] = {{'o', "open"}, {'l', "list"}, {'s', "seek"}};
        for (const auto& k : kinds) {
            qint64 worst = 0;
            int n = 0, unanswered = 0;
            QByteArray each;
            for (const Phase& phase : qAsConst(m_phases)) {
                if (phase.kind != k.kind)
                    continue;
                qint64 mine = 0;
                for (const PingLog::Ping& p : qAsConst(log.pings)) {
                    const qint64 answered = log.answeredAt(p);
                    if (p.sent > phase.endNs || answered < phase.beginNs)
                        continue;
                    ++n;
                    unanswered += p.answered < 0 ? 1 : 0;
                    mine = qMax(mine, answered - p.sent);
                }
                worst = qMax(worst, mine);
                each += (each.isEmpty() ? "" : ",") + QByteArray::number(qRound64(mine / 1e6));
            }
            std::printf("answer_ms %s %.1f %d %s\n", k.name, worst / 1e6, n, each.constData());
            std::printf("unanswered_pings %s %d\n", k.name, unanswered);
            if (n == 0) {
                std::fprintf(stderr, "no ping overlapped a %s phase\n", k.name);
                ok = false;
            }
        }
        std::fflush(stdout);
        return ok;
    }

private:
    struct Phase {
        char kind;
        qint64 beginNs;
        qint64 endNs;
    };
    QString pingsPath() const { return m_dir.filePath(QStringLiteral("pings.txt")); }

    QTemporaryDir m_dir;
    QProcess m_process;
    QByteArray m_said;
    bool m_ready = false;
    QVector<Phase> m_phases;
};

} // namespace

int main(int argc, char** argv)
{
    // As the program's main() does.
    mallopt(M_ARENA_MAX, 4);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s play <file> | sequence <file>... | show <file> <what>\n", argv[0]);
        return 2;
    }
    const QString mode = QString::fromUtf8(argv[1]);
    // The driver lives beside the bundle: read the bundle's pictures.
    QOvanUtil::setResourcePathForTesting(QCoreApplication::applicationDirPath()
                                         + QStringLiteral("/../Reelkit.app/Contents/Resources"));
    PlayerWidget* player = PlayerWidget::GetPlayer();
    QVideoShowWidget* view = player->form()->m_videoWidget->glView();
    player->show();
    player->raise();

    if (mode == QLatin1String("play")) {
        // Let the window appear first.
        runFor(300);
        const double cpu0 = cpuSeconds();
        StallWatch watch;
        QElapsedTimer wall;
        wall.start();
        player->StartPlayVideo(QString::fromUtf8(argv[2]));
        MediaCoreStats stats{};
        waitUntilFinished(player, 600000);
        MediaCoreTest_GetStats(player->playerHandle(), &stats);
        std::printf("state %d\nwall %.3f\nframes_presented %d\nframes_uploaded %d\nframes_dropped_gui %d\n"
                    "frames_decoded %lld\nframes_engine_dropped %lld\nmax_stall_ms %lld\ncpu %.3f\nmaxrss_kib %ld\n",
                    player->playState(), wall.nsecsElapsed() / 1e9, view->presentedFrames(), view->uploadedFrames(),
                    view->droppedFrames(),
                    static_cast<long long>(stats.framesDecoded), static_cast<long long>(stats.framesDropped),
                    static_cast<long long>(watch.worst), cpuSeconds() - cpu0, residentKiB());
        for (const auto& stall : qAsConst(watch.long_))
            std::printf("stall_at_ms %lld %lld\n", static_cast<long long>(stall.first),
                        static_cast<long long>(stall.second));
        return 0;
    }

    if (mode == QLatin1String("size")) {
        runFor(300);
        player->StartPlayVideo(QString::fromUtf8(argv[2]));
        runFor(1000);
        std::printf("picture %d %d\n", view->width(), view->height());
        return 0;
    }

    if (mode == QLatin1String("sequence")) {
        for (int i = 2; i < argc; ++i) {
            player->StartPlayVideo(QString::fromUtf8(argv[i]));
            waitUntilFinished(player, 600000);
            std::printf("rss_kib %ld\n", residentKiB());
            std::fflush(stdout);
        }
        return 0;
    }

    if (mode == QLatin1String("drag") && argc >= 4) {
        const bool paused = QString::fromUtf8(argv[3]) == QLatin1String("paused");
        runFor(300);
        player->StartPlayVideo(QString::fromUtf8(argv[2]));
        runFor(1500);
        PlayBtnWidget* bar = player->form()->m_playBtnWidget;
        if (paused)
            bar->form()->m_btnPause->click();
        runFor(500);
        StallWatch watch;
        // Steps from 5 % to the very end, as a drag does, one every 60 ms.
        for (int i = 0; i < 20; ++i) {
            emit bar->sendProgressValue(0.05 + 0.95 * i / 19.0);
            runFor(60);
        }
        runFor(2000);
        qint64 total = 0;
        for (const auto& stall : qAsConst(watch.long_))
            total += stall.second;
        std::printf("drag_%s max_stall_ms %lld over_30ms %d total_over_30ms %lld\n", paused ? "paused" : "playing",
                    static_cast<long long>(watch.worst), int(watch.long_.size()), static_cast<long long>(total));
        return 0;
    }

    if (mode == QLatin1String("idle") && argc >= 4) {
        runFor(300);
        player->StartPlayVideo(QString::fromUtf8(argv[2]));
        runFor(1500);
        player->form()->m_playBtnWidget->form()->m_btnPause->click();
        runFor(1500);
        const int seconds = QString::fromUtf8(argv[3]).toInt();
        const long long before = contextSwitches();
        const double cpu0 = cpuSeconds();
        runFor(seconds * 1000);
        const long long after = contextSwitches();
        std::printf("paused_wakeups_per_s %.1f paused_cpu_percent %.2f\n", double(after - before) / seconds,
                    100.0 * (cpuSeconds() - cpu0) / seconds);
        return 0;
    }

    if (mode == QLatin1String("latency") && argc >= 4) {
        const QString longFile = QString::fromUtf8(argv[2]);
        QStringList others;
        for (int i = 3; i < argc; ++i)
            others.append(QString::fromUtf8(argv[i]));
        runFor(1000);
        OutsidePinger ping;
        if (!ping.start(player))
            return 1;
        runFor(300); // a moment of plain answers first
        // Opens: the first file (the window takes the video's size), another
        // one while it plays, and the first again.
        const QStringList opens{longFile, others.first(), longFile};
        for (const QString& file : opens) {
            const int before = view->presentedFrames();
            QElapsedTimer t;
            t.start();
            ping.begin('o');
            player->StartPlayVideo(file);
            waitFor([&] { return view->presentedFrames() > before; }, 10000);
            std::printf("open_first_frame_ms %lld\n", static_cast<long long>(t.elapsed()));
            runFor(500);
            ping.end();
            runFor(300);
        }
        // The files join the play list (nothing plays).
        PlayListWidget* list = player->form()->m_playListWidget;
        ping.begin('l');
        list->AddVideos(others, false);
        runFor(2000);
        ping.end();
        runFor(300);
        // Seeks along the slider, playing and then paused, one every 150 ms.
        PlayBtnWidget* bar = player->form()->m_playBtnWidget;
        ping.begin('s');
        for (int i = 0; i < 20; ++i) {
            emit bar->sendProgressValue(0.05 + 0.9 * ((i * 7) % 20) / 19.0);
            runFor(150);
        }
        ping.end();
        bar->form()->m_btnPause->click();
        runFor(300);
        ping.begin('s');
        for (int i = 0; i < 20; ++i) {
            emit bar->sendProgressValue(0.05 + 0.9 * ((i * 7) % 20) / 19.0);
            runFor(150);
        }
        ping.end();
        runFor(300);
        std::fflush(stdout);
        const bool measured = ping.finish();
        // As the main window does at exit.
        delete player;
        return measured ? 0 : 1;
    }

    if (mode == QLatin1String("show") && argc >= 4) {
        const QString what = QString::fromUtf8(argv[3]);
        player->StartPlayVideo(QString::fromUtf8(argv[2]));
        Ui::PlayBtnWidget* bar = player->form()->m_playBtnWidget->form();
        QTimer::singleShot(1500, [&] {
            if (what == QLatin1String("paused-list")) {
                player->form()->m_playListWidget->AddVideos({QString::fromUtf8(argv[2]) + QStringLiteral(".copy.mp4")},
                                                          false);
                bar->m_btnPause->click();
            } else if (what == QLatin1String("full")) {
                bar->m_btnFullScreen->click();
            } else if (what == QLatin1String("snapshot")) {
                player->form()->m_playBtnWidget->settingsAction()->trigger();
            }
        });
        return app.exec();
    }
    return 2;
}
