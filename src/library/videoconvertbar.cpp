#include "videoconvertbar.h"
#include "ui_videoconvertbar.h"

#include "apppaths.h"
#include "csingleuserlog.h"
#include "downedvideoinfowidget.h"
#include "formatcatalogue.h"
#include "picturecache.h"
#include "mediaclock.h"
#include "mediaprobe.h"
#include "medialistfile.h"
#include "mouseimagewidget.h"
#include "preferences.h"
#include "qimagebutton.h"
#include "qovanutil.h"
#include "qsliderctrl.h"
#include "retractlabel.h"

#include <QDebug>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

const QSize VideoConvertBar::kThumbnailSize(178, 138);

namespace {
const char kMaker[] = "Lumenforge";

QString picture(const char* relative)
{
    return AppPaths::resource(QLatin1String(relative));
}
} // namespace

VideoConvertBar::VideoConvertBar(QWidget* parent)
    : LibraryRow(LibraryModel::Downloaded, parent)
    , ui(new Ui::VideoConvertBar)
{
    ui->setupUi(this);
    qRegisterMetaType<QConvertMouseState>("QConvertMouseState");
    attach(ui->m_infoWidget, ui->m_videoIconWidget, kThumbnailSize / 2);

    ui->m_btnClose->setBtnImage(picture("/image/Close_btn.png"));
    ui->m_btnEdit->setBtnImage(picture("/image/BTN_T.png"));
    ui->m_btnConvert->setBtnImage(picture("/image/button_rounded.png"));
    ui->m_btnStop->setBtnImage(picture("/image/button_rounded_orange.png"));
    ui->m_btnPause->setBtnImage(picture("/image/1Stop_BTN.png"));
    ui->m_btnPaly->setBtnImage(picture("/image/1Play_BTN.png"));
    ui->m_labSucessImage->setPixmap(PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/sure_icon.png"))));
    ui->m_labSucessImage->setFixedSize(21, 21);
    ui->m_btnEdit->setFixedSize(22, 22);
    ui->m_progressBar->setBottomImage(picture("/image/line_else.png"));
    ui->m_progressBar->setTopImage(picture("/image/line_contacts.png"));
    ui->m_progressBar->setCircle(true);
    ui->m_progressBar->setCircleLenght(7);
    ui->m_progressBar->setEnabledPull(false);
    ui->m_progressBar->setShowValue(true);
    ui->m_progressBar->setBtnHide();
    ui->m_progressBar->setFixedHeight(14);
    ui->m_videoIconWidget->setAllImage(picture("/image/Video_icon.png"), nullptr, picture("/image/PLAY_BTN_play.png"));

    ui->m_btnClose->hide();
    ui->m_btnEdit->hide();
    ui->m_btnStop->hide();
    ui->m_btnPause->hide();
    ui->m_btnPaly->hide();
    ui->m_labSucessImage->hide();
    ui->m_progressBar->hide();
    ui->m_labelFormatTo->hide();
    ui->m_infoWidget->setHiddenTop(false);

    connect(ui->m_btnClose, &QPushButton::clicked, this, &VideoConvertBar::OnBtnDelete);
    connect(ui->m_btnConvert, &QPushButton::clicked, this, &VideoConvertBar::emitConvert);
    connect(ui->m_btnEdit, &QPushButton::clicked, this, &VideoConvertBar::OnBtnEdit);
    connect(ui->m_labVideoName, &RetractLabel::emitChangeName, this, &VideoConvertBar::ChangeName);
    connect(ui->m_videoIconWidget, &MouseImageWidget::emitMouseRelease, this, &VideoConvertBar::VideoStartPlay);
    connect(ui->m_btnStop, &QPushButton::clicked, this, &VideoConvertBar::OnCancelConvert);
    connect(ui->m_btnPause, &QPushButton::clicked, this, &VideoConvertBar::OnPauseConvert);
    connect(ui->m_btnPaly, &QPushButton::clicked, this, &VideoConvertBar::OnContinueConvert);
    connect(ConverterThreadState::GetInstance(), &ConverterThreadState::emitConverterStateChanged,
            this, &VideoConvertBar::OnConverterStateChanged);

    updateWidgetText();
    setFixedHeight(98);
    layoutChildren();
}

VideoConvertBar::~VideoConvertBar()
{
    if (m_job) {
        // Stopped here, while the row still stands: nothing it sends reaches a half-gone row.
        m_job->disconnect(this);
        delete m_job;
        m_job = nullptr;
    }
    delete ui;
}

void VideoConvertBar::updateWidgetText()
{
    ui->m_btnConvert->setBtnText(tr("Convert"));
    ui->m_btnStop->setBtnText(tr("Cancel"));
}

void VideoConvertBar::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        updateWidgetText();
    QWidget::changeEvent(e);
}

