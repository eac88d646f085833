// The analysis and joining worker of one download task.
//
// It analyses the task's page address through the site-analysis library (with a
// site login when the library asks for one, and up to four further tries while
// the result is unusable), and later joins the downloaded pieces into the output
// file. Each run works on a job of its own on a POSIX thread; the worker object
// lives on the GUI thread and can be cancelled or deleted at any time without
// waiting for the run: a run whose worker is gone or cancelled reports nothing
// and gives back what it holds.
//
// Results come as signals on the worker's own (GUI) thread. The login request
// showLoginDlg() is emitted on the run's thread; connect it with
// Qt::BlockingQueuedConnection or the automatic type to a receiver on the GUI
// thread, which answers with setLoginInfo() or setLoginCancelled(), in the slot
// or later. Without a receiver the login counts as cancelled. Nothing here
// waits by running an event loop: a blocking receiver on the thread that
// deletes the worker must have taken the request (or been disconnected)
// before the worker is deleted.
#ifndef REELKIT_DOWNLOADINGANALYTHREAD_H
#define REELKIT_DOWNLOADINGANALYTHREAD_H

#include "VideoPlugins.h"
#include "ownedfile.h"
#include "qutilthread.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// Tells that a run of some worker has ended (its worker's IsRunning() is
// false by then). Emitted on the run's thread: connect with
// Qt::QueuedConnection.
class WorkerRunEvents : public QObject
{
    Q_OBJECT
signals:
    void runEnded();
};

class DownloadingAnalyThread : public QObject, public QUtilThread
{
    Q_OBJECT
public:
    explicit DownloadingAnalyThread(QObject* parent = nullptr);
    // Cancels the current run and lets it end by itself.
    ~DownloadingAnalyThread() override;

    // The page address analysed by the next Start().
    void setUrl(QString url);
    QString url() const { return m_url; }

    // Starts an analysis of the page address. A run still going on is cancelled
    // first (it reports nothing). An empty address ends without a report.
    bool Start();
    // Joins the piece files into outputPath on a new run (a run still going on
    // is cancelled first); emitCombinFinish reports the outcome. Only pieces
    // that are still the task's files (identities, one per piece as far as
    // known) are joined, moved or removed; a taken output name gives the next
    // free "<name>(n).<ext>".
    void combineFiles(QString outputPath, QStringList files,
                      QList<OwnedFile::Identity> identities = QList<OwnedFile::Identity>());
    // After emitCombinFinish: where the output went (empty after a failure),
    // and whether the join failed on a piece that is not the task's file.
    QString joinedOutput() const;
    bool joinFoundForeignPiece() const;
    // The current run stops as soon as it can (a login request pending is
    // answered as cancelled) and reports nothing.
    void Cancel();
    // Quitting during a join: a join whose output is final already (the
    // pieces are then being removed) is left to finish and true comes back,
    // the caller counting the task as finished; otherwise the join is
    // cancelled, reports nothing, and leaves the pieces and the output as they
    // were before it began (false). False also when no join runs.
    bool cancelJoin();
    // A join of this worker runs and has not reported yet.
    bool isJoining() const;
    // Quitting during a join: waits at most msecs, without running an event
    // loop, for the join's outcome and, once it is there, reports it at once
    // (emitCombinFinish, on the calling thread) instead of through the event
    // loop. True when the outcome was reported; false at the limit or when no
    // join of this worker waits to report.
    bool waitForJoin(int msecs);

    // The answer to showLoginDlg(): the user name and password typed. Two empty
    // strings count as a cancelled login. An answer while no request of the
    // current run waits for one is ignored.
    void setLoginInfo(QString userName, QString password);
    // The user cancelled the login: the analysis tries no further.
    void setLoginCancelled();

    // The library's login callback; context is the run's job.
    static int LoginCallback(char** userName, char** password, void* context);
    // Registers the types the signals carry ("VideoInfo*", "QList<unsigned long>").
    static void registerMetaTypes();

    // Runs of every worker still going on, also those whose worker is gone.
    static int RunningJobs();
    // The ends of the workers' runs, for whoever keeps workers until their
    // runs have ended (the task reaper). Lives until the process ends.
    static WorkerRunEvents* runEvents();
    // Shutdown: waits at most msecs until no run is left, so that the
    // libraries they use can be shut down after them. Runs no event loop.
    static bool WaitForAllJobs(int msecs);

    // Tests run the worker over a plug-in table of their own (null: the library's).
    static void setPluginsForTesting(IVideoPlugins* plugins);

    struct Job;

signals:
    // The site wants a login; emitted on the run's thread.
    void showLoginDlg();
    // Declared for receivers of the start of an analysis; not sent.
    void emitbeginAnaly();
    // The outcome of a join: true when the output file holds every piece.
    void emitCombinFinish(bool success);
    // The outcome of an analysis: the record (now the receiver's, to be given
    // back with ReleaseVideoInfo; may be null), the library's result, and the
    // size of a usable record (unknown size as 0).
    void emitAnalysisOK(VideoInfo* info, int state, QList<unsigned long> size);

protected:
    void OnExecute() override;
    std::function<void()> PrepareRun() override;

private:
    bool startJob(bool joinMode, const QString& output, const QStringList& files,
                  const QList<OwnedFile::Identity>& identities);
    void dropJob();

    QString m_url;
    std::shared_ptr<Job> m_job;
};

#endif
