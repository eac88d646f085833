#include "downloadtask.h"

#include "downloadinganalythread.h"
#include "downloadnaming.h"
#include "httpdownloadimpl.h"
#include "singlevideopluginshandle.h"
#include "taskreaper.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalBlocker>

DownloadTask::DownloadTask(QObject* parent)
    : QObject(parent)
{
}

DownloadTask::~DownloadTask()
{
    // Nobody listens any more.
    const QSignalBlocker quiet(this);
    releaseInfo(m_pendingInfo);
    if (!isOver()) {
        // The files stay for a later run; the name stays held while the
        // transfer is still writing.
        DownloadingAnalyThread* worker = detachWorker();
        IDownload* downloader = detachDownloader();
        TaskReaper::instance()->retire(downloader, worker, m_outputPath);
        OutputPathReservations::release(m_outputPath);
    }
}

bool DownloadTask::isOver() const
{
    return m_state == State::Finished || m_state == State::Ended;
}

tagProgressState DownloadTask::progressState(State state)
{
    switch (state) {
    case State::Waiting:
        return PROGRESS_WAITING;
    case State::Analysing:
        return PROGRESS_ANALYSING;
    case State::AnalysisPaused:
        return PROGRESS_ANALYSIS_PAUSED;
    case State::Downloading:
    case State::Joining:
    case State::Finished:
        return PROGRESS_DOWNLOADING;
    case State::DownloadPaused:
    case State::JoinPaused:
        return PROGRESS_DOWNLOAD_PAUSED;
    case State::Failed:
    case State::AnalysisFailed:
    case State::DownloadFailed:
    case State::JoinFailed:
    case State::Ended:
        break;
    }
    return PROGRESS_FAILED;
}

void DownloadTask::setProgressState(tagProgressState shown)
{
    if (isOver() || progressState() == shown)
        return;
    switch (shown) {
    case PROGRESS_FAILED:
        setState(State::Failed);
        break;
    case PROGRESS_WAITING:
        setState(State::Waiting);
        break;
    case PROGRESS_ANALYSING:
        setState(State::Analysing);
        break;
    case PROGRESS_ANALYSIS_PAUSED:
        setState(State::AnalysisPaused);
        break;
    case PROGRESS_DOWNLOADING:
        setState(m_state == State::JoinPaused ? State::Joining : State::Downloading);
        break;
    case PROGRESS_DOWNLOAD_PAUSED:
        setState(m_state == State::Joining ? State::JoinPaused : State::DownloadPaused);
        break;
    }
}

DownloadFailure DownloadTask::failure() const
{
    return progressState() == PROGRESS_FAILED ? m_failure : DownloadFailure();
}

int DownloadTask::secondsWithoutData() const
{
    return m_downloader && m_state == State::Downloading ? m_downloader->secondsWithoutData() : 0;
}

void DownloadTask::setState(State state)
{
    if (state == m_state)
        return;
    // A reason belongs to the failure it explains.
    if (progressState(state) != PROGRESS_FAILED)
        m_failure = DownloadFailure();
    m_state = state;
    emit stateChanged(state);
}

// ---------------------------------------------------------------------------
// The road

void DownloadTask::makeWorker()
{
    m_downingAnalyThread = new DownloadingAnalyThread();
    m_downingAnalyThread->setUrl(m_task.url);
    // The worker waits for the login answer on its own thread; the GUI thread
    // never blocks it, and a cancelled worker no longer waits.
    // Every report names its worker: one the task has let go of is not heard.
    DownloadingAnalyThread* worker = m_downingAnalyThread;
    connect(worker, &DownloadingAnalyThread::showLoginDlg, this, [this, worker]() { loginRequested(worker); });
    connect(worker, &DownloadingAnalyThread::emitAnalysisOK, this,
            [this, worker](VideoInfo* info, int state, QList<unsigned long> size) {
                if (worker == m_downingAnalyThread)
                    AnalysisOK(info, state, size);
                else
                    releaseInfo(info);
            });
    connect(worker, &DownloadingAnalyThread::emitCombinFinish, this, [this, worker](bool success) {
        if (worker == m_downingAnalyThread)
            combinDone(success);
    });
}

