/*
 * Drives one player handle of the media engine and reports its state by signals. Opening, and
 * closing while an open is under way, are queued to an engine thread; play, pause, seek and the
 * queries call the engine directly, and the controls among them refuse while busy(). Each queued
 * job carries a new serial, and engineJobDone() acts only on the newest open, so a later request
 * replaces an earlier one. While playing, a timer reports the position and notices the end.
 * Snapshots go their own way: a retained frame is handed to a second thread, converted and written
 * there, and the outcome comes back as a signal.
 */
#include "playbacksession.h"

#include "MediaCore.h"
#include "playerrules.h"
#include "playlistmodel.h"
#include "threadowner.h"

#include <QDateTime>
#include <QDir>
#include <QTimer>

#include <memory>

namespace {

// The end of a file is noticed by this timer too, so finished() can come about half a second late.
const int kProgressMs = 500;
// The session waits this long for an open or a save under way when it goes
// (an open ends within the engine's own budget of 5 s); one that takes longer
// (a stalled folder) is let go and ends by itself.
const int kWorkerStopMs = 5000;

// A negative time becomes 0 first; converted as it is, -1 would turn into the largest 64-bit
// number.
quint64 unsignedTime(qint64 us)
{
    return quint64(qMax<qint64>(0, us));
}

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// A picture the engine lent out, given back when the last holder lets go (a
// save that never ran included).
using RetainedFrame = std::shared_ptr<void>;

// Takes over the reference the caller already holds and adds none. The release runs on whichever
// thread drops the last copy, here often the snapshot thread.
RetainedFrame retain(void* frame)
{
    return RetainedFrame(frame, [](void* f) { Frame_Release(f); });
}

} // namespace

// Stops, opens and closes files of the session's player handle on the engine
// thread, one after the other, in the order asked.
class EngineJobs : public QObject
{
    Q_OBJECT
public:
    // Stops what plays (unless it had completed), as seen after the jobs
    // before this one, then opens.
    void open(int player, const QByteArray& path, quint64 serial)
    {
        if (!Player_IsCompleted(player))
            Player_Stop(player);
        // The queued call holds its own copy of the path bytes, so the pointer stays valid however
        // long the open takes.
        const bool ok = Player_Open(player, path.constData()) != 0;
        emit done(serial, ok);
    }
    void close(int player, quint64 serial)
    {
        Player_Close(player);
        // A close reports too, because the session counts its jobs down by this signal; the false
        // is not looked at.
        emit done(serial, false);
    }

signals:
    void done(quint64 serial, bool opened);
};

// Converts and writes snapshots, one at a time, on the snapshot thread.
class SnapshotWriter : public QObject
{
    Q_OBJECT
public:
    void write(const RetainedFrame& frame, const QString& folder, const QString& path, const QString& format)
    {
        const QImage picture = PlaybackSession::frameImage(frame.get());
        QString error;
        if (picture.isNull()) {
            error = PlaybackSession::tr("The picture could not be read, so no snapshot was taken.");
        } else {
            // A folder that cannot be made is not reported by itself: the save then fails and
            // gives the message with the path.
            if (!QDir(folder).exists())
                QDir().mkpath(folder);
            const QByteArray formatName = format.toUtf8();
            if (!picture.save(path, formatName.constData()))
                error = PlaybackSession::tr("The snapshot could not be saved to %1.").arg(QDir::toNativeSeparators(path));
        }
        // Sent on success and failure alike; an empty error means the file was written.
        emit written(path, error);
    }

signals:
    void written(const QString& path, const QString& error);
};

PlaybackSession::PlaybackSession(QObject* parent)
    : QObject(parent)
{
    m_player = Player_Create(27);
    Player_SetAudioVolume(m_player, m_volume);
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(kProgressMs);
    connect(m_progressTimer, &QTimer::timeout, this, &PlaybackSession::poll);
    m_playList = new PlayListModel(this);
}

PlaybackSession::~PlaybackSession()
{
    m_progressTimer->stop();
    // An open under way ends within the engine's time budget; the handle is
    // released after it (or, let go, the release waits for it in the engine).
    if (m_engineJobs)
        m_engineJobs->stop(kWorkerStopMs);
    if (m_player) {
        // No frame reaches the sink once these have returned.
        Player_Close(m_player);
        Player_Release(m_player);
        m_player = 0;
    }
    // A save still under way is waited for a while, then let go: its thread
    // ends and deletes itself once the save returns, and its outcome is dropped.
    if (m_snapshots)
        m_snapshots->stop(kWorkerStopMs);
}

