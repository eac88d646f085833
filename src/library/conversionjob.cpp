/*
 * Takes one file conversion from its first checks to its end, and picks an output name that is not
 * yet taken. start() checks the request, creates a MediaConverterThread and connects its signals
 * as queued calls, which update m_progress or lead to threadEnded(). State changes go through
 * setState(), and refusals and failures share fail(). Converting and Paused both count as active:
 * the thread's signals are acted on only in these two states.
 */
#include "conversionjob.h"

#include "conversionprofiles.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
const char kMaker[] = "Lumenforge";
const int kNameMax = 255;
const int kCounterRoom = 7; // "(99999)"

// The longest prefix of text whose UTF-8 form fits in bytes.
QString cutUtf8(const QString& text, int bytes)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return text;
    // utf8.at(end) is the first byte to be cut off. If it continues a character, that whole
    // character goes: "aé" is 3 bytes, and a limit of 2 gives "a".
    int end = qMax(0, bytes);
    // Back to the start of a character: continuation bytes are 10xxxxxx.
    while (end > 0 && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return QString::fromUtf8(utf8.left(end));
}
} // namespace

ConversionJob::ConversionJob(QObject* parent)
    : QObject(parent)
{
    // Registered so that the state can travel as an argument of queued signals.
    qRegisterMetaType<ConversionJob::State>("ConversionJob::State");
}

ConversionJob::~ConversionJob()
{
    // Only an active conversion is cancelled, which discards its output; a finished one just loses
    // its thread object. After cancel() the call below finds no thread.
    if (m_thread && (m_state == Converting || m_state == Paused))
        cancel();
    dropThread();
}

