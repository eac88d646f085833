#include "mediaconverterthread.h"

#include "apppaths.h"
#include "conversionprofiles.h"
#include "ffmpeg_cmd_ext.h"
#include "ownedfile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstring>


// ---------------------------------------------------------------------------
// ConverterThreadState

ConverterThreadState::ConverterThreadState()
    : m_state(CONVERTER_STATE_IDLE)
{
}

ConverterThreadState* ConverterThreadState::GetInstance()
{
    static ConverterThreadState instance;
    return &instance;
}

tagConverterThreadState ConverterThreadState::GetThreadState() const
{
    return static_cast<tagConverterThreadState>(m_state.load());
}

void ConverterThreadState::setState(tagConverterThreadState state)
{
    m_state.store(state);
    announce(state);
}

bool ConverterThreadState::changeState(tagConverterThreadState from, tagConverterThreadState to)
{
    int expected = from;
    if (!m_state.compare_exchange_strong(expected, to))
        return false;
    announce(to);
    return true;
}

void ConverterThreadState::announce(tagConverterThreadState state)
{
    qDebug("vorek -------- emitConverterStateChanged %d", static_cast<int>(state));
    emit emitConverterStateChanged(state);
}

// ---------------------------------------------------------------------------
// MediaConverterThread

MediaConverterThread::MediaConverterThread(QObject* parent)
    : QThread(parent)
{
    if (QMetaType::type("tagConverterThreadState") == 0)
        qRegisterMetaType<tagConverterThreadState>("tagConverterThreadState");
    if (QMetaType::type("tagConverterResult") == 0)
        qRegisterMetaType<tagConverterResult>("tagConverterResult");
}

MediaConverterThread::~MediaConverterThread()
{
    if (isRunning()) {
        StopConverter();
        // The program has been killed by now; only a hung system gets here.
        // No limit here: a QThread deleted while it runs ends the program,
        // and what is left of run() ends by itself: the program dies half a
        // second after a stop (SIGKILL), the source's open and the output's
        // check each stop at their own time limit, and a stopped run skips
        // everything else.
        if (isRunning()) {
            qWarning() << "converter: waiting for the conversion thread to end";
            wait();
        }
    }
    releaseConverter();
}

void MediaConverterThread::releaseConverter()
{
    if (m_converter) {
        DestroyExportCallFFmpeg(m_converter);
        m_converter = nullptr;
    }
}

void MediaConverterThread::SetConverterParameter(QString srcPath, QString outPath, double duration, double formatCode)
{
    if (isRunning()) {
        qWarning() << "converter: parameters changed while converting; ignored";
        return;
    }
    m_srcPath = srcPath;
    m_outPath = outPath;
    m_duration = duration;
    m_formatCode = formatCode;
    releaseConverter();
    const QByteArray program = AppPaths::resource(QStringLiteral("/ffconver")).toUtf8();
    const QByteArray temp = QStandardPaths::writableLocation(QStandardPaths::TempLocation).toUtf8();
    m_converter = CreateExportCallFFmpeg(program.constData(), temp.constData());
    if (!m_converter)
        qWarning() << "converter: no conversion program at" << program;
}

void MediaConverterThread::start(QThread::Priority priority)
{
    if (isRunning())
        return;
    m_result = CONVERTER_RESULT_NOT_FINISHED;
    m_exitStatus = 0;
    m_stop.reset();
    {
        QMutexLocker lock(&m_errorLock);
        m_errorText.clear();
        m_completed.clear();
    }
    // Taken here, before the thread runs: from now on no other conversion can
    // begin, and a pause that comes before run() keeps the state paused.
    if (m_converter && !m_ownsState
        && ConverterThreadState::GetInstance()->changeState(CONVERTER_STATE_IDLE, CONVERTER_STATE_CONVERTING))
        m_ownsState = true;
    QThread::start(priority);
}

