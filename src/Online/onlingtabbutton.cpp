/*
 * Draws one browser tab and turns mouse input into signals that carry the bound page. A single
 * state value picks both the picture frame and the caption colour, so a change of state is
 * followed by a colour update and a repaint. The mouse can select a tab but not deselect it:
 * hovering and leaving pass over a selected tab, so whoever handles emitTabChange has to set the
 * other tabs back through setBtnState.
 */
#include "onlingtabbutton.h"
#include "spriteframes.h"

#include "qimagebutton.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

OnlingTabButton::OnlingTabButton(QWidget* parent)
    : QPushButton(parent)
{
    setFixedHeight(28);
    setAttribute(Qt::WA_LayoutUsesWidgetRect);
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_labCaption = new QLabel(this);
    m_labCaption->setObjectName(QStringLiteral("m_labCaption"));
    m_labCaption->setAlignment(Qt::AlignCenter);
    m_labCaption->setTextFormat(Qt::PlainText);
    // The label lies over most of the tab, so mouse events pass through it to the button's own
    // handlers.
    m_labCaption->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_labCaption->setFont(QFont(QStringLiteral("Tahoma"), 10, QFont::Normal));
    updateCaptionColour();
}

OnlingTabButton::~OnlingTabButton() = default;

void OnlingTabButton::setButton(QString picture, QString caption, QWidget* page)
{
    m_btnPixmap = QPixmap(picture);
    m_labCaption->setText(caption);
    // Title and caption start equal; TitleChange later replaces only the title, so getTitle and
    // getCaption can differ.
    m_tabTitle = caption;
    m_webWidget = page;
    const int frameWidth = SpriteFrames::frameSize(m_btnPixmap.size()).width();
    resize(frameWidth, height());
    setMaximumWidth(frameWidth);
    // The size hints come from the picture, so the layout has to be told that they changed.
    updateGeometry();
    update();
}

void OnlingTabButton::setbtnCloseImage(QString picture)
{
    // The button is made on the first call only; later calls just change its picture, and OnClose
    // stays connected once.
    if (!m_btnTabClose) {
        m_btnTabClose = new QImageButton(this);
        m_btnTabClose->setObjectName(QStringLiteral("m_btnTabClose"));
        m_btnTabClose->setFocusPolicy(Qt::NoFocus);
        connect(m_btnTabClose, &QPushButton::clicked, this, &OnlingTabButton::OnClose);
    }
    m_btnTabClose->setBtnImage(picture);
    // Centred, then 2 pixels lower: in a tab 28 high, a button 16 high lands at y = (28 - 16) / 2
    // + 2 = 8. resizeEvent repeats this sum, so the two must change together.
    m_btnTabClose->move(5, (height() - m_btnTabClose->height()) / 2 + 2);
}

QSize OnlingTabButton::sizeHint() const
{
    return QSize(SpriteFrames::frameSize(m_btnPixmap.size()).width(), 28);
}

QSize OnlingTabButton::minimumSizeHint() const
{
    // A frame 180 wide may be narrowed to 24, while one 20 wide keeps 20, so the minimum never
    // exceeds the hint.
    return QSize(qMin(SpriteFrames::frameSize(m_btnPixmap.size()).width(), 24), 28);
}

QString OnlingTabButton::getCaption() const
{
    return m_labCaption->text();
}

void OnlingTabButton::setWebWidget(QWidget* page)
{
    m_webWidget = page;
}

void OnlingTabButton::setBtnState(QlingTabBtnState state)
{
    // Hover belongs to the enter and leave events; asking for it from outside changes nothing.
    if (state == QlingTabBtnHover)
        return;
    // Sent before the new state is stored, so a directly connected receiver still reads the old
    // one from getBtnState. It is sent even when the tab is selected already, unlike on a mouse
    // press.
    if (state == QlingTabBtnSelected)
        emit emitTabChange(m_webWidget.data());
    m_btnState = state;
    updateCaptionColour();
    update();
}

void OnlingTabButton::TitleChange(QString title)
{
    m_tabTitle = title;
    // Page titles come from the sites: shown as plain text.
    setToolTip(title.isEmpty() ? QString() : Qt::convertFromPlainText(title, Qt::WhiteSpaceNormal));
    update();
}

void OnlingTabButton::OnClose()
{
    // The page goes out before the tab forgets it; an empty tab, or one whose page has been
    // deleted, sends null.
    emit emitTabClose(m_webWidget.data());
    m_webWidget = nullptr;
}

void OnlingTabButton::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        if (m_btnState == QlingTabBtnSelected)
            return;
        // Here the state is set before the signal, so receivers already see this tab as selected.
        m_btnState = QlingTabBtnSelected;
        updateCaptionColour();
        update();
        emit emitTabChange(m_webWidget.data());
    } else {
        // Every button but the left one asks for the menu, and the selection stays as it was.
        emit emitShowMenu();
    }
}

void OnlingTabButton::enterEvent(QEvent* e)
{
    Q_UNUSED(e)
    setCursor(Qt::ArrowCursor);
    if (m_btnState != QlingTabBtnSelected) {
        m_btnState = QlingTabBtnHover;
        updateCaptionColour();
        update();
    }
}

void OnlingTabButton::leaveEvent(QEvent* e)
{
    Q_UNUSED(e)
    if (m_btnState == QlingTabBtnHover) {
        m_btnState = QlingTabBtnNormal;
        updateCaptionColour();
        update();
    }
}

void OnlingTabButton::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    if (m_btnPixmap.isNull())
        return;
    const int k = m_btnState == QlingTabBtnHover      ? SpriteFrames::Hover
                  : m_btnState == QlingTabBtnSelected ? SpriteFrames::Pressed
                                                      : SpriteFrames::Normal;
    QPainter p(this);
    // The frame is scaled to the whole tab, so a tab narrowed by the layout shows it squeezed
    // rather than cut off.
    p.drawPixmap(rect(), m_btnPixmap, SpriteFrames::frameRect(m_btnPixmap.size(), k));
}

void OnlingTabButton::resizeEvent(QResizeEvent* e)
{
    QPushButton::resizeEvent(e);
    if (m_btnTabClose)
        m_btnTabClose->move(5, (height() - m_btnTabClose->height()) / 2 + 2);
    // The caption is centred in the width less 5: a tab 100 wide gives it 95, and one narrower
    // than 5 gives it 0 instead of a negative width.
    m_labCaption->setGeometry(0, 0, qMax(0, width() - 5), height());
}

void OnlingTabButton::updateCaptionColour()
{
    // Light text on the darker tabs, the palette's teal on the selected one.
    const QColor c = m_btnState == QlingTabBtnSelected ? QColor(36, 134, 147) : QColor(Qt::white);
    QPalette pal = m_labCaption->palette();
    pal.setColor(QPalette::WindowText, c);
    m_labCaption->setPalette(pal);
}
