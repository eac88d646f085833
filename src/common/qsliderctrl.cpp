/*
 * Converts values and pointer positions to a fill length in pixels, and paints track, fill and
 * knob from it. setValue goes from value to fraction to fill and emits nothing; a press or drag
 * goes from pointer to fill through placeFill, then reports the fraction by sendProgressValue. The
 * knob handles presses on itself and passes its moves to the slider, which repositions it. These
 * paths share m_fill, m_fraction and m_btnW, so set the pictures and the range before the first
 * value.
 */
#include "qsliderctrl.h"

#include "picturecache.h"
#include "spriteframes.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

// --------------------------------------------------------------- QSliderCtrlBtn

QSliderCtrlBtn::QSliderCtrlBtn(QWidget* parent)
    : QPushButton(parent)
{
}

QSliderCtrlBtn::~QSliderCtrlBtn() = default;

bool QSliderCtrlBtn::setBtnImage(QString path)
{
    const QImage image = PictureCache::image(path);
    if (image.isNull())
        return false;
    m_image = image;
    resize(SpriteFrames::frameSize(m_image.size()));
    update();
    return true;
}

// Used by the slider for a press on the track beside the knob. The slider then gets the moves
// itself, so m_grabOffset plays no part there.
void QSliderCtrlBtn::setStatePress()
{
    if (m_state == 2)
        return;
    m_state = 2;
    repaint();
}

void QSliderCtrlBtn::setStateNormal()
{
    m_state = 0;
    repaint();
}

// Always true, so in the slider's mouseMoveEvent only m_pull decides.
bool QSliderCtrlBtn::getMove()
{
    return true;
}

void QSliderCtrlBtn::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // Measured in global coordinates because the knob moves during the drag. With its left
        // edge at 300 and the press at 307 the offset is 7; btnMouseMove subtracts it, so the
        // grabbed spot stays under the pointer.
        m_grabOffset = e->globalPos().x() - mapToGlobal(QPoint(0, 0)).x();
        if (!isEnabled())
            m_state = 3;
        else if (m_state != 2) {
            m_state = 2;
            repaint();
        }
    }
    QPushButton::mousePressEvent(e);
}

void QSliderCtrlBtn::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (!isEnabled())
            m_state = 3;
        else if (m_state == 2) {
            m_state = 0;
            repaint();
        }
    }
    QPushButton::mouseReleaseEvent(e);
}

void QSliderCtrlBtn::mouseMoveEvent(QMouseEvent* e)
{
    // Not passed on: the slider follows the knob through mouseMove.
    if (m_state == 2)
        emit mouseMove(e, m_grabOffset);
}

void QSliderCtrlBtn::enterEvent(QEvent* e)
{
    setCursor(Qt::PointingHandCursor);
    if (!isEnabled())
        m_state = 3;
    else if (m_state != 1) {
        m_state = 1;
        repaint();
    }
    QPushButton::enterEvent(e);
}

void QSliderCtrlBtn::leaveEvent(QEvent* e)
{
    // Only the hover state ends here; a pressed knob stays pressed and goes on reporting moves.
    if (!isEnabled())
        m_state = 3;
    else if (m_state == 1) {
        m_state = 0;
        repaint();
    }
    QPushButton::leaveEvent(e);
}

void QSliderCtrlBtn::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        m_state = isEnabled() ? 0 : 3;
    QPushButton::changeEvent(e);
}

void QSliderCtrlBtn::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    if (width() == 0) {
        p.drawImage(0, 0, m_image);
        return;
    }
    const QRect source = SpriteFrames::tailFrom(m_image.size(), m_state, width());
    if (!source.isEmpty())
        p.drawImage(QPoint(0, 0), m_image, source);
}

// ------------------------------------------------------------------ qSliderCtrl