int PlaybackSession::frameCallback(void* user, void* frame)
{
    auto* sink = static_cast<VideoFrameSink*>(user);
    return sink ? sink->takeFrame(frame) : 0;
}

void PlaybackSession::setFrameSink(VideoFrameSink* sink)
{
    m_sink = sink;
    // The engine gives the sink back as an untyped pointer, and frameCallback() casts it to
    // VideoFrameSink, so exactly that type must be passed here, not a derived one. A null sink
    // removes the callback as well.
    Player_SetVideoFrameHandle(m_player, sink ? &PlaybackSession::frameCallback : nullptr, sink);
}

void PlaybackSession::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(int(state));
}

// The thread is made at the first open, so a session that never opens a file has none.
bool PlaybackSession::ensureEngineThread()
{
    if (!m_engineJobs)
        m_engineJobs = std::make_unique<ThreadOwner>(QStringLiteral("player open"));
    return m_engineJobs->startOnce<EngineJobs>(
        &EngineJobs::done, [this](quint64 serial, bool opened) { engineJobDone(serial, opened); });
}

// True means only that the open is queued; the outcome comes with openFinished(). Until it
// succeeds m_currentFile keeps naming the file before.
bool PlaybackSession::open(const QString& path)
{
    if (!m_player || !ensureEngineThread())
        return false;
    m_progressTimer->stop();
    auto* jobs = m_engineJobs->worker<EngineJobs>();
    // The job gets copies of the values and not the session, so it can finish even when the
    // session has let its thread go.
    const int player = m_player;
    const quint64 serial = ++m_serial;
    const QByteArray utf8 = path.toUtf8();
    if (!QMetaObject::invokeMethod(
            jobs, [jobs, player, utf8, serial] { jobs->open(player, utf8, serial); }, Qt::QueuedConnection))
        return false;
    ++m_jobsInFlight;
    m_opening = true;
    m_playWhenOpen = false;
    m_openingPath = path;
    return true;
}

void PlaybackSession::engineJobDone(quint64 serial, bool opened)
{
    // Counted down before the serial is checked, since replaced jobs were counted too. With opens
    // 1 and 2 queued, the end of 1 only lowers the count, and the end of 2 is acted on.
    --m_jobsInFlight;
    // A close, or an open that a newer open or a close replaced.
    if (!m_opening || serial != m_serial)
        return;
    m_opening = false;
    // Copied because the signals below may lead a listener to open another file, which overwrites
    // the members.
    const QString path = m_openingPath;
    const bool playNow = m_playWhenOpen;
    m_playWhenOpen = false;
    if (!opened) {
        setState(StateStopped);
        emit openFinished(path, false);
        return;
    }
    m_currentFile = path;
    setFrameSink(m_sink);
    Player_EnableVideoCropBorder(m_player, 0);
    // Works only because the count and m_opening were settled above, as play() refuses while busy.
    // Listeners of openFinished() thus find the session already playing, or failed to.
    if (playNow)
        play();
    emit openFinished(path, true);
}

bool PlaybackSession::play()
{
    if (!m_player || busy())
        return false;
    if (!Player_Play(m_player)) {
        m_progressTimer->stop();
        setState(StatePlayFailed);
        return false;
    }
    applyVolume();
    setState(StatePlaying);
    m_progressTimer->start();
    return true;
}

bool PlaybackSession::pause()
{
    if (!m_player || busy() || !Player_Pause(m_player))
        return false;
    m_progressTimer->stop();
    setState(StatePaused);
    // Where the picture stopped.
    emit positionChanged(position(), duration());
    return true;
}

bool PlaybackSession::stop()
{
    if (!m_player || busy())
        return false;
    // A file that has played to its end is not stopped again, so its finished state stays.
    if ((!hasVideo() && !hasAudio()) || isCompleted())
        return false;
    if (!Player_Stop(m_player))
        return false;
    m_progressTimer->stop();
    setState(StateStopped);
    return true;
}

