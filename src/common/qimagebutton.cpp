/*
 * Implements two push buttons that paint themselves from a horizontal strip of four frames, chosen
 * by a state that pointer events and enabling change. Both pass their mouse, enter and leave
 * events through applyPointer, repaint when it reports a new frame, and then hand the event to
 * QPushButton so that clicks still work. Pictures come from PictureCache and frame geometry from
 * SpriteFrames. Until a picture or colour has been set, paintEvent draws nothing. In full-image
 * mode QImageButton shows the whole picture and ignores the frames.
 */
#include "qimagebutton.h"
#include "picturecache.h"
#include "spriteframes.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace {

// What the pointer did to a sprite button.
enum class Pointer { Press, Release, Enter, Leave };

// Moves a sprite button's frame for a pointer event. A disabled button only
// records its disabled frame; an enabled one returns true when the frame
// changed, so that the caller repaints at once. A pressed button that the
// pointer leaves keeps its pressed frame until the release.
bool applyPointer(int* state, Pointer what, bool enabled)
{
    if (!enabled) {
        *state = QImageButton::STATE_DISABLED;
        return false;
    }
    int next = *state;
    switch (what) {
    case Pointer::Press: next = QImageButton::STATE_PRESSED; break;
    // A release goes to normal, not hover, even with the pointer still over the button; the hover
    // frame returns at the next enter event.
    case Pointer::Release: if (next == QImageButton::STATE_PRESSED) next = QImageButton::STATE_NORMAL; break;
    // Enter replaces a pressed frame as well, and a release after that finds hover and leaves it.
    case Pointer::Enter: next = QImageButton::STATE_HOVER; break;
    case Pointer::Leave: if (next == QImageButton::STATE_HOVER) next = QImageButton::STATE_NORMAL; break;
    }
    if (next == *state)
        return false;
    *state = next;
    return true;
}

const QColor kTeal(36, 134, 147);
const QColor kLight(225, 250, 255);
const QColor kDisabledGrey(220, 220, 220);
const QColor kWhite(255, 255, 255);