// ---------------------------------------------------------------------------
// The file

void VideoConvertBar::setVideoPath(QString path)
{
    // Kept exactly as listed: the list file knows the row by this path.
    takePath(path, m_record->url);
}

void VideoConvertBar::pathChanged()
{
    m_FilePath = m_record->path;
    layoutChildren();
}

void VideoConvertBar::probeShown()
{
    m_statusApplied = false;
    applyFileStatus();
}

void VideoConvertBar::showFileStatus(bool)
{
    applyFileStatus();
}

void VideoConvertBar::applyFileStatus()
{
    m_statusQueued = false;
    m_statusApplied = true;
    const bool idle = ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE;
    if (m_fileExist) {
        ui->m_videoIconWidget->setAllImage(picture("/image/Video_icon.png"),
                                           m_record->thumbnail.isNull() ? nullptr : &m_record->thumbnail,
                                           picture("/image/PLAY_BTN_play.png"));
        ui->m_btnEdit->setEnabled(m_convertState == 0 || m_convertState == 3);
        ui->m_btnConvert->setEnabled(idle);
    } else {
        ui->m_videoIconWidget->setAllImage(picture("/image/Video_icon.png"), nullptr,
                                           picture("/image/Video_Preview_Play_warning.png"));
        ui->m_btnEdit->setEnabled(false);
        ui->m_btnConvert->setEnabled(false);
    }
    setBarHeightMAX(m_barMax);
}

// ---------------------------------------------------------------------------
// Size and layout

void VideoConvertBar::setBarHeightMAX(bool big)
{
    m_barMax = big;
    setFixedHeight(big ? 98 : 47);
    ui->m_infoWidget->setHiddenTop(!big);
    ui->m_videoIconWidget->setMAX(big);
    layoutChildren();
    update();
}

void VideoConvertBar::resizeEvent(QResizeEvent* e)
{
    layoutChildren();
    QWidget::resizeEvent(e);
}

void VideoConvertBar::layoutChildren()
{
    const int W = width();
    const int y = m_barMax ? 40 : 12;
    ui->m_btnClose->move(W - ui->m_btnClose->width() - 15, 7);
    ui->m_btnConvert->move(W - 210, y);
    ui->m_btnStop->move(W - 210, y);
    ui->m_btnPause->move(W - 80, y);
    ui->m_btnPaly->move(W - 80, y);
    ui->m_labSucessImage->move(W - 120, y);
    ui->m_infoWidget->move(m_barMax ? QPoint(150, 37) : QPoint(300, 8));
    ui->m_progressBar->move(m_barMax ? QPoint(150, 47) : QPoint(300, 17));
    ui->m_progressBar->resize(qMax(10, W - ui->m_progressBar->x() - 250), 14);
    ui->m_videoIconWidget->move(ui->m_videoIconWidget->x(), m_barMax ? 10 : 5);
    RetractLabel* name = ui->m_labVideoName;
    const int nameWidth = m_barMax ? W - 400 : 170;
    name->setGeometry(m_barMax ? 150 : 100, name->y(), qMax(20, nameWidth), name->height());
    showName(name);
    ui->m_btnEdit->move(qMax(0, name->getTextWidth()) + (m_barMax ? 160 : 110), ui->m_btnEdit->y());
}

void VideoConvertBar::setMouseState(QConvertMouseState state)
{
    m_mouseFrame = state;
    update();
}

void VideoConvertBar::showHoverButtons(bool show)
{
    ui->m_btnClose->setVisible(show);
    ui->m_btnEdit->setVisible(show);
}

void VideoConvertBar::VideoStartPlay()
{
    playFile();
}

// ---------------------------------------------------------------------------
// Conversion

QString VideoConvertBar::outputPathFor(const QString& folder, const QString& source, const QString& extension)
{
    return ConversionJob::outputPathFor(folder, source, extension);
}

void VideoConvertBar::failConversion(const QString& why)
{
    m_failureText = tr("Conversion failed: %1").arg(why);
    m_convertState = 0;
    m_convertFinished = true;
    ui->m_progressBar->setValue(0);
    applyState();
}

