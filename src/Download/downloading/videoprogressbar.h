// One download task on the Downloading page: the row that shows its
// DownloadTask (state, name, progress), holds the user's controls for it, and
// asks the user the task's questions (site login, entry and folder).
#ifndef REELKIT_VIDEOPROGRESSBAR_H
#define REELKIT_VIDEOPROGRESSBAR_H

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "downloadtask.h"

class QDialog;
class QTimer;
class ResourcedItem;

enum QProMouseState {
    PRO_MOUSE_NORMAL = 0,
    PRO_MOUSE_HOVER = 1,
    PRO_MOUSE_PRESSED = 2
};

namespace Ui {
class VideoProgressBar;
}

class VideoProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit VideoProgressBar(QWidget* parent = nullptr);
    ~VideoProgressBar() override;

    // How long the pause / start control stays disabled after it was used.
    static constexpr int kControlHoldMs = 1000;

    void setProgressState(tagProgressState state);
    tagProgressState getProgressState() const;
    bool IsPause() const;
    bool IsStarting() const;
    void setMouseState(QProMouseState state);
    QProMouseState getMouseState() const;
    void setBarHeightMAX(bool big);
    void updateWidgetText();
    QString getURL() const;
    bool getIsRtmpDownload() const;
    void setPause();
    void setStart();

    // A new task for a page address: analysis starts at once.
    void setURL(QString url);
    // Restores a stored task.
    void InitTaskStruct(tagDownloadTask task);
    void InitTaskUrl(QString url);
    // The task as it is to be stored.
    tagDownloadTask GetTaskStruct();
    // Quietens the row at quit; always true. A join in progress goes on.
    bool MainWindowExit();
    // The pieces are being joined (the join has not reported yet).
    bool isJoining() const;
    // At quit: waits at most msecs (no event loop) for a join that has begun
    // to end and takes its outcome at once, as it would have come through
    // the event loop. True when it ended within the limit.
    bool waitForJoin(int msecs);
    // At quit, after the page has waited for joins: a join still running is
    // cancelled, leaving pieces and output as they were (false), unless its
    // output is final already: then the task counts as finished (true), and
    // the caller lists outputPath() as a finished download.
    bool settleJoinAtExit();
    // Ends the task as the delete button does, without asking: the worker is
    // cancelled, the downloader stopped, and its files are removed once its
    // thread has ended. The window never waits for it.
    void endTask();

    QString outputPath() const;
    IDownload* downloader() const;
    bool analysisFailed() const;
    bool downloadFailed() const;
    bool joinFailed() const;
    bool controlsHeld() const;
    QString downInfoText() const;
    // Why the task failed, as the tooltip of its failed state shows it.
    QString failureText() const;
    float progressValue() const;
    // Tests drive the row with a downloader of their own (not started).
    void adoptDownloaderForTesting(IDownload* downloader);

signals:
    void emitMousePress();
    void emitshowTreeMenu();
    void emitDelete();
    void emitDowningOK(QString filePath);
    // The task changed in a way worth storing (chosen, paused, resumed, failed).
    void emitTaskChanged();

protected slots:
    void OnBtnRefresh();
    void OnBtnPause();
    void OnBtnStart();
    void timerDone();
    void OnBtnDelete();
    void OnShow();
    // A result for the task, as its worker or downloader reports it.
    void AnalysisOK(VideoInfo* info, int state, QList<unsigned long> size);
    void downOK(tagDownloadResult result);
    void combinDone(bool success);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Init();
    void InitConnect();
    void showState(tagProgressState state);
    void taskStateChanged(DownloadTask::State state);
    void taskRejected(DownloadTask::Rejection why);
    void taskJoined(bool success);
    void offerChoice(const QString& title, const QString& extension, qint64 size);
    void closeOpenDialog();
    void queueDialog(bool login);
    void runLoginDialog();
    void runChoiceDialog();
    static void runDialogs();
    struct DialogRequest {
        QPointer<VideoProgressBar> row;
        bool login;
    };
    static QList<DialogRequest>& dialogQueue();
    void holdControls();
    void clearResources();
    void refitTexts();
    void showDownInfo(qint64 received, qint64 total, qint64 speed, bool elide, int quietSeconds = 0);

    Ui::VideoProgressBar* ui;
    // The task itself: its road, its threads, its state.
    DownloadTask* m_downloadTask;
    int m_resourceIndex = -1;
    bool m_barHeightMax = true;
    QProMouseState m_mouseState = PRO_MOUSE_NORMAL;
    // The state shown (the task's, or one set from outside).
    int m_progressState = -1;
    // Refreshes the progress line each second while the task shows downloading.
    QTimer* m_timer = nullptr;
    QTimer* m_holdTimer = nullptr;
    // The entry offered to the choice dialog; the row owns the entries.
    QList<ResourcedItem*> m_resouredList;
    // The login or choice dialog this row has open, closed when the task ends.
    QPointer<QDialog> m_openDialog;
};

#endif
