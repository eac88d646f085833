// Fifty browser tabs of a loopback page, opened and closed one after another
// through the real switchboard and tab strip. Prints the resident memory after
// the first tab has loaded and after the last tab has closed, the GUI thread's
// longest stall while a tab closes (a 5 ms timer's lateness, from the close
// until the page is gone), and "ratio <x>": memory after / memory with the
// first tab (lower is better; at most 1.2 means closed tabs keep nothing).
//   reelkit_bench_browser [tabs]
#include "mainselectwidget.h"
#include "nginxserver.h"
#include "onlineheadtabwidget.h"
#include "onlinewebwidget.h"
#include "onlingtabbutton.h"
#include "qimagebutton.h"
#include "testenv.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QBuffer>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>

#include <cstdio>

namespace {

long residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QByteArray pagePng()
{
    QImage image(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    TestEnv::prepareProcess();
    QApplication app(argc, argv);
    TestEnv::prepareApplication();
    const int tabs = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 50;
    if (tabs <= 0) {
        std::fprintf(stderr, "usage: %s [tabs]\n", argv[0]);
        return 2;
    }

    NginxServer server;
    if (!server.start()) {
        std::fprintf(stderr, "nginx: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    // A page with text, a picture, a style sheet and a script.
    QByteArray body;
    for (int i = 0; i < 200; ++i)
        body += "<p>Paragraph " + QByteArray::number(i) + " of a page served on loopback, long enough to lay out.</p>";
    server.writeFile(QStringLiteral("page.html"),
                     "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Bench page</title>"
                     "<style>body{font-family:sans-serif} p{margin:4px}</style>"
                     "<script>var n=0; for (var i=0;i<1000;++i) n+=i; document.title='Bench page '+n;</script></head>"
                     "<body><img src='/picture.png' width='640' height='360'>" + body + "</body></html>");
    server.writeFile(QStringLiteral("picture.png"), pagePng());
    const QUrl url(server.url(QStringLiteral("page.html")));

    MainSelectWidget board;
    board.resize(1000, 700);
    board.show();
    board.OnBtnOnline();
    settle(200);

    // The GUI thread's lateness while a tab closes.
    qint64 longestStallMs = 0;
    bool measuring = false;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&]() {
        const qint64 gap = sinceTick.restart();
        if (measuring)
            longestStallMs = qMax(longestStallMs, gap - 5);
    });
    sinceTick.start();
    ticker.start(5);

    long firstTabKiB = -1;
    qint64 longestStepMs = 0; // the close itself, and the page's deletion
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < tabs; ++i) {
        board.CreateWebPageAndTab(url);
        OnlineWebWidget* page = board.webWidgets().last();
        QSignalSpy loaded(page->webView(), &QWebView::loadFinished);
        if (!loaded.wait(10000) || !loaded.first().at(0).toBool()) {
            std::fprintf(stderr, "tab %d did not load\n", i + 1);
            return 1;
        }
        settle(50);
        if (i == 0) {
            settle(500);
            firstTabKiB = residentKiB();
        }
        // Close it as the user does: the tab's close button.
        OnlineHeadTabWidget* strip = board.onlineTabWidget();
        OnlingTabButton* tab = strip->getBtnWebTab();
        QPointer<OnlineWebWidget> gone(page);
        sinceTick.restart();
        measuring = true;
        QElapsedTimer step;
        step.start();
        QTest::mouseClick(tab->findChild<QImageButton*>(QStringLiteral("m_btnTabClose")), Qt::LeftButton);
        longestStepMs = qMax(longestStepMs, step.elapsed());
        while (gone) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            step.restart();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            longestStepMs = qMax(longestStepMs, step.elapsed());
        }
        settle(30);
        measuring = false;
    }
    const double seconds = total.elapsed() / 1000.0;
    settle(1000);
    const long afterKiB = residentKiB();

    std::printf("tabs opened and closed  %d in %.1f s\n", tabs, seconds);
    std::printf("resident, first tab     %ld KiB\n", firstTabKiB);
    std::printf("resident, all closed    %ld KiB\n", afterKiB);
    std::printf("gui longest stall       %lld ms (while a tab closes)\n", static_cast<long long>(qMax(longestStallMs, longestStepMs)));
    std::printf("longest close step      %lld ms (the close, or the page's deletion)\n", static_cast<long long>(longestStepMs));
    std::printf("ratio %.3f\n", double(afterKiB) / double(firstTabKiB));
    return 0;
}
