// Pictures of every window and dialog of the program in a lived-in state, one
// after another, for looking the program over:
//   reelkit_screens <output folder>
// Runs in a home of its own (a temporary folder), makes a few clips with the
// ffmpeg program, lists them on the library pages, leaves two downloads that
// cannot reach their server on the Downloading page, and saves each window as
// <output folder>/<name>.png.
#include "aboutdialog.h"
#include "addnewwebdialog.h"
#include "apppaths.h"
#include "closetipdialog.h"
#include "convertedwidget.h"
#include "deletetipdialog.h"
#include "downloadedwidget.h"
#include "downloadheadwidget.h"
#include "downloadnaming.h"
#include "downloadtaskrecord.h"
#include "downtipdialog.h"
#include "formatwidget.h"
#include "loginyoutubedialog.h"
#include "mainselectwidget.h"
#include "mainwindow.h"
#include "mediafixtures.h"
#include "medialistfile.h"
#include "playerwidget.h"
#include "preferences.h"
#include "preferencesdialog.h"
#include "qmessagedlg.h"
#include "sanpssetdialog.h"
#include "testenv.h"
#include "videoresourcedialog.h"
#include "videositesdialog.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// Set once in main, as an absolute path, before the first picture is saved.
QString g_out;
// Pictures that could not be saved. A failure does not stop the run; main turns a count above zero
// into exit status 1.
int g_failures = 0;

// Waits while the event loop keeps turning, so that timers, network replies and repaints are
// handled. A plain sleep would leave the windows frozen in the state they had before it.
void settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void save(const QImage& picture, const QString& name)
{
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    // A null picture, as from a failed grab, is counted like a file that cannot be written.
    if (picture.isNull() || !picture.save(path)) {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        ++g_failures;
        return;
    }
    std::printf("%s (%dx%d)\n", qPrintable(path), picture.width(), picture.height());
}

// A widget as it draws itself.
void shoot(QWidget* widget, const QString& name, int wait = 400)
{
    // The same window is often taken several times in different states, so it is shown just the
    // first time.
    if (!widget->isVisible())
        widget->show();
    widget->raise();
    settle(wait);
    // grab() has the widget render itself and its children, so another window lying over it does
    // not get into the picture.
    save(widget->grab().toImage(), name);
}

// A window as it stands on the screen, OpenGL views included.
void shootScreen(QWidget* widget, const QString& name, int wait = 600)
{
    if (!widget->isVisible())
        widget->show();
    widget->raise();
    settle(wait);
    QScreen* screen = QGuiApplication::primaryScreen();
    // The frame geometry includes the title bar and borders of the window system. The pixels are
    // read from the screen, so anything in front of the window would be in the picture too; that
    // makes the raise and the wait above necessary.
    const QRect frame = widget->frameGeometry();
    save(screen->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage(), name);
}

// Makes a clip from a generated test pattern and a 440 Hz tone, so no sample files are needed.
// Both sources are endless and -t is what ends them. ffmpeg picks the container from the ending of
// path, which lets one call make .mp4, .mkv and .avi. Pixel format yuv420p is the one players
// commonly support.
bool makeClip(const QString& path, const QString& size, double seconds)
{
    return MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc2=size=%1:rate=25").arg(size), QStringLiteral("-f"),
                                  QStringLiteral("lavfi"), QStringLiteral("-i"), QStringLiteral("sine=frequency=440"),
                                  QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-pix_fmt"),
                                  QStringLiteral("yuv420p"), path});
}

