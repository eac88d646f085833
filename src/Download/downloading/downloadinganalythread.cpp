#include "downloadinganalythread.h"

#include "sitecredentials.h"
#include "singlevideopluginshandle.h"
#include "stoptoken.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QMetaType>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWaitCondition>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

constexpr int kAnalysisCalls = 5;          // the first call and up to four further tries
constexpr int kLoginEmitWaitMs = 2000;     // how long the destructor lets a login emission finish
std::atomic<IVideoPlugins*> s_testPlugins{nullptr};

// Runs that have not ended yet, whoever holds them.
QMutex s_liveLock;
QWaitCondition s_liveChanged;
int s_liveRuns = 0;

void runStarted()
{
    QMutexLocker l(&s_liveLock);
    ++s_liveRuns;
}

void runEnded()
{
    QMutexLocker l(&s_liveLock);
    --s_liveRuns;
    s_liveChanged.wakeAll();
}

IVideoPlugins* currentPlugins()
{
    if (IVideoPlugins* p = s_testPlugins.load())
        return p;
    return SingleVideoPluginsHandle::getInstance()->VideoPlugins();
}

void wipe(QString& s)
{
    s.fill(QChar(0));
    s.clear();
}

char* mallocCopy(const QByteArray& bytes)
{
    char* p = static_cast<char*>(std::calloc(size_t(bytes.size()) + 1, 1));
    if (p && !bytes.isEmpty())
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
    return p;
}