namespace {

const char kPartialPrefix[] = ".reelkit-converting-";

// Refusal reasons in the row's words.
QString unreadableReason()
{
    return QObject::tr("This file cannot be read as a video or a sound.");
}

QString nestedReason()
{
    return QObject::tr("This file is a playlist or a list of other files; it is not converted.");
}

// Opens the source once: whether it is media, which demuxer reads it and
// what its streams are, all from the one probe (the engine's rules and its
// list of demuxers that read other files). An empty result means the source
// can be converted.
QString examine(const QString& path, ExportCallFFmpegMedia* media)
{
    if (ExportCallFFmpegProbe(path.toUtf8().toStdString(), std::string(), media))
        return QString();
    return ExportCallFFmpegOpensOtherFiles(media->format) ? nestedReason() : unreadableReason();
}

// Whether a written output holds what the conversion was to write: pictures
// for a video target made from a source with pictures, sound for a sound
// target or from a source without pictures. Read from the output's headers
// and first packets; nothing is decoded.
QString outputProblem(const QString& path, bool needPictures, bool needSound)
{
    ExportCallFFmpegWritten written; // an output that cannot be read holds nothing
    ExportCallFFmpegReadOutput(path.toUtf8().toStdString(), &written);
    if (needPictures && !written.hasVideo)
        return QObject::tr("The conversion wrote no pictures.");
    if (needSound && !written.hasAudio)
        return QObject::tr("The conversion wrote no sound.");
    return QString();
}

} // namespace

QString MediaConverterThread::partialPathFor(const QString& output)
{
    const QFileInfo info(output);
    const quint64 r = QRandomGenerator::global()->generate64() & 0xffffffffffffULL;
    return info.absolutePath() + QLatin1Char('/') + QLatin1String(kPartialPrefix)
           + QStringLiteral("%1").arg(r, 12, 16, QLatin1Char('0')) + QLatin1Char('.') + info.suffix();
}

int MediaConverterThread::removeLeftovers(const QString& folder)
{
    static const QRegularExpression pattern(QStringLiteral("^\\.reelkit-converting-[0-9a-f]{12}\\.[A-Za-z0-9]{0,8}$"));
    int removed = 0;
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (pattern.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
            ++removed;
    }
    return removed;
}

void MediaConverterThread::progressCallback(void* self, int percent)
{
    emit static_cast<MediaConverterThread*>(self)->emitConverterProgress(percent);
}

void MediaConverterThread::run()
{
    if (!m_converter) {
        finish(CONVERTER_RESULT_FAILED, EXPORT_FFMPEG_START_FAILED, tr("The conversion program could not be found."));
        return;
    }
    if (!m_ownsState) {
        // Started without start() of this class.
        if (!ConverterThreadState::GetInstance()->changeState(CONVERTER_STATE_IDLE, CONVERTER_STATE_CONVERTING)) {
            finish(CONVERTER_RESULT_FAILED, EXPORT_FFMPEG_BUSY, tr("Another conversion is running."));
            return;
        }
        m_ownsState = true;
    }
    const auto release = [this] {
        if (m_ownsState.exchange(false))
            ConverterThreadState::GetInstance()->setState(CONVERTER_STATE_IDLE);
    };

    // The profile of the output's extension and the code (the plain one of
    // the extension for a code no row of that extension has).
    const ConversionProfile* profile
        = ConversionProfiles::forTarget(QFileInfo(m_outPath).suffix(), static_cast<int>(m_formatCode));
    if (!profile) {
        release();
        finish(CONVERTER_RESULT_REFUSED, EXPORT_FFMPEG_UNKNOWN_FORMAT,
               tr("\"%1\" is not a format this program converts to.").arg(QFileInfo(m_outPath).suffix()));
        return;
    }
    ExportCallFFmpegMedia media;
    const QString refusal = examine(m_srcPath, &media);
    ConversionPlan plan;
    if (refusal.isEmpty())
        plan = ConversionProfiles::plan(*profile, media);
    if (!refusal.isEmpty() || plan.refused) {
        release();
        finish(CONVERTER_RESULT_REFUSED, EXPORT_FFMPEG_REFUSED_INPUT, refusal.isEmpty() ? plan.reason : refusal);
        return;
    }

    const double duration = m_duration > 0 ? m_duration : media.seconds;
    const QString partial = partialPathFor(m_outPath);
    const QByteArray src = m_srcPath.toUtf8();
    const QByteArray out = partial.toUtf8();
    char durationText[100] = {};
    char codeText[100] = {};
    std::snprintf(durationText, sizeof durationText, "%f", duration);
    std::snprintf(codeText, sizeof codeText, "%f", m_formatCode);

    m_converter->SetDuration(duration);
    m_converter->SetOutputFile(out.constData());
    m_converter->SetConversionArguments(plan.inputFormat, plan.options);
    m_converter->SetProgressCallback(&MediaConverterThread::progressCallback, this);
    const int status = m_stop ? int(EXPORT_FFMPEG_STOPPED) : m_converter->Convert(src.constData(), "0", durationText, codeText);
    m_converter->SetProgressCallback(nullptr, nullptr);

    tagConverterResult result = CONVERTER_RESULT_FAILED;
    QString error;
    QString finalPath;
    if (m_stop || status == EXPORT_FFMPEG_STOPPED) {
        result = CONVERTER_RESULT_CANCELLED;
    } else if (status != EXPORT_FFMPEG_OK) {
        error = QString::fromStdString(m_converter->GetErrorText());
        if (error.isEmpty())
            error = tr("The conversion failed (status %1).").arg(status);
    } else if (const QString problem = outputProblem(partial, !profile->audioOnly && media.hasVideo,
                                                     profile->audioOnly || !media.hasVideo);
               !problem.isEmpty()) {
        // Status 0 is not enough: "Output file is empty, nothing was encoded"
        // ends with 0 too.
        error = problem;
    } else if (!m_stop) {
        // Under the final name only now; never over a file that appeared there.
        // The wanted name, else "<base>(n).<ext>" for n up to 1000.
        const QFileInfo target(m_outPath);
        QString tried;
        finalPath = OwnedFile::moveToFreeName(partial, [&](int n) {
            if (n > 1000)
                return QString();
            tried = n == 0 ? m_outPath
                           : QStringLiteral("%1/%2(%3).%4").arg(target.absolutePath(), target.completeBaseName()).arg(n).arg(target.suffix());
            return tried;
        });
        if (finalPath.isEmpty()) {
            error = tr("The output could not be named %1: %2").arg(tried, QString::fromLocal8Bit(std::strerror(errno)));
        } else {
            m_outPath = finalPath;
            result = CONVERTER_RESULT_DONE;
        }
    } else {
        result = CONVERTER_RESULT_CANCELLED;
    }
    if (result != CONVERTER_RESULT_DONE)
        QFile::remove(partial);

    release();
    finish(result, status, error, result == CONVERTER_RESULT_DONE ? finalPath : QString());
}