namespace {

// The share of the range below the value (0 .. 1); an empty range has none.
double fractionOf(float value, qint64 min, qint64 max)
{
    // An inverted range comes out negative and counts as empty, like min equal to max. For 10 ..
    // 50 a value of 30 gives 20 / 40 = 0.5.
    const double range = double(max - min);
    if (!(range > 0))
        return 0.0;
    return qBound(0.0, double(value - float(min)) / range, 1.0);
}

// The fill length for a share of the span, truncated; a product that misses a
// whole number only by rounding error counts as that number (29% of 100
// pixels is 29, not 28).
int fillFor(int span, double fraction)
{
    // The span must not be negative, as qBound needs ordered limits; callers clamp it to 0 first.
    const double exact = span * fraction;
    const double nearest = std::round(exact);
    const int f = std::fabs(exact - nearest) < 1e-9 ? int(nearest) : int(exact);
    return qBound(0, f, span);
}

} // namespace

qSliderCtrl::qSliderCtrl(QWidget* parent)
    : QWidget(parent)
{
}

qSliderCtrl::~qSliderCtrl() = default;

bool qSliderCtrl::setBottomImage(QString path)
{
    const QPixmap pm = PictureCache::pixmap(path);
    if (pm.isNull())
        return false;
    m_bottom = pm;
    m_bottomW = pm.width();
    m_bottomH = pm.height();
    // This picture's height also becomes the drawn height of the fill. The slider itself is at
    // least 20 high, and paintEvent centres a thinner track in it.
    resize(m_bottomW, qMax(m_bottomH, 20));
    return true;
}

bool qSliderCtrl::setTopImage(QString path)
{
    const QPixmap pm = PictureCache::pixmap(path);
    if (pm.isNull())
        return false;
    m_top = pm;
    return true;
}

bool qSliderCtrl::setBtnImage(QString path)
{
    QSliderCtrlBtn* btn = m_btn ? m_btn : new QSliderCtrlBtn(this);
    if (!btn->setBtnImage(path)) {
        // A button made for this call is dropped again on failure, so m_btn only ever holds a knob
        // with a picture.
        if (btn != m_btn)
            delete btn;
        return false;
    }
    if (btn != m_btn) {
        m_btn = btn;
        // The event lives only while it is being delivered, so this connection must stay direct
        // and not queued.
        connect(m_btn, SIGNAL(mouseMove(QMouseEvent*,int)), this, SLOT(btnMouseMove(QMouseEvent*,int)));
    }
    const int oldKnob = m_btnW;
    // Updated before the resize, because resizeEvent computes the span from it. With the bottom
    // picture loaded first, the slider grows by the knob: a 300 track and a 20 knob make 320, and
    // a later 16 knob makes 316.
    m_btnW = m_btn->width();
    if (m_bottomW != 0)
        resize(width() - oldKnob + m_btnW, height());
    // Computed here as well as in resizeEvent, which Qt delays until a hidden widget is shown. The
    // knob then starts at the left end, and the next setValue places it.
    m_btnTop = (height() - m_btn->height()) / 2;
    m_btn->move(0, m_btnTop);
    m_fill = 0;
    m_fraction = 0.0;
    return true;
}

void qSliderCtrl::setCircle(bool on)
{
    m_circle = on;
}

void qSliderCtrl::setCircleLenght(int length)
{
    // With length 0 the cap pieces have no width and are left out of the drawing.
    m_circleLen = qMax(0, length);
}

void qSliderCtrl::setEnabledPull(bool on)
{
    m_pull = on;
}

void qSliderCtrl::setShowValue(bool on)
{
    m_showValue = on;
}

// From now on the knob shows only while the pointer is over the slider and pulling is enabled.
void qSliderCtrl::setBtnHide()
{
    if (m_btn)
        m_btn->hide();
    m_hoverKnob = true;
}

void qSliderCtrl::setWidth(int w)
{
    resize(w, 20);
}

// Only stores the limits; value and fill are clamped to them at the next setValue.
void qSliderCtrl::setValueRange(qint64 min, qint64 max)
{
    m_min = min;
    m_max = max;
}

void qSliderCtrl::setValue(float value)
{
    // For a slider 220 wide with a 20 knob, the span is 200. In the range 0 .. 400 a value of 100
    // gives the fraction 0.25 and the fill 50.
    const int span = qMax(0, width() - m_btnW);
    m_value = value > float(m_max) ? float(m_max) : value < float(m_min) ? float(m_min) : value;
    m_fraction = fractionOf(m_value, m_min, m_max);
    m_fill = fillFor(span, m_fraction);
    if (m_btn)
        m_btn->move(m_fill, m_btnTop);
    update();
}