// While an open is under way the close is queued behind it, so that the handle is not closed in
// the middle of it; otherwise it happens at once. The current file name is kept, so next() and
// previous() still step from it.
void PlaybackSession::close()
{
    m_progressTimer->stop();
    if (m_player && busy()) {
        // After the open on its way, whose end no longer counts.
        auto* jobs = m_engineJobs->worker<EngineJobs>();
        const int player = m_player;
        // The new serial makes the result of the pending open outdated.
        const quint64 serial = ++m_serial;
        m_opening = false;
        m_playWhenOpen = false;
        if (jobs && QMetaObject::invokeMethod(jobs, [jobs, player, serial] { jobs->close(player, serial); },
                                              Qt::QueuedConnection))
            ++m_jobsInFlight;
    } else if (m_player) {
        Player_Close(m_player);
    }
    if (isActive())
        setState(StateStopped);
}

QString PlaybackSession::stepInList(const QStringList& list, const QString& current, int step)
{
    if (list.isEmpty())
        return QString();
    // The first occurrence counts when a path is listed twice. A file that is not in the list
    // leads to the first entry, in either direction.
    const int at = list.indexOf(current);
    if (at < 0)
        return list.first();
    const int n = list.size();
    // The second remainder handles steps below zero: in a list of 3, one back from 0 gives -1,
    // then 2. One forward from 2 gives 0.
    return list.at(((at + step) % n + n) % n);
}

bool PlaybackSession::openStepAndPlay(const QStringList& list, int step)
{
    const QString path = stepInList(list, m_currentFile, step);
    if (path.isEmpty() || !open(path))
        return false;
    // Set after open(), which clears it so that a plain open does not start playing by an earlier
    // wish.
    m_playWhenOpen = true;
    return true;
}

bool PlaybackSession::next(const QStringList& list)
{
    return openStepAndPlay(list, 1);
}

bool PlaybackSession::previous(const QStringList& list)
{
    return openStepAndPlay(list, -1);
}

bool PlaybackSession::seek(qint64 timeUs)
{
    if (!m_player || busy() || !isActive())
        return false;
    if (!Player_Seek(m_player, timeUs))
        return false;
    // The engine reports the target at once: the label follows every seek.
    emit positionChanged(position(), duration());
    return true;
}

bool PlaybackSession::back()
{
    if (!isActive())
        return false;
    return seek(qint64(PlayerRules::backTarget(unsignedTime(position()))));
}

bool PlaybackSession::fast()
{
    if (!isActive())
        return false;
    // Times are in microseconds, so a length under one millisecond counts as unknown.
    const quint64 d = unsignedTime(duration());
    // Without a known duration there is nowhere to go.
    if (d < 1000)
        return false;
    return seek(qint64(PlayerRules::fastTarget(unsignedTime(position()), d)));
}

bool PlaybackSession::seekToFraction(double fraction)
{
    const quint64 d = unsignedTime(duration());
    if (d == 0)
        return false;
    return seek(qint64(PlayerRules::sliderTarget(fraction, d)));
}

qint64 PlaybackSession::position() const
{
    return m_player ? qMax<qint64>(0, Player_GetPlayTime(m_player)) : 0;
}

qint64 PlaybackSession::duration() const
{
    return m_player ? qMax<qint64>(0, Player_GetDuration(m_player)) : 0;
}

bool PlaybackSession::hasVideo() const
{
    return m_player && Player_HasVideo(m_player);
}

bool PlaybackSession::hasAudio() const
{
    return m_player && Player_HasAudio(m_player);
}

bool PlaybackSession::isCompleted() const
{
    return m_player && Player_IsCompleted(m_player);
}

QSize PlaybackSession::videoSize() const
{
    if (!m_player)
        return QSize();
    return QSize(Player_GetVideoWidth(m_player), Player_GetVideoHeight(m_player));
}

void PlaybackSession::applyVolume()
{
    // Muting leaves m_volume as it is. Muted at 70 and then set to 40, the player stays silent and
    // comes back at 40.
    if (m_player)
        Player_SetAudioVolume(m_player, m_muted ? 0 : m_volume);
}

void PlaybackSession::setVolume(int volume)
{
    m_volume = qBound(0, volume, 100);
    applyVolume();
}

void PlaybackSession::setMuted(bool muted)
{
    m_muted = muted;
    applyVolume();
}

int PlaybackSession::refreshFrame()
{
    return m_player ? Player_ShowVideoFrame(m_player) : 0;
}

void PlaybackSession::poll()
{
    if (!m_player)
        return;
    // The end is checked before the position is reported. The timer stops first, so finished()
    // comes once, and the state is set before it, so a listener that opens the next file starts
    // from a settled session.
    if (Player_IsCompleted(m_player)) {
        m_progressTimer->stop();
        setState(StateFinished);
        emit finished();
        return;
    }
    emit positionChanged(position(), duration());
}

