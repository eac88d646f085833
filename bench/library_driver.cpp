// The program's start with a long Downloaded list, then what a person does
// with it, while a process of its own (reelkit_bench_pinger, beside this
// driver) pings the main window every 10 ms from outside, as a window manager
// would, and notes when each answer comes back.
//
// The main window is built as the program builds it (the list file loaded on
// the way), the rest of its start-up runs while the splash shows its 5 s,
// then the window is shown. Then, one after another, each followed by a
// quiet moment in which what it started finishes:
//   open           the Downloaded tab opened (until every row is made and
//                  has its information: duration, size, picture)
//   leave          the Downloading tab opened (the page with every row goes)
//   reopen         the Downloaded tab opened again
//   search         "clip" typed into the search field (half the rows go)
//   search_cleared the search field emptied (they come back)
//   search_again   "clip" again
//   delete_all     "Delete ALL" (the shown half goes, the list written once)
// For each it prints the longest answer to a ping sent during it (the
// longest the window made a person wait) as "input_<step>_ms", with the
// number of pings and how many waited more than 50 ms, and the longest stall
// the GUI thread saw itself (a 5 ms timer's lateness) as "stall_<step>_ms".
// Also: the time from the splash closing to the window answering a key
// ("answer_ms"), the time from the splash closing until every row has its
// information ("info_ms"), the longest stall before the tab opened, and the
// resident memory with every row.
//
//   reelkit_bench_library <listed files> <media file>
// The list file is written into the user data folder of $HOME first; every
// listed path is a hard link to the media file in a folder of $HOME.
#include "apppaths.h"
#include "bootwidget.h"
#include "downloadedwidget.h"
#include "mainselectwidget.h"
#include "mainwindow.h"
#include "mediaprobe.h"
#include "pinglog.h"
#include "ui_downloadedwidget.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <unistd.h>

namespace {

qint64 nowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double residentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Writes the list in one go (as the program would have left it).
bool writeList(int count, const QString& media)
{
    const QString folder = QDir::homePath() + QStringLiteral("/Videos/bench");
    QDir().mkpath(folder);
    QDomDocument doc;
    doc.appendChild(doc.createProcessingInstruction(QStringLiteral("xml"), QStringLiteral("version='1.0'")));
    QDomElement root = doc.createElement(QStringLiteral("List"));
    doc.appendChild(root);
    for (int i = 0; i < count; ++i) {
        // Every other file is a "clip", for the search and Delete ALL.
        const QString path = QStringLiteral("%1/%2 %3.mp4")
                                 .arg(folder, i % 2 ? QStringLiteral("clip") : QStringLiteral("video"))
                                 .arg(i, 4, 10, QLatin1Char('0'));
        if (!QFile::exists(path) && ::link(QFile::encodeName(media).constData(), QFile::encodeName(path).constData()) != 0)
            return false;
        QDomElement item = doc.createElement(QStringLiteral("item"));
        item.setAttribute(QStringLiteral("filepath"), path);
        item.setAttribute(QStringLiteral("url"), QStringLiteral("https://example.invalid/watch?v=%1").arg(i));
        root.appendChild(item);
    }
    QFile f(AppPaths::dataFile(AppPaths::DataFile::DownloadedList));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(doc.toByteArray(4));
    return true;
}

class KeyProbe : public QObject
{
public:
    std::function<void()> onAnswer;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F24 && onAnswer) {
            auto f = std::move(onAnswer);
            onAnswer = nullptr;
            f();
        }
        return false;
    }
};