// The last value given to setValue, after clamping. Presses and drags don't change it; they report
// through the signal.
float qSliderCtrl::getValue()
{
    return m_value;
}

QString qSliderCtrl::valueText() const
{
    // Truncates, so 99.9 shows as 99%. The number is the value itself and not its share of the
    // range.
    return QStringLiteral("%1%").arg(int(m_value));
}

int qSliderCtrl::pointerX(QMouseEvent* e) const
{
    // Global coordinates make this work for events from the slider and from the knob alike, whose
    // local origins differ.
    return e->globalPos().x() - mapToGlobal(QPoint(0, 0)).x();
}

// Callers pass a length of at least 0. The fraction is stored along with it so that a later resize
// keeps the dragged position.
void qSliderCtrl::placeFill(int f)
{
    m_fill = f;
    const int span = width() - m_btnW;
    m_fraction = span > 0 ? qBound(0.0, double(f) / double(span), 1.0) : 0.0;
    if (m_btn)
        m_btn->move(f, m_btnTop);
    repaint();
}

void qSliderCtrl::emitFraction()
{
    const int span = width() - m_btnW;
    // A slider no wider than its knob has nowhere to go: it reports 0.
    emit sendProgressValue(span > 0 ? double(m_fill) / double(span) : 0.0);
}

void qSliderCtrl::mousePressEvent(QMouseEvent* e)
{
    if (!m_pull)
        return;
    const int X = pointerX(e);
    const int W = width();
    const int half = m_btnW / 2;
    // Half a knob at either end is dead for presses. With width 220 and knob 20, a press at 5 does
    // nothing, while one at 110 centres the knob there: fill 100, fraction 0.5.
    if (X < half || X > W - half)
        return;
    if (m_btn)
        m_btn->setStatePress();
    placeFill(qBound(0, X - half, qMax(0, W - m_btnW)));
    emitFraction();
}

void qSliderCtrl::mouseReleaseEvent(QMouseEvent*)
{
    if (m_btn)
        m_btn->setStateNormal();
}

void qSliderCtrl::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_pull || (m_btn && !m_btn->getMove()))
        return;
    const int X = pointerX(e);
    const int W = width();
    const int half = m_btnW / 2;
    int f;
    // Unlike a press, a move beyond the ends is clamped, so a drag can overshoot and still reach 0
    // or the full span.
    if (X < half)
        f = 0;
    else if (X > W - half)
        f = W - m_btnW;
    else
        f = X - half;
    // The right limit W - m_btnW is negative when the slider is narrower than its knob.
    placeFill(qMax(0, f));
    const int span = W - m_btnW;
    const double fraction = span > 0 ? double(m_fill) / double(span) : 0.0;
    qDebug() << fraction;
    emit sendProgressValue(fraction);
}

void qSliderCtrl::btnMouseMove(QMouseEvent* e, int x)
{
    if (!m_pull)
        return;
    const int W = width();
    // The knob's wanted left edge in slider coordinates. Below half a knob's width it snaps to 0:
    // with a 20 knob, 9 gives 0 and 10 stays 10.
    const int L = pointerX(e) - x;
    int f;
    if (L < m_btnW / 2)
        f = 0;
    else if (L > W - m_btnW)
        f = W - m_btnW;
    else
        f = L;
    placeFill(qMax(0, f));
    emitFraction();
}

void qSliderCtrl::resizeEvent(QResizeEvent* e)
{
    // The owner may lay the bar out anew after a value was set (a task row
    // restored paused, then widened): the fill keeps its share of the way.
    // The knob stays centred on the track when the owner changes the height
    // after the knob was set (the player's volume bar is made 10 px high).
    m_fill = fillFor(qMax(0, width() - m_btnW), m_fraction);
    if (m_btn) {
        m_btnTop = (height() - m_btn->height()) / 2;
        m_btn->move(m_fill, m_btnTop);
    }
    QWidget::resizeEvent(e);
}

void qSliderCtrl::enterEvent(QEvent* e)
{
    if (m_pull) {
        setCursor(Qt::PointingHandCursor);
        if (m_hoverKnob && m_btn)
            m_btn->show();
    }
    QWidget::enterEvent(e);
}

