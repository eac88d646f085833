// The application's main window: frameless, with a painted title band, its own
// window buttons, the "Download" / "Online Video" mode tabs, a tray icon with
// its menu and the "Menu" button; below the band it holds the switchboard.
// Its close flow asks the close question, hides to the tray or runs the exit.
#ifndef REELKIT_MAINWINDOW_H
#define REELKIT_MAINWINDOW_H

#include "framelesschrome.h"

#include <QMainWindow>
#include <QPointer>
#include <QSystemTrayIcon>

namespace Ui {
class MainWindow;
}
class QAction;
class QMenu;
class QSessionManager;
class CloseTipDialog;
class MainSelectWidget;

// True once the shutdown has finished and the main window may really close.
extern bool closeOk;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // Resize zones of the window's edges (each band 5 pixels wide).
    enum CursorAndState {
        CURSOR_NONE = 0,
        CURSOR_LEFT = 1,
        CURSOR_TOP_LEFT = 2,
        CURSOR_TOP = 3,
        CURSOR_TOP_RIGHT = 4,
        CURSOR_RIGHT = 5,
        CURSOR_BOTTOM_RIGHT = 6,
        CURSOR_BOTTOM = 7,
        CURSOR_BOTTOM_LEFT = 8
    };
    Q_ENUM(CursorAndState)

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // The window's chrome for FramelessChrome: 5-pixel bands all round, the
    // minimum size as the only limit, the bottom edge always following.
    static FramelessChrome::Bands frameBands();
    static FramelessChrome::Limits frameLimits(const QSize& minimum);
    // The zone under a pointer at pos (window coordinates) of a window of that
    // size, with the pointer's distances to the zone's vertical (dx) and
    // horizontal (dy) edge.
    static CursorAndState zoneAt(const QSize& size, const QPoint& pos, int* dx = nullptr, int* dy = nullptr);
    static Qt::CursorShape cursorOf(CursorAndState zone);
    // The geometry after dragging a zone's edges to the pointer (global
    // coordinates); the left, right and top edges stop before the window would
    // get narrower or lower than the minimum plus 2, the bottom edge follows.
    // A null rectangle for zone 0 or an unknown zone.
    static QRect resizedGeometry(const QRect& current, CursorAndState zone, const QPoint& pointer, int dx, int dy,
                                 const QSize& minimum);
    // Where the mode tabs go in a window of that width.
    static int downTabX(int windowWidth, int downTabWidth) { return windowWidth / 2 - downTabWidth - 10; }
    static int onlineTabX(int windowWidth) { return windowWidth / 2 + 5; }

    MainSelectWidget* selectWidget() const { return m_mainSelectWidget; }
    CloseTipDialog* closeTipDialog() const { return m_closeTipDialog; }
    QSystemTrayIcon* trayIcon() const { return m_trayIcon; }
    QMenu* mainMenu() const { return m_mainMenu; }
    QMenu* trayMenu() const { return m_trayMenu; }
    QAction* quitAction() const { return m_actionQuit; }
    bool isExiting() const { return m_exiting; }
    // The shutdown has run to its end.
    bool hasFinished() const { return m_closed; }
    // The session or the system is ending the program (see endSession()).
    bool isEndingSession() const { return m_sessionEnding; }
    // The pointer's offset from the window's top-left at the last press, and
    // whether a press is held (the title band's drag keeps both).
    QPoint pressOffset() const { return m_titleDrag.pressOffset(); }
    bool isMousePressed() const { return m_titleDrag.isHeld(); }

    // Whether hiding into the tray leaves a way back: a system tray is there
    // and shows our icon.
    bool canHideToTray() const;
    // Tests only: pretend a system tray is (1) or is not (0) available; -1
    // asks the desktop again.
    static void setTrayAvailableForTesting(int available);

    // A second start of the program asked for this window.
    void bringToFront();
    // What the window's construction leaves for later, so that the splash
    // comes up at once: the player window (its picture's graphics context
    // alone takes a good part of a start) and the Downloaded page's format
    // chooser; then the pages start making their rows, in batches. Runs once;
    // main calls it while the
    // splash shows and, at the latest, before the window is shown.
    void finishStartup();
    bool hasFinishedStartup() const { return m_startupFinished; }
    // The session or the system ends the program: the unfinished downloads are
    // saved at once, without asking, and emitQuit() asks every event loop to
    // end. The pages are not deleted here: a dialog may be running its own
    // event loop inside one of their slots. Once the loops have returned, the
    // caller finishes the shutdown with WebViewCLoseOK().
    void endSession();

signals:
    void emitOnBtnDown();
    void emitOnBtnOnline();
    // The application should leave its event loops: the shutdown has finished,
    // or the session is ending (then WebViewCLoseOK() follows once they have).
    void emitQuit();

public slots:
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void OnBtnClose();
    void OnBtnMaxSize();
    void OnBtnAbout();
    void OnBtnSetting();
    void OnBtnDown();
    void OnBtnOnline();
    void CloseWind();
    void OnActionPreferences();
    void OnActionSupport();
    void OnActionCheckUpdate();
    void OnActionHelp();
    void OnActionProduct();
    void OnActionAbout();
    void OnActionQuit();
    void WebViewCLoseOK();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onCommitData(QSessionManager& manager);

private:
    void InitSystemTray();
    void InitContrl();
    void InitBtn();
    void InitMenu();
    void updateWidgetText();
    void AdjustButtonPos();
    void setCursorAndState(const QPoint& pos);
    void setFrameGeomtry(const QPoint& globalPos);
    // The exit proper: plug-ins off, then the switchboard's teardown.
    void exitApplication();

    Ui::MainWindow* ui;
    CursorAndState m_cursorState = CURSOR_NONE;
    QSystemTrayIcon* m_trayIcon = nullptr;
    QMenu* m_trayMenu = nullptr;
    QAction* m_actionHide = nullptr;
    QAction* m_actionShow = nullptr;
    QAction* m_actionQuit = nullptr;
    QMenu* m_mainMenu = nullptr;
    QAction* m_actionPreferences = nullptr;
    QAction* m_actionSupport = nullptr;
    QAction* m_actionUpdate = nullptr;
    QAction* m_actionHelp = nullptr;
    QAction* m_actionProduct = nullptr;
    QAction* m_actionAbout = nullptr;
    QAction* m_actionMenuQuit = nullptr;
    int m_resizeDx = 0;
    int m_resizeDy = 0;
    bool m_isMaximized = false;
    QRect m_normalGeometry;
    // Drag-to-move by the title band: the press offset and whether the press
    // is held.
    FramelessChrome::WindowDrag m_titleDrag;
    MainSelectWidget* m_mainSelectWidget = nullptr;
    CloseTipDialog* m_closeTipDialog = nullptr;
    // Between the switchboard accepting the exit and the end of the shutdown.
    bool m_exiting = false;
    // While the Downloading page may be asking whether to quit.
    bool m_askingExit = false;
    // The shutdown has run (the switchboard and the player are gone).
    bool m_closed = false;
    // The session or the system is ending the program; the lists are saved.
    bool m_sessionEnding = false;
    // finishStartup() has run.
    bool m_startupFinished = false;

    static int s_trayOverride;
};

#endif