struct Step {
    QString name;
    qint64 startNs = 0;
    qint64 endNs = 0;
    qint64 innerStallMs = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Lumenforge"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelkit"));
    app.setQuitOnLastWindowClosed(false);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    const QString media = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (count > 0 && !writeList(count, media)) {
        std::fprintf(stderr, "cannot write the list of %d files\n", count);
        return 1;
    }
    const QString pingerPath = QCoreApplication::applicationDirPath() + QStringLiteral("/reelkit_bench_pinger");
    const QString pingsPath = QDir::homePath() + QStringLiteral("/pings.txt");

    QElapsedTimer build;
    build.start();
    MainWindow window;
    const qint64 buildMs = build.elapsed();
    DownloadedWidget* page = window.selectWidget()->downloadedWidget();

    // The GUI thread's own view of its lateness: a 5 ms timer's.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 worstStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        worstStall = qMax(worstStall, now - last - 5);
        last = now;
    });
    ticker.start(5);

    BootWidget splash;
    QObject::connect(&splash, &BootWidget::firstPainted, &window, &MainWindow::finishStartup, Qt::QueuedConnection);
    splash.exec();
    const qint64 splashClosedAt = clock.elapsed();
    const qint64 stallUntilShown = worstStall;
    window.finishStartup();
    window.show();

    qint64 answerMs = -1;
    qint64 infoMs = -1;
    double rss = -1;
    int deletedRows = 0;
    QList<Step> steps;
    QProcess pinger;
    pinger.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    int rc = 0;

    auto fail = [&](const char* why) {
        std::fprintf(stderr, "%s\n", why);
        rc = 1;
        if (pinger.state() != QProcess::NotRunning)
            pinger.terminate();
        else
            QCoreApplication::exit(1);
    };

    // Runs the steps one after another: each action, then its wait for done
    // (checked every 10 ms), then a quiet moment.
    struct Action {
        QString name;
        std::function<void()> act;
        std::function<bool()> done;
        int quietMs;
    };
    QList<Action> actions;
    auto typeSearch = [page](const QString& text) { page->form()->m_searchEdit->setText(text); };
    auto openTab = [&](const char* name) {
        if (QAbstractButton* tab = window.findChild<QAbstractButton*>(QLatin1String(name)))
            tab->click();
        else
            fail("no tab button");
    };
    actions << Action{QStringLiteral("open"), [&] { openTab("Downloaded"); },
                      [&] {
                          const bool done = !page->isFilling() && MediaProbe::instance()->waitForIdle(0);
                          if (done && infoMs < 0) {
                              infoMs = clock.elapsed() - splashClosedAt;
                              rss = residentMiB();
                          }
                          return done;
                      },
                      500};
    actions << Action{QStringLiteral("leave"), [&] { openTab("Downloading"); }, [] { return true; }, 500};
    actions << Action{QStringLiteral("reopen"), [&] { openTab("Downloaded"); }, [] { return true; }, 500};
    actions << Action{QStringLiteral("search"), [&] { typeSearch(QStringLiteral("clip")); }, [] { return true; }, 1000};
    actions << Action{QStringLiteral("search_cleared"), [&] { typeSearch(QString()); }, [] { return true; }, 1000};
    actions << Action{QStringLiteral("search_again"), [&] { typeSearch(QStringLiteral("clip")); }, [] { return true; }, 1000};
    actions << Action{QStringLiteral("delete_all"),
                      [&] {
                          const int before = page->rowCount();
                          page->ActionDeleteALL();
                          deletedRows = before - page->rowCount();
                      },
                      [] { return true; }, 1500};

    int next = 0;
    QTimer poll;
    poll.setInterval(10);
    std::function<void()> runNext;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const Action& a = actions[next];
        if (!a.done())
            return;
        poll.stop();
        QTimer::singleShot(a.quietMs, [&] {
            steps.last().endNs = nowNs();
            steps.last().innerStallMs = worstStall;
            ++next;
            runNext();
        });
    });
    runNext = [&] {
        if (next >= actions.size()) {
            pinger.terminate(); // it writes its pings and ends
            return;
        }
        Step s;
        s.name = actions[next].name;
        worstStall = 0;
        last = clock.elapsed();
        s.startNs = nowNs();
        steps << s;
        actions[next].act();
        poll.start();
    };

    QObject::connect(&pinger, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray said = pinger.readAllStandardOutput();
        std::fprintf(stderr, "pinger: %s", said.constData());
        if (said.contains("ready") && steps.isEmpty())
            QTimer::singleShot(300, runNext); // a moment of plain answers first
    });
    QObject::connect(&pinger, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), [&] {
        QCoreApplication::exit(rc);
    });
    QObject::connect(&pinger, &QProcess::errorOccurred, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            fail("the pinger did not start");
    });

    KeyProbe probe;
    window.installEventFilter(&probe);
    const qint64 shownAt = clock.elapsed();
    probe.onAnswer = [&] {
        answerMs = clock.elapsed() - shownAt;
        // The window answers: the outside pings start.
        std::fprintf(stderr, "window answers after %lld ms; pinging window 0x%llx\n", static_cast<long long>(answerMs),
                     static_cast<unsigned long long>(window.winId()));
        pinger.start(pingerPath, {QString::number(window.winId()), pingsPath, QStringLiteral("10")});
    };
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier));
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { fail("the run took more than 10 minutes"); });
    guard.start(qEnvironmentVariableIntValue("REELKIT_BENCH_GUARD_MS") > 0 ? qEnvironmentVariableIntValue("REELKIT_BENCH_GUARD_MS") : 600000);

    app.exec();
    if (rc != 0) {
        window.WebViewCLoseOK();
        return rc;
    }

    // The pings against the steps.
    PingLog log;
    if (!log.read(pingsPath)) {
        std::fprintf(stderr, "no pings written\n");
        return 1;
    }

    std::printf("rows %d\n", count);
    std::printf("build_ms %lld\n", static_cast<long long>(buildMs));
    std::printf("answer_ms %lld\n", static_cast<long long>(answerMs));
    std::printf("info_ms %lld\n", static_cast<long long>(infoMs));
    std::printf("stall_until_shown_ms %lld\n", static_cast<long long>(stallUntilShown));
    std::printf("rss_mib %.1f\n", rss);
    std::printf("deleted_rows %d\n", deletedRows);
    for (const Step& s : qAsConst(steps)) {
        qint64 worst = 0;
        int n = 0, over = 0, unanswered = 0;
        for (const PingLog::Ping& p : qAsConst(log.pings)) {
            if (p.sent < s.startNs || p.sent >= s.endNs)
                continue;
            ++n;
            const qint64 wait = log.answeredAt(p) - p.sent;
            unanswered += p.answered < 0 ? 1 : 0;
            over += wait > 50 * 1000000LL ? 1 : 0;
            worst = qMax(worst, wait);
        }
        const QByteArray name = s.name.toLatin1();
        std::printf("input_%s_ms %.1f (%d pings, %d waited over 50 ms, %d unanswered; the step took %lld ms)\n",
                    name.constData(), worst / 1e6, n, over, unanswered,
                    static_cast<long long>((s.endNs - s.startNs) / 1000000));
        std::printf("stall_%s_ms %lld\n", name.constData(), static_cast<long long>(s.innerStallMs));
        if (n == 0)
            rc = 1;
    }
    std::fflush(stdout);
    window.WebViewCLoseOK();
    return rc;
}
