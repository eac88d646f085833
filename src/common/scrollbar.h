#ifndef SCROLLBAR_H
#define SCROLLBAR_H

#include <QImage>
#include <QPointer>
#include <QScrollBar>

class QImageButton;

// The painted vertical scroll bar of the list pages: a flat grey track with a
// darker handle, and optional up and down picture buttons that step the value
// by 20. The up button sits at the top of the bar and the down button at its
// bottom; the track lies between them.
class ScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit ScrollBar(QWidget* parent = nullptr);
    ~ScrollBar() override;

    // Kept with the bar (the painting uses plain colours).
    void setImageBackground(QString path);
    void setImageSlider(QString path);
    void setImageSliderMiddle(QString path);
    // A new up / down button from a four-frame sprite, replacing the previous one.
    void setImageUpallow(QString path);
    void setImageDownallow(QString path);

    QImageButton* upButton() const { return m_btnUp; }
    QImageButton* downButton() const { return m_btnDown; }
    // The part of the bar between the two buttons.
    QRect trackRect() const;

    // The handle within a track of the given length (rows from 0): its top and
    // length. False when page step + maximum is not positive: there is no handle.
    static bool handleRows(int trackLength, int value, int maximum, int pageStep, int* top, int* length);

public slots:
    void UP();
    void DOWN();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void placeButtons();

    QImage m_background;
    QImage m_slider;
    QImage m_sliderMiddle;
    QPointer<QImageButton> m_btnUp;
    QPointer<QImageButton> m_btnDown;
};

#endif
