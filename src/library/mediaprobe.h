#ifndef MEDIAPROBE_H
#define MEDIAPROBE_H

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class ThreadOwner;

// What the media engine tells about a file.
struct MediaProbeResult {
    QString path;
    bool opened = false;
    quint64 durationUs = 0;
    int width = 0;
    int height = 0;
    QImage thumbnail; // null when the engine gave none; never larger than asked
};
Q_DECLARE_METATYPE(MediaProbeResult)

// Probes media files through the engine's information functions. Probing
// many files runs on two workers of its own (each a worker object on a
// QThread held by a ThreadOwner); each result comes back on the GUI thread to
// its receiver, unless the receiver is gone by then.
class MediaProbe : public QObject
{
    Q_OBJECT
public:
    // The process-wide prober (GUI thread).
    static MediaProbe* instance();
    ~MediaProbe() override;

    // Duration, resolution and a thumbnail at the duration / thumbDivisor (a
    // third unless told; at 0 when the file cannot seek), scaled down to fit
    // maxThumb. Any thread.
    static MediaProbeResult probe(const QString& path, const QSize& maxThumb, int thumbDivisor = 3);

    // Queues a probe; done runs on the GUI thread while receiver lives.
    void request(const QString& path, const QSize& maxThumb, QObject* receiver,
                 std::function<void(const MediaProbeResult&)> done, int thumbDivisor = 3);
    // Waits (bounded) until every queued probe has run, then hands the
    // results to their receivers before it returns. Runs no event loop
    // meanwhile. Tests and shutdown.
    bool waitForIdle(int timeoutMs = 30000);

    struct Shared;

private:
    explicit MediaProbe(QObject* parent = nullptr);
    // Hands every finished probe to its receiver (GUI thread).
    void deliverFinished();

    struct Pending {
        QPointer<QObject> receiver;
        std::function<void(const MediaProbeResult&)> done;
    };
    std::shared_ptr<Shared> m_shared;
    std::vector<std::unique_ptr<ThreadOwner>> m_workers;
    QHash<quint64, Pending> m_pending;
    quint64 m_nextId = 1;
};

#endif
