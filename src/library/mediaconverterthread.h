// One conversion of a media file on a thread of its own, and the process-wide
// converter state through which at most one conversion runs at a time.
//
// Threads: the MediaConverterThread object and ConverterThreadState belong to
// the GUI thread; only run() executes on the conversion thread, where it
// opens the source once (ExportCallFFmpegProbe: whether it is media, its
// demuxer and its streams), plans the arguments of the chosen profile, blocks
// in the conversion object's Convert writing a temporary file beside the
// output, checks what was written from its headers and first packets, and
// renames it to the output. Pause, resume and stop come from the GUI thread;
// a stop goes through the thread's StopToken. Progress reaches the GUI
// thread as queued emitConverterProgress, the end as one queued
// emitConverterFinished, state changes as emitConverterStateChanged (queued
// to receivers on the GUI thread when sent from the conversion thread).
#ifndef REELKIT_MEDIACONVERTERTHREAD_H
#define REELKIT_MEDIACONVERTERTHREAD_H

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include "stoptoken.h"

#include <atomic>

class ExportCallFFmpeg;

enum tagConverterThreadState {
    CONVERTER_STATE_CONVERTING = 0, // a conversion runs
    CONVERTER_STATE_PAUSED = 1,     // the running conversion is paused
    CONVERTER_STATE_IDLE = 2        // no conversion; the initial state
};
Q_DECLARE_METATYPE(tagConverterThreadState)

// How the last conversion of a MediaConverterThread ended.
enum tagConverterResult {
    CONVERTER_RESULT_DONE = 0,         // the output file is complete
    CONVERTER_RESULT_NOT_FINISHED = 1, // not started yet, or still running
    CONVERTER_RESULT_FAILED = 2,       // no output; GetErrorText() says why
    CONVERTER_RESULT_CANCELLED = 3,    // StopConverter ended it; the partial output is gone
    CONVERTER_RESULT_REFUSED = 4       // refused before anything ran; GetErrorText() says why
};
Q_DECLARE_METATYPE(tagConverterResult)

// The converter state of the whole process (one object, made on first use on
// the GUI thread).
class ConverterThreadState : public QObject
{
    Q_OBJECT
public:
    static ConverterThreadState* GetInstance();
    tagConverterThreadState GetThreadState() const;

signals:
    // After every change, with the new state, from the thread that made it.
    void emitConverterStateChanged(tagConverterThreadState state);

private:
    friend class MediaConverterThread;
    ConverterThreadState();
    void setState(tagConverterThreadState state);
    // Changes the state only when it is `from`; true when it did.
    bool changeState(tagConverterThreadState from, tagConverterThreadState to);
    void announce(tagConverterThreadState state);

    std::atomic<int> m_state;
};

class MediaConverterThread : public QThread
{
    Q_OBJECT
public:
    // How long StopConverter (and the destructor of a running thread) waits
    // for the conversion to end. The conversion object kills the program half
    // a second after a stop, so this is only reached when the system hangs.
    static constexpr int kStopWaitMs = 2000;

    explicit MediaConverterThread(QObject* parent = nullptr);
    // A running conversion is stopped first.
    ~MediaConverterThread() override;

    // Source path, output path, source duration in seconds (0 or less: the
    // probe's) and format code (with the output's extension it names a row
    // of the key table; any other code takes the plain profile of the
    // extension). Makes a new
    // conversion object for the bundle's conversion program (releasing an
    // earlier one).
    void SetConverterParameter(QString srcPath, QString outPath, double duration, double formatCode);

    // Starts the conversion. The converter state becomes "converting" here,
    // on the calling thread, before the thread runs, so no second conversion
    // can begin meanwhile; when another conversion holds the state, the
    // thread ends at once with CONVERTER_RESULT_FAILED. Hides QThread::start
    // (call it through this class).
    void start(QThread::Priority priority = QThread::InheritPriority);

    // Percent done, 0 without a conversion object.
    int GetConverterProgress();
    void PauseConverter();
    void ResumeConverter();
    // Ends the conversion, waiting at most kStopWaitMs; the partial output is
    // removed and the converter becomes idle. Returns at once when nothing runs.
    // A conversion that completed before the stop reached it keeps its
    // result (CONVERTER_RESULT_DONE): read GetResult() after the stop.
    void StopConverter();

    // How the last conversion ended (CONVERTER_RESULT_NOT_FINISHED while it runs).
    tagConverterResult GetResult() const;
    // The conversion object's status of the last conversion (0 success).
    int GetExitStatus() const;
    // Why the last conversion failed, in words (empty unless it failed).
    QString GetErrorText() const;
    // The complete output of the last conversion under its final name
    // (empty unless it ended with CONVERTER_RESULT_DONE).
    QString completedOutput() const;

    // The temporary file a conversion into output writes before it is
    // renamed: hidden, beside it, with a name removeLeftovers() knows.
    static QString partialPathFor(const QString& output);
    // Removes the temporary files a killed run left in a folder; how many.
    static int removeLeftovers(const QString& folder);

signals:
    // The conversion has ended (sent from the conversion thread; queued to
    // receivers on the GUI thread), also when it could not start; with the
    // path of the complete output (empty unless done).
    void emitConverterFinished(tagConverterResult result, QString outputPath);
    // The percent done changed (from the conversion thread).
    void emitConverterProgress(int percent);

protected:
    void run() override;

private:
    void finish(tagConverterResult result, int status, const QString& error, const QString& output = QString());
    void releaseConverter();
    static void progressCallback(void* self, int percent);

    QString m_srcPath;
    QString m_outPath;
    double m_duration = 0;
    double m_formatCode = 0;
    ExportCallFFmpeg* m_converter = nullptr;

    // Whether this object holds the process-wide converter state.
    std::atomic<bool> m_ownsState{false};
    StopToken m_stop;
    std::atomic<int> m_result{CONVERTER_RESULT_NOT_FINISHED};
    std::atomic<int> m_exitStatus{0};
    mutable QMutex m_errorLock;
    QString m_errorText;
    QString m_completed;
};

#endif