// The kit asks for "Tahoma" and "Arial" by name. Where they are not installed,
// fontconfig would pick a much wider face; Liberation Sans keeps their widths.
void installKitFontSubstitutes()
{
    QFont::insertSubstitution(QStringLiteral("Tahoma"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
}

int defaultPointSize()
{
    // pointSize() is -1 for a font sized in pixels, so 9 points are used then.
    const int size = QApplication::font().pointSize();
    return size > 0 ? size : 9;
}

// Draws frame `state` of a horizontal sprite at (0, 0): the part from
// x = state * frameWidth to the sprite's end, clipped by the widget.
void drawFrame(QPainter& p, const QImage& sprite, int state, int frameWidth)
{
    // An empty part is skipped because QPainter reads a source without width or height as the rest
    // of the picture.
    const QRect source = SpriteFrames::tailFrom(sprite.size(), state, frameWidth);
    if (!source.isEmpty())
        p.drawImage(QPoint(0, 0), sprite, source);
}

} // namespace

// Runs while the application object is constructed, so the substitutes are in place before a
// button can ask for these fonts.
Q_COREAPP_STARTUP_FUNCTION(installKitFontSubstitutes)

// ---------------------------------------------------------------- QImageButton

QImageButton::QImageButton(QWidget* parent)
    : QPushButton(parent)
    , m_font(QStringLiteral("Tahoma"), defaultPointSize(), QFont::Normal, false)
{
    // Layouts then place the button by its full rectangle. Some styles report a different one for
    // push buttons, which would shift the sprite.
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
}

QImageButton::~QImageButton() = default;

// Fixes the button to the size of one frame, or of the whole picture in full-image mode. Both
// setBtnImage and setIsFullImage end here, so they may be called in either order.
void QImageButton::applySpriteSize()
{
    if (m_image.isNull())
        return;
    if (m_fullImage)
        setFixedSize(m_image.size());
    else
        setFixedSize(SpriteFrames::frameSize(m_image.size()));
}

bool QImageButton::setBtnImage(QString path)
{
    m_image = PictureCache::image(path);
    m_imageSet = true;
    // A failed load also drops the previous sprite, so the button shows its text alone at the old
    // size.
    if (m_image.width() == 0) {
        m_image = QImage();
        update();
        return false;
    }
    applySpriteSize();
    update();
    return true;
}

bool QImageButton::setBtnColor(QColor color, int w, int h)
{
    if (w <= 0 || h <= 0)
        return false;
    // Four frames side by side let drawFrame treat the colour like a loaded sprite: with w = 30
    // the strip is 120 wide and the pressed frame starts at x = 60. The frames look alike, so only
    // the text colour can show the state.
    m_image = QImage(4 * w, h, QImage::Format_ARGB32);
    m_image.fill(color);
    m_imageSet = true;
    setFixedSize(w, h);
    update();
    return true;
}

void QImageButton::setIsFullImage(bool full)
{
    m_fullImage = full;
    applySpriteSize();
}

void QImageButton::setBtnText(QString text)
{
    m_text = text;
    repaint();
}

// The detail is drawn only by POS_STYLE_TITLE_AND_DETAIL. The one-argument overload keeps the
// detail set here.
void QImageButton::setBtnText(QString text, QString detail)
{
    m_text = text;
    m_detail = detail;
    repaint();
}

void QImageButton::setTextWithLogo(QString text, QString logoPath, int spacing)
{
    m_text = text;
    m_logo = PictureCache::image(logoPath);
    m_logoSpacing = spacing;
    repaint();
}

// Stores the position without repainting, as do the setters for text style, colour, position style
// and font below. Call them before setBtnText, or the change waits for the next paint.
void QImageButton::setTextPOS(int x, int y)
{
    m_textX = x;
    m_textY = y;
}

void QImageButton::setTextStyle(TextColorStyle style)
{
    m_textStyle = style;
}

void QImageButton::setTextColor(QColor color)
{
    m_color = color;
}

void QImageButton::setPosStyle(PosStyle style)
{
    m_posStyle = style;
}

void QImageButton::setTextFont(QFont font)
{
    m_font = font;
}

void QImageButton::setFontWeight(QFont::Weight weight)
{
    m_font.setWeight(weight);
    repaint();
}

void QImageButton::setFontSize(int pointSize)
{
    // QFont does not accept a point size of zero or less, so such a value keeps the present size.
    if (pointSize > 0)
        m_font.setPointSize(pointSize);
    repaint();
}

void QImageButton::resizeFont()
{
    m_font = font();
    repaint();
}

QColor QImageButton::getFontColor()
{
    if (!isEnabled())
        return kDisabledGrey;
    return m_color.isValid() ? m_color : QColor();
}

QColor QImageButton::textColorFor(TextColorStyle style, int state, bool enabled, const QColor& own)
{
    // The enabled flag and the stored frame are separate values; either one is enough for the
    // disabled colour.
    const bool disabled = !enabled || state == STATE_DISABLED;
    switch (style) {
    case ::TEXT_STYLE_DARK:
        return disabled ? kLight : kTeal;
    case ::TEXT_STYLE_LIGHT:
        return (disabled || state == STATE_PRESSED) ? kTeal : kLight;
    case ::TEXT_STYLE_DARK_FIXED:
        return kTeal;
    case ::TEXT_STYLE_CUSTOM:
    default:
        if (disabled)
            return kDisabledGrey;
        return own.isValid() ? own : kWhite;
    }
}

// The bottom edge moves with the top, so vertically centred text shifts by the full m_textY. A 100
// x 30 button with the text at (10, 4) gives x 10 to 99 and y 4 to 33; the corners are inclusive,
// hence the -1.
QRect QImageButton::textRect() const
{
    // From the text position to the right edge, one button high.
    return QRect(QPoint(m_textX, m_textY), QPoint(width() - 1, m_textY + height() - 1));
}

void QImageButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && applyPointer(&m_state, Pointer::Press, isEnabled()))
        repaint();
    QPushButton::mousePressEvent(e);
}

