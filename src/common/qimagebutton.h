#ifndef QIMAGEBUTTON_H
#define QIMAGEBUTTON_H

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPushButton>
#include <QRect>

// Text colour of an image button by state (teal rgb(36,134,147), light rgb(225,250,255)):
//   CUSTOM      own colour (white when none) ... rgb(220,220,220) while disabled
//   DARK        teal, teal, teal, light
//   LIGHT       light, light, teal, teal
//   DARK_FIXED  teal in every state
enum TextColorStyle {
    TEXT_STYLE_CUSTOM = 0,
    TEXT_STYLE_DARK = 1,
    TEXT_STYLE_LIGHT = 2,
    TEXT_STYLE_DARK_FIXED = 3
};

// Where an image button puts its text.
enum PosStyle {
    POS_STYLE_CENTER = 0,
    POS_STYLE_RIGHT = 1,
    POS_STYLE_TOP_CENTER = 2,
    POS_STYLE_TITLE_AND_DETAIL = 3,
    POS_STYLE_LOGO_AND_TEXT = 4,
    POS_STYLE_LEFT = 5
};

// A push button drawn from a horizontal sprite of four equal frames
// (normal, hover, pressed, disabled) with an optional text over it.
class QImageButton : public QPushButton
{
    Q_OBJECT
public:
    // The enumerators are reachable both plainly and through the class.
    using TextColorStyle = ::TextColorStyle;
    using PosStyle = ::PosStyle;
    static constexpr ::TextColorStyle TEXT_STYLE_CUSTOM = ::TEXT_STYLE_CUSTOM;
    static constexpr ::TextColorStyle TEXT_STYLE_DARK = ::TEXT_STYLE_DARK;
    static constexpr ::TextColorStyle TEXT_STYLE_LIGHT = ::TEXT_STYLE_LIGHT;
    static constexpr ::TextColorStyle TEXT_STYLE_DARK_FIXED = ::TEXT_STYLE_DARK_FIXED;
    static constexpr ::PosStyle POS_STYLE_CENTER = ::POS_STYLE_CENTER;
    static constexpr ::PosStyle POS_STYLE_RIGHT = ::POS_STYLE_RIGHT;
    static constexpr ::PosStyle POS_STYLE_TOP_CENTER = ::POS_STYLE_TOP_CENTER;
    static constexpr ::PosStyle POS_STYLE_TITLE_AND_DETAIL = ::POS_STYLE_TITLE_AND_DETAIL;
    static constexpr ::PosStyle POS_STYLE_LOGO_AND_TEXT = ::POS_STYLE_LOGO_AND_TEXT;
    static constexpr ::PosStyle POS_STYLE_LEFT = ::POS_STYLE_LEFT;

    enum { STATE_NORMAL = 0, STATE_HOVER = 1, STATE_PRESSED = 2, STATE_DISABLED = 3 };

    explicit QImageButton(QWidget* parent = nullptr);
    ~QImageButton() override;

    // Loads the sprite; false (size unchanged) when the picture cannot be read.
    bool setBtnImage(QString path);
    // A plain sprite of four w x h frames filled with the colour.
    bool setBtnColor(QColor color, int w, int h);
    void setIsFullImage(bool full);

    void setBtnText(QString text);
    void setBtnText(QString text, QString detail);
    void setTextWithLogo(QString text, QString logoPath, int spacing);
    void setTextPOS(int x, int y);
    void setTextStyle(TextColorStyle style);
    void setTextColor(QColor color);
    void setPosStyle(PosStyle style);
    void setTextFont(QFont font);
    void setFontWeight(QFont::Weight weight);
    void setFontSize(int pointSize);
    void resizeFont();
    // Colour of the custom style: rgb(220,220,220) while disabled, else the own
    // colour, else an invalid colour.
    QColor getFontColor();

    int buttonState() const { return m_state; }
    QString btnText() const { return m_text; }

    // The pen of a text style in a state (0..3); own is the colour set by setTextColor.
    static QColor textColorFor(TextColorStyle style, int state, bool enabled, const QColor& own);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void applySpriteSize();
    QRect textRect() const;

    QImage m_image;
    bool m_imageSet = false;     // a load was attempted (it may have failed)
    int m_state = STATE_NORMAL;
    QString m_text;
    QString m_detail;
    TextColorStyle m_textStyle = ::TEXT_STYLE_CUSTOM;
    QFont m_font;
    QColor m_color;
    int m_textX = 0;
    int m_textY = 0;
    PosStyle m_posStyle = ::POS_STYLE_CENTER;
    QImage m_logo;
    int m_logoSpacing = 6;
    bool m_fullImage = false;
};

// Sprite button of the download tab bar: a caption on the left and a count
// centred in a rectangle, both in white.
class QTextImageButton : public QPushButton
{
    Q_OBJECT
public:
    explicit QTextImageButton(QWidget* parent = nullptr);
    ~QTextImageButton() override;

    // Loads the sprite and sets the count text; false (size unchanged) when the
    // picture cannot be read.
    bool setBtnImageAndText(QString path, QString countText);
    void setBtnText(QString caption);
    void setCountText(QString count);
    void setTextPOS(int x, int y);
    void setTextRect(QRect rect);
    void setShowText(bool show);
    void setCanCursorChaneg(bool change);

    int buttonState() const { return m_state; }
    QString btnText() const { return m_caption; }
    QString countText() const { return m_count; }
    QRect textRect() const { return m_countRect; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    QImage m_image;
    bool m_imageSet = false;
    QString m_caption;
    QString m_count;
    QRect m_countRect;
    int m_textX = 0;
    int m_textY = 0;
    int m_state = QImageButton::STATE_NORMAL;
    bool m_showText = false;
    bool m_cursorChange = true;
};

#endif
