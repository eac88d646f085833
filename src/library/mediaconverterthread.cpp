#include "mediaconverterthread.h"

#include "apppaths.h"
#include "ffmpeg_cmd_ext.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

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
    m_stopRequested = false;
    {
        QMutexLocker lock(&m_errorLock);
        m_errorText.clear();
    }
    // Taken here, before the thread runs: from now on no other conversion can
    // begin, and a pause that comes before run() keeps the state paused.
    if (m_converter && !m_ownsState
        && ConverterThreadState::GetInstance()->changeState(CONVERTER_STATE_IDLE, CONVERTER_STATE_CONVERTING))
        m_ownsState = true;
    QThread::start(priority);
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

    const QByteArray src = m_srcPath.toUtf8();
    const QByteArray out = m_outPath.toUtf8();
    char durationText[100] = {};
    char codeText[100] = {};
    std::snprintf(durationText, sizeof durationText, "%f", m_duration);
    std::snprintf(codeText, sizeof codeText, "%f", m_formatCode);

    m_converter->SetDuration(m_duration);
    m_converter->SetOutputFile(out.constData());
    const int status = m_converter->Convert(src.constData(), "0", durationText, codeText);

    tagConverterResult result;
    QString error;
    if (m_stopRequested || status == EXPORT_FFMPEG_STOPPED) {
        // A cancel keeps nothing, not even an output that was just completed.
        if (status == EXPORT_FFMPEG_OK)
            QFile::remove(m_outPath);
        result = CONVERTER_RESULT_CANCELLED;
    } else if (status == EXPORT_FFMPEG_OK) {
        const QFileInfo info(m_outPath);
        if (info.isFile() && info.size() > 0) {
            result = CONVERTER_RESULT_DONE;
        } else {
            QFile::remove(m_outPath);
            result = CONVERTER_RESULT_FAILED;
            error = tr("The conversion produced no output.");
        }
    } else {
        result = CONVERTER_RESULT_FAILED;
        error = QString::fromStdString(m_converter->GetErrorText());
        if (error.isEmpty())
            error = tr("The conversion failed (status %1).").arg(status);
    }

    if (m_ownsState.exchange(false))
        ConverterThreadState::GetInstance()->setState(CONVERTER_STATE_IDLE);
    finish(result, status, error);
}

void MediaConverterThread::finish(tagConverterResult result, int status, const QString& error)
{
    {
        QMutexLocker lock(&m_errorLock);
        m_errorText = error;
    }
    m_exitStatus = status;
    m_result = result;
    if (result == CONVERTER_RESULT_FAILED)
        qWarning() << "converter:" << m_srcPath << "->" << m_outPath << "failed:" << error;
    emit emitConverterFinished(result);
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
        m_stopRequested = true;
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
