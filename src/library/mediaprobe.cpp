/*
 * Reads duration, dimensions and a thumbnail of media files on worker threads and hands the
 * results back on the prober's thread. request() stores the callback under an id and queues a job;
 * a worker drains the queue, and deliverFinished() matches results to callbacks by id. The mutex
 * guards what is in Shared, but m_pending is used without it, so request() and waitForIdle()
 * belong on the prober's thread.
 */
#include "mediaprobe.h"

#include "MediaCore.h"
#include "enginepicture.h"

#include "threadowner.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QPair>
#include <QWaitCondition>

#include <deque>

namespace {
constexpr int kWorkers = 2;
constexpr int kShutdownWaitMs = 5000;
} // namespace

// The probes waiting, running and done, shared by the prober and its workers.
struct MediaProbe::Shared
{
    struct Job {
        quint64 id;
        QString path;
        QSize maxThumb;
        int thumbDivisor;
    };
    QMutex mutex;
    QWaitCondition changed;
    std::deque<Job> queue;
    // Jobs taken from the queue whose results are not yet in finished; waitForIdle needs this at 0
    // as well as an empty queue.
    int running = 0;
    // True from posting a worker's drain() until its loop ends, so at most one drain is posted per
    // worker.
    bool scheduled[kWorkers] = {};
    QList<QPair<quint64, MediaProbeResult>> finished;
    // True while a delivery is posted but has not run, so several results finishing close together
    // share one event.
    bool deliveryPosted = false;
};

namespace {

// Lives on a worker thread: probes queued files until none is left.
class ProbeWorker : public QObject
{
public:
    ProbeWorker(int index, std::shared_ptr<MediaProbe::Shared> shared, std::shared_ptr<StopToken> stop,
                std::function<void()> announce)
        : m_index(index)
        , m_shared(std::move(shared))
        , m_stop(std::move(stop))
        , m_announce(std::move(announce))
    {
    }

    void drain()
    {
        MediaProbe::Shared& s = *m_shared;
        QMutexLocker lock(&s.mutex);
        while (!s.queue.empty() && !m_stop->stopRequested()) {
            const MediaProbe::Shared::Job job = s.queue.front();
            s.queue.pop_front();
            ++s.running;
            // Probing can be slow; unlocked, it holds up neither request() nor the other worker.
            lock.unlock();
            const MediaProbeResult result = MediaProbe::probe(job.path, job.maxThumb, job.thumbDivisor);
            lock.relock();
            --s.running;
            s.finished.append(qMakePair(job.id, result));
            s.changed.wakeAll();
            if (!s.deliveryPosted) {
                s.deliveryPosted = true;
                // Runs with the mutex held, so it must only post: a direct deliverFinished() would
                // lock the same mutex and deadlock.
                m_announce();
            }
        }
        // Cleared under the same lock as the empty-queue test. A job queued afterwards sees false
        // and posts a new drain; with a gap between the two, it could be left waiting.
        s.scheduled[m_index] = false;
    }

private:
    const int m_index;
    std::shared_ptr<MediaProbe::Shared> m_shared;
    std::shared_ptr<StopToken> m_stop;
    // Queues the delivery of what has finished to the prober's thread.
    std::function<void()> m_announce;
};

} // namespace

MediaProbe::MediaProbe(QObject* parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    qRegisterMetaType<MediaProbeResult>("MediaProbeResult");
    // The prober stops its workers before it goes: the announcement finds it.
    auto announce = [this]() { QMetaObject::invokeMethod(this, [this]() { deliverFinished(); }, Qt::QueuedConnection); };
    for (int i = 0; i < kWorkers; ++i) {
        auto owner = std::make_unique<ThreadOwner>(QStringLiteral("MediaProbe %1").arg(i + 1));
        owner->start(new ProbeWorker(i, m_shared, owner->token(), announce));
        m_workers.push_back(std::move(owner));
    }
}

MediaProbe::~MediaProbe()
{
    {
        QMutexLocker lock(&m_shared->mutex);
        // Jobs still waiting are dropped, and their callbacks never run.
        m_shared->queue.clear();
    }
    // A probe under way ends by itself: the engine's calls cannot be cut
    // short. Both are asked first, so that they end together.
    for (auto& owner : m_workers)
        owner->requestStop();
    // One limit for all workers: if the first takes 3000 ms, the second gets the remaining 2000.
    QDeadlineTimer deadline(kShutdownWaitMs);
    for (auto& owner : m_workers)
        owner->stop(int(qMax<qint64>(0, deadline.remainingTime())));
}

