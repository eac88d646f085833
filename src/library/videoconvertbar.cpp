/*
 * Shows one media file as a row and drives its conversion. pathChanged() takes the record's
 * ConversionJob into followJob(), and from then on the job's signals lead to applyState(), which
 * sets the controls from the job's state; the buttons only ask the job to pause, resume or cancel.
 * What is known about the file itself, its existence and its thumbnail, comes in separately
 * through applyFileStatus(). Both paths, and the signal of the shared converter state, set the
 * Convert button by one rule: the file exists and the converter is idle. Positions are worked out
 * in layoutChildren(), which reads m_barMax and the row's width.
 */
#include "videoconvertbar.h"
#include "ui_videoconvertbar.h"

#include "apppaths.h"
#include "csingleuserlog.h"
#include "downedvideoinfowidget.h"
#include "picturecache.h"
#include "mouseimagewidget.h"
#include "preferences.h"
#include "qimagebutton.h"
#include "qsliderctrl.h"
#include "retractlabel.h"

#include <QDebug>
#include <QEvent>

const QSize VideoConvertBar::kThumbnailSize(178, 138);

namespace {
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
    // Half of 178 by 138 is 89 by 69, the size of the big frame itself.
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

    // Close and Edit appear through showHoverButtons(), the conversion controls through
    // applyState().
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
    // The converter state is shared, so a conversion started from another row disables Convert
    // here too.
    connect(ConverterThreadState::GetInstance(), &ConverterThreadState::emitConverterStateChanged,
            this, &VideoConvertBar::OnConverterStateChanged);

    updateWidgetText();
    setFixedHeight(98);
    layoutChildren();
}

VideoConvertBar::~VideoConvertBar()
{
    // The job belongs to the record, which may outlive this row by a moment
    // (and stops a running conversion when it goes): nothing it sends from
    // now on reaches a half-gone row.
    if (m_job)
        m_job->disconnect(this);
    // This frees only the form object; the widgets it points to are children of the row and go
    // with it.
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
    // The record's conversion, also one that another row started.
    followJob(m_record->conversion());
    layoutChildren();
}

// The probe may have filled the record's thumbnail, while the icon was given no frame as long as
// there was none, so the icon has to be set again.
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
        // The icon keeps this address and reads the image at each paint, so the record's thumbnail
        // must stay in place while it is shown. An empty thumbnail is passed as no frame.
        ui->m_videoIconWidget->setAllImage(picture("/image/Video_icon.png"),
                                           m_record->thumbnail.isNull() ? nullptr : &m_record->thumbnail,
                                           picture("/image/PLAY_BTN_play.png"));
        ui->m_btnEdit->setEnabled(!m_record->isConverting());
        ui->m_btnConvert->setEnabled(idle);
    } else {
        ui->m_videoIconWidget->setAllImage(picture("/image/Video_icon.png"), nullptr,
                                           picture("/image/Video_Preview_Play_warning.png"));
        ui->m_btnEdit->setEnabled(false);
        ui->m_btnConvert->setEnabled(false);
    }
    // Runs the whole height change with the current mode, so that the icon's size and the layout
    // fit the pictures just set.
    setBarHeightMAX(m_barMax);
}

// ---------------------------------------------------------------------------
// Size and layout

void VideoConvertBar::setBarHeightMAX(bool big)
{
    // The mode is stored first because setFixedHeight() can lead to resizeEvent(), and the layout
    // done there reads it already.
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

// Places the children by hand from the row's width. Controls that replace each other share a
// place: Convert with Cancel, Pause with Continue. In a row 800 wide Convert stands at 590 and the
// progress bar ends at 550 in both modes, from 150 with a width of 400 or from 300 with a width of
// 250.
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
    // Uses the x set by the move just above, so the two must stay in this order. The lower bound
    // keeps a width on very narrow rows.
    ui->m_progressBar->resize(qMax(10, W - ui->m_progressBar->x() - 250), 14);
    ui->m_videoIconWidget->move(ui->m_videoIconWidget->x(), m_barMax ? 10 : 5);
    RetractLabel* name = ui->m_labVideoName;
    const int nameWidth = m_barMax ? W - 400 : 170;
    name->setGeometry(m_barMax ? 150 : 100, name->y(), qMax(20, nameWidth), name->height());
    showName(name);
    // Edit follows the end of the text, 10 pixels after it: the name starts at 150 or 100, the
    // offset is 160 or 110. The text width is therefore read after showName().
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
// Conversion: the record's ConversionJob holds its state; the row shows it.

QString VideoConvertBar::outputPathFor(const QString& folder, const QString& source, const QString& extension)
{
    return ConversionJob::outputPathFor(folder, source, extension);
}

ConversionJob::State VideoConvertBar::convertState() const
{
    return m_record->convertState();
}

QString VideoConvertBar::outputPath() const
{
    return m_job ? m_job->outputPath() : QString();
}

// A reason counts only in the idle state, so one the job might hold while converting, paused or
// done is not shown.
QString VideoConvertBar::failureText() const
{
    if (!m_job || m_job->state() != ConversionJob::Idle || m_job->failureText().isEmpty())
        return QString();
    return tr("Conversion failed: %1").arg(m_job->failureText());
}

// Makes job the only one this row listens to. The same job again returns early, because a second
// set of connections would announce each finished file twice. A null job is allowed and leaves the
// row with nothing to follow.
void VideoConvertBar::followJob(ConversionJob* job)
{
    if (m_job == job)
        return;
    if (m_job)
        m_job->disconnect(this);
    m_job = job;
    if (m_job) {
        connect(m_job, &ConversionJob::stateChanged, this, &VideoConvertBar::applyState);
        connect(m_job, &ConversionJob::progressChanged, this, &VideoConvertBar::UpdataTime);
        connect(m_job, &ConversionJob::converted, this, &VideoConvertBar::emitConvertedVideo);
        // A start refused from idle has to show its reason even if the state stays idle.
        connect(m_job, &ConversionJob::failed, this, &VideoConvertBar::applyState);
    }
    // The new job may be running or done already, and no signal would come to tell that.
    applyState();
}

void VideoConvertBar::StartToConvertVideo(QString key)
{
    if (m_record->isConverting())
        return; // this file converts already
    // Connects before the start, so that whatever start() signals at once reaches the row; it also
    // sets m_job, which is null in a row that has followed no job yet.
    followJob(m_record->conversion());
    const QString folder = Preferences::Instance()->GetUserPreferences(KEY_CONVERTER_PATH).toString();
    m_job->start(m_record->path, key, folder); // a refusal comes back through failed()
}

void VideoConvertBar::UpdataTime()
{
    // A progress signal that comes after the end must not overwrite the 0 or 100 set by
    // applyState().
    if (m_job && m_record->isConverting())
        ui->m_progressBar->setValue(m_job->progress());
}

void VideoConvertBar::OnPauseConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_PAUSE_CONVERT, false, 0, nullptr);
    if (m_job)
        m_job->pause();
}

