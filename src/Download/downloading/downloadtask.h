// The life of one download task, without a window: from its page address
// through the analysis, the user's choice of entry and folder, the download
// and the joining of the pieces to the finished file; pause, resume and
// retries; restoring a stored task and turning it back into one for saving;
// and letting go of its threads when it ends.
//
// The task lives on the GUI thread and is driven by calls. It has one state
// (state()), announced by stateChanged(). Its analysis and joining worker and
// its downloader run on threads of their own and report to it by queued
// signals; whatever it lets go of goes to the TaskReaper. The questions it has
// for the user go out as signals and are answered by calls: loginWanted() by
// answerLogin(), choiceWanted() by acceptChoice() or declineChoice(). The
// worker waits on its own thread until the login is answered.
#ifndef REELKIT_DOWNLOADTASK_H
#define REELKIT_DOWNLOADTASK_H

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>

#include "downloadtaskrecord.h"
#include "idownload.h"

class DownloadingAnalyThread;

// The state of a task as its row shows it.
enum tagProgressState {
    PROGRESS_FAILED = 0,
    PROGRESS_WAITING = 1,
    PROGRESS_ANALYSING = 2,
    PROGRESS_ANALYSIS_PAUSED = 3,
    PROGRESS_DOWNLOADING = 4,      // also while the pieces are joined
    PROGRESS_DOWNLOAD_PAUSED = 5   // also every restored download
};
Q_DECLARE_METATYPE(tagProgressState)

class DownloadTask : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Waiting,         // made; nothing runs yet
        Analysing,       // the worker analyses the page address
        AnalysisPaused,  // paused by the user; the analysis goes on all the same
        Downloading,     // the downloader fetches the pieces
        DownloadPaused,  // paused by the user, or restored and not started yet
        Joining,         // every piece is on disk; the worker joins them
        JoinPaused,      // paused by the user while the join goes on
        Failed,          // failed with nothing to try again
        AnalysisFailed,  // refresh() analyses the page address again
        DownloadFailed,  // refresh() starts the downloader again
        JoinFailed,      // refresh() joins the pieces again
        Finished,        // the output file is complete (final)
        Ended            // ended by endTask(); its files go (final)
    };
    Q_ENUM(State)

    // Why a task wants to be removed rather than retried.
    enum Rejection {
        LoginRefused,    // the site refused the login the user typed
        NothingToFetch   // the analysis found nothing to download
    };
    Q_ENUM(Rejection)

    // How often a site may send a task back to analysis in a row before the
    // task counts as failed.
    static constexpr int kMaxReanalyse = 3;

    explicit DownloadTask(QObject* parent = nullptr);
    // Whatever still runs for an unfinished task goes on without it, and the
    // reaper deletes it when its thread has ended; the files stay for a later
    // run. Nothing here waits.
    ~DownloadTask() override;

    State state() const { return m_state; }
    // Finished or Ended: nothing more happens to the task.
    bool isOver() const;
    // How a state shows on the task's row: a finished task as downloading
    // (its last step), an ended one as failed.
    static tagProgressState progressState(State state);
    tagProgressState progressState() const { return progressState(m_state); }
    // Puts the task into the state that shows as the given one (the same
    // step of the road, paused or not, failed without a reason to retry). A
    // value the task already shows, or one that no state shows, changes
    // nothing.
    void setProgressState(tagProgressState shown);

    // A new task for a page address: the analysis starts at once.
    void setURL(const QString& url);
    // Restores a stored task. True when it came back as a paused download
    // (received: the bytes its pieces hold); false when it is to be analysed
    // again and came back failed (InitTaskUrl).
    bool InitTaskStruct(const tagDownloadTask& task, qint64* received = nullptr);
    // A failed task for the page address, which refresh() analyses.
    void InitTaskUrl(const QString& url);
    // The task as it is to be stored.
    tagDownloadTask GetTaskStruct();

    // The user's controls. Each returns whether it acted (only in the states
    // it belongs to).
    bool pause();
    bool resume();
    bool refresh();
    // A stream cannot be paused: it is cancelled instead, its partial output
    // removed once the transfer has ended; refresh() analyses again.
    void cancelStream();
    // Ends the task: the worker is cancelled, the downloader stopped, and the
    // files it made for the task are removed once its thread has ended.
    void endTask();

    // Quietens the task at quit; always true. A join in progress goes on.
    bool MainWindowExit();
    // The pieces are being joined (the join has not reported yet).
    bool isJoining() const;
    // At quit: waits at most msecs (no event loop) for a join that has begun
    // to end and takes its outcome at once, as it would have come through
    // the event loop. True when it ended within the limit.
    bool waitForJoin(int msecs);
    // At quit, after the page has waited for joins: a join still running is
    // cancelled, leaving pieces and output as they were (false), unless its
    // output is final already: then the task is finished (true).
    bool settleJoinAtExit();

    // The login question (loginWanted) waits for its answer. Closing the
    // dialog or Cancel is a cancel (ok false), not an empty login.
    bool loginPending() const;
    void answerLogin(bool ok, const QString& userName, const QString& password);
    // The choice question (choiceWanted) waits for its answer.
    bool choicePending() const;
    // The user chose the folder: the download starts there (paused when the
    // task was paused meanwhile). False when the folder cannot be created or
    // written: the task failed its analysis.
    bool acceptChoice(const QString& folder);
    // The user declined: the task failed its analysis.
    void declineChoice();

    QString getURL() const { return m_task.url; }
    QString outputPath() const { return m_outputPath; }
    IDownload* downloader() const { return m_downloader; }
    // The downloader cannot be suspended (a stream).
    bool getIsRtmpDownload() const { return m_isRtmp; }
    bool analysisFailed() const { return m_state == State::AnalysisFailed; }
    bool downloadFailed() const { return m_state == State::DownloadFailed; }
    bool joinFailed() const { return m_state == State::JoinFailed; }
    // Why the task failed, while it shows as failed (None otherwise, and
    // for a failure without a known reason).
    DownloadFailure failure() const;
    // Seconds the running transfer has gone without a byte (0 when none runs).
    int secondsWithoutData() const;

    // The results of the task's current worker and downloader, as they
    // report them (results of a worker or downloader the task has let go of
    // never arrive here). A result while the task has none is dropped; a
    // record it does not keep is given back.
    void AnalysisOK(VideoInfo* info, int state, QList<unsigned long> size);
    void downOK(tagDownloadResult result);
    void combinDone(bool success);

    // Tests drive the task with a downloader of their own (not started).
    void adoptDownloaderForTesting(IDownload* downloader);

