#ifndef MOUSEIMAGEWIDGET_H
#define MOUSEIMAGEWIDGET_H

#include <QImage>
#include <QPixmap>
#include <QWidget>

// A row's clickable thumbnail: a background picture, the video's frame over
// it and a play-state mark (normal, hover, pressed) in the middle.
class MouseImageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MouseImageWidget(QWidget* parent = nullptr);
    ~MouseImageWidget() override;

    // Full paths of the background and of the four-frame mark; the frame is
    // borrowed (the caller keeps it alive and unchanged while it is shown).
    void setAllImage(QString background, QImage* frame, QString sprite);
    void setMAX(bool big);

    int imageState() const { return m_imageState; }
    bool isMax() const { return m_isMax; }
    // Where the frame and the mark are drawn at the current size.
    QRect frameRect() const;
    QRect markRect() const;

signals:
    void emitMouseRelease();

protected:
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void setState(int state);

    QPixmap m_backgroundPixmap;
    QImage* m_frameImage = nullptr;
    QPixmap m_spritePixmap;
    int m_imageState = 0;
    bool m_isMax = true;
};

#endif