void DownloadTask::startAnalysis()
{
    if (!m_downingAnalyThread)
        makeWorker();
    m_loginCancelled = false;
    if (!m_downingAnalyThread->Start())
        failAnalysis();
}

void DownloadTask::failAnalysis()
{
    setState(State::AnalysisFailed);
    emit changed();
}

// Lets go of the worker: it is cancelled, reports nothing more to the task,
// and whoever takes it deletes it once its run has ended. A join it ran is
// over: the task is downloaded again, as far as it goes.
DownloadingAnalyThread* DownloadTask::detachWorker()
{
    DownloadingAnalyThread* worker = m_downingAnalyThread;
    m_downingAnalyThread = nullptr;
    m_loginAsker = nullptr;
    if (m_state == State::Joining)
        setState(State::Downloading);
    else if (m_state == State::JoinPaused)
        setState(State::DownloadPaused);
    if (worker) {
        disconnect(worker, nullptr, this, nullptr);
        worker->Cancel();
    }
    return worker;
}

void DownloadTask::abandonWorker()
{
    if (DownloadingAnalyThread* worker = detachWorker())
        TaskReaper::instance()->retire(nullptr, worker, QString());
}

void DownloadTask::setURL(const QString& url)
{
    setState(State::Analysing);
    m_task.url = url;
    startAnalysis();
}

void DownloadTask::loginRequested(DownloadingAnalyThread* asking)
{
    // A request of a worker this task has let go of is nobody's business.
    if (!asking || asking != m_downingAnalyThread || m_loginAsker)
        return;
    m_loginAsker = asking;
    emit loginWanted();
}

bool DownloadTask::loginPending() const
{
    return m_loginAsker && m_loginAsker == m_downingAnalyThread;
}

void DownloadTask::answerLogin(bool ok, const QString& userName, const QString& password)
{
    if (!loginPending())
        return;
    m_loginAsker = nullptr;
    m_loginCancelled = !ok;
    if (ok)
        m_downingAnalyThread->setLoginInfo(userName, password);
    else
        m_downingAnalyThread->setLoginCancelled();
}

void DownloadTask::releaseInfo(VideoInfo*& info)
{
    if (!info)
        return;
    if (IVideoPlugins* plugins = SingleVideoPluginsHandle::getInstance()->VideoPlugins())
        plugins->ReleaseVideoInfo(&info);
    info = nullptr;
}

void DownloadTask::setOutputPath(const QString& path)
{
    if (path == m_outputPath)
        return;
    OutputPathReservations::release(m_outputPath);
    m_outputPath = path;
    OutputPathReservations::reserve(m_outputPath);
}

