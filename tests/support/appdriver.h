#ifndef REELKIT_APPDRIVER_H
#define REELKIT_APPDRIVER_H

#include <QImage>
#include <QPoint>
#include <QProcessEnvironment>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// The whole program from outside, on an X display: a copy of the real bundle
// with a home folder of its own, started as its own process, driven with the
// pointer and the keyboard (xdotool) and the clipboard of the test process;
// what it does is read back from its list files and the files it writes.
class AppDriver
{
public:
    struct Window {
        QString id;
        QRect geometry;
        QString name;
    };

    // Where the controls are in the main window (window coordinates): the
    // title band is 95 pixels high; the download tab bar under it is 30
    // pixels high and holds "Paste URL" (15 pixels in, 110 wide), then the
    // "Downloading", "Downloaded" and "Converted" tabs (150 wide, 15 apart);
    // the menu button sits 10 pixels from the top right corner; the first row
    // of a page (98 pixels high) starts right under the tab bar.
    static const QPoint kPasteUrl;
    static const QPoint kDownloadedTab;
    static const QPoint kConvertedTab;
    static const int kFirstRowTop = 125;
    static const int kRowHeight = 98;
    static const int kMenuFromRight = 19;
    static const int kMenuY = 17;
    // "Download Now" of the entry choice dialog (dialog coordinates).
    static const QPoint kDownloadNow;

    // Checks that the test runs on an X display with xdotool at hand, then
    // makes the bundle copy and the home folder inside folder. The copy
    // shares the build's pictures and libraries but never writes into them.
    bool prepare(const QString& folder, QString* error = nullptr);

    QString bundle() const { return m_bundle; }
    QString home() const { return m_home; }
    // The program's per-user data folder in the home, where its lists are.
    QString dataFolder() const { return m_home + QStringLiteral("/.local/share/Lumenforge/Reelkit"); }
    // Where downloads land by default.
    QString downloads() const { return m_home + QStringLiteral("/Downloads/Lumenforge/Reelkit_Download"); }
    QString executable() const { return m_bundle + QStringLiteral("/Contents/MacOS/Reelkit"); }

    // Starts the program with the home folder (not waiting for it).
    void start(QProcess* app) const;
    // Starts it and waits for its main window.
    bool startAndWait(QProcess* app, Window* main) const;
    // A variable the program gets besides the home folder's (e.g. a proxy).
    void setEnvironment(const QString& name, const QString& value) { m_extraEnv.insert(name, value); }
    // Runs a helper program to its end while the test's event loop keeps
    // turning (so the clipboard stays served); true when it exited 0.
    static bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr,
                    int timeoutMs = 10000);
    static bool xdo(const QStringList& args, QByteArray* out = nullptr);

    // The program's windows that are shown now.
    static QList<Window> visibleWindows(const QProcess* app);
    // Waits for the main window (titled, at least its minimum size).
    static bool waitForMainWindow(const QProcess* app, Window* main, int timeoutMs);
    // Waits for another window of the program larger than minSize.
    static bool waitForDialog(const QProcess* app, const QString& mainId, Window* dialog, int timeoutMs,
                              const QSize& minSize = QSize(300, 300));
    static bool waitForWindowGone(const QProcess* app, const QString& id, int timeoutMs);

    // Pointer and keyboard; positions in global coordinates.
    static bool click(const QPoint& at, int button = 1);
    // A right press held a moment, as a hand would, for a context menu.
    static bool contextClick(const QPoint& at);
    static bool keys(const QStringList& keys);
    static bool type(const QString& text);

    // Puts an address on the clipboard and presses "Paste URL".
    static bool pasteAddress(const Window& main, const QString& address);
    // Waits for the entry choice dialog and presses "Download Now"; true once it is gone.
    static bool confirmChoice(const QProcess* app, const Window& main);
    // "Quit" from the window's menu; true once the program has ended.
    static bool quitThroughMenu(QProcess* app, const Window& main);
    // Opens the context menu of row `row` of the page on show and takes its
    // entry `entry` (1 = the first that can be taken).
    static bool rowMenu(const Window& main, int row, int entry);
    // Converts the first row of the Downloaded page (on show) into the first
    // format the chooser's search for `search` finds; true once the chooser
    // has gone with the choice.
    static bool convertFirstRow(const QProcess* app, const Window& main, const QString& search);
    // Kills the program at once, as a crash or the system would.
    static bool killHard(QProcess* app);
    // Ends a program a test left running (after a failure).
    static void stop(QProcess* app);

    // The files a library list names (downlaodedlist.xml, convertedlist.xml), in order.
    QStringList listedFiles(const QString& list) const;
    // One field (attribute or child element) of every item of a list file
    // in the data folder.
    QStringList listedValues(const QString& list, const QString& field) const;
    // The stored download tasks' addresses; states gets their states, space-separated.
    QStringList storedTasks(QString* states = nullptr) const;

    // What the screen shows in that rectangle (global coordinates).
    static QImage grab(const QRect& area);
    // With REELKIT_E2E_SHOTS naming a folder, keeps a picture of the whole
    // screen there as <name>.png (to see where a journey went astray).
    static void snapshot(const QString& name);
    // How many different colours a picture shows (a drawn video frame has many).
    static int colourCount(const QImage& image);

    // Processes running now whose command line mentions text (pids).
    static QList<qint64> processesMentioning(const QString& text);

    // Polls cond every few milliseconds with the event loop turning.
    static bool waitUntil(const std::function<bool()>& cond, int timeoutMs);

private:
    QString m_bundle;
    QString m_home;
    QProcessEnvironment m_extraEnv;
};

#endif
