#include "bootwidget.h"

#include "apppaths.h"
#include "qmessagedlg.h"

#include <QFile>
#include <QLabel>
#include <QMovie>
#include <QTimer>

BootWidget::BootWidget(QWidget* parent)
    : QImageDialog(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);

    const QString background = AppPaths::resource(QStringLiteral("/image/start_bg.png"));
    if (!SetImageBackgroud(background)) {
        if (!writeLog(tr("set image backgroud failed! the path is:%1").arg(background)))
            ShowMessage(tr("Open Log.txt failed!"), QString(), 0);
    }

    const QString animation = AppPaths::resource(QStringLiteral("/image/start_bar.gif"));
    m_movie = new QMovie(animation);
    if (!m_movie->isValid()) {
        if (!writeLog(tr("set movie failed! the path is:%1").arg(animation)))
            ShowMessage(tr("Open Log.txt failed!"), QString(), 0);
    }

    m_movieLabel = new QLabel(this);
    m_movieLabel->setMovie(m_movie);
    m_movie->start();
    m_movieLabel->move(108, 390);
    if (m_movie->isValid())
        m_movieLabel->resize(m_movie->frameRect().size());

    m_closeTimer = new QTimer(this);
    connect(m_closeTimer, SIGNAL(timeout()), this, SLOT(TimeOut()));
    // Precise: a coarse timer of 5 s may fire anywhere from 4.75 s to 5.25 s.
    m_closeTimer->setTimerType(Qt::PreciseTimer);
    m_closeTimer->start(5000);
    // The animation ends with the splash, however it ends (time-out, Escape):
    // a running one would wake the program every frame for the whole run.
    connect(this, &QDialog::finished, m_movie, &QMovie::stop);

    setCanGrad(false);
}

BootWidget::~BootWidget()
{
    m_movie->stop();
    delete m_movieLabel;
    delete m_movie;
    delete m_closeTimer;
}

QString BootWidget::logFilePath()
{
    return AppPaths::dataFile(AppPaths::DataFile::StartupLog);
}

bool BootWidget::writeLog(const QString& line)
{
    QFile log(logFilePath());
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // UTF-8, so that a path outside Latin-1 stays readable.
    const bool ok = log.write(line.toUtf8()) >= 0;
    log.close();
    return ok;
}

void BootWidget::TimeOut()
{
    m_closeTimer->stop();
    m_movie->stop();
    close();
}

void BootWidget::paintEvent(QPaintEvent* event)
{
    QImageDialog::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

void BootWidget::hideEvent(QHideEvent* event)
{
    m_movie->stop();
    m_closeTimer->stop();
    QImageDialog::hideEvent(event);
}
