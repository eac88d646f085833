#ifndef VIDEOCONVERTBAR_H
#define VIDEOCONVERTBAR_H

#include "conversionjob.h"
#include "mediaconverterthread.h"

#include <QImage>
#include <QMetaType>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QTimer;
struct MediaProbeResult;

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
// Conversion states: 0 idle, 1 converting, 2 paused, 3 done. A conversion
// that fails ends in idle with the reason shown under the information line;
// only a finished conversion with a non-empty output file is announced
// (emitConvertedVideo), exactly once.
//
// The duration, resolution and thumbnail are probed off the GUI thread: they
// appear a moment after the row.
class VideoConvertBar : public QWidget
{
    Q_OBJECT
public:
    // Size of the thumbnail copy kept by a row: twice the big frame.
    static const QSize kThumbnailSize;

    explicit VideoConvertBar(QWidget* parent = nullptr);
    ~VideoConvertBar() override;

    void setVideoPath(QString path);
    void setURL(QString url) { m_url = url; }
    QString getURL() const { return m_url; }
    QString getVideoPath() const { return m_FilePath; }
    QString getVideoName() const { return m_videoName; }
    void setBarHeightMAX(bool big);
    bool barHeightMax() const { return m_barMax; }
    void setMouseState(QConvertMouseState state);
    QConvertMouseState mouseState() const { return m_mouseState; }
    // Whether the file exists, checked now; the row follows the answer.
    bool getFilePathDidExist();
    void StartToConvertVideo(QString key);

    int convertState() const { return m_convertState; }
    QString outputPath() const { return m_outputPath; }
    QString failureText() const { return m_failureText; }
    bool probed() const { return m_probed; }
    const QImage& thumbnail() const { return m_videoImage; }
    Ui::VideoConvertBar* form() const { return ui; }
    // The thread of the current or last conversion (the job holds it).
    MediaConverterThread* converterThread() const { return m_job ? m_job->thread() : nullptr; }
    // The conversion this row shows (made at the first start).
    ConversionJob* conversionJob() const { return m_job; }

    // The output path for a conversion of source into the folder with the
    // extension (ConversionJob::outputPathFor).
    static QString outputPathFor(const QString& folder, const QString& source, const QString& extension);

signals:
    void emitMousePress();
    void emitshowTreeMenu();
    void emitDelete();
    void emitConvert();
    void emitVideoPlay(QString path);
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
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void updateWidgetText();
    void layoutChildren();
    void applyState();
    void applyFileStatus();
    void probeDone(const MediaProbeResult& result);
    void conversionEnded(const QString& outputPath);
    void failConversion(const QString& why);

    Ui::VideoConvertBar* ui;
    bool m_barMax = true;
    QPixmap m_bigBackground;
    QPixmap m_smallBackground;
    QString m_FilePath;
    QString m_videoName;
    QString m_outputPath;
    QConvertMouseState m_mouseState = CONVERT_MOUSE_NORMAL;
    int m_convertState = 0;
    QString m_url;
    ConversionJob* m_job = nullptr; // the conversion (progress and its end are pushed; no poll)
    QImage m_videoImage;
    bool m_convertFinished = false;
    bool m_fileExist = true;
    bool m_statusApplied = false;
    bool m_statusQueued = false;
    bool m_probed = false;
    quint64 m_durationUs = 0;
    QString m_failureText;
};

#endif
