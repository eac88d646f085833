// The "Downloading" page: one row per page address being analysed,
// downloaded, paused or failed, with the view buttons, "Pause All" and
// "Resume All" below the list and a context menu over the rows.
#ifndef REELKIT_DOWNLOADINGWIDGET_H
#define REELKIT_DOWNLOADINGWIDGET_H

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "downloadtaskrecord.h"

namespace Ui {
class DownloadingWidget;
}
class QAction;
class QMenu;
class QTimer;
class TaskListWriter;
class VideoProgressBar;

class DownloadingWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownloadingWidget(QWidget* parent = nullptr);
    ~DownloadingWidget() override;

    // One row per task stored in the unfinished-download list; then
    // emitDowningCount (with every stored task counted) and
    // emitChangeShowWindow. The rows themselves are made once the window is
    // on screen, in short batches from the event loop; anything that needs
    // them all (a new task, a control over all rows, quitting) makes the
    // rest first.
    void InitDownloadTask();
    // Starts making the rows now, in the same batches, before the window
    // shows (the shell calls it while the splash is on screen).
    void startFilling() { scheduleFill(); }
    // At quit: may ask whether to quit (false: nothing was changed); otherwise
    // stops every row, saves every task and returns true.
    bool MainWindowExit();
    // Tests shorten how long quitting waits for transfers and joins
    // (milliseconds; 0 restores the default of 5 s).
    static void setExitWaitForTesting(int msec);

    // The rows in display order (for the shell and tests; the page owns
    // them). Rows still to be made are made first.
    QList<VideoProgressBar*> bars() const;
    int barCount() const;
    // Stored tasks whose rows are still to be made.
    int pendingRowCount() const { return m_pending.size(); }

    // Stores every row's task in the unfinished-download list (written off
    // the GUI thread). Done whenever a task is added, confirmed, paused,
    // resumed, fails, finishes or is deleted.
    void saveTaskList();
    // Waits at most msec until the list file holds the last saved state.
    bool flushTaskList(int msec);

signals:
    void emitChangeShowWindow();
    void emitDowningCount(int count);
    void emitOkBarInfo(QString filePath, QString pageUrl);

public slots:
    // Adds a task for a page address: a web page (http or https) or an RTMP
    // stream; anything else, and an address already listed, is refused with a
    // message.
    void AddDowningBar(QString url);

protected slots:
    void respondMouseStateEmit();
    void respondDowningOKEmit(QString filepath);
    void OnBtnPauseALL();
    void OnBtnResumeAll();
    void OnBtnBigDisplay();
    void OnBtnSmallDisplay();
    void OnActionResume();
    void OnActionPause();
    void OnActionCopyURL();
    void OnActionGoURL();
    void showTreeMenu();
    void respondDeleteEmit();
    void OnBarbtnDelete();
    void OnActionDeleteALL();
    void ActionDeleteALL();
    void OnActionDelete();
    void ActionDeleteBar();
    void respondTaskChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void InitContrl();
    void InitMenu();
    void InitConnect();
    void updateWidgetText();
    VideoProgressBar* makeBar();
    void connectBar(VideoProgressBar* bar);
    void takeBar(VideoProgressBar* bar);
    void reportCount(bool showWindowWhenEmpty);
    void showAddedToast();
    void scheduleSave();
    void scheduleFill();
    void fillSome();
    void finishFilling();
    int taskCount() const { return m_barList.size() + m_pending.size(); }

    Ui::DownloadingWidget* ui;
    QMenu* m_menu = nullptr;
    QAction* m_actionResume = nullptr;
    QAction* m_actionPause = nullptr;
    QAction* m_actionDelete = nullptr;
    QAction* m_actionDeleteAll = nullptr;
    QAction* m_actionCopyUrl = nullptr;
    QAction* m_actionGoToSource = nullptr;
    QList<VideoProgressBar*> m_barList;
    QPointer<VideoProgressBar> m_currentBar;
    QPointer<VideoProgressBar> m_deleteBar;
    QTimer* m_saveTimer = nullptr;
    TaskListWriter* m_writer = nullptr;
    bool m_exiting = false;
    // Stored tasks whose rows are still to be made, in list order.
    QList<tagDownloadTask> m_pending;
    bool m_fillQueued = false;
};

#endif