// Clips for the library pages and the two unfinished downloads, written into
// the data folder before the main window reads it.
bool prepareState(const QString& media)
{
    // main hands the second name to the player, spelled out again there, so the two must be
    // changed together.
    const QStringList downloaded{QStringLiteral("Mountain lake at dawn.mp4"),
                                 QStringLiteral("City timelapse - night traffic (1080p).mp4"),
                                 QStringLiteral("Cooking show episode 12.mkv")};
    const QStringList converted{QStringLiteral("Mountain lake at dawn.mp3"), QStringLiteral("City timelapse.avi")};
    MediaListFile downList(AppPaths::dataFile(AppPaths::DataFile::DownloadedList), true);
    for (int i = 0; i < downloaded.size(); ++i) {
        const QString path = QDir(media).filePath(downloaded.at(i));
        // The clips last 3, 4 and 5 seconds, and the second is larger than the others, so the list
        // shows differing values.
        if (!makeClip(path, i == 1 ? QStringLiteral("1280x720") : QStringLiteral("640x360"), 3.0 + i))
            return false;
        downList.append(path, QStringLiteral("https://video.example.org/watch/%1").arg(i + 1));
    }
    MediaListFile convList(AppPaths::dataFile(AppPaths::DataFile::ConvertedList), true);
    for (const QString& name : converted) {
        const QString path = QDir(media).filePath(name);
        // A sound file needs the tone alone. Its length is set inside the source, so no -t is
        // passed.
        const bool made = name.endsWith(QLatin1String(".mp3"))
                              ? MediaFixtures::ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                                       QStringLiteral("sine=frequency=440:duration=3"), path})
                              : makeClip(path, QStringLiteral("640x360"), 2.0);
        if (!made)
            return false;
        convList.append(path, QString());
    }
    // Nothing listens on that port: one task fails while it is analysed, the
    // other stands paused with part of its file on disk.
    const QString downloads = Preferences::Instance()->GetUserPreferences(KEY_DOWNLOAD_PATH).toString();
    // The folder must exist before the partial file is opened below, as QFile does not create
    // missing folders.
    QDir().mkpath(downloads);
    DownloadTaskRecord tasks(AppPaths::dataFile(AppPaths::DataFile::DownloadTaskList));
    // This task gets an address and a target only; its other fields keep their defaults.
    tagDownloadTask analysed;
    analysed.url = QStringLiteral("http://127.0.0.1:9/watch?v=concert-live");
    analysed.local = QDir(downloads).filePath(QStringLiteral("Concert live.mp4"));
    tasks.AddDownloadTask(analysed);
    tagDownloadTask part;
    part.url = QStringLiteral("http://127.0.0.1:9/files/documentary.mp4");
    part.local = QDir(downloads).filePath(QStringLiteral("Documentary part 1.mp4"));
    part.state = QStringLiteral("Download");
    part.totalSize = 48 * 1024 * 1024;
    tagDownloadSubItem piece;
    piece.url = part.url;
    // The record and the file on disk use this one name, so the record points at bytes that exist.
    piece.local = DownloadNaming::pieceFileName(part.local, 1);
    QFile partial(piece.local);
    if (!partial.open(QIODevice::WriteOnly) || partial.write(QByteArray(12 * 1024 * 1024, '\0')) < 0)
        return false;
    partial.close();
    // Taken from the closed file, so it is what lies on disk: 12582912 bytes against a total of
    // 50331648, a quarter done.
    piece.ReciveSize = partial.size();
    part.subItems << piece;
    tasks.AddDownloadTask(part);
    // Writes both tasks out. A failure here counts as a failed preparation, just like a clip that
    // could not be made.
    return tasks.SaveToPath();
}

