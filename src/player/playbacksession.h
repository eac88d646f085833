#ifndef PLAYBACKSESSION_H
#define PLAYBACKSESSION_H

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class PlayListModel;
class QTimer;
class ThreadOwner;

// Where the engine's frames go. takeFrame runs on the engine's presentation
// thread (or on the caller's thread inside PlaybackSession::refreshFrame); the
// frame is readable with the engine's Frame_* functions during the call only.
// It must not call back into the session and must not wait for the thread
// that controls it.
class VideoFrameSink
{
public:
    virtual ~VideoFrameSink() = default;
    // 1 for a frame taken, else 0.
    virtual int takeFrame(void* frame) = 0;
};

// One file played by the media engine: the engine's player handle, the play
// state, position and duration, volume and mute, seeking and snapshots. It has
// no window: a player window is its view, and frames go to a VideoFrameSink.
//
// Threads: made and used on one thread (the GUI thread), whose calls never wait
// for reading or decoding a file: a file is stopped, opened and probed on the
// session's engine thread and openFinished follows; a seek returns at once.
// While an open or a close is on its way there, the calls that would wait for
// it (play, pause, stop, seek) do nothing and return false. The engine runs
// its own threads (see MediaCore.h); a snapshot is converted and written on
// the session's snapshot thread, and its outcome comes back by a queued
// signal. Both threads are worker objects held by ThreadOwners: one that
// blocks (a stalled folder, a stalled open) when the session goes is let go
// and ends by itself.
class PlaybackSession : public QObject
{
    Q_OBJECT
public:
    // The play states, numbered as the player window has always reported them.
    enum State { StateNone = 0, StatePlaying = 1, StatePaused = 2, StateFinished = 3, StateStopped = 4,
                 StatePlayFailed = 5 };
    Q_ENUM(State)

    explicit PlaybackSession(QObject* parent = nullptr);
    ~PlaybackSession() override;

    int handle() const { return m_player; }
    // The play list held with the session (its view is the player's list).
    PlayListModel* playList() const { return m_playList; }
    State state() const { return m_state; }
    bool isActive() const { return m_state == StatePlaying || m_state == StatePaused; }
    // The file last opened successfully; empty while none was.
    QString currentFile() const { return m_currentFile; }

    // Frames go to the sink from the next open on (null: nowhere). The sink
    // must outlive the session or be replaced before it goes.
    void setFrameSink(VideoFrameSink* sink);
    VideoFrameSink* frameSink() const { return m_sink; }

    // Stops what plays (unless it had completed) and opens the file on the
    // engine thread; openFinished follows (on failure the state is then
    // StateStopped). Does not play. False, with nothing begun, without a
    // player handle. A newer open or a close replaces an open on its way.
    bool open(const QString& path);
    // An open is on its way.
    bool isOpening() const { return m_opening; }
    // Plays or resumes; StatePlaying, or StatePlayFailed when the engine refuses.
    bool play();
    // StatePaused; false (and nothing changed) when the engine refuses.
    bool pause();
    // Back to the start with the file still open: StateStopped. False, and
    // nothing changed, without a stream, after completion or on a refusal.
    bool stop();
    // Closes the file; a playing or paused file ends as StateStopped.
    void close();
    // Open and play the file after (next) or before (previous) the current one
    // on the list, wrapping; the first one when the current file is not listed.
    // True when the open has begun; it plays once open.
    bool next(const QStringList& list);
    bool previous(const QStringList& list);
    // The file step places after current on list (see next/previous); empty for an empty list.
    static QString stepInList(const QStringList& list, const QString& current, int step);

    // Seeks while playing or paused; returns at once, the picture at the target
    // follows through the sink. Emits positionChanged with the target.
    bool seek(qint64 timeUs);
    // Five seconds back / forward (PlayerRules); Fast does nothing while the
    // duration is unknown.
    bool back();
    bool fast();
    // The fraction (0..1) of a known duration.
    bool seekToFraction(double fraction);

    qint64 position() const;
    qint64 duration() const;
    bool hasVideo() const;
    bool hasAudio() const;
    bool isCompleted() const;
    QSize videoSize() const;

    // 0..100; kept across files. Muted plays at 0 and keeps the volume.
    void setVolume(int volume);
    int volume() const { return m_volume; }
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }

    // Asks the engine to hand the current frame to the sink again (on this thread).
    int refreshFrame();

    // Saves the picture on screen into folder as format ("jpg", "png", "bmp")
    // under PlayerRules::snapshotFileName. The picture is taken now; it is
    // converted and written on the snapshot thread; snapshotSaved or
    // snapshotFailed follows. False (and snapshotFailed) when there is no
    // picture to take.
    bool takeSnapshot(const QString& folder, const QString& format);
    // A copy of an engine frame as an RGB32 picture (null for an unknown format).
    static QImage frameImage(void* frame);

    // The poll of a playing file (every 500 ms while playing): notices the
    // end (StateFinished, finished()) and reports the position.
    QTimer* progressTimer() const { return m_progressTimer; }

public slots:
    void poll();

signals:
    void stateChanged(int state);
    // The open begun by open(path) has ended: ok, the file is current and
    // ready to play.
    void openFinished(const QString& path, bool ok);
    // The play time and the duration (microseconds) after a poll, a pause or a seek.
    void positionChanged(qint64 positionUs, qint64 durationUs);
    void finished();
    void snapshotSaved(const QString& path);
    void snapshotFailed(const QString& message);

private slots:
    void onSnapshotWritten(const QString& path, const QString& error);

private:
    static int frameCallback(void* user, void* frame);
    void setState(State state);
    bool ensureEngineThread();
    void engineJobDone(quint64 serial, bool opened);
    // next (step 1) and previous (-1): opens that file, to play once open.
    bool openStepAndPlay(const QStringList& list, int step);
    // An open or a close is on its way on the engine thread.
    bool busy() const { return m_jobsInFlight > 0; }
    void applyVolume();
    bool ensureSnapshotThread();

    int m_player = 0;
    State m_state = StateNone;
    QString m_currentFile;
    VideoFrameSink* m_sink = nullptr;
    int m_volume = 50;
    bool m_muted = false;
    QTimer* m_progressTimer = nullptr;
    PlayListModel* m_playList = nullptr;
    std::unique_ptr<ThreadOwner> m_snapshots;
    std::unique_ptr<ThreadOwner> m_engineJobs;
    // Every open and close has a serial; only the newest open's end counts.
    quint64 m_serial = 0;
    int m_jobsInFlight = 0;
    bool m_opening = false;
    bool m_playWhenOpen = false;
    QString m_openingPath;
};

#endif