// ------------------------------------------------------------------ snapshots

QImage PlaybackSession::frameImage(void* frame)
{
    // Uses nothing of the session, which lets the snapshot thread call it. A size without area,
    // another pixel format or a missing plane gives a null image, and the writer turns that into
    // an error.
    const int format = Frame_GetVideoFormat(frame);
    const int w = Frame_GetVideoWidth(frame);
    const int h = Frame_GetVideoHeight(frame);
    if (w <= 0 || h <= 0)
        return QImage();
    if (format == MEDIACORE_FORMAT_BGRX) {
        const QImage view(Frame_GetVideoData0(frame), w, h, Frame_GetVideoStride0(frame), QImage::Format_RGB32);
        // The view only borrows the engine's memory; the copy stays valid after the frame is
        // released.
        return view.copy();
    }
    if (format != MEDIACORE_FORMAT_YUV420P)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    const unsigned char* y0 = Frame_GetVideoData0(frame);
    const unsigned char* u0 = Frame_GetVideoData1(frame);
    const unsigned char* v0 = Frame_GetVideoData2(frame);
    const int s0 = Frame_GetVideoStride0(frame), s1 = Frame_GetVideoStride1(frame), s2 = Frame_GetVideoStride2(frame);
    if (!y0 || !u0 || !v0)
        return QImage();
    // BT.601, limited range, in 16.16 fixed point (as the view's shader does).
    for (int row = 0; row < h; ++row) {
        // Rows start a stride apart, which may be more than the width. Colour is stored at half
        // size both ways, so the pixel at x 5, y 3 takes its colour from x 2, y 1.
        const unsigned char* yr = y0 + row * s0;
        const unsigned char* ur = u0 + (row / 2) * s1;
        const unsigned char* vr = v0 + (row / 2) * s2;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int x = 0; x < w; ++x) {
            // The factors are 1.164, 1.596, 0.392, 0.813 and 2.017 times 65536, and 32768 adds the
            // half for rounding. Without colour a brightness of 16 gives 0, 235 gives 255, and 255
            // gives 278, which clampByte() cuts to 255. The sums stay near 35 million at most,
            // well within an int.
            const int c = 76309 * (yr[x] - 16);
            const int d = ur[x / 2] - 128;
            const int e = vr[x / 2] - 128;
            const int r = clampByte((c + 104597 * e + 32768) >> 16);
            const int g = clampByte((c - 25675 * d - 53279 * e + 32768) >> 16);
            const int b = clampByte((c + 132201 * d + 32768) >> 16);
            out[x] = qRgb(r, g, b);
        }
    }
    return image;
}

bool PlaybackSession::ensureSnapshotThread()
{
    if (!m_snapshots)
        m_snapshots = std::make_unique<ThreadOwner>(QStringLiteral("snapshot"));
    return m_snapshots->startOnce<SnapshotWriter>(
        &SnapshotWriter::written, [this](const QString& path, const QString& error) { onSnapshotWritten(path, error); });
}

bool PlaybackSession::takeSnapshot(const QString& folder, const QString& format)
{
    // The frame is held at the moment of the request, so the snapshot shows that picture even if
    // playback moves on before it is written.
    void* frame = (m_player && isActive() && hasVideo()) ? Player_RetainVideoFrame(m_player) : nullptr;
    if (!frame) {
        emit snapshotFailed(tr("No picture is shown, so no snapshot was taken."));
        return false;
    }
    // Wrapped at once, so that each way out below gives the frame back; the queued call holds its
    // own copy until it has run.
    const RetainedFrame picture = retain(frame);
    const QString path = QDir(folder).filePath(PlayerRules::snapshotFileName(QDateTime::currentDateTime(), format));
    auto* writer = ensureSnapshotThread() ? m_snapshots->worker<SnapshotWriter>() : nullptr;
    if (!writer || !QMetaObject::invokeMethod(
                       writer, [writer, picture, folder, path, format] { writer->write(picture, folder, path, format); },
                       Qt::QueuedConnection)) {
        emit snapshotFailed(tr("The snapshot could not be saved to %1.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // Only says that the save is queued; its result comes through onSnapshotWritten().
    return true;
}

void PlaybackSession::onSnapshotWritten(const QString& path, const QString& error)
{
    if (error.isEmpty())
        emit snapshotSaved(path);
    else
        emit snapshotFailed(error);
}

#include "playbacksession.moc"