void DownloadTask::AnalysisOK(VideoInfo* info, int state, QList<unsigned long> size)
{
    Q_UNUSED(size);
    if (!m_downingAnalyThread || isOver()) {
        releaseInfo(info);
        return;
    }
    const bool paused = m_state == State::AnalysisPaused;

    if (state != 0 || !info) {
        releaseInfo(info);
        if (state == -2 && !m_loginCancelled) {
            setState(State::AnalysisFailed);
            emit rejected(LoginRefused);
            return;
        }
        // Any other failure, a cancelled login and a missing record leave a
        // failed task that refresh() analyses again.
        m_failure = state == -2 ? DownloadFailure::of(DownloadFailure::Cancelled)
                                : DownloadFailure::fromAnalysisResult(state);
        failAnalysis();
        return;
    }
    if (info->size == 0) {
        releaseInfo(info);
        emit rejected(NothingToFetch);
        return;
    }

    const qint64 previousTotal = m_task.totalSize;
    m_task.totalSize = info->size;
    const QString extension = DownloadNaming::cleanExtension(QString::fromUtf8(info->extension ? info->extension : ""));
    const QString title = DownloadNaming::cleanTitle(QString::fromUtf8(info->title ? info->title : ""), extension);

    if (!m_task.local.isEmpty() && !m_outputPath.isEmpty()) {
        // A later analysis: the task keeps its output path and its name,
        // unless something it did not make stands at one of its names: then
        // it takes a fresh name in the same folder and leaves that file alone.
        const QList<TaskReaper::OwnedPath> previous = TaskReaper::ownedFilesOf(m_downloader);
        if (m_needsFreshName) {
            m_needsFreshName = false;
            setOutputPath(DownloadNaming::uniqueOutputPath(QFileInfo(m_outputPath).absolutePath(), title, extension,
                                                           OutputPathReservations::all()));
        }
        IDownload* downloader = CreateDownloadObject(info, m_outputPath);
        releaseInfo(info);
        if (!downloader) {
            m_failure = DownloadFailure::of(DownloadFailure::NoVideo);
            failAnalysis();
            return;
        }
        // Pieces of a download whose shape or name changed would be resumed
        // with the wrong bytes: the task's own start again.
        QStringList stale;
        for (const TaskReaper::OwnedPath& f : previous)
            stale << f.first;
        if (!stale.isEmpty() && (previousTotal != m_task.totalSize || stale != downloader->GetFileList())) {
            for (const TaskReaper::OwnedPath& f : previous)
                TaskReaper::removeOwned(f);
        } else if (auto* http = qobject_cast<downloadSpace::HttpDownloadImpl*>(downloader)) {
            // The same pieces: the files made so far are continued.
            http->adoptIdentities(previous);
        }
        if (m_downloader)
            retireDownloader(false);
        m_task.local = m_outputPath;
        startDownloader(downloader, !paused);
        setState(paused ? State::DownloadPaused : State::Downloading);
        emit changed();
        return;
    }

    // The first analysis: the user chooses the entry and the folder.
    releaseInfo(m_pendingInfo);
    m_pendingInfo = info;
    m_pendingTitle = title;
    m_pendingExtension = extension;
    emit choiceWanted(title, extension, qint64(info->size));
}

bool DownloadTask::choicePending() const
{
    return m_pendingInfo && !isOver();
}

void DownloadTask::declineChoice()
{
    if (!choicePending())
        return;
    releaseInfo(m_pendingInfo);
    setState(State::AnalysisFailed);
}

bool DownloadTask::acceptChoice(const QString& folder)
{
    if (!choicePending())
        return true;
    VideoInfo* info = m_pendingInfo;
    m_pendingInfo = nullptr;
    if (folder.isEmpty() || !QDir().mkpath(folder) || !QFileInfo(folder).isWritable()) {
        releaseInfo(info);
        m_failure = DownloadFailure::of(DownloadFailure::FolderNotWritable);
        failAnalysis();
        return false;
    }

    // Stored tasks may resume in this folder at the next start.
    DownloadNaming::rememberDownloadFolder(folder);
    // A task paused while the user chose starts paused.
    const bool paused = m_state == State::AnalysisPaused;
    setOutputPath(DownloadNaming::uniqueOutputPath(folder, m_pendingTitle, m_pendingExtension, OutputPathReservations::all()));
    m_task.local = m_outputPath;
    IDownload* downloader = CreateDownloadObject(info, m_outputPath);
    releaseInfo(info);
    if (!downloader) {
        m_failure = DownloadFailure::of(DownloadFailure::NoVideo);
        failAnalysis();
        return true;
    }
    setState(paused ? State::DownloadPaused : State::Downloading);
    startDownloader(downloader, !paused);
    emit changed();
    return true;
}

void DownloadTask::startDownloader(IDownload* downloader, bool startNow)
{
    m_downloader = downloader;
    // What the task lists as downloaded must be media.
    if (!m_adoptingForTesting)
        downloader->setMediaCheck(true);
    m_isRtmp = !downloader->CanBeSuspend();
    connect(downloader, &IDownload::DownloadFinish, this, [this, downloader](tagDownloadResult result) {
        if (downloader == m_downloader)
            downOK(result);
    });
    // A file made new is stored with its identity at once.
    connect(downloader, &IDownload::FileCreated, this, [this, downloader]() {
        if (downloader == m_downloader && !isOver())
            emit changed();
    });
    if (startNow)
        downloader->start(QThread::InheritPriority);
}