void MediaConverterThread::finish(tagConverterResult result, int status, const QString& error, const QString& output)
{
    {
        QMutexLocker lock(&m_errorLock);
        m_errorText = error;
        m_completed = output;
    }
    m_exitStatus = status;
    m_result = result;
    if (result == CONVERTER_RESULT_FAILED || result == CONVERTER_RESULT_REFUSED)
        qWarning() << "converter:" << m_srcPath << "->" << m_outPath << (result == CONVERTER_RESULT_REFUSED ? "refused:" : "failed:") << error;
    emit emitConverterFinished(result, output);
}

int MediaConverterThread::GetConverterProgress()
{
    return m_converter ? m_converter->GetProgress() : 0;
}

void MediaConverterThread::PauseConverter()
{
    if (!m_converter || !m_ownsState)
        return;
    m_converter->Pause();
    ConverterThreadState::GetInstance()->changeState(CONVERTER_STATE_CONVERTING, CONVERTER_STATE_PAUSED);
}

void MediaConverterThread::ResumeConverter()
{
    if (!m_converter || !m_ownsState)
        return;
    m_converter->Resume();
    ConverterThreadState::GetInstance()->changeState(CONVERTER_STATE_PAUSED, CONVERTER_STATE_CONVERTING);
}

void MediaConverterThread::StopConverter()
{
    if (m_converter && isRunning()) {
        m_stop.requestStop();
        m_converter->Stop();
        if (!wait(kStopWaitMs))
            qWarning() << "converter: the conversion did not end within" << kStopWaitMs << "ms";
    }
    if (m_ownsState.exchange(false))
        ConverterThreadState::GetInstance()->setState(CONVERTER_STATE_IDLE);
}

tagConverterResult MediaConverterThread::GetResult() const
{
    return static_cast<tagConverterResult>(m_result.load());
}

int MediaConverterThread::GetExitStatus() const
{
    return m_exitStatus.load();
}

QString MediaConverterThread::GetErrorText() const
{
    QMutexLocker lock(&m_errorLock);
    return m_errorText;
}

QString MediaConverterThread::completedOutput() const
{
    QMutexLocker lock(&m_errorLock);
    return m_completed;
}
