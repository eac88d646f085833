// One conversion of a library file: the key's profile, the output's folder
// and name, the runner on its thread, its progress and its end. Window-free.
// The file's record (LibraryRecord) owns it, and its state is the one
// conversion state of that file; the Downloaded row (VideoConvertBar) shows
// it by following its signals.
//
// Threads: a job lives on the GUI thread and owns its MediaConverterThread
// (one per started conversion): it starts it, pauses, resumes and stops it
// (through the thread's StopToken, bounded), and deletes it. Progress and the
// end arrive from the thread as queued signals; a signal from a thread the
// job no longer holds is ignored. Nothing is polled, and nothing is probed on
// the GUI thread: the source is examined on the conversion thread.
#ifndef REELKIT_CONVERSIONJOB_H
#define REELKIT_CONVERSIONJOB_H

#include "mediaconverterthread.h"

#include <QObject>
#include <QString>

class ConversionJob : public QObject
{
    Q_OBJECT
public:
    // Idle before a start, after a cancel and after a failure; Done after a
    // conversion that ended well (a done file can convert again).
    enum State { Idle = 0, Converting = 1, Paused = 2, Done = 3 };

    explicit ConversionJob(QObject* parent = nullptr);
    // A running conversion is stopped (bounded) and its output removed.
    ~ConversionJob() override;

    // Starts converting source with the format key into folder (made when
    // missing). False when it is refused at once (unknown key, another
    // conversion running, a missing file, a folder that cannot be made):
    // failureText() says why and failed() is sent. Refusals that need the
    // source's streams come later through failed(), before anything ran.
    bool start(const QString& source, const QString& key, const QString& folder);
    void pause();
    void resume();
    // Ends the conversion and keeps nothing of it: the result is read after
    // the thread has stopped, so an output completed meanwhile is removed
    // too, and never announced.
    void cancel();

    State state() const { return m_state; }
    int progress() const { return m_progress; }
    // The output of the current or last conversion (its final name).
    QString outputPath() const { return m_outputPath; }
    // The output's extension of the current or last conversion.
    QString extension() const { return m_extension; }
    // Why the last conversion did not end well (empty otherwise).
    QString failureText() const { return m_failureText; }
    MediaConverterThread* thread() const { return m_thread; }

    // "<folder>/<base>_Lumenforge.<ext>", or with "(1)", "(2)", ... after
    // "Lumenforge" while a file (or link) of that name exists. The base name
    // is cut on a UTF-8 character boundary so that the whole file name, with
    // any counter up to (99999), stays within 255 bytes.
    static QString outputPathFor(const QString& folder, const QString& source, const QString& extension);

signals:
    void progressChanged(int percent);
    // The conversion ended well; its output is complete under its final name.
    void converted(const QString& outputPath);
    // The conversion was refused or failed; the reason in the row's words.
    void failed(const QString& reason);
    // After every change of state().
    void stateChanged(ConversionJob::State state);

private:
    void threadEnded(tagConverterResult result, const QString& output);
    void fail(const QString& reason);
    void setState(State s);
    void dropThread();

    MediaConverterThread* m_thread = nullptr;
    State m_state = Idle;
    int m_progress = 0;
    QString m_outputPath;
    QString m_extension;
    QString m_failureText;
};

Q_DECLARE_METATYPE(ConversionJob::State)

#endif
