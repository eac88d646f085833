/*
 * Paints a flat vertical scroll bar with optional arrow buttons at its ends. paintEvent gets the
 * space between the buttons from trackRect and the handle's place in it from handleRows. The
 * buttons change the value through UP and DOWN, and placeButtons runs again after a resize or a
 * new button.
 */
#include "scrollbar.h"
#include "picturecache.h"

#include "qimagebutton.h"

#include <QPainter>

namespace {
const QColor kTrack(214, 214, 214);
const QColor kHandle(174, 176, 164);
const int kStep = 20;
}

ScrollBar::ScrollBar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent)
{
}

ScrollBar::~ScrollBar()
{
    delete m_btnUp;
    delete m_btnDown;
}

void ScrollBar::setImageBackground(QString path)
{
    m_background = PictureCache::image(path);
    update();
}

void ScrollBar::setImageSlider(QString path)
{
    m_slider = PictureCache::image(path);
    update();
}

void ScrollBar::setImageSliderMiddle(QString path)
{
    m_sliderMiddle = PictureCache::image(path);
    update();
}

void ScrollBar::setImageUpallow(QString path)
{
    delete m_btnUp;
    m_btnUp = new QImageButton(this);
    m_btnUp->setBtnImage(path);
    connect(m_btnUp, SIGNAL(clicked()), this, SLOT(UP()));
    // A child added to a visible parent stays hidden until shown.
    m_btnUp->show();
    placeButtons();
    update();
}

void ScrollBar::setImageDownallow(QString path)
{
    delete m_btnDown;
    m_btnDown = new QImageButton(this);
    m_btnDown->setBtnImage(path);
    connect(m_btnDown, SIGNAL(clicked()), this, SLOT(DOWN()));
    m_btnDown->show();
    placeButtons();
    update();
}

void ScrollBar::UP()
{
    // 35 goes to 15; 20 or less goes to 0.
    if (value() >= kStep + 1)
        setValue(value() - kStep);
    else
        setValue(0);
    update();
}

void ScrollBar::DOWN()
{
    // With a maximum of 100, 70 goes to 90 and 85 stops at 100.
    if (value() + kStep < maximum())
        setValue(value() + kStep);
    else
        setValue(maximum());
    update();
}

void ScrollBar::placeButtons()
{
    // Both buttons must stay reachable: up at the top, down at the bottom.
    if (m_btnUp)
        m_btnUp->move(0, 0);
    if (m_btnDown)
        m_btnDown->move(0, qMax(0, height() - m_btnDown->height()));
}

void ScrollBar::resizeEvent(QResizeEvent* e)
{
    QScrollBar::resizeEvent(e);
    placeButtons();
}

QRect ScrollBar::trackRect() const
{
    const int top = m_btnUp ? m_btnUp->height() : 0;
    const int bottom = m_btnDown ? m_btnDown->height() : 0;
    return QRect(0, top, width(), qMax(0, height() - top - bottom));
}

bool ScrollBar::handleRows(int trackLength, int value, int maximum, int pageStep, int* top, int* length)
{
    // Doubles keep the sum and products from overflowing int. With a track of 200, maximum 300 and
    // page step 100, value 50 gives top 25 and length 50; value 300 gives top 150, so the handle
    // ends exactly at the track's end. On false the outputs are left untouched.
    const double sum = double(pageStep) + double(maximum);
    if (sum <= 0.0 || trackLength <= 0)
        return false;
    // Truncated toward zero, kept inside the track.
    int t = int(double(trackLength) * value / sum);
    int l = int(double(trackLength) * pageStep / sum);
    t = qBound(0, t, trackLength);
    // Clamped after the top, since it may use only the rows left below it.
    l = qBound(0, l, trackLength - t);
    *top = t;
    *length = l;
    return true;
}

void ScrollBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kTrack);
    const QRect track = trackRect();
    int top = 0;
    int length = 0;
    if (handleRows(track.height(), value(), maximum(), pageStep(), &top, &length) && length > 0)
        p.fillRect(QRect(0, track.top() + top, width(), length), kHandle);
}