bool hasControlCharacter(const QString& s)
{
    for (const QChar c : s) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// The same name, as written: a link at one name that leads to the other does
// not make them one file.
bool samePath(const QString& a, const QString& b)
{
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

// The piece is still the file the task made: its recorded identity, or, for
// one not known by identity (a list of the older form), a plain file with one
// link. A link or a second name of another file never is.
bool pieceIsOurs(const QString& piece, const OwnedFile::Identity& identity)
{
    return OwnedFile::isStillOurs(piece, identity.known() ? identity : OwnedFile::identityAt(piece), false);
}

// The first name of "<base>.<ext>", "<base>(1).<ext>", ... with nothing at it.
QString freeOutputName(const QString& output)
{
    const std::string wanted = QFile::encodeName(output).toStdString();
    for (int n = 0; n < 10000; ++n) {
        const std::string name = ownedfile::numberedName(wanted, n);
        struct stat st;
        if (::lstat(name.c_str(), &st) != 0 && errno == ENOENT)
            return QFile::decodeName(name.c_str());
    }
    return QString();
}

} // namespace

// Everything one run needs and produces. Shared by the worker object and the
// run's thread; the worker drops its share when it is deleted or starts anew.
struct DownloadingAnalyThread::Job
{
    // The run's stop: requested under the lock (with a wake of `changed`),
    // so that a join's commit and a cancel are ordered.
    StopToken stop;
    QMutex lock;
    QWaitCondition changed;
    DownloadingAnalyThread* owner = nullptr; // null once the worker is gone or has moved on

    // inputs
    IVideoPlugins* plugins = nullptr;
    bool joinMode = false;
    QString url;
    QString output;
    QStringList pieces;
    QList<OwnedFile::Identity> identities; // of the pieces (may be shorter)

    // the login exchange
    bool emittingLogin = false;
    bool loginPending = false; // answers count only while a request waits for one
    bool loginAnswered = false;
    bool loginCancelled = false;
    QString userName;
    QString password;

    // results waiting for delivery
    tagVideoInfo* record = nullptr;
    int state = -1;
    QList<unsigned long> sizes;
    bool joinSucceeded = false;
    // The join has its outcome (joinSucceeded), set under the lock with a
    // wake of `changed`.
    bool joinDone = false;
    // The join's output is final (set under the lock, never after a cancel):
    // from then on a cancel no longer undoes it.
    bool committed = false;
    // Where the join put the output (a fresh name when the wanted one was
    // taken), and whether it found a piece that is not the task's file.
    QString joinedOutput;
    bool foreignPiece = false;

    ~Job()
    {
        // A record nobody took is given back here.
        if (record && plugins)
            plugins->ReleaseVideoInfo(&record);
        wipe(userName);
        wipe(password);
        ForgetAnalyze(this); // this address may be a new job's next
    }

    bool isCancelled()
    {
        QMutexLocker l(&lock);
        return stop.stopRequested();
    }

    // Asks the worker's receiver for a login and waits for the answer. False when
    // nobody can answer, the user cancelled, or the run was cancelled.
    bool requestLogin(QString& user, QString& pass)
    {
        QMutexLocker l(&lock);
        if (stop.stopRequested() || loginCancelled || !owner)
            return false;
        DownloadingAnalyThread* o = owner;
        if (!o->isSignalConnected(QMetaMethod::fromSignal(&DownloadingAnalyThread::showLoginDlg))) {
            loginCancelled = true;
            return false;
        }
        loginAnswered = false;
        wipe(userName);
        wipe(password);
        loginPending = true;
        emittingLogin = true;
        l.unlock();
        // The owner stays alive while emittingLogin is set: its destructor waits for it.
        emit o->showLoginDlg();
        l.relock();
        emittingLogin = false;
        changed.wakeAll();
        while (!loginAnswered && !stop.stopRequested() && owner)
            changed.wait(&lock, 200);
        loginPending = false;
        if (!loginAnswered || loginCancelled || stop.stopRequested())
            return false;
        user = userName;
        pass = password;
        wipe(userName);
        wipe(password);
        return true;
    }
};

namespace {

using JobPtr = std::shared_ptr<DownloadingAnalyThread::Job>;

void deliverAnalysis(const JobPtr& job)
{
    DownloadingAnalyThread* owner;
    tagVideoInfo* record;
    int state;
    QList<unsigned long> sizes;
    {
        QMutexLocker l(&job->lock);
        owner = job->owner;
        if (!owner || job->stop.stopRequested())
            return; // the job gives the record back when it goes away
        record = job->record;
        job->record = nullptr;
        state = job->state;
        sizes = job->sizes;
        job->owner = nullptr; // one report per run
    }
    emit owner->emitAnalysisOK(record, state, sizes);
}

void deliverJoin(const JobPtr& job)
{
    DownloadingAnalyThread* owner;
    bool success;
    {
        QMutexLocker l(&job->lock);
        owner = job->owner;
        if (!owner || job->stop.stopRequested())
            return;
        success = job->joinSucceeded;
        job->owner = nullptr;
    }
    emit owner->emitCombinFinish(success);
}

// Hands the outcome to the worker's thread; nothing when the worker is gone.
void post(const JobPtr& job, void (*deliver)(const JobPtr&))
{
    QMutexLocker l(&job->lock);
    if (!job->owner || job->stop.stopRequested())
        return;
    QMetaObject::invokeMethod(job->owner, [job, deliver] { deliver(job); }, Qt::QueuedConnection);
}

void runAnalysis(const JobPtr& job)
{
    if (job->url.isEmpty())
        return;
    IVideoPlugins* plugins = job->plugins;
    tagVideoInfo* record = nullptr;
    int result = VIDEO_ANALYZE_FAILED;
    if (plugins) {
        const QByteArray url = job->url.toUtf8();
        for (int call = 0; call < kAnalysisCalls; ++call) {
            if (job->isCancelled())
                break;
            if (record)
                plugins->ReleaseVideoInfo(&record);
            record = nullptr;
            result = plugins->AnalyzeUrl(&DownloadingAnalyThread::LoginCallback, url.constData(), &record, job.get());
            if (result == VIDEO_ANALYZE_LOGIN_REFUSED)
                break;
            if (result == VIDEO_ANALYZE_OK && record && record->size != 0)
                break;
            QMutexLocker l(&job->lock);
            // A cancelled login is the user's answer: asking again would only
            // show the same prompt four more times.
            if (job->loginCancelled)
                break;
        }
    }
    QList<unsigned long> sizes;
    if (result == VIDEO_ANALYZE_OK && record)
        sizes.append(record->size > 0 ? static_cast<unsigned long>(record->size) : 0UL);
    {
        QMutexLocker l(&job->lock);
        job->record = record; // the job gives it back unless it is delivered
        job->state = result;
        job->sizes = sizes;
    }
    post(job, &deliverAnalysis);
}

// The list file "<base>.tmp" or "<base>(n).tmp" beside the output, created new.
bool createListFile(const QString& output, QFile& file)
{
    const QFileInfo info(output);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = info.absolutePath() + QLatin1Char('/') + (dot >= 0 ? name.left(dot) : name);
    for (int n = 0; n < 10000; ++n) {
        const QString path = n == 0 ? QStringLiteral("%1.tmp").arg(base) : QStringLiteral("%1(%2).tmp").arg(base).arg(n);
        if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
            continue;
        file.setFileName(path);
        if (file.open(QIODevice::ReadWrite | QIODevice::NewOnly))
            return true;
        if (!QFileInfo::exists(path))
            return false; // not a name clash: the folder cannot be written
    }
    return false;
}

// One line of the join list. The path is quoted with every quote written as
// '\'' (the list's own escaping) and marked as a local file, so that no name can
// end the quoting, start another line or name another protocol.
QByteArray listLine(const QString& absolutePath)
{
    QString quoted = QStringLiteral("file:") + absolutePath;
    quoted.replace(QLatin1String("'"), QLatin1String("'\\''"));
    return QStringLiteral("file '%1'\r\n").arg(quoted).toUtf8();
}

bool joinByList(IVideoPlugins* plugins, const QString& output, const QStringList& pieces, int mediaType)
{
    // A line break cannot be written inside a list line at all: such pieces are
    // listed through links with plain names in a private folder.
    std::unique_ptr<QTemporaryDir> linkDir;
    QFile list;
    if (!createListFile(output, list))
        return false;
    bool ok = true;
    for (int i = 0; i < pieces.size() && ok; ++i) {
        QString path = QFileInfo(pieces.at(i)).absoluteFilePath();
        if (hasControlCharacter(path)) {
            QString suffix = QFileInfo(path).suffix();
            suffix.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
            if (!linkDir)
                linkDir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/reelkit-join-XXXXXX")));
            const QString link = linkDir->path() + QStringLiteral("/piece%1%2").arg(i + 1).arg(
                suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix.left(16));
            ok = linkDir->isValid() && QFile::link(path, link);
            path = link;
        }
        if (ok)
            ok = list.write(listLine(path)) >= 0;
    }
    const QString listPath = list.fileName();
    ok = list.flush() && ok;
    list.close();
    int rc = -1;
    if (ok)
        rc = plugins->MergeFiles(output.toUtf8().constData(), listPath.toUtf8().constData(), nullptr, mediaType);
    QFile::remove(listPath);
    return rc == 0;
}

// A join becomes final only when no cancel came first; a cancelled join
// leaves the pieces and the output as they were before it began.
bool commitJoin(const JobPtr& job)
{
    QMutexLocker l(&job->lock);
    if (job->stop.stopRequested())
        return false;
    job->committed = true;
    return true;
}

// The merge made the output new (it never replaces a file): a cancel that came
// meanwhile takes it away again, and the pieces stay for the next run.
bool commitMerged(const JobPtr& job, const QString& output)
{
    const OwnedFile::Identity made = OwnedFile::identityAt(output);
    if (commitJoin(job)) {
        QMutexLocker l(&job->lock);
        job->joinedOutput = output;
        return true;
    }
    OwnedFile::removeIfOurs(output, made);
    return false;
}

void removePieces(const JobPtr& job, const QString& output, const QStringList& pieces)
{
    for (int i = 0; i < pieces.size(); ++i) {
        const OwnedFile::Identity id = i < job->identities.size() ? job->identities.at(i) : OwnedFile::Identity();
        if (samePath(pieces.at(i), output))
            continue;
        if (id.known())
            OwnedFile::removeIfOurs(pieces.at(i), id);
        else if (pieceIsOurs(pieces.at(i), id))
            QFile::remove(pieces.at(i));
    }
}

bool joinPieces(const JobPtr& job)
{
    IVideoPlugins* plugins = job->plugins;
    const QString wanted = job->output;
    const QStringList pieces = job->pieces;
    if (pieces.isEmpty() || wanted.isEmpty())
        return false;
    // Only the task's own files are joined, moved or removed: a piece that was
    // replaced (a user's file, a link, a second name of a file elsewhere) is
    // left alone and the join fails, telling why.
    for (int i = 0; i < pieces.size(); ++i) {
        const OwnedFile::Identity id = i < job->identities.size() ? job->identities.at(i) : OwnedFile::Identity();
        if (!QFileInfo::exists(pieces.at(i)) && !QFileInfo(pieces.at(i)).isSymLink())
            return false;
        if (!pieceIsOurs(pieces.at(i), id)) {
            QMutexLocker l(&job->lock);
            job->foreignPiece = true;
            return false;
        }
    }
    if (pieces.size() == 1) {
        const QString& piece = pieces.first();
        if (samePath(piece, wanted)) {
            if (!commitJoin(job))
                return false;
            QMutexLocker l(&job->lock);
            job->joinedOutput = wanted;
            return true;
        }
        // The move and the decision are one step under the job's lock, so a
        // cancel comes either before it (nothing moved) or after (final). The
        // one no-replace move: a name that is taken meanwhile (a user's file,
        // a link) is left alone and the piece takes the next free name.
        QMutexLocker l(&job->lock);
        if (job->stop.stopRequested())
            return false;
        const QString taken = OwnedFile::moveToFreeName(piece, wanted);
        job->committed = !taken.isEmpty();
        job->joinedOutput = taken;
        return job->committed;
    }
    if (!plugins)
        return false;
    // The join writes a file new and never replaces one: a taken name gives a
    // fresh one.
    const QString output = freeOutputName(wanted);
    if (output.isEmpty())
        return false;
    const int mediaType = plugins->GetMediaType(pieces.first().toUtf8().constData());
    if (job->isCancelled())
        return false;
    // Two single-stream pieces are a picture file and a sound file: joined side by
    // side. Should they be two parts of the same stream, the pair join refuses
    // and they are joined end to end instead.
    if (pieces.size() == 2 && mediaType == VIDEO_MEDIA_TYPE_SINGLE_STREAM) {
        const int rc = plugins->MergeFiles(output.toUtf8().constData(), pieces.at(0).toUtf8().constData(),
                                           pieces.at(1).toUtf8().constData(), mediaType);
        if (rc == 0) {
            if (!commitMerged(job, output))
                return false;
            removePieces(job, output, pieces);
            return true;
        }
    }
    if (job->isCancelled())
        return false;
    if (!joinByList(plugins, output, pieces, mediaType))
        return false; // the pieces stay for another try
    if (!commitMerged(job, output))
        return false;
    removePieces(job, output, pieces);
    return true;
}

void runJoin(const JobPtr& job)
{
    if (job->isCancelled())
        return;
    const bool ok = joinPieces(job);
    {
        QMutexLocker l(&job->lock);
        job->joinSucceeded = ok;
        job->joinDone = true;
        job->changed.wakeAll();
    }
    post(job, &deliverJoin);
}

void runJob(const JobPtr& job)
{
    if (job->joinMode)
        runJoin(job);
    else
        runAnalysis(job);
}

} // namespace

DownloadingAnalyThread::DownloadingAnalyThread(QObject* parent)
    : QObject(parent)
{
    registerMetaTypes();
}

DownloadingAnalyThread::~DownloadingAnalyThread()
{
    dropJob();
    DetachRun();
}

void DownloadingAnalyThread::registerMetaTypes()
{
    // Once per process (a function's static is made once, whichever thread comes first).
    static const bool registered = [] {
        qRegisterMetaType<VideoInfo*>("VideoInfo*");
        qRegisterMetaType<QList<unsigned long>>("QList<unsigned long>");
        // Made on the thread of the first worker (the GUI thread); every run's
        // end is announced through it.
        runEvents();
        QUtilThread::setRunEndedHook([] { emit DownloadingAnalyThread::runEvents()->runEnded(); });
        return true;
    }();
    Q_UNUSED(registered);
}

void DownloadingAnalyThread::setPluginsForTesting(IVideoPlugins* plugins)
{
    s_testPlugins = plugins;
}

void DownloadingAnalyThread::setUrl(QString url)
{
    m_url = url;
}

void DownloadingAnalyThread::dropJob()
{
    std::shared_ptr<Job> job = std::move(m_job);
    m_job.reset();
    if (!job)
        return;
    QMutexLocker l(&job->lock);
    job->owner = nullptr;
    job->stop.requestStop();
    job->changed.wakeAll();
    l.unlock();
    // The flag is set first, so the run tries no further analysis after this one ends.
    CancelAnalyze(job.get());
    l.relock();
    // A login request being emitted still uses this object: let it finish.
    // With a queued receiver the emission only posts the request, so this is
    // a wait of an instant; nothing runs on this thread meanwhile.
    QDeadlineTimer deadline(kLoginEmitWaitMs);
    while (job->emittingLogin && !deadline.hasExpired())
        job->changed.wait(&job->lock, deadline);
}

bool DownloadingAnalyThread::startJob(bool joinMode, const QString& output, const QStringList& files,
                                      const QList<OwnedFile::Identity>& identities)
{
    dropJob();
    DetachRun();
    auto job = std::make_shared<Job>();
    job->owner = this;
    job->plugins = currentPlugins();
    job->joinMode = joinMode;
    job->url = m_url;
    job->output = output;
    job->pieces = files;
    job->identities = identities;
    m_job = job;
    if (!QUtilThread::Start()) {
        m_job.reset();
        return false;
    }
    return true;
}

bool DownloadingAnalyThread::Start()
{
    return startJob(false, QString(), QStringList(), {});
}

void DownloadingAnalyThread::combineFiles(QString outputPath, QStringList files,
                                          QList<OwnedFile::Identity> identities)
{
    if (!startJob(true, outputPath, files, identities)) {
        // No thread: report the failure as a run would.
        QMetaObject::invokeMethod(this, [this] { emit emitCombinFinish(false); }, Qt::QueuedConnection);
    }
}

void DownloadingAnalyThread::Cancel()
{
    if (!m_job)
        return;
    {
        QMutexLocker l(&m_job->lock);
        m_job->stop.requestStop();
        m_job->changed.wakeAll();
    }
    CancelAnalyze(m_job.get()); // a transfer of the analysis ends now, not at its time limit
}

bool DownloadingAnalyThread::cancelJoin()
{
    if (!m_job || !m_job->joinMode)
        return false;
    bool committed;
    {
        QMutexLocker l(&m_job->lock);
        committed = m_job->committed;
        if (!committed) {
            m_job->stop.requestStop();
            m_job->changed.wakeAll();
        }
    }
    return committed;
}

QString DownloadingAnalyThread::joinedOutput() const
{
    if (!m_job || !m_job->joinMode)
        return QString();
    QMutexLocker l(&m_job->lock);
    return m_job->joinedOutput;
}

bool DownloadingAnalyThread::joinFoundForeignPiece() const
{
    if (!m_job || !m_job->joinMode)
        return false;
    QMutexLocker l(&m_job->lock);
    return m_job->foreignPiece;
}

bool DownloadingAnalyThread::isJoining() const
{
    if (!m_job || !m_job->joinMode)
        return false;
    QMutexLocker l(&m_job->lock);
    return !m_job->stop.stopRequested() && m_job->owner != nullptr;
}

bool DownloadingAnalyThread::waitForJoin(int msecs)
{
    if (!m_job || !m_job->joinMode)
        return false;
    const JobPtr job = m_job;
    QDeadlineTimer deadline(qMax(0, msecs));
    {
        QMutexLocker l(&job->lock);
        // The join reports once; nothing comes of a cancelled one.
        while (!job->joinDone) {
            if (!job->owner || job->stop.stopRequested() || deadline.hasExpired())
                return false;
            job->changed.wait(&job->lock, deadline);
        }
        if (!job->owner || job->stop.stopRequested())
            return false;
    }
    // The report posted by the run then finds it delivered and does nothing.
    deliverJoin(job);
    return true;
}

void DownloadingAnalyThread::setLoginInfo(QString userName, QString password)
{
    if (!m_job) {
        wipe(password);
        return;
    }
    QMutexLocker l(&m_job->lock);
    if (!m_job->loginPending) {
        wipe(password);
        return;
    }
    m_job->userName = userName;
    m_job->password = password;
    m_job->loginAnswered = true;
    m_job->loginCancelled = userName.isEmpty() && password.isEmpty();
    m_job->changed.wakeAll();
    wipe(password);
}

void DownloadingAnalyThread::setLoginCancelled()
{
    if (!m_job)
        return;
    QMutexLocker l(&m_job->lock);
    if (!m_job->loginPending)
        return;
    m_job->loginAnswered = true;
    m_job->loginCancelled = true;
    m_job->changed.wakeAll();
}

int DownloadingAnalyThread::LoginCallback(char** userName, char** password, void* context)
{
    if (!context || !userName || !password)
        return -1;
    auto* job = static_cast<Job*>(context);
    QString user;
    QString pass;
    if (!job->requestLogin(user, pass)) {
        wipe(user);
        wipe(pass);
    }
    QByteArray u = user.toUtf8();
    QByteArray p = pass.toUtf8();
    // The download that follows needs the same login (kept for this run only).
    SiteCredentials::remember(job->url, u, p);
    *userName = mallocCopy(u);
    *password = mallocCopy(p);
    u.fill('\0');
    p.fill('\0');
    wipe(user);
    wipe(pass);
    return 0;
}

void DownloadingAnalyThread::OnExecute()
{
    // Runs the current job on the calling thread (Start() runs it on a new one).
    if (m_job)
        runJob(m_job);
}

std::function<void()> DownloadingAnalyThread::PrepareRun()
{
    // The run holds its own share of the job and never reaches this object
    // except through the job's guarded owner pointer.
    JobPtr job = m_job;
    runStarted();
    struct EndMark {
        ~EndMark() { runEnded(); }
    };
    auto mark = std::make_shared<EndMark>();
    return [job, mark]() mutable {
        runJob(job);
        // What the run holds goes before the end is announced.
        job.reset();
        mark.reset();
    };
}

WorkerRunEvents* DownloadingAnalyThread::runEvents()
{
    static WorkerRunEvents* s_events = new WorkerRunEvents;
    return s_events;
}

int DownloadingAnalyThread::RunningJobs()
{
    QMutexLocker l(&s_liveLock);
    return s_liveRuns;
}

bool DownloadingAnalyThread::WaitForAllJobs(int msecs)
{
    // A run needs nothing of the waiting thread to end (its login waits are
    // cut short by the cancel), so no event loop runs here.
    QDeadlineTimer deadline(qMax(0, msecs));
    QMutexLocker l(&s_liveLock);
    while (s_liveRuns > 0) {
        if (deadline.hasExpired())
            return false;
        s_liveChanged.wait(&s_liveLock, deadline);
    }
    return true;
}