// Lets go of the downloader: its result no longer reaches the task, it is
// told to stop, and whoever takes it deletes it once its thread has ended.
IDownload* DownloadTask::detachDownloader()
{
    IDownload* downloader = m_downloader;
    m_downloader = nullptr;
    if (downloader) {
        disconnect(downloader, nullptr, this, nullptr);
        downloader->Stop();
    }
    return downloader;
}

void DownloadTask::retireDownloader(bool removeFiles)
{
    if (!m_downloader)
        return;
    // Only the files the downloader made, each while it is still that file;
    // the name stays held until they are gone.
    const QString reservation = removeFiles ? m_outputPath : QString();
    IDownload* downloader = detachDownloader();
    TaskReaper::instance()->retire(downloader, nullptr, reservation, removeFiles);
}

void DownloadTask::downOK(tagDownloadResult result)
{
    if (!m_downloader || isOver())
        return;
    qDebug("vorek ----------- %d", int(result));
    switch (result) {
    case DOWNLOAD_RESULT_OK:
        m_reanalyseCount = 0;
        startJoin();
        break;
    case DOWNLOAD_RESULT_FAILED: {
        DownloadFailure why = m_downloader->failure();
        if (!why.isSet())
            why = DownloadFailure::of(DownloadFailure::ConnectionDropped);
        m_failure = why;
        setState(State::DownloadFailed);
        emit changed();
        break;
    }
    case DOWNLOAD_RESULT_REANALYSE:
        // Something the task did not make stands at one of its names: the
        // new analysis goes on under a fresh name.
        if (m_downloader->failure().kind == DownloadFailure::NotOurs)
            m_needsFreshName = true;
        if (++m_reanalyseCount > kMaxReanalyse) {
            // The site keeps sending the task back: it fails, and refresh()
            // tries again from a fresh analysis. The address's last answer
            // says why (a 404, say).
            const DownloadFailure why = m_downloader->failure();
            m_reanalyseCount = 0;
            m_failure = why;
            failAnalysis();
            break;
        }
        // A task the user paused stays paused: the new analysis runs, and
        // its downloader waits for the user's start.
        setState(m_state == State::DownloadPaused ? State::AnalysisPaused : State::Analysing);
        startAnalysis();
        break;
    }
}

void DownloadTask::startJoin()
{
    if (!m_downloader)
        return;
    if (!m_downingAnalyThread)
        makeWorker();
    const bool paused = m_state == State::DownloadPaused || m_state == State::JoinPaused;
    setState(paused ? State::JoinPaused : State::Joining);
    m_downingAnalyThread->combineFiles(m_outputPath, m_downloader->GetFileList(), m_downloader->GetFileIdentities());
}

void DownloadTask::combinDone(bool success)
{
    if (!m_downingAnalyThread || !inJoin())
        return;
    if (!success && m_downingAnalyThread->joinFoundForeignPiece()) {
        // A piece was replaced by something the task did not make: that is
        // left alone, and the task is analysed again into a fresh name.
        emit joinEnded(false);
        m_needsFreshName = true;
        abandonWorker();
        setState(State::Analysing);
        startAnalysis();
        emit changed();
        return;
    }
    if (!success) {
        m_failure = DownloadFailure::of(DownloadFailure::NotJoined);
        setState(State::JoinFailed);
        emit changed();
        emit joinEnded(false);
        return;
    }
    // The output may have taken a fresh name (the wanted one was taken).
    const QString joined = m_downingAnalyThread->joinedOutput();
    if (!joined.isEmpty() && joined != m_outputPath) {
        setOutputPath(joined);
        m_task.local = joined;
    }
    // The output file belongs to the finished downloads now.
    finish();
    emit joinEnded(true);
}

// The output is final: the task lets go of its threads without removing
// anything, and its name is free again.
void DownloadTask::finish()
{
    setState(State::Finished);
    abandonWorker();
    retireFinishedDownloader();
    OutputPathReservations::release(m_outputPath);
}