signals:
    void stateChanged(DownloadTask::State state);
    // The task changed in a way worth storing (chosen, paused, resumed, failed).
    void changed();
    // The site wants a login (answerLogin).
    void loginWanted();
    // The first usable analysis: the entry offered and the folder wanted
    // (acceptChoice or declineChoice).
    void choiceWanted(QString title, QString extension, qint64 size);
    // The task is to be removed; it failed (LoginRefused) or stays as it was.
    void rejected(DownloadTask::Rejection why);
    // The downloader was asked to suspend or resume on its running thread;
    // it takes the request in its own time.
    void downloaderBusy();
    // The join reported: on success the task has finished and outputPath()
    // is the complete file.
    void joinEnded(bool success);

private:
    void loginRequested(DownloadingAnalyThread* asking);
    void setState(State state);
    bool inJoin() const { return m_state == State::Joining || m_state == State::JoinPaused; }
    void makeWorker();
    void startAnalysis();
    void failAnalysis();
    DownloadingAnalyThread* detachWorker();
    void abandonWorker();
    IDownload* detachDownloader();
    void startDownloader(IDownload* downloader, bool startNow);
    void retireDownloader(bool removeFiles);
    void retireFinishedDownloader();
    void startJoin();
    void finish();
    void releaseInfo(VideoInfo*& info);
    void setOutputPath(const QString& path);

    State m_state = State::Waiting;
    tagDownloadTask m_task;
    QString m_outputPath;
    DownloadingAnalyThread* m_downingAnalyThread = nullptr;
    IDownload* m_downloader = nullptr;
    bool m_isRtmp = false;
    int m_reanalyseCount = 0;
    // Something the task did not make stands at one of its names: the next
    // analysis goes on under a fresh output name.
    bool m_needsFreshName = false;
    // The answer to the last login question of the current analysis.
    bool m_loginCancelled = false;
    // The worker whose login question waits for its answer.
    QPointer<DownloadingAnalyThread> m_loginAsker;
    // A usable first analysis waiting for the user's choice, with the entry
    // it offers.
    VideoInfo* m_pendingInfo = nullptr;
    QString m_pendingTitle;
    QString m_pendingExtension;
    // Why the last analysis or transfer failed.
    DownloadFailure m_failure;
    bool m_adoptingForTesting = false;
};

#endif
