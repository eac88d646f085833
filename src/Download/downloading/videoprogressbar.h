// One download task on the Downloading page: the row that shows it, and the
// road the task takes from its page address to the finished file (analysis,
// login, choice of entry and folder, download, joining), with the user's
// controls and the task's life across restarts.
#ifndef REELKIT_VIDEOPROGRESSBAR_H
#define REELKIT_VIDEOPROGRESSBAR_H

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "downloadtaskrecord.h"
#include "idownload.h"

class QDialog;
class QTimer;
class ResourcedItem;
class DownloadingAnalyThread;

enum tagProgressState {
    PROGRESS_FAILED = 0,
    PROGRESS_WAITING = 1,
    PROGRESS_ANALYSING = 2,
    PROGRESS_ANALYSIS_PAUSED = 3,
    PROGRESS_DOWNLOADING = 4,      // also while the pieces are joined
    PROGRESS_DOWNLOAD_PAUSED = 5   // also every restored download
};
Q_DECLARE_METATYPE(tagProgressState)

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

    // How often a site may send a task back to analysis in a row before the
    // task counts as failed.
    static constexpr int kMaxReanalyse = 3;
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
    // Quietens the row at quit; always true.
    bool MainWindowExit();
    // Ends the task as the delete button does, without asking: the worker is
    // cancelled, the downloader stopped, and its files are removed once its
    // thread has ended. The window never waits for it.
    void endTask();

    QString outputPath() const { return m_outputPath; }
    IDownload* downloader() const { return m_downloader; }
    bool analysisFailed() const { return m_analysisFailed; }
    bool downloadFailed() const { return m_downloadFailed; }
    bool joinFailed() const { return m_joinFailed; }
    bool controlsHeld() const;
    QString downInfoText() const;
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
    void makeWorker();
    void startAnalysis();
    void abandonWorker();
    DownloadingAnalyThread* detachWorker();
    IDownload* detachDownloader();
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
    void startDownloader(IDownload* downloader, bool startNow);
    void retireDownloader(bool removeFiles);
    void startJoin();
    void failAnalysis();
    void holdControls();
    void releaseInfo(VideoInfo*& info);
    void clearResources();
    void setOutputPath(const QString& path);
    void refitTexts();
    void showDownInfo(qint64 received, qint64 total, qint64 speed, bool elide);

    Ui::VideoProgressBar* ui;
    int m_resourceIndex = -1;
    bool m_barHeightMax = true;
    QString m_outputPath;
    QProMouseState m_mouseState = PRO_MOUSE_NORMAL;
    int m_progressState = -1;
    QTimer* m_timer = nullptr;
    QTimer* m_holdTimer = nullptr;
    bool m_analysisFailed = false;
    bool m_downloadFailed = false;
    bool m_joinFailed = false;
    bool m_notStarted = false;
    bool m_joining = false;
    bool m_loginCancelled = false;
    bool m_ended = false;
    int m_reanalyseCount = 0;
    QList<ResourcedItem*> m_resouredList;
    DownloadingAnalyThread* m_downingAnalyThread = nullptr;
    IDownload* m_downloader = nullptr;
    bool m_isRtmp = false;
    tagDownloadTask m_task;
    // The login or choice dialog this row has open, closed when the task ends.
    QPointer<QDialog> m_openDialog;
    // A usable first analysis waiting for its turn to ask the user.
    VideoInfo* m_pendingInfo = nullptr;
    bool m_loginRequested = false;
    QPointer<DownloadingAnalyThread> m_loginAsker;
};

#endif
