#ifndef QPREVIEWIMAGECTRL_H
#define QPREVIEWIMAGECTRL_H

#include <QPixmap>
#include <QTimer>
#include <QWidget>

class QMovie;

// How the preview places its picture.
enum tagPreviewImageStyle {
    PREVIEW_STYLE_NATURAL = 0, // the widget takes the picture's size
    PREVIEW_STYLE_FIT = 1,     // inside the widget, proportions kept, centred
    PREVIEW_STYLE_STRETCH = 2  // over the whole widget (so is any other value)
};

// A picture preview that also plays animated GIF files.
class QPreviewImageCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit QPreviewImageCtrl(QWidget* parent = nullptr);
    ~QPreviewImageCtrl() override;

    // Shows the file; nothing happens when it is the file already shown.
    void SetImage(QString path);
    // Whether the file begins as a GIF ("GIF87a" or "GIF89a").
    static bool isDynamic(QString path);
    // Loads the first frame of the file; false when nothing could be read.
    bool LoadPreviewImage(QString path);
    void SetShowStyle(tagPreviewImageStyle style);
    void SetEnableDynamic(bool enable);
    // Whether a picture with a size is loaded.
    bool GetEffective();
    // Where the picture goes; an empty rectangle when it has no size (fit
    // style). The natural style first gives the widget the frame's size.
    void GetDrawRect(QRect& rect);

    QString imagePath() const { return m_path; }
    bool isAnimated() const { return m_animated; }
    bool isAnimating() const { return m_timer.isActive(); }
    int currentFrameNumber() const;
    QPixmap currentFrame() const { return m_frame; }
    // Rounds of loading done so far (a repeated SetImage does not load).
    int loadCount() const { return m_loads; }

protected:
    void paintEvent(QPaintEvent* e) override;

private slots:
    void OnTimer();

private:
    // The natural style: the widget takes the frame's size.
    void followFrameSize();
    // GetDrawRect() for the current size.
    QRect drawRect() const;

    QPixmap m_frame;
    QString m_path;
    QTimer m_timer;
    bool m_animated = false;
    int m_style = PREVIEW_STYLE_NATURAL;
    QMovie* m_movie = nullptr;
    bool m_allowAnimation = true;
    int m_loads = 0;
};

#endif