QString ConversionJob::outputPathFor(const QString& folder, const QString& source, const QString& extension)
{
    const QString sep = QDir::separator();
    const QString tail = QLatin1Char('_') + QLatin1String(kMaker);
    // The 1 is the dot before the extension. For "mp4" this leaves 255 - 11 - 7 - 1 - 3 = 233
    // bytes for the base name.
    const int room = kNameMax - tail.toUtf8().size() - kCounterRoom - 1 - extension.toUtf8().size();
    QString base = cutUtf8(QFileInfo(source).completeBaseName(), room);
    if (base.isEmpty())
        base = QStringLiteral("video");
    QString path = QStringLiteral("%1%2%3%4.%5").arg(folder, sep, base, tail, extension);
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately to keep such a name from being used.
    for (int n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = QStringLiteral("%1%2%3%4(%5).%6").arg(folder, sep, base, tail).arg(n).arg(extension);
    return path;
}

void ConversionJob::setState(State s)
{
    if (m_state == s)
        return;
    m_state = s;
    emit stateChanged(s);
}

void ConversionJob::fail(const QString& reason)
{
    qWarning().noquote() << "conversion failed:" << reason;
    m_failureText = reason;
    // The text and the state are set before failed() goes out, so its receivers find the job idle
    // with the reason in place. A refusal from Idle sends no stateChanged().
    setState(Idle);
    emit failed(reason);
}

void ConversionJob::dropThread()
{
    if (!m_thread)
        return;
    // Disconnected first, so that stopping the thread sends nothing more to this job. The stop
    // precedes the delete because a QThread must not be destroyed while it runs.
    m_thread->disconnect(this);
    if (m_thread->isRunning())
        m_thread->StopConverter();
    delete m_thread;
    m_thread = nullptr;
}

bool ConversionJob::start(const QString& source, const QString& key, const QString& folderSetting)
{
    // The active conversion goes on undisturbed: failureText() is kept and failed() is not sent.
    if (m_state == Converting || m_state == Paused)
        return false; // converts already
    m_failureText.clear();
    m_progress = 0;
    const ConversionProfile* profile = ConversionProfiles::find(key);
    if (!profile) {
        fail(tr("\"%1\" is not a format this program converts to.").arg(key.toLower()));
        return false;
    }
    m_extension = QLatin1String(profile->extension);
    // This state is shared through GetInstance(), so a conversion started by another job is
    // refused here too.
    if (ConverterThreadState::GetInstance()->GetThreadState() != CONVERTER_STATE_IDLE) {
        fail(tr("another conversion is running."));
        return false;
    }
    if (!QFileInfo(source).isFile()) {
        fail(tr("the file is missing."));
        return false;
    }
    const QString folder = QDir(folderSetting).absolutePath();
    if (!QDir(folder).exists() && !QDir().mkpath(folder)) {
        fail(tr("the folder %1 cannot be created.").arg(folder));
        return false;
    }
    m_outputPath = outputPathFor(folder, source, m_extension);

    dropThread(); // the thread of an earlier, ended conversion
    m_thread = new MediaConverterThread(this);
    MediaConverterThread* thread = m_thread;
    connect(thread, &MediaConverterThread::emitConverterProgress, this, [this, thread](int percent) {
        // Progress only rises: after 42, a late 40 or a second 42 is dropped. The captured pointer
        // is compared because a call already queued can still arrive after its thread was
        // disconnected.
        if (thread != m_thread || !(m_state == Converting || m_state == Paused) || percent <= m_progress)
            return;
        m_progress = percent;
        emit progressChanged(percent);
    }, Qt::QueuedConnection);
    connect(thread, &MediaConverterThread::emitConverterFinished, this,
            [this, thread](tagConverterResult r, const QString& output) {
                if (thread == m_thread) // not an earlier thread of this job
                    threadEnded(r, output);
            }, Qt::QueuedConnection);
    // The duration comes from the probe on the conversion thread.
    m_thread->SetConverterParameter(source, m_outputPath, 0, profile->code);
    setState(Converting);
    emit progressChanged(0);
    m_thread->start(QThread::InheritPriority);
    return true;
}

void ConversionJob::threadEnded(tagConverterResult result, const QString& output)
{
    if (!(m_state == Converting || m_state == Paused))
        return; // cancelled meanwhile: cancel() dealt with it
    switch (result) {
    case CONVERTER_RESULT_DONE:
        // The path reported by the thread replaces the one chosen in start(), and it is stored
        // before the signals so that their receivers read final values.
        m_outputPath = output;
        m_progress = 100;
        emit progressChanged(100);
        setState(Done);
        emit converted(output);
        return;
    case CONVERTER_RESULT_CANCELLED:
        setState(Idle);
        return;
    default: {
        // The thread's own error text comes first; the exit status, or -1 without a thread, is the
        // fallback.
        QString why = m_thread ? m_thread->GetErrorText() : QString();
        if (why.isEmpty())
            why = tr("the converter stopped with status %1.").arg(m_thread ? m_thread->GetExitStatus() : -1);
        fail(why);
    }
    }
}

void ConversionJob::pause()
{
    // Pausing works only from Converting and resuming only from Paused, so a repeated call does
    // nothing.
    if (m_state != Converting)
        return;
    if (m_thread)
        m_thread->PauseConverter();
    setState(Paused);
}

void ConversionJob::resume()
{
    if (m_state != Paused)
        return;
    if (m_thread)
        m_thread->ResumeConverter();
    setState(Converting);
}

void ConversionJob::cancel()
{
    // Reset without a progressChanged() signal; followers learn of the cancel from stateChanged().
    // Cancelling a Done job returns it to Idle but leaves its announced output on disk.
    m_progress = 0;
    if (m_thread) {
        m_thread->disconnect(this);
        m_thread->StopConverter();
        // Read after the stop: a conversion that completed before the stop
        // reached it has put its output under the final name; a cancel keeps
        // nothing, so it goes too (it was never announced).
        if (!m_thread->isRunning() && m_thread->GetResult() == CONVERTER_RESULT_DONE && m_state != Done)
            QFile::remove(m_thread->completedOutput());
        delete m_thread;
        m_thread = nullptr;
    }
    setState(Idle);
}
