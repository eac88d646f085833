#include "mediaprobe.h"

#include "MediaCore.h"
#include "enginepicture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThreadPool>

MediaProbe::MediaProbe(QObject* parent)
    : QObject(parent)
    , m_pool(new QThreadPool(this))
{
    qRegisterMetaType<MediaProbeResult>("MediaProbeResult");
    m_pool->setMaxThreadCount(2);
}

MediaProbe::~MediaProbe()
{
    m_pool->clear();
    m_pool->waitForDone();
}

MediaProbe* MediaProbe::instance()
{
    static MediaProbe* s_instance = nullptr;
    if (!s_instance)
        s_instance = new MediaProbe(QCoreApplication::instance());
    return s_instance;
}

MediaProbeResult MediaProbe::probe(const QString& path, const QSize& maxThumb)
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
        if (r.width > 0 && r.height > 0) {
            const int64_t at = Info_CanSeek(h) ? int64_t(r.durationUs / 3) : 0;
            const QImage picture = EnginePicture::fromBuffer(Info_GetVideoImage(h, at, 1, 0, 0), r.width, r.height);
            if (!picture.isNull() && (r.width > maxThumb.width() || r.height > maxThumb.height()))
                r.thumbnail = picture.scaled(maxThumb, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            else
                r.thumbnail = picture;
        }
        Info_Close(h);
    }
    Info_Release(h);
    return r;
}

void MediaProbe::request(const QString& path, const QSize& maxThumb, QObject* receiver,
                         std::function<void(const MediaProbeResult&)> done)
{
    const quint64 id = m_nextId++;
    m_pending.insert(id, Pending{receiver, std::move(done)});
    m_pool->start(QRunnable::create([this, id, path, maxThumb]() {
        const MediaProbeResult result = probe(path, maxThumb);
        // The prober lives until the application ends, after the pool's
        // threads are done.
        QMetaObject::invokeMethod(this, [this, id, result]() { deliver(id, result); }, Qt::QueuedConnection);
    }));
}

void MediaProbe::deliver(quint64 id, const MediaProbeResult& result)
{
    const Pending p = m_pending.take(id);
    if (p.receiver && p.done)
        p.done(result);
}

bool MediaProbe::waitForIdle(int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!m_pending.isEmpty()) {
        const int left = timeoutMs - int(t.elapsed());
        if (left <= 0)
            return false;
        m_pool->waitForDone(qMin(left, 50));
        QCoreApplication::processEvents();
    }
    return true;
}