void VideoConvertBar::OnContinueConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_CONTINUE_CONVERT, false, 0, nullptr);
    if (m_job)
        m_job->resume();
}

void VideoConvertBar::OnCancelConvert()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_CANCEL_CONVERT, false, 0, nullptr);
    ui->m_progressBar->setValue(0);
    if (m_job)
        m_job->cancel();
}

// Sets the controls from the job's present state, not from what changed, so it can be called at
// any time and repeatedly. Paused at 40, for example, hides the information line and shows the bar
// at 40 with Cancel and Continue; Done brings back Convert and adds the done mark.
void VideoConvertBar::applyState()
{
    const ConversionJob::State s = convertState();
    const bool running = s == ConversionJob::Converting || s == ConversionJob::Paused;
    ui->m_infoWidget->setVisible(!running);
    ui->m_progressBar->setVisible(running);
    ui->m_progressBar->setValue(running && m_job ? m_job->progress() : s == ConversionJob::Done ? 100 : 0);
    ui->m_btnConvert->setVisible(!running);
    ui->m_btnStop->setVisible(running);
    ui->m_btnPause->setVisible(s == ConversionJob::Converting);
    ui->m_btnPaly->setVisible(s == ConversionJob::Paused);
    ui->m_labSucessImage->setVisible(s == ConversionJob::Done);
    ui->m_btnEdit->setEnabled(!running && m_fileExist);
    // The arrow text while converting; the reason while idle after a failure.
    const QString failure = failureText();
    if (running) {
        const QString& path = m_record->path;
        // For clip.webm converted to mp4 this reads "webm --> mp4".
        ui->m_labelFormatTo->setText(QStringLiteral("%1 --> %2").arg(path.mid(path.lastIndexOf(QLatin1Char('.')) + 1),
                                                                     m_job ? m_job->extension() : QString()));
        ui->m_labelFormatTo->setToolTip(QString());
        ui->m_labelFormatTo->show();
    } else if (!failure.isEmpty()) {
        // One line under the information line; the whole reason as tooltip.
        QLabel* label = ui->m_labelFormatTo;
        // The width is set before the text is shortened, since the shortening measures against it.
        // A row 800 wide gives 430 pixels, and the label gets at least 151.
        label->resize(qMax(151, width() - 150 - 220), label->height());
        const QString firstLine = failure.section(QLatin1Char('\n'), 0, 0).simplified();
        label->setText(label->fontMetrics().elidedText(firstLine, Qt::ElideRight, label->width()));
        label->setToolTip(failure);
        label->show();
    } else {
        ui->m_labelFormatTo->hide();
    }
    // The whole row carries the reason as well; an empty text removes the tooltip of an earlier
    // failure.
    setToolTip(failure);
    ui->m_btnConvert->setEnabled(m_fileExist && ConverterThreadState::GetInstance()->GetThreadState() == CONVERTER_STATE_IDLE);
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
    // Only asks for the removal: neither the file nor a running conversion is touched here, that
    // is left to whoever handles the signal.
    emit emitDelete();
}

void VideoConvertBar::OnBtnEdit()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_RENAME, false, 0, nullptr);
    // The typed name comes back through emitChangeName to ChangeName().
    ui->m_labVideoName->setCanEditText(true);
}

void VideoConvertBar::ChangeName()
{
    const QString newName = ui->m_labVideoName->getName();
    // Never under a running conversion, never over another file.
    if (m_record->isConverting() || !renameTo(newName)) {
        qWarning().noquote() << "rename refused:" << m_record->path << "->" << newName;
        // The label still holds the refused text, so it gets the record's name back. The layout
        // follows because Edit stands at the end of the text.
        ui->m_labVideoName->setTextEx(m_record->name);
        layoutChildren();
    }
}
