// The program's start with a long Downloaded list: the main window is built
// as the program builds it (the list file loaded on the way), the splash runs
// its 5 s, then the window is shown and the rows start to fill in. Prints the
// time from the splash closing to the window answering input (a key event
// posted right after show() being delivered); then the Downloaded tab is
// opened at once, and it prints the time from show() until every row has its
// information (made and probed: duration, size, picture), the longest stall
// of the GUI thread (a 5 ms timer's lateness) before the tab opened and
// until then, and the resident memory with every row made. Last, "Delete
// ALL" of every other row under a search: how long the window stalls.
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
#include "medialistfile.h"
#include "shellstartup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {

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
        // Every other file is a "clip", for the Delete ALL under a search.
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

class InputProbe : public QObject
{
public:
    bool answered = false;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F24)
            answered = true;
        return false;
    }
};

} // namespace

int main(int argc, char* argv[])
{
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
    ShellStartup::prepareUserState();

    QElapsedTimer build;
    build.start();
    MainWindow window;
    const qint64 buildMs = build.elapsed();
    DownloadedWidget* page = window.selectWidget()->downloadedWidget();

    // The GUI thread's lateness from here on.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 worstStall = 0;
    qint64 worstFillStall = 0;
    qint64 worstAt = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (now - last - 5 > worstStall)
            worstAt = now;
        worstStall = qMax(worstStall, now - last - 5);
        if (page->isFilling())
            worstFillStall = qMax(worstFillStall, now - last - 5);
        last = now;
    });
    ticker.start(5);
    QElapsedTimer fill;
    fill.start();
    qint64 fillMs = -1;
    QTimer fillWatch;
    QObject::connect(&fillWatch, &QTimer::timeout, [&] {
        if (fillMs < 0 && !page->isFilling())
            fillMs = fill.elapsed();
    });
    fillWatch.start(1);

    BootWidget splash;
    splash.exec();
    const qint64 splashClosedAt = clock.elapsed();

    QElapsedTimer answer;
    answer.start();
    InputProbe probe;
    window.installEventFilter(&probe);
    window.show();
    const qint64 showMs = answer.elapsed();
    QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_F24, Qt::NoModifier));
    while (!probe.answered)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 answerMs = answer.elapsed();
    // Then the user opens the Downloaded tab: the rows fill in.
    fill.restart();
    fillMs = -1;
    const qint64 tabAt = clock.elapsed();
    const qint64 stallBeforeTab = worstStall;
    worstStall = 0;
    if (QAbstractButton* tab = window.findChild<QAbstractButton*>(QStringLiteral("Downloaded")))
        tab->click();
    else
        std::fprintf(stderr, "no Downloaded tab button\n");
    // Until every row is made and every probe has come back (waitForIdle(0)
    // only looks).
    while (page->isFilling() || !MediaProbe::instance()->waitForIdle(0))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const qint64 probedMs = fill.elapsed();
    const qint64 infoMs = clock.elapsed() - splashClosedAt;

    std::printf("rows %d\n", page->rowCount());
    std::printf("build_ms %lld\n", static_cast<long long>(buildMs));
    std::printf("answer_ms %lld (show() itself %lld)\n", static_cast<long long>(answerMs), static_cast<long long>(showMs));
    std::printf("fill_ms %lld\n", static_cast<long long>(fillMs));
    std::printf("probed_ms %lld\n", static_cast<long long>(probedMs));
    std::printf("info_ms %lld\n", static_cast<long long>(infoMs));
    std::printf("stall_until_tab_ms %lld\n", static_cast<long long>(stallBeforeTab));
    std::printf("stall_after_tab_ms %lld (worst at %lld ms, the splash closed at %lld, the tab opened at %lld)\n",
                static_cast<long long>(worstStall), static_cast<long long>(worstAt),
                static_cast<long long>(splashClosedAt), static_cast<long long>(tabAt));
    std::printf("stall_while_filling_ms %lld\n", static_cast<long long>(worstFillStall));
    std::printf("rss_mib %.1f\n", residentMiB());

    // Then "Delete ALL" under a search that shows every other row: the time
    // the call holds the window, and the longest stall until the deleted rows
    // are gone (1 s). The list file is written once, with a sync.
    page->SearchTextChanged(QStringLiteral("clip"));
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const int before = page->rowCount();
    last = clock.elapsed();
    worstStall = 0;
    QElapsedTimer del;
    del.start();
    page->ActionDeleteALL();
    const qint64 deleteMs = del.elapsed();
    while (del.elapsed() < 1000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    std::printf("deleted_rows %d\n", before - page->rowCount());
    std::printf("delete_all_call_ms %lld\n", static_cast<long long>(deleteMs));
    std::printf("stall_delete_all_ms %lld\n", static_cast<long long>(qMax(worstStall, deleteMs)));
    std::fflush(stdout);
    window.WebViewCLoseOK();
    return 0;
}