void DownloadTask::retireFinishedDownloader()
{
    IDownload* downloader = m_downloader;
    m_downloader = nullptr;
    if (downloader) {
        disconnect(downloader, nullptr, this, nullptr);
        TaskReaper::instance()->retire(downloader, nullptr, QString());
    }
}

// ---------------------------------------------------------------------------
// Controls

bool DownloadTask::pause()
{
    State next;
    switch (m_state) {
    case State::Analysing:
        next = State::AnalysisPaused;
        break;
    case State::Downloading:
        next = State::DownloadPaused;
        break;
    case State::Joining:
        next = State::JoinPaused;
        break;
    default:
        return false;
    }
    setState(next);
    if (m_downloader) {
        m_downloader->Suspend();
        emit downloaderBusy();
    }
    emit changed();
    return true;
}

bool DownloadTask::resume()
{
    State next;
    switch (m_state) {
    case State::AnalysisPaused:
        next = State::Analysing;
        break;
    case State::DownloadPaused:
        next = State::Downloading;
        break;
    case State::JoinPaused:
        next = State::Joining;
        break;
    default:
        return false;
    }
    setState(next);
    if (m_downloader && next == State::Joining) {
        // Every piece is on disk and being joined: the transfer is over and
        // must not run again under the join.
    } else if (m_downloader) {
        if (!m_downloader->isRunning()) {
            // Not started yet (a restored download), or ended.
            m_downloader->Resume();
            m_downloader->start(QThread::InheritPriority);
        } else {
            m_downloader->Resume();
            emit downloaderBusy();
        }
    } else if (m_downingAnalyThread) {
        qDebug("m_downingAnalyThread->resume()");
    }
    emit changed();
    return true;
}

bool DownloadTask::refresh()
{
    switch (m_state) {
    case State::AnalysisFailed:
        setState(State::Analysing);
        m_reanalyseCount = 0;
        startAnalysis();
        return true;
    case State::DownloadFailed:
        setState(State::Downloading);
        if (m_downloader && !m_downloader->isRunning()) {
            // A task that failed while paused would otherwise start suspended
            // and show "downloading" for ever.
            m_downloader->Resume();
            m_downloader->start(QThread::InheritPriority);
        }
        return true;
    case State::JoinFailed:
        setState(State::Downloading);
        startJoin();
        return true;
    default:
        return false;
    }
}

void DownloadTask::cancelStream()
{
    if (isOver() || !m_downloader)
        return;
    // The partial file goes once the transfer has really ended; refresh()
    // analyses the address again.
    retireDownloader(true);
    m_isRtmp = false;
    m_failure = DownloadFailure::of(DownloadFailure::Cancelled);
    setState(State::AnalysisFailed);
    emit changed();
}

void DownloadTask::endTask()
{
    if (isOver())
        return;
    setState(State::Ended);
    releaseInfo(m_pendingInfo);
    // The task's files go once its transfer and a join in progress have
    // ended; the name stays held until then. Only files this program made for
    // the task: the downloader's (its pieces, or the output it writes
    // itself); a join in progress writes a file of its own and removes it
    // when cancelled.
    DownloadingAnalyThread* worker = detachWorker();
    IDownload* downloader = detachDownloader();
    TaskReaper::instance()->retire(downloader, worker, m_outputPath, true);
    OutputPathReservations::release(m_outputPath);
}

// ---------------------------------------------------------------------------
// Restoring, saving and quitting

namespace {

// Whether the file at a stored piece's name is the task's, and its identity
// from now on. A piece known by identity is the task's only while that
// identity holds (same device and inode, one link, not shorter or older than
// stored). One of the older form (no identity) only when it holds exactly
// the bytes recorded, more than none, in a plain file with one link; it is
// known by identity from now on. Nothing there is fine: the piece starts new.
bool storedPieceIsOurs(const tagDownloadSubItem& sub, const QString& path, OwnedFile::Identity* identity,
                       bool* rewritten)
{
    const OwnedFile::Identity now = OwnedFile::identityAt(path);
    if (!now.known()) {
        *identity = OwnedFile::Identity();
        return true;
    }
    if (sub.identity.known()) {
        if (!OwnedFile::isStillOurs(path, sub.identity))
            return false;
        *identity = now;
        return true;
    }
    if (sub.ReciveSize <= 0 || now.size != sub.ReciveSize || !OwnedFile::isStillOurs(path, now, false))
        return false;
    *identity = now;
    *rewritten = true;
    return true;
}

} // namespace