void QImageButton::mouseReleaseEvent(QMouseEvent* e)
{
    // The repaint comes before the base handler, which can emit clicked(), so slots run with the
    // button already showing its released frame.
    if (e->button() == Qt::LeftButton && applyPointer(&m_state, Pointer::Release, isEnabled()))
        repaint();
    QPushButton::mouseReleaseEvent(e);
}

void QImageButton::enterEvent(QEvent* e)
{
    if (applyPointer(&m_state, Pointer::Enter, isEnabled()))
        repaint();
    QPushButton::enterEvent(e);
}

void QImageButton::leaveEvent(QEvent* e)
{
    if (applyPointer(&m_state, Pointer::Leave, isEnabled()))
        repaint();
    QPushButton::leaveEvent(e);
}

void QImageButton::changeEvent(QEvent* e)
{
    // A button enabled under the pointer starts at normal, not hover. The base class handler then
    // schedules the repaint.
    if (e->type() == QEvent::EnabledChange)
        m_state = isEnabled() ? STATE_NORMAL : STATE_DISABLED;
    QPushButton::changeEvent(e);
}

void QImageButton::paintEvent(QPaintEvent*)
{
    // A button that never got a sprite draws nothing; one whose picture could
    // not be read still draws its text.
    if (!m_imageSet)
        return;
    QPainter p(this);
    p.setFont(m_font);

    if (m_fullImage) {
        if (!m_image.isNull())
            p.drawImage(0, 0, m_image);
        // This mode ignores the text style and position style. Without an own colour the painter
        // keeps its initial pen, taken from the widget's palette.
        const QColor c = getFontColor();
        if (c.isValid())
            p.setPen(c);
        p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        return;
    }

    // The button's width serves as the frame width, which holds because the setters fix the button
    // to one frame. A different width would cut the strip in the wrong places.
    drawFrame(p, m_image, m_state, width());
    p.setPen(textColorFor(m_textStyle, m_state, isEnabled(), m_color));

    switch (m_posStyle) {
    case ::POS_STYLE_RIGHT:
        p.drawText(textRect(), Qt::AlignRight | Qt::AlignVCenter, m_text);
        break;
    case ::POS_STYLE_TOP_CENTER:
        // Moving the whole rectangle shifts the centre by all of m_textX. In textRect() only the
        // left edge moves, so an offset of 20 shifts centred text by just 10.
        p.drawText(rect().translated(m_textX, m_textY), Qt::AlignHCenter | Qt::AlignTop, m_text);
        break;
    case ::POS_STYLE_TITLE_AND_DETAIL: {
        // This style has its own fonts and positions and ignores m_font and setTextPOS. The
        // title's y of 42 is its baseline, while the detail's 53 is the top of its text.
        QFont title(QStringLiteral("Tahoma"), 11, QFont::Bold);
        p.setFont(title);
        p.drawText(QPoint(73, 42), m_text);
        QFont detail(QStringLiteral("Tahoma"), 8);
        p.setFont(detail);
        p.drawText(QRect(73, 53, width(), height()), Qt::AlignLeft | Qt::AlignTop, m_detail);
        break;
    }
    case ::POS_STYLE_LOGO_AND_TEXT: {
        const QFontMetrics fm(m_font);
        const QRect logoFrame = SpriteFrames::frameRect(m_logo.size(), m_state);
        const int f = logoFrame.width();
        const int logoH = logoFrame.height();
        const int t = fm.horizontalAdvance(m_text);
        const int a = fm.ascent() + fm.descent();
        // Logo, gap and text are centred as one block. With a width of 120, a logo of 16, a text
        // of 50 and a gap of 6, x0 is 24 and the text runs from 46 to 96, leaving 24 on the right.
        // A block wider than the button makes x0 negative and is cut at both ends.
        const int x0 = (width() - f - t - m_logoSpacing) / 2;
        const int top = (height() - logoH) / 2;
        if (!m_logo.isNull() && f > 0)
            p.drawImage(QRect(x0, top, f, logoH), m_logo, logoFrame);
        p.drawText(QRect(x0 + f + m_logoSpacing, (height() - a) / 2, t, a), 0, m_text);
        break;
    }
    case ::POS_STYLE_LEFT:
        p.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter, m_text);
        break;
    case ::POS_STYLE_CENTER:
    default:
        p.drawText(textRect(), Qt::AlignCenter, m_text);
        break;
    }
}

