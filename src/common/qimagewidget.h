#ifndef QIMAGEWIDGET_H
#define QIMAGEWIDGET_H

#include <QImage>
#include <QWidget>

// A plain panel that paints one picture stretched over itself.
class QImageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QImageWidget(QWidget* parent = nullptr);
    ~QImageWidget() override;

    // Loads the picture; with fixedSize the panel takes the picture's size.
    // False, and no size changed, when the picture cannot be read.
    bool SetImageBackgroud(QString path, bool fixedSize = true);
    void SetGrabEnable(bool enable);
    bool GetGrabEnable();
    void SatrtMovie();
    void StopMovie();

    // The folder of the running executable with a separator at its end.
    static QString GetApplicationPath();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QImage m_image;
    bool m_grabArmed = false;
    bool m_grabEnabled = false;

    static QString s_strAppPath;
};

#endif