bool DownloadTask::InitTaskStruct(const tagDownloadTask& task, qint64* received)
{
    m_task.url = task.url;
    m_task.local = task.local;
    m_task.state = task.state;
    m_task.totalSize = task.totalSize;
    m_task.subItems = task.subItems;
    m_task.failure = task.failure;
    // Why the task had failed shows again.
    const DownloadFailure storedFailure = DownloadFailure::fromCode(task.failure);

    // Only a stored download with pieces of its own output can be resumed;
    // anything else is analysed again.
    QStringList urls;
    QStringList files;
    for (const tagDownloadSubItem& sub : task.subItems) {
        urls << sub.url;
        files << sub.local;
    }
    // The stored paths are outside input: they are used only inside a
    // download folder, as the files this program makes for the task, and
    // never when another task holds the output already.
    // Every stored state but "Analysis" is a download; one without pieces
    // (a stream, which cannot resume) has nothing to fetch again.
    QString why = QStringLiteral("no pieces to fetch again");
    DownloadFailure refusal = storedFailure;
    const bool storedDownload = task.state != QLatin1String("Analysis");
    bool resumable = storedDownload && !urls.isEmpty();
    if (resumable) {
        resumable = DownloadNaming::acceptStoredPaths(task.local, &files, DownloadNaming::trustedDownloadFolders(), &why);
        // A link or something else standing at a piece's name.
        if (!resumable) {
            for (const tagDownloadSubItem& sub : task.subItems) {
                const QFileInfo at(sub.local);
                if (at.exists() || at.isSymLink())
                    refusal = DownloadFailure::of(DownloadFailure::NotOurs);
            }
        }
    }
    if (resumable && OutputPathReservations::contains(task.local)) {
        resumable = false;
        why = QStringLiteral("another task holds the output");
    }
    // A file at a piece's name is the task's only by identity (or, in a list
    // of the older form, by its exact size): anything else (a user's file
    // that happens to have the name, a link, a second name of a file
    // elsewhere) is never appended to, cut or deleted: the task is analysed
    // again into a fresh name.
    QList<OwnedFile::Identity> identities;
    bool rewritten = false;
    for (int i = 0; resumable && i < files.size() && i < task.subItems.size(); ++i) {
        OwnedFile::Identity id;
        if (!storedPieceIsOurs(task.subItems.at(i), files.at(i), &id, &rewritten)) {
            resumable = false;
            why = QStringLiteral("a file the task did not write stands at its name");
            refusal = DownloadFailure::of(DownloadFailure::NotOurs);
        }
        identities << id;
    }
    if (!resumable && storedDownload)
        qWarning("restored task analysed again: %s", qUtf8Printable(why));
    if (!resumable) {
        // Analysed again from the start, the user choosing the folder again:
        // a stored path is not taken on trust.
        m_task.subItems.clear();
        m_task.local.clear();
        // The reason first: the failed state that follows shows it.
        m_failure = refusal.isSet() ? refusal : DownloadFailure::of(DownloadFailure::NotResumed);
        InitTaskUrl(task.url);
        if (m_failure.code() != task.failure)
            emit changed();
        return false;
    }

    // What the task has is what is on disk, whatever the list recorded (a
    // killed program stored its sizes before the last bytes came in): the
    // identities were just taken from the files (a piece not made has none).
    qint64 bytes = 0;
    for (const OwnedFile::Identity& id : qAsConst(identities))
        bytes += qMax<qint64>(id.size, 0);
    if (received)
        *received = bytes;
    setOutputPath(task.local);
    for (int i = 0; i < m_task.subItems.size() && i < files.size(); ++i) {
        m_task.subItems[i].local = files.at(i);
        m_task.subItems[i].identity = i < identities.size() ? identities.at(i) : OwnedFile::Identity();
    }
    IDownload* downloader = CreateDownloadObject(urls, files, identities);
    // A download that had failed comes back failed, with its reason, and
    // refresh() starts it again; any other comes back paused.
    if (storedFailure.isSet() && downloader) {
        m_failure = storedFailure;
        setState(State::DownloadFailed);
    } else {
        setState(State::DownloadPaused);
    }
    if (downloader)
        startDownloader(downloader, false);
    // A list of the older form is stored at once in the new form, so that a
    // crash from now on is judged by identity.
    if (rewritten)
        emit changed();
    return true;
}