// ------------------------------------------------------------ QTextImageButton

QTextImageButton::QTextImageButton(QWidget* parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
}

QTextImageButton::~QTextImageButton() = default;

bool QTextImageButton::setBtnImageAndText(QString path, QString countText)
{
    m_image = PictureCache::image(path);
    m_imageSet = true;
    m_count = countText;
    // Turns the texts on again, so setShowText(false) has to come after this call.
    m_showText = true;
    const bool ok = m_image.width() > 0;
    if (ok) {
        setFixedSize(SpriteFrames::frameSize(m_image.size()));
        if (layout())
            layout()->update();
    } else {
        // An unreadable picture keeps the button's size (and its texts) rather
        // than shrinking it to nothing.
        m_image = QImage();
    }
    // Resets the count rectangle to the whole button, so setTextPOS and setTextRect must follow
    // this call or their values are lost.
    m_countRect = QRect(0, 0, width(), height());
    update();
    return ok;
}

void QTextImageButton::setBtnText(QString caption)
{
    m_caption = caption;
    update();
}

void QTextImageButton::setCountText(QString count)
{
    m_count = count;
    update();
}

void QTextImageButton::setTextPOS(int x, int y)
{
    m_textX = x;
    m_textY = y;
    // Only the top left corner moves and the bottom right stays, so the rectangle shrinks. On a
    // 120 x 40 button, (80, 0) leaves x 80 to 119, and the count is centred in that strip.
    m_countRect.setTopLeft(QPoint(x, y));
}

void QTextImageButton::setTextRect(QRect rect)
{
    m_countRect = rect;
}

void QTextImageButton::setShowText(bool show)
{
    m_showText = show;
}

void QTextImageButton::setCanCursorChaneg(bool change)
{
    m_cursorChange = change;
}

void QTextImageButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && applyPointer(&m_state, Pointer::Press, isEnabled()))
        repaint();
    QPushButton::mousePressEvent(e);
}

void QTextImageButton::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && applyPointer(&m_state, Pointer::Release, isEnabled()))
        repaint();
    QPushButton::mouseReleaseEvent(e);
}

void QTextImageButton::enterEvent(QEvent* e)
{
    if (m_cursorChange && isEnabled())
        setCursor(Qt::PointingHandCursor);
    if (applyPointer(&m_state, Pointer::Enter, isEnabled()))
        repaint();
    QPushButton::enterEvent(e);
}

void QTextImageButton::leaveEvent(QEvent* e)
{
    // The arrow is set whatever m_cursorChange says, so a cursor set from outside lasts only until
    // the pointer leaves.
    setCursor(Qt::ArrowCursor);
    if (applyPointer(&m_state, Pointer::Leave, isEnabled()))
        repaint();
    QPushButton::leaveEvent(e);
}

void QTextImageButton::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::EnabledChange)
        m_state = isEnabled() ? QImageButton::STATE_NORMAL : QImageButton::STATE_DISABLED;
    QPushButton::changeEvent(e);
}

void QTextImageButton::paintEvent(QPaintEvent*)
{
    if (!m_imageSet)
        return;
    QPainter p(this);
    drawFrame(p, m_image, m_state, width());
    if (!m_showText)
        return;
    p.setPen(QColor(255, 255, 255));
    p.setFont(QFont(QStringLiteral("Arial"), defaultPointSize(), QFont::DemiBold));
    p.drawText(m_countRect, Qt::AlignCenter, m_count);
    // The caption's height follows the count rectangle: a height of 40 gives y -2 to 37, the same
    // height but two pixels higher. Its x range is fixed at 30 to 119.
    p.drawText(QRect(QPoint(30, -2), QPoint(119, m_countRect.height() - 3)), Qt::AlignLeft | Qt::AlignVCenter, m_caption);
}