MediaProbe* MediaProbe::instance()
{
    static MediaProbe* s_instance = nullptr;
    if (!s_instance)
        s_instance = new MediaProbe(QCoreApplication::instance());
    return s_instance;
}

// Blocks the calling thread. On failure, opened stays false and only the path is filled in.
MediaProbeResult MediaProbe::probe(const QString& path, const QSize& maxThumb, int thumbDivisor)
{
    MediaProbeResult r;
    r.path = path;
    if (!QFileInfo(path).isFile())
        return r;
    const int h = Info_Create(-1);
    if (!h)
        return r;
    if (Info_Open(h, path.toUtf8().constData())) {
        r.opened = true;
        const int64_t d = Info_GetDuration(h);
        r.durationUs = d > 0 ? quint64(d) : 0;
        r.width = qMax(0, Info_GetVideoWidth(h));
        r.height = qMax(0, Info_GetVideoHeight(h));
        // The engine makes the picture at the row's size itself, converting and
        // scaling in one step (area averaging, as a smooth downscale does).
        const QSize size = EnginePicture::fittedSize(QSize(r.width, r.height), maxThumb);
        if (!size.isEmpty()) {
            // A 60 s file with divisor 10 is pictured at 6 s. A divisor below 1 counts as 1, and a
            // file that cannot seek uses its start.
            const int64_t at = Info_CanSeek(h) ? int64_t(r.durationUs / quint64(qMax(1, thumbDivisor))) : 0;
            r.thumbnail = EnginePicture::fromBuffer(Info_GetVideoImage(h, at, 1, maxThumb.width(), maxThumb.height()),
                                                    size.width(), size.height());
        }
        Info_Close(h);
    }
    Info_Release(h);
    return r;
}

void MediaProbe::request(const QString& path, const QSize& maxThumb, QObject* receiver,
                         std::function<void(const MediaProbeResult&)> done, int thumbDivisor)
{
    const quint64 id = m_nextId++;
    m_pending.insert(id, Pending{receiver, std::move(done)});
    QMutexLocker lock(&m_shared->mutex);
    m_shared->queue.push_back(Shared::Job{id, path, maxThumb, thumbDivisor});
    // Each idle worker is woken, even for one job; whichever comes late finds the queue empty and
    // leaves.
    for (int i = 0; i < int(m_workers.size()); ++i) {
        if (m_shared->scheduled[i])
            continue;
        auto* worker = static_cast<ProbeWorker*>(m_workers[size_t(i)]->worker());
        if (!worker)
            continue;
        m_shared->scheduled[i] = true;
        QMetaObject::invokeMethod(worker, [worker]() { worker->drain(); }, Qt::QueuedConnection);
    }
}

void MediaProbe::deliverFinished()
{
    QList<QPair<quint64, MediaProbeResult>> finished;
    {
        QMutexLocker lock(&m_shared->mutex);
        // Swapping under the lock lets the callbacks run without it, so they may call request()
        // themselves.
        finished.swap(m_shared->finished);
        m_shared->deliveryPosted = false;
    }
    for (const auto& f : qAsConst(finished)) {
        const Pending p = m_pending.take(f.first);
        if (p.receiver && p.done)
            p.done(f.second);
    }
}

bool MediaProbe::waitForIdle(int timeoutMs)
{
    QDeadlineTimer deadline(qMax(0, timeoutMs));
    bool idle = true;
    {
        QMutexLocker lock(&m_shared->mutex);
        while (!m_shared->queue.empty() || m_shared->running > 0) {
            if (deadline.hasExpired()) {
                idle = false;
                break;
            }
            // Releases the mutex while waiting, so workers can store results; the loop then tests
            // again.
            m_shared->changed.wait(&m_shared->mutex, deadline);
        }
    }
    // What has finished reaches its receivers here, not through an event loop.
    deliverFinished();
    // A callback just run may have made a new request, which leaves m_pending filled and the
    // answer false.
    return idle && m_pending.isEmpty();
}