// Walks the main window through its pages. Each step builds on the one before: the window must be
// up before pages are switched, and a page must be switched before its picture is taken.
void shootMainWindow(MainWindow& window)
{
    MainSelectWidget* select = window.selectWidget();
    window.resize(1100, 720);
    window.show();
    settle(1500);
    DownloadHeadWidget* head = select->headWidget();
    // Slots are called by name, which also reaches those that are not public. The compiler does
    // not check the name: after a rename the call would merely fail with a warning at run time,
    // and the picture would show the previous page.
    QMetaObject::invokeMethod(head, "OnDownloading");
    // The wait is longer than for the other pages, to give the connection attempt time to fail.
    shoot(&window, QStringLiteral("main-downloading"), 2500);
    QMetaObject::invokeMethod(head, "OnDownloaded");
    shoot(&window, QStringLiteral("main-downloaded"), 1500);

    // The format chooser, opened from the page's menu, on each of its pages.
    DownloadedWidget* downloaded = select->downloadedWidget();
    QMetaObject::invokeMethod(downloaded, "OnACtionConvert");
    FormatWidget* chooser = downloaded->formatWidget();
    // Without a chooser its pictures are left out, and that is not counted as a failure.
    if (chooser) {
        shoot(chooser, QStringLiteral("chooser-favourites"));
        chooser->OnBtnFormat();
        shoot(chooser, QStringLiteral("chooser-format"));
        chooser->OnBtnDevice();
        shoot(chooser, QStringLiteral("chooser-device"));
        chooser->OnBtnSearch();
        if (auto* field = chooser->findChild<QLineEdit*>())
            field->setText(QStringLiteral("mp"));
        // Called directly as well, so the search runs whether or not setting the text of the field
        // has started one.
        chooser->SearchText(QStringLiteral("mp"));
        shoot(chooser, QStringLiteral("chooser-search"));
        // Out of the way before the main window is taken again.
        chooser->hide();
    }

    QMetaObject::invokeMethod(head, "OnConverted");
    shoot(&window, QStringLiteral("main-converted"), 1500);

    window.OnBtnOnline();
    shoot(&window, QStringLiteral("main-online-start"), 2000);
    window.OnBtnDown();
    settle(300);
}

// Takes each dialog in a block of its own, so it is destroyed before the next one appears. They
// are shown without exec(), which would wait for a user to close them.
void shootDialogs(QWidget* owner)
{
    {
        PreferencesDialog d(owner);
        shoot(&d, QStringLiteral("preferences-general"));
        // Another page of the same dialog, so the pictures share one instance.
        QMetaObject::invokeMethod(&d, "OnbtnDownload");
        shoot(&d, QStringLiteral("preferences-download"));
        QMetaObject::invokeMethod(&d, "OnbtnLocation");
        shoot(&d, QStringLiteral("preferences-location"));
    }
    {
        AboutDialog d(owner);
        shoot(&d, QStringLiteral("about"));
    }
    {
        VideoSitesDialog d(owner);
        shoot(&d, QStringLiteral("supported-sites"));
    }
    {
        CloseTipDialog d(owner);
        shoot(&d, QStringLiteral("close-question"));
    }
    {
        DeleteTipDialog d(owner);
        shoot(&d, QStringLiteral("delete-question"));
    }
    // One row for each kind of message: the picture's name, the text, and style flags joined with
    // |. Zero means no flag is set.
    struct Message {
        const char* name;
        const char* text;
        unsigned int style;
    };
    const Message messages[] = {
        {"message-plain", "The list of downloads could not be saved.", 0},
        {"message-warning", "The file is in use by another program.\nClose it there and try again.",
         MSG_STYLE_ICON | MSG_ICON_WARNING},
        {"message-success", "The conversion has finished.", MSG_STYLE_ICON | MSG_ICON_SUCCESS},
        {"message-error", "This address could not be analysed: https://video.example.org/watch/1",
         MSG_STYLE_ICON | MSG_ICON_ERROR},
        {"message-ok-cancel", "Delete the selected file from the disk too?", MSG_STYLE_OK_CANCEL},
        {"message-yes-no", "Some downloads are still running. Quit anyway?",
         MSG_STYLE_YES_NO | MSG_STYLE_ICON | MSG_ICON_WARNING},
    };
    for (const Message& m : messages) {
        // As ShowMessage leaves it: the product name in the title band.
        QMessageDlg d(owner);
        // A new dialog is made for each round, so no text or style carries over from the one
        // before.
        d.SetMessage(QString::fromUtf8(m.text));
        d.SetMessageStyle(m.style);
        shoot(&d, QString::fromLatin1(m.name));
    }
    {
        LoginYouTuBeDialog d(owner);
        d.setPageUrl(QStringLiteral("https://video.example.org/watch/members-only"));
        shoot(&d, QStringLiteral("login"));
    }
    {
        // The list and its items belong to this block. The dialog gets a pointer to the list, so
        // both must last for as long as it is on show.
        QList<ResourcedItem*> entries{
            new ResourcedItem(QStringLiteral("Concert live - full show"), QStringLiteral("mp4"), 734003200),
            new ResourcedItem(QStringLiteral("Concert live - encore"), QStringLiteral("mp4"), 52428800),
            new ResourcedItem(QStringLiteral("Interview with the band (a rather long title that goes on)"),
                              QStringLiteral("flv"), 18874368),
            new ResourcedItem(QStringLiteral("Backstage"), QStringLiteral("webm"), 9437184)};
        VideoResourceDialog d(owner);
        d.setURL(QStringLiteral("https://video.example.org/playlist/concert"));
        d.setResoured(&entries);
        shoot(&d, QStringLiteral("entry-choice"));
        // Hidden before the items are deleted, so it has no cause to paint entries that are gone.
        d.hide();
        qDeleteAll(entries);
    }
    {
        AddNewWebDialog d(owner);
        shoot(&d, QStringLiteral("add-site"));
    }
    {
        SanpSsetDialog d(owner);
        shoot(&d, QStringLiteral("snapshot-settings"));
    }
    {
        DownTipDialog d(owner);
        d.setUrl(QStringLiteral("https://video.example.org/watch/concert-live"));
        shoot(&d, QStringLiteral("download-tip"));
    }
}