void qSliderCtrl::leaveEvent(QEvent* e)
{
    // Moving onto the knob is no leave for Qt, since the knob is a child of the slider, so it
    // doesn't vanish under the pointer.
    if (m_hoverKnob && m_btn)
        m_btn->hide();
    QWidget::leaveEvent(e);
}

QVector<qSliderCtrl::Piece> qSliderCtrl::fillPieces(int f, int c, int tw, int h, int x0, int y0)
{
    QVector<Piece> pieces;
    auto add = [&pieces](const QRect& source, const QRect& target) {
        if (target.width() > 0 && target.height() > 0)
            pieces.append(Piece(source, target));
    };
    // A fill within one cap shows just the left part of the picture's left cap, unscaled in
    // position, and no right end yet.
    if (f <= c) {
        add(QRect(0, 0, f + 1, h + 1), QRect(x0, y0, f, h));
    } else if (f <= 2 * c) {
        // With f = 8, c = 5 and tw = 100 the left cap covers 5 pixels, and the last 3 are taken
        // from column 97 on.
        add(QRect(0, 0, c + 1, h + 1), QRect(x0, y0, c, h));
        // The end piece of a short fill is cut from the picture's right end,
        // so that it still has a rounded end.
        add(QRect(tw - f + c, 0, f - c + 1, h + 1), QRect(x0 + c, y0, f - c, h));
    } else {
        const int d = f < tw ? f - 2 * c : tw - c;
        // The targets add up to f: with f = 30 and c = 5 they are 5, 20 and 5 wide, and only the
        // middle one grows with the fill.
        add(QRect(0, 0, c + 1, h + 1), QRect(x0, y0, c, h));
        add(QRect(c, 0, d - c + 1, h + 1), QRect(x0 + c, y0, f - 2 * c, h));
        add(QRect(tw - c, 0, c + 1, h + 1), QRect(x0 + f - c, y0, c, h));
    }
    return pieces;
}

QVector<qSliderCtrl::Piece> qSliderCtrl::trackPieces(int W, int kW, int c, int bw, int h, int x0, int y0)
{
    QVector<Piece> pieces;
    auto add = [&pieces](const QRect& source, const QRect& target) {
        if (target.width() > 0 && target.height() > 0)
            pieces.append(Piece(source, target));
    };
    // With W = 200, kW = 20, c = 5 and x0 = 10 the caps start at 10 and 185, and the middle fills
    // the 170 pixels from 15 on.
    add(QRect(0, 0, c + 1, h + 1), QRect(x0, y0, c, h));
    add(QRect(bw - c, 0, c + 1, h + 1), QRect(W - c - x0, y0, c, h));
    add(QRect(c, 0, bw - 2 * c + 1, h + 1), QRect(x0 + c, y0, W - 2 * c - kW, h));
    return pieces;
}

void qSliderCtrl::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const int W = width();
    const int H = height();
    const int h = m_bottomH;
    // Half a knob in from the left, so the fill ends beneath the knob's centre, whose left edge is
    // at m_fill.
    const int x0 = m_btnW / 2;
    const int y0 = (H - h) / 2;
    const int c = m_circleLen;

    // Without caps each picture is scaled whole, so the fill picture is squeezed into m_fill. The
    // track goes first, as the fill lies over it.
    if (!m_circle) {
        if (!m_bottom.isNull() && W - m_btnW > 0)
            p.drawPixmap(QRect(x0, y0, W - m_btnW, h), m_bottom);
        if (!m_top.isNull() && m_fill > 0)
            p.drawPixmap(QRect(x0, y0, m_fill, h), m_top);
    } else {
        if (!m_bottom.isNull()) {
            for (const Piece& piece : trackPieces(W, m_btnW, c, m_bottom.width(), h, x0, y0))
                p.drawPixmap(piece.second, m_bottom, piece.first);
        }
        if (!m_top.isNull()) {
            for (const Piece& piece : fillPieces(m_fill, c, m_top.width(), h, x0, y0))
                p.drawPixmap(piece.second, m_top, piece.first);
        }
    }

    if (m_showValue) {
        // Begins at the middle of the bar, its baseline 11 pixels below the top.
        p.setFont(font());
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QPoint(W / 2, 11), valueText());
    }
}
