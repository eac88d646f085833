#ifndef VIDEOCONVERTBAR_H
#define VIDEOCONVERTBAR_H

#include "conversionjob.h"
#include "libraryrow.h"
#include "mediaconverterthread.h"

#include <QMetaType>
#include <QString>
#include <QWidget>

namespace Ui {
class VideoConvertBar;
}

// The mouse state of a row, which is also the frame of its background.
enum QConvertMouseState {
    CONVERT_MOUSE_NORMAL = 0,
    CONVERT_MOUSE_HOVER = 1,
    CONVERT_MOUSE_PRESSED = 2 // the selected row
};
Q_DECLARE_METATYPE(QConvertMouseState)

// One row of the Downloaded list: a media file with its thumbnail, its name
// (editable, to rename the file), its information line and the controls of
// one conversion (Convert, Cancel, Pause, Continue, progress, done mark).
//
// The conversion is the record's ConversionJob (LibraryRecord::conversion()):
// its state (idle, converting, paused, done) is the row's, and the row
// follows its signals as VideoProgressBar follows its DownloadTask. A
// conversion that fails ends in idle with the reason shown under the
// information line; only a finished conversion with a non-empty output file
// is announced (emitConvertedVideo), exactly once.
//
// The duration, resolution and thumbnail are probed off the GUI thread: they
// appear a moment after the row.
class VideoConvertBar : public LibraryRow
{
    Q_OBJECT
public:
    // The largest thumbnail copy a row keeps: twice the big frame (on a
    // screen of twice the density; the frame itself on others).
    static const QSize kThumbnailSize;

    explicit VideoConvertBar(QWidget* parent = nullptr);
    ~VideoConvertBar() override;

    void setVideoPath(QString path);
    // Path, address and name live in the row's record (LibraryRecord).
    void setURL(QString url) { m_record->url = url; }
    QString getURL() const { return m_record->url; }
    QString getVideoPath() const { return m_record->path; }
    QString getVideoName() const { return m_record->name; }
    void setBarHeightMAX(bool big) override;
    void setMouseState(QConvertMouseState state);
    QConvertMouseState mouseState() const { return QConvertMouseState(m_mouseFrame); }
    void StartToConvertVideo(QString key);

    // The record's conversion state.
    ConversionJob::State convertState() const;
    // The output of the current or last conversion.
    QString outputPath() const;
    // Why the last conversion failed, as the row shows it (empty unless it did).
    QString failureText() const;
    Ui::VideoConvertBar* form() const { return ui; }
    // The thread of the current or last conversion (the job holds it).
    MediaConverterThread* converterThread() const { return m_job ? m_job->thread() : nullptr; }
    // The conversion this row shows (the record's).
    ConversionJob* conversionJob() const { return m_job; }

    // The output path for a conversion of source into the folder with the
    // extension (ConversionJob::outputPathFor).
    static QString outputPathFor(const QString& folder, const QString& source, const QString& extension);

signals:
    void emitConvert();
    void emitConvertedVideo(QString filePath);

public slots:
    void OnBtnEdit();
    void OnBtnDelete();
    void ChangeName();
    void VideoStartPlay();
    void OnCancelConvert();
    void OnPauseConvert();
    void OnContinueConvert();
    void UpdataTime();
    void OnConverterStateChanged(tagConverterThreadState state);

protected:
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showFileStatus(bool exists) override;
    void probeShown() override;
    void showHoverButtons(bool show) override;
    void pathChanged() override;

private:
    void updateWidgetText();
    void layoutChildren();
    void applyState();
    void applyFileStatus();
    // Shows this job (the record's) and follows its signals from now on.
    void followJob(ConversionJob* job);

    Ui::VideoConvertBar* ui;
    // The record's job this row follows (not owned).
    ConversionJob* m_job = nullptr;
};

#endif
