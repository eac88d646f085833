#ifndef QSLIDERCTRL_H
#define QSLIDERCTRL_H

#include <QImage>
#include <QPair>
#include <QPixmap>
#include <QPushButton>
#include <QRect>
#include <QVector>
#include <QWidget>

// The slider's knob: a button painted from a sprite of four frames (normal,
// hover, pressed, disabled). Made by the slider only.
class QSliderCtrlBtn : public QPushButton
{
    Q_OBJECT
public:
    explicit QSliderCtrlBtn(QWidget* parent = nullptr);
    ~QSliderCtrlBtn() override;

    // Loads the sprite and takes the size of one frame; false (nothing
    // changed) when the picture cannot be read.
    bool setBtnImage(QString path);
    void setStatePress();
    void setStateNormal();
    bool getMove();
    int state() const { return m_state; }

signals:
    // Every move while the knob is pressed; x is where in the knob it was grabbed.
    void mouseMove(QMouseEvent* e, int x);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int m_grabOffset = 0;
    QImage m_image;
    int m_state = 0;
};

// A horizontal bar built from pictures: a track, a fill from the left end up
// to the value (optionally with rounded caps cut from the pictures' ends), an
// optional knob and an optional percentage text. Serves as progress bar, seek
// bar and volume slider.
//
// The value maps onto the fill length 0 .. W - kW (W the slider's width, kW
// the knob's, 0 without one); the knob's left edge sits at the fill length, so
// the knob never leaves the slider, and a press, a drag and setValue agree.
class qSliderCtrl : public QWidget
{
    Q_OBJECT
public:
    explicit qSliderCtrl(QWidget* parent = nullptr);
    ~qSliderCtrl() override;

    // Each setter returns false, and changes nothing, when the picture cannot be read.
    bool setBottomImage(QString path);
    bool setTopImage(QString path);
    bool setBtnImage(QString path);
    void setCircle(bool on);
    void setCircleLenght(int length);
    void setEnabledPull(bool on);
    void setShowValue(bool on);
    void setBtnHide();
    void setWidth(int w);
    void setValueRange(qint64 min, qint64 max);
    void setValue(float value);
    float getValue();

    int fillLength() const { return m_fill; }
    QSliderCtrlBtn* knob() const { return m_btn; }
    bool isCircle() const { return m_circle; }
    int circleLength() const { return m_circleLen; }
    bool isPullEnabled() const { return m_pull; }
    bool isShowValue() const { return m_showValue; }
    qint64 minimum() const { return m_min; }
    qint64 maximum() const { return m_max; }

    // Pieces (source in the picture -> target in the slider) of a picture of
    // width pictureWidth drawn with caps of length c over the length f
    // starting at (x0, y0), h high. Pieces without width are left out.
    using Piece = QPair<QRect, QRect>;
    static QVector<Piece> fillPieces(int f, int c, int pictureWidth, int h, int x0, int y0);
    static QVector<Piece> trackPieces(int W, int kW, int c, int pictureWidth, int h, int x0, int y0);
    // The text shown with show value on.
    QString valueText() const;

signals:
    void sendProgressValue(double fraction);

public slots:
    void btnMouseMove(QMouseEvent* e, int x);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    int pointerX(QMouseEvent* e) const;
    void placeFill(int f);
    void emitFraction();

    QPixmap m_bottom;
    QPixmap m_top;
    int m_bottomW = 0;
    int m_bottomH = 0;
    QSliderCtrlBtn* m_btn = nullptr;
    int m_fill = 0;
    qint64 m_min = 0;
    qint64 m_max = 100;
    float m_value = 0.0f;
    // Where the fill ends, as a fraction of the way (0 .. 1): a resize keeps it.
    double m_fraction = 0.0;
    int m_btnTop = 0;
    int m_btnW = 0;
    bool m_hoverKnob = false;
    bool m_circle = false;
    int m_circleLen = 5;
    bool m_pull = true;
    bool m_showValue = false;
};

#endif