void VideoConvertBar::StartToConvertVideo(QString key)
{
    if (m_convertState == 1 || m_convertState == 2)
        return; // this row converts already
    if (!m_job) {
        m_job = new ConversionJob(this);
        connect(m_job, &ConversionJob::progressChanged, this, &VideoConvertBar::UpdataTime);
        connect(m_job, &ConversionJob::converted, this, &VideoConvertBar::conversionEnded);
        connect(m_job, &ConversionJob::failed, this, &VideoConvertBar::failConversion);
    }
    const QString folder = Preferences::Instance()->GetUserPreferences(KEY_CONVERTER_PATH).toString();
    m_failureText.clear();
    if (!m_job->start(m_FilePath, key, folder))
        return; // failed() has shown why
    m_convertFinished = false;
    m_outputPath = m_job->outputPath();
    ui->m_progressBar->setValue(0);
    ui->m_progressBar->show();
    const int dot = m_FilePath.lastIndexOf(QLatin1Char('.'));
    ui->m_labelFormatTo->setText(QStringLiteral("%1 --> %2").arg(m_FilePath.mid(dot + 1), m_job->extension()));
    m_convertState = 1;
    applyState();
}

void VideoConvertBar::UpdataTime()
{
    if (m_job && !m_convertFinished)
        ui->m_progressBar->setValue(m_job->progress());
}

void VideoConvertBar::conversionEnded(const QString& outputPath)
{
    if (m_convertFinished || !(m_convertState == 1 || m_convertState == 2))
        return;
    m_convertFinished = true;
    m_outputPath = outputPath;
    ui->m_progressBar->setValue(100);
    m_convertState = 3;
    applyState();
    emit emitConvertedVideo(m_outputPath);
}

void VideoConvertBar::OnPauseConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PAUSE_CONVERT, false, 0, nullptr);
    if (m_convertState != 1)
        return;
    if (m_job)
        m_job->pause();
    m_convertState = 2;
    applyState();
}

void VideoConvertBar::OnContinueConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_CONTINUE_CONVERT, false, 0, nullptr);
    if (m_convertState != 2)
        return;
    if (m_job)
        m_job->resume();
    m_convertState = 1;
    applyState();
}

void VideoConvertBar::OnCancelConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_CANCEL_CONVERT, false, 0, nullptr);
    ui->m_progressBar->setValue(0);
    if (m_job) {
        m_convertFinished = true;
        m_job->cancel();
    }
    m_convertState = 0;
    applyState();
}

void VideoConvertBar::applyState()
{
    const int s = m_convertState;
    const bool running = s == 1 || s == 2;
    ui->m_infoWidget->setVisible(!running);
    ui->m_progressBar->setVisible(running);
    ui->m_btnConvert->setVisible(!running);
    ui->m_btnStop->setVisible(running);
    ui->m_btnPause->setVisible(s == 1);
    ui->m_btnPaly->setVisible(s == 2);
    ui->m_labSucessImage->setVisible(s == 3);
    ui->m_btnEdit->setEnabled(!running && m_fileExist);
    // The arrow text while converting; the reason while idle after a failure.
    if (running) {
        ui->m_labelFormatTo->setToolTip(QString());
        ui->m_labelFormatTo->show();
    } else if (s == 0 && !m_failureText.isEmpty()) {
        // One line under the information line; the whole reason as tooltip.
        QLabel* label = ui->m_labelFormatTo;
        label->resize(qMax(151, width() - 150 - 220), label->height());
        const QString firstLine = m_failureText.section(QLatin1Char('\n'), 0, 0).simplified();
        label->setText(label->fontMetrics().elidedText(firstLine, Qt::ElideRight, label->width()));
        label->setToolTip(m_failureText);
        label->show();
    } else {
        ui->m_labelFormatTo->hide();
    }
    setToolTip(s == 0 ? m_failureText : QString());
    ui->m_btnConvert->setEnabled(m_fileExist && ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE);
    m_record->convertState = s; // the record follows the conversion
}

void VideoConvertBar::OnConverterStateChanged(tagConverterThreadState state)
{
    ui->m_btnConvert->setEnabled(m_fileExist && state == CONVERTER_STATE_IDLE);
}

// ---------------------------------------------------------------------------
// Delete and rename

void VideoConvertBar::OnBtnDelete()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_CANCEL_CONVERT, false, 0, nullptr);
    emit emitDelete();
}

void VideoConvertBar::OnBtnEdit()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_RENAME, false, 0, nullptr);
    ui->m_labVideoName->setCanEditText(true);
}

void VideoConvertBar::ChangeName()
{
    const QString newName = ui->m_labVideoName->getName();
    // Never under a running conversion, never over another file.
    if (m_convertState == 1 || m_convertState == 2 || !renameTo(newName)) {
        qWarning().noquote() << "rename refused:" << m_FilePath << "->" << newName;
        ui->m_labVideoName->setTextEx(m_record->name);
        layoutChildren();
    }
}