// Takes the player while playing and while paused. It uses screen pictures, since the video view
// may not appear in what a widget draws of itself.
void shootPlayer(const QString& clip)
{
    PlayerWidget* player = PlayerWidget::GetPlayer();
    player->StartPlayVideo(clip);
    // The clip passed in by main lasts 4 seconds, so after 1.2 seconds it is still well before its
    // end.
    shootScreen(player, QStringLiteral("player-playing"), 1200);
    // As the user pauses: through the control bar's button.
    if (auto* pause = player->findChild<QPushButton*>(QStringLiteral("m_btnPause")))
        pause->click();
    // Taken even if no button of that name was found; the clip may then still be running.
    shootScreen(player, QStringLiteral("player-paused"), 800);
    QMetaObject::invokeMethod(player, "OnBtnStop");
    settle(300);
    // Hidden and not deleted, because the player is a shared instance obtained from GetPlayer().
    player->hide();
}

} // namespace

int main(int argc, char* argv[])
{
    // Exit status 2 stands for wrong usage, 1 for failed preparation or unsaved pictures, 0 for a
    // full set.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // A home, resources folder and data folder of its own (as the tests
    // have), so nothing of the user's or the bundle's is touched.
    TestEnv::prepareProcess();
    // Set before the application and its windows exist, so that code reading it later finds the
    // value.
    qputenv("REELKIT_MEDIACORE_SINK", "null");
    QApplication app(argc, argv);
    TestEnv::prepareApplication();
    // Qt builds default settings and data paths from these two names, so they are set before any
    // such path is asked for.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumenforge"));
    QCoreApplication::setApplicationName(QStringLiteral("Reelkit"));
    // Windows come and go during the run; closing the last visible one must not ask the
    // application to quit.
    app.setQuitOnLastWindowClosed(false);
    // Made absolute at once, so a later change of the working folder cannot move the output.
    g_out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(g_out);

    const QString media = QDir(TestEnv::home()).filePath(QStringLiteral("Videos"));
    QDir().mkpath(media);
    // Must come before the main window is created, as that reads the lists written here.
    if (!prepareState(media)) {
        std::fprintf(stderr, "could not make the clips (is ffmpeg installed?)\n");
        return 1;
    }

    // The window stays: its own exit flow is not what is looked at here, and
    // the process ends without it.
    auto* window = new MainWindow;
    shootMainWindow(*window);
    // The main window is passed as owner of the dialogs, so it must outlive this call.
    shootDialogs(window);
    shootPlayer(QDir(media).filePath(QStringLiteral("City timelapse - night traffic (1080p).mp4")));
    // _Exit neither flushes stdio nor runs destructors. Without this line, names of saved pictures
    // still in the buffer would be lost when the output goes to a file or pipe.
    std::fflush(stdout);
    // Removed by hand for the same reason: no destructor will run to clear the temporary home.
    QDir(TestEnv::home()).removeRecursively();
    std::_Exit(g_failures == 0 ? 0 : 1);
}
