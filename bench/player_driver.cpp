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
//                                               opens, lists and seeks while a
//                                               process outside pings the event
//                                               loop (see answerPings)
//   reelkit_bench_player show <file> <what>     shows a state for a screenshot
//                                               (playing, paused-list, full,
//                                               snapshot, audio) until killed
// "play" prints frames shown (drawn to the view), the longest stall of the GUI
// thread, CPU seconds and peak resident memory; "sequence" prints the resident
// memory after each file. The driver waits for events as the program does (it
// never spins), and sets the allocator as the program's main() does.
#include "MediaCore.h"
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

#include <QSocketNotifier>

#include <cstdio>
#include <functional>
#include <cstdlib>
#include <malloc.h>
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

// The outside measure of the window's answers: the process that started the
// driver holds the other end of the socket REELKIT_PING_FD, writes a 'p' every
// 10 ms and times the 'p' that comes back. The GUI thread's event loop answers
// (a socket notifier), so an answer waits exactly as long as input would. The
// driver writes one letter when a phase begins and the same letter in upper
// case when it ends ('o' open, 'l' list, 's' seek), into the same stream.
struct PingAnswer {
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    explicit PingAnswer(int socket)
        : fd(socket)
    {
        notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
        QObject::connect(notifier, &QSocketNotifier::activated, [this] {
            char buf[256];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0) {
                notifier->setEnabled(false);
                return;
            }
            (void)!::write(fd, buf, size_t(n));
        });
    }
    void mark(char c) const { (void)!::write(fd, &c, 1); }
};

// Runs the event loop until pred holds or limitMs passed, looking every 5 ms.
bool waitFor(const std::function<bool()>& pred, int limitMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < limitMs)
        runFor(5);
    return pred();
}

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
        const char* fdText = std::getenv("REELKIT_PING_FD");
        if (!fdText) {
            std::fprintf(stderr, "REELKIT_PING_FD is not set\n");
            return 2;
        }
        PingAnswer ping(std::atoi(fdText));
        const QString longFile = QString::fromUtf8(argv[2]);
        QStringList others;
        for (int i = 3; i < argc; ++i)
            others.append(QString::fromUtf8(argv[i]));
        runFor(1000);
        // Opens: the first file (the window takes the video's size), another
        // one while it plays, and the first again.
        const QStringList opens{longFile, others.first(), longFile};
        for (const QString& file : opens) {
            const int before = view->presentedFrames();
            QElapsedTimer t;
            t.start();
            ping.mark('o');
            player->StartPlayVideo(file);
            waitFor([&] { return view->presentedFrames() > before; }, 10000);
            std::printf("open_first_frame_ms %lld\n", static_cast<long long>(t.elapsed()));
            runFor(500);
            ping.mark('O');
            runFor(300);
        }
        // The files join the play list (nothing plays).
        PlayListWidget* list = player->form()->m_playListWidget;
        ping.mark('l');
        list->AddVideos(others, false);
        runFor(2000);
        ping.mark('L');
        runFor(300);
        // Seeks along the slider, playing and then paused, one every 150 ms.
        PlayBtnWidget* bar = player->form()->m_playBtnWidget;
        ping.mark('s');
        for (int i = 0; i < 20; ++i) {
            emit bar->sendProgressValue(0.05 + 0.9 * ((i * 7) % 20) / 19.0);
            runFor(150);
        }
        ping.mark('S');
        bar->form()->m_btnPause->click();
        runFor(300);
        ping.mark('s');
        for (int i = 0; i < 20; ++i) {
            emit bar->sendProgressValue(0.05 + 0.9 * ((i * 7) % 20) / 19.0);
            runFor(150);
        }
        ping.mark('S');
        runFor(300);
        std::fflush(stdout);
        // As the main window does at exit.
        delete player;
        return 0;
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
