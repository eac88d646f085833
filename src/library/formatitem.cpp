/*
 * Draws one format tile with its star and turns mouse events into state changes and signals. The
 * star reports presses and pointer moves; the tile decides what they mean, flips the favourite
 * flag and hands the star its new frame. That flag lives in the tile itself until bindFavourite is
 * called, and in the shared favourites afterwards. A left press on the tile selects it and signals
 * its icon path and name; clearing the earlier selection is left to the receiver.
 */
#include "formatitem.h"

#include "formatcatalogue.h"
#include "apppaths.h"
#include "picturecache.h"
#include "spriteframes.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

FormatItemButton::FormatItemButton(QWidget* parent)
    : QPushButton(parent)
{
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
}

void FormatItemButton::setBtnImage(QString path)
{
    m_image = PictureCache::pixmap(AppPaths::resource(path));
    update();
}

void FormatItemButton::setItemButtonState(ItemButtonState state)
{
    m_state = state;
    update();
}

void FormatItemButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton)
        emit emitMousePress();
    // Accepting the event, whichever button it was, keeps it from reaching the tile, which would
    // take a left press as a selection. The base handler is not called, so clicked() is not
    // emitted.
    e->accept();
}

void FormatItemButton::mouseReleaseEvent(QMouseEvent* e)
{
    e->accept();
}

void FormatItemButton::enterEvent(QEvent* e)
{
    setCursor(Qt::PointingHandCursor);
    emit emitMouseEnter();
    QPushButton::enterEvent(e);
}

void FormatItemButton::leaveEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    emit emitMouseLeave();
    QPushButton::leaveEvent(e);
}

void FormatItemButton::paintEvent(QPaintEvent*)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(rect(), m_image, SpriteFrames::frameRect(m_image.size(), m_state));
}

FormatItem::FormatItem(QWidget* parent)
    : QWidget(parent)
{
    qRegisterMetaType<QFormatItemState>("QFormatItemState");
    setFixedSize(90, 116);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);

    m_labName = new QLabel(this);
    m_labName->setGeometry(0, 87, 90, 31);
    QFont f = m_labName->font();
    f.setPointSize(9);
    m_labName->setFont(f);
    m_labName->setFrameShape(QFrame::NoFrame);
    // Plain text, so that a name holding markup characters is shown as it is written.
    m_labName->setTextFormat(Qt::PlainText);
    m_labName->setAlignment(Qt::AlignCenter);
    m_labName->setWordWrap(true);
    m_labName->setFocusPolicy(Qt::ClickFocus);
    m_labName->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_btnFav = new FormatItemButton(this);
    m_btnFav->setGeometry(70, 70, 21, 23);
    m_btnFav->setBtnImage(QStringLiteral("/image/star_btn.png"));

    m_background = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/format_item.png")));

    connect(m_btnFav, &FormatItemButton::emitMousePress, this, &FormatItem::BtnPress);
    connect(m_btnFav, &FormatItemButton::emitMouseEnter, this, &FormatItem::BtnEnter);
    connect(m_btnFav, &FormatItemButton::emitMouseLeave, this, &FormatItem::BtnLeave);
}

FormatItem::~FormatItem() = default;

void FormatItem::setIcon(QString iconPath)
{
    // The path is kept even when its picture is refused, because it still identifies the format
    // when pages are matched.
    m_iconPath = iconPath;
    // An icon path that would leave the resources folder shows no picture.
    m_picture = FormatCatalogue::isSafeIconPath(iconPath) ? PictureCache::pixmap(AppPaths::resource(iconPath)) : QPixmap();
    update();
}

void FormatItem::setItemName(QString name)
{
    // The raw name is stored and signalled; the label shows just its display form.
    m_name = name;
    m_labName->setText(shownName());
}

QString FormatItem::shownName() const
{
    return FormatCatalogue::displayText(m_name);
}

void FormatItem::bindFavourite(FormatCatalogue::Favourites* favourites, const QString& page, int position)
{
    m_favourites = favourites;
    m_page = page;
    m_position = position;
}

bool FormatItem::getFavorite() const
{
    return m_favourites ? m_favourites->flag(m_page, m_position) : m_favorite;
}

void FormatItem::setFavorite(bool favorite)
{
    if (m_favourites)
        m_favourites->setFlag(m_page, m_position, favorite);
    else
        m_favorite = favorite;
    if (favorite)
        m_btnFav->setItemButtonState(ITEM_BUTTON_ON);
}

void FormatItem::setItemState(QFormatItemState state)
{
    m_state = state;
    update();
}

void FormatItem::setBtnState()
{
    // Read before anything is written: afterwards getFavorite() would already give the new value.
    // The window calls this to mirror a change made on another page, so it must not mark the tile
    // as changed.
    const bool was = getFavorite();
    m_btnFav->setItemButtonState(was ? ITEM_BUTTON_OFF : ITEM_BUTTON_ON);
    if (m_favourites)
        m_favourites->setFlag(m_page, m_position, !was);
    else
        m_favorite = !was;
}

void FormatItem::BtnPress()
{
    setBtnState();
    // Flipped rather than set, so two presses cancel out and the next synchronisation finds
    // nothing to carry over.
    m_favoriteChange = !m_favoriteChange;
}

void FormatItem::BtnEnter()
{
    m_btnFav->setItemButtonState(getFavorite() ? ITEM_BUTTON_ON : ITEM_BUTTON_HOVER);
}

void FormatItem::BtnLeave()
{
    m_btnFav->setItemButtonState(getFavorite() ? ITEM_BUTTON_ON : ITEM_BUTTON_OFF);
}

void FormatItem::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton || m_state == FORMAT_ITEM_SELECTED)
        return;
    m_state = FORMAT_ITEM_SELECTED;
    emit emitItemPress(m_iconPath, m_name, false);
    update();
}

void FormatItem::enterEvent(QEvent* e)
{
    // Hover must not overwrite the selected state, or moving the pointer across would lose the
    // choice.
    if (m_state != FORMAT_ITEM_SELECTED) {
        m_state = FORMAT_ITEM_HOVER;
        update();
    }
    QWidget::enterEvent(e);
}

void FormatItem::leaveEvent(QEvent* e)
{
    if (m_state != FORMAT_ITEM_SELECTED) {
        m_state = FORMAT_ITEM_NORMAL;
        update();
    }
    QWidget::leaveEvent(e);
}

void FormatItem::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(236, 248, 250));
    if (!m_background.isNull())
        p.drawPixmap(QRect(0, 0, width(), m_background.height()), m_background,
                     SpriteFrames::frameRect(m_background.size(), m_state));
    // Centred across the tile: a picture 60 wide in the 90 wide tile starts at x = 15.
    if (!m_picture.isNull())
        p.drawPixmap((width() - m_picture.width()) / 2, 8, m_picture);
}
