#ifndef CONVERTEDBAR_H
#define CONVERTEDBAR_H

#include <QImage>
#include <QMetaType>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QWidget>

struct MediaProbeResult;

namespace Ui {
class ConvertedBar;
}

// The mouse state of a converted row, which is also the frame of its background.
enum QConvertedMouseState {
    CONVERTED_MOUSE_NORMAL = 0,
    CONVERTED_MOUSE_HOVER = 1,
    CONVERTED_MOUSE_PRESSED = 2 // the page's current row
};
Q_DECLARE_METATYPE(QConvertedMouseState)

// One row of the Converted list: an output file of a conversion with its
// thumbnail (a click plays it), its name (editable, to rename the file), its
// information line and, while the pointer is over the row, the rename and
// delete buttons. Tall (98 px) or short (47 px).
//
// Duration, resolution and thumbnail are probed off the GUI thread and appear
// a moment after the row. The thumbnail and the rename button follow the
// file: a file deleted or restored outside the program shows at the row's
// next paint (the change itself is applied right after that paint).
class ConvertedBar : public QWidget
{
    Q_OBJECT
public:
    explicit ConvertedBar(QWidget* parent = nullptr);
    ~ConvertedBar() override;

    // Takes the file (once per row): name, size and type at once, the probe's
    // results when it answers.
    void SetVideoPath(QString path);
    void setBarHeightMAX(bool big);
    void setMouseState(QConvertedMouseState state);
    QString getVideoPath() const { return m_videoPath; }
    QString getVideoName() const { return m_videoName; }
    // Whether the file exists, checked now; the row follows the answer.
    bool getFilePathDidExist();
    // Thumbnail and rename button for a file that is there or gone.
    void setFileExistStatus(bool exists);

    QConvertedMouseState mouseState() const { return m_mouseState; }
    bool barHeightMax() const { return m_barMax; }
    bool probed() const { return m_probed; }
    const QImage& thumbnail() const { return m_videoImage; }
    // The largest thumbnail copy the row keeps: twice the tall frame.
    QSize thumbnailLimit() const { return m_thumbnailLimit; }
    Ui::ConvertedBar* form() const { return ui; }

signals:
    void emitMousePress();
    void emitshowTreeMenu();
    void emitDelete();
    void emitVideoPlay(QString path);

public slots:
    void OnBtnEdit();
    void ChangeName();
    void VideoStartPlay();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeByWidth();
    void probeDone(const MediaProbeResult& result);
    void followFile();

    Ui::ConvertedBar* ui;
    QString m_videoPath;
    QString m_videoName;
    QImage m_videoImage;
    QSize m_thumbnailLimit;
    bool m_barMax = true;
    QPixmap m_bigBackground;
    QPixmap m_smallBackground;
    QConvertedMouseState m_mouseState = CONVERTED_MOUSE_NORMAL;
    bool m_fileExist = false;
    bool m_statusApplied = false; // the file status has been shown once
    bool m_statusQueued = false;  // a paint asked for it to be shown again
    bool m_probed = false;
};

#endif