void DownloadTask::InitTaskUrl(const QString& url)
{
    m_task.url = url;
    if (!m_downingAnalyThread)
        makeWorker();
    setState(State::AnalysisFailed);
}

tagDownloadTask DownloadTask::GetTaskStruct()
{
    const QStringList files = m_downloader ? m_downloader->GetFileList() : QStringList();
    const QStringList urls = m_downloader ? m_downloader->GetUrlList() : QStringList();
    // A stream's downloader gives its output file and no addresses: it is
    // stored as a download without pieces, which a restore analyses again.
    if (m_downloader && !files.isEmpty()) {
        m_task.state = QStringLiteral("Download");
        const QList<OwnedFile::Identity> identities = m_downloader->GetFileIdentities();
        m_task.subItems.clear();
        const int n = qMin(files.size(), urls.size());
        for (int i = 0; i < n; ++i) {
            tagDownloadSubItem sub;
            sub.url = urls.at(i);
            sub.local = files.at(i);
            // The piece's identity as it stands now: only the file the task
            // made counts; whatever else is at the name counts as nothing.
            const OwnedFile::Identity made = i < identities.size() ? identities.at(i) : OwnedFile::Identity();
            if (made.known()) {
                const OwnedFile::Identity now = OwnedFile::identityAt(sub.local);
                sub.identity = OwnedFile::isStillOurs(sub.local, made, false) ? now : made;
                sub.ReciveSize = sub.identity.size;
            }
            m_task.subItems.append(sub);
        }
    } else {
        m_task.state = QStringLiteral("Analysis");
        if (!m_downloader || urls.isEmpty())
            m_task.subItems.clear();
    }
    // Why it failed lasts across a restart.
    m_task.failure = failure().code();
    return m_task;
}

bool DownloadTask::isJoining() const
{
    return inJoin() && m_downingAnalyThread && m_downingAnalyThread->isJoining();
}

bool DownloadTask::waitForJoin(int msecs)
{
    return isJoining() && m_downingAnalyThread->waitForJoin(msecs);
}

bool DownloadTask::settleJoinAtExit()
{
    if (!inJoin() || !m_downingAnalyThread)
        return false;
    if (!m_downingAnalyThread->cancelJoin()) {
        // Cancelled before its output was final: the pieces and the output
        // stay as they were, and the task is stored to join at the next start.
        abandonWorker();
        return false;
    }
    // The output is final: the task is finished, whatever the worker still
    // does (it removes the pieces), and it is not stored again.
    finish();
    return true;
}

bool DownloadTask::MainWindowExit()
{
    // A join that has begun is not abandoned: it finishes and is recorded as
    // finished, or the page cancels it (settleJoinAtExit) and it leaves
    // everything as it was.
    if (!isJoining())
        abandonWorker();
    if (m_downloader && m_downloader->isRunning()) {
        // The task is stored as it stands; its transfer ends without a result.
        disconnect(m_downloader, &IDownload::DownloadFinish, this, nullptr);
        m_downloader->Stop();
    }
    return true;
}

void DownloadTask::adoptDownloaderForTesting(IDownload* downloader)
{
    // A test's downloader keeps the checks the test set on it.
    m_adoptingForTesting = true;
    startDownloader(downloader, false);
    m_adoptingForTesting = false;
}
