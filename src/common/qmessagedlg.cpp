/*
 * Runs a modal message box drawn from border pictures, with a title, a message label, up to two
 * buttons and an optional icon. The constructor loads the border and sets a default box centred on
 * the primary screen; the setters store the title, message and style, and the real layout waits
 * for showEvent. That layout grows the box when the message needs more room, and the paint methods
 * then draw to the window's current size. A button ends the box through done() with a result
 * picked from the style bits.
 */
#include "qmessagedlg.h"
#include "picturecache.h"
#include "apppaths.h"
#include "ui_qmessagedlg.h"

#include "qimagebutton.h"
#include "qovanutil.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>

namespace {

const char* const kTopPic = "/pic/message_top.png";
const char* const kBottomPic = "/pic/message_bottom.png";
const char* const kLineLeftPic = "/pic/message_line_left.png";
const char* const kLineRightPic = "/pic/message_line_right.png";
const char* const kClosePic = "/pic/button_close.png";
const char* const kDefaultPic = "/pic/button_default.png";
const char* const kDefaultLightPic = "/pic/button_default_light.png";
const char* const kWarningPic = "/pic/warning.png";
const char* const kSuccessPic = "/pic/Success.png";
const char* const kErrorPic = "/pic/error.png";

// The message's left edge in the layout with an icon.
const int kIconLayoutLeft = 72;

// Without a screen a rectangle of 1024 by 768 is used, so that the centring sums still have
// something to work on.
QRect primaryScreenRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// Compiled once, on first use. A match runs on to the next white space, angle bracket or double
// quote, so a comma directly after an address belongs to it.
const QRegularExpression& webAddress()
{
    static const QRegularExpression re(QStringLiteral("https?://[^\\s<>\"]+"));
    return re;
}

// The message is plain text: markup in it is shown as written. Web addresses
// become links, opened by the platform's browser.
QString linkedMessage(const QString& plain)
{
    QString out;
    int last = 0;
    auto it = webAddress().globalMatch(plain);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Text between matches and the matches themselves are escaped piece by piece. Escaping the
        // whole message first would shift the captured positions and put entities into the text
        // being searched.
        out += plain.mid(last, m.capturedStart() - last).toHtmlEscaped();
        const QString address = m.captured(0).toHtmlEscaped();
        // One arg() call fills both places, and the inserted address is not scanned again, so a
        // %20 in it stays as it is.
        out += QStringLiteral("<a href=\"%1\">%1</a>").arg(address);
        last = m.capturedEnd();
    }
    out += plain.mid(last).toHtmlEscaped();
    // Rich text would otherwise fold line feeds and runs of spaces into single spaces.
    return QStringLiteral("<div style=\"white-space:pre-wrap\">%1</div>").arg(out);
}

} // namespace

// Everything is set before exec(), because the box measures its message and reads its style when
// it is shown. The call returns after the box has closed.
int ShowMessage(QString message, QString title, unsigned int style)
{
    QMessageDlg dlg;
    dlg.SetMessage(message);
    if (!title.isEmpty())
        dlg.SetTitle(title);
    if (style != 0)
        dlg.SetMessageStyle(style);
    return dlg.exec();
}

int ShowMessage(const char* message, const char* title, unsigned int style)
{
    // An empty or null message gives an empty box (never the form's placeholder).
    return ShowMessage(QString::fromUtf8(message ? message : ""), QString::fromUtf8(title ? title : ""), style);
}

QMessageDlg::QMessageDlg(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::QMessageDlg)
    , m_title(QStringLiteral("Reelkit"))
    , m_titleFont(QStringLiteral("Tahoma"))
{
    ui->setupUi(this);
    // Frameless, and a window of its own even when given a parent.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    GetAppPath(m_appPath);
    ui->m_btnOk->setDefault(true);
    LoadBorderImg();
    InitConnects();
}

QMessageDlg::~QMessageDlg()
{
    delete ui;
}

void QMessageDlg::SetTitle(QString title)
{
    m_title = title;
}

// m_message keeps the raw text, which the layout measures; only the label receives markup. The
// format is set in both branches, since a label left to detect it could take a message such as <b>
// for markup, and an earlier message may have left the other format.
void QMessageDlg::SetMessage(QString message)
{
    m_message = message;
    if (webAddress().match(message).hasMatch()) {
        ui->m_labelMsg->setTextFormat(Qt::RichText);
        ui->m_labelMsg->setText(linkedMessage(message));
    } else {
        ui->m_labelMsg->setTextFormat(Qt::PlainText);
        ui->m_labelMsg->setText(message);
    }
}

void QMessageDlg::SetMessageStyle(unsigned int style)
{
    m_style = style;
}

void QMessageDlg::GetAppPath(QString& path)
{
    path = QOvanUtil::getResourcePath();
}

void QMessageDlg::InitConnects()
{
    connect(ui->m_btnOk, SIGNAL(clicked()), this, SLOT(OnBtnOk()));
    connect(ui->m_btnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCancel()));
    connect(ui->m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnCancel()));
}

// With MSG_STYLE_OK_NO_CLOSE the click is swallowed, and the box is left by Cancel, the close
// button or Escape. Otherwise style 0x400 answers Yes, while 0 or 0x100 answers Ok.
void QMessageDlg::OnBtnOk()
{
    if (m_style & MSG_STYLE_OK_NO_CLOSE)
        return;
    done((m_style & MSG_STYLE_YES_NO) ? QMessageBox::Yes : QMessageBox::Ok);
}

// Serves the Cancel button and the close button alike, so closing a Yes and No box by its close
// button answers No.
void QMessageDlg::OnBtnCancel()
{
    done((m_style & MSG_STYLE_YES_NO) ? QMessageBox::No : QMessageBox::Cancel);
}

// Takes as many characters as the longest line needs, but from the start of the message, so the
// width is an estimate. Five lines of four letters make 24 characters with line feeds at 4, 9, 14
// and 19: the longest distance is 5, as later distances include a line feed, and the first 5 + 4 +
// 4 = 13 characters are returned.
QString QMessageDlg::measuredText(const QString& message)
{
    const int n = message.count(QLatin1Char('\n'));
    if (n == 0)
        return message;
    int previous = message.indexOf(QLatin1Char('\n'));
    int longest = previous;
    for (int next = message.indexOf(QLatin1Char('\n'), previous + 1); next >= 0;
         next = message.indexOf(QLatin1Char('\n'), next + 1)) {
        longest = qMax(longest, next - previous);
        previous = next;
    }
    longest = qMax(longest, message.size() - previous);
    return message.left(longest + n + 4);
}

// Height of the title picture, 0 when it is not loaded. The layout, the side strips and the drag
// band all start from it, so they stay in step.
int QMessageDlg::topHeight() const
{
    return m_top.height();
}

void QMessageDlg::LoadBorderImg()
{
    m_top = PictureCache::image(AppPaths::resource(QLatin1String(kTopPic)));
    m_bottom = PictureCache::image(AppPaths::resource(QLatin1String(kBottomPic)));
    m_lineLeft = PictureCache::image(AppPaths::resource(QLatin1String(kLineLeftPic)));
    m_lineRight = PictureCache::image(AppPaths::resource(QLatin1String(kLineRightPic)));
    // On failure m_boxRect keeps its invalid default and the base size is 0 by 0. InitMessageRect
    // then starts from a 1 by 1 box and sizes it from the message alone.
    if (m_top.isNull() || m_bottom.isNull() || m_lineLeft.isNull()) {
        m_baseRect = QRect();
        QMessageBox::information(nullptr, m_title, QStringLiteral("QMessageDlg::LoadBorderImg fail"));
        return;
    }
    // A QRect built from two corner points includes both, so this is 400 by 200.
    m_baseRect = QRect(QPoint(0, 0), QPoint(399, 199));
    const QRect screen = primaryScreenRect();
    // On a screen of 1920 by 1080 at the origin the box starts at 760, 440.
    const int left = screen.x() + (screen.width() - 400) / 2;
    const int top = screen.y() + (screen.height() - 200) / 2;
    // Right and bottom edges 400 and 200 pixels further: a 401 by 201 box.
    m_boxRect = QRect(QPoint(left, top), QPoint(left + 400, top + 200));
}

// Fixes the width first, because the height depends on where the lines wrap. It fills m_boxRect
// and places the label, which the window geometry and the icon's place are taken from.
void QMessageDlg::InitMessageRect()
{
    const QFontMetrics fm(ui->m_labelMsg->font());
    const int BW = m_baseRect.width();
    const int BH = m_baseRect.height();
    const QRect screen = primaryScreenRect();
    if (!m_boxRect.isValid())
        m_boxRect = QRect(screen.x(), screen.y(), 1, 1);

    // Measured as one line. The label lays text out by its advance, which can
    // exceed the bounding rectangle by a pixel or two: a label only as wide as
    // the bounding rectangle would wrap the last word of a one-line message.
    const QString measured = measuredText(m_message);
    const int w = qMax(fm.boundingRect(measured).width(), fm.horizontalAdvance(measured)) + 2;

    const bool withIcon = (m_style & MSG_STYLE_ICON) != 0;
    int labelW = w;
    // A narrow message is centred. The icon sits 20 pixels left of it: with
    // one, the message never starts left of where the wide layout puts it,
    // so that the icon cannot cross the box's left edge.
    int left = (BW - w) / 2;
    // With a base width of 400, a message 300 wide would start at 50; the icon layout moves it to
    // 72.
    if (withIcon)
        left = qMax(left, kIconLayoutLeft);
    // For a base width of 400 the limits are 308 with an icon (72 left, 20 right) and 360 without
    // (20 on each side).
    const int wideLimit = withIcon ? BW - 92 : BW - 40;
    if (w > wideLimit) {
        // A message 700 wide without an icon gets a label of 560, where it wraps, and a box of
        // 601, which starts at 659 on a screen 1920 wide.
        labelW = qMin(w, withIcon ? 508 : 560);
        left = withIcon ? kIconLayoutLeft : 20;
        const int boxW = labelW + (withIcon ? 92 : 41);
        // setLeft() keeps the right edge and so changes the width; setWidth() has to come after
        // it. The same holds for setTop() and setHeight() below.
        m_boxRect.setLeft(screen.x() + (screen.width() - boxW) / 2);
        m_boxRect.setWidth(boxW);
    }

    // The huge height leaves the text bounded by its width only, so the result is the full wrapped
    // height.
    int h = fm.boundingRect(QRect(0, 0, labelW, 1 << 20), Qt::TextWordWrap, m_message).height();
    // A rich text label breaks lines by its own layout, so its height counts when it is larger.
    if (ui->m_labelMsg->textFormat() == Qt::RichText)
        h = qMax(h, ui->m_labelMsg->heightForWidth(labelW));
    // With a base height of 200 and a title picture 40 high, a message 40 high starts at 75 and
    // the box keeps its height. One 120 high would start at 35, above the limit of 45, so it
    // starts at 45 and the box becomes 120 + 11 + 100 = 231 high. A message of 200 or more gets 0
    // here and thus takes the growing branch.
    int top = h < BH ? (BH - h) / 2 - 5 : 0;
    const int T = topHeight();
    if (top < T + 5) {
        top = T + 5;
        int boxH = h + 11 + BH / 2;
        if (boxH < BH)
            boxH = BH + 1;
        m_boxRect.setTop(screen.y() + (screen.height() - boxH) / 2);
        m_boxRect.setHeight(boxH);
    }
    m_messageRect = QRect(left, top, labelW, h + 1);
    ui->m_labelMsg->setGeometry(m_messageRect);
}

// The cast is unchecked: pass only widgets that really are a QImageButton.
bool QMessageDlg::loadButton(QWidget* button, const QString& picture)
{
    return static_cast<QImageButton*>(button)->setBtnImage(AppPaths::resource(picture));
}

// Runs at show time because the style is set after construction. A picture that fails to load is
// reported in a box of its own and the layout goes on.
void QMessageDlg::InitButton()
{
    if (!loadButton(ui->m_btnClose, QLatin1String(kClosePic)))
        QMessageBox::information(nullptr, m_title, QStringLiteral("QMessageDlg::InitButton fail"));
    ui->m_btnClose->move(6, 9);

    const bool okDefault = loadButton(ui->m_btnOk, QLatin1String(kDefaultPic));
    bool lightCancel = false;
    bool cancelOk;
    // Styles 0x200 and 0x400 give Cancel the same picture as OK; 0x100 and 0 give it the light
    // one, though with 0 the button is hidden later.
    if (m_style & (MSG_STYLE_OK_NO_CLOSE | MSG_STYLE_YES_NO)) {
        cancelOk = loadButton(ui->m_btnCancel, QLatin1String(kDefaultPic));
    } else {
        cancelOk = loadButton(ui->m_btnCancel, QLatin1String(kDefaultLightPic));
        lightCancel = true;
    }
    if (!okDefault || !cancelOk) {
        const char* text = (m_style & MSG_STYLE_OK_NO_CLOSE) ? "QMessageDlg::InitButton Load Restart Image fail"
            : (m_style & MSG_STYLE_YES_NO)                   ? "QMessageDlg::InitButton Load Yes Image fail"
                                                             : "QMessageDlg::InitButton Load Cancel Image fail";
        QMessageBox::information(nullptr, m_title, QString::fromLatin1(text));
    }
    // The captions do not follow the style: a Yes and No box also reads OK and Cancel.
    ui->m_btnOk->setBtnText(tr("OK"));
    ui->m_btnCancel->setBtnText(tr("Cancel"));
    // The teal Cancel text belongs on the light picture; on the teal one it
    // stays white like OK, so that it can be read.
    ui->m_btnCancel->setTextColor(lightCancel ? QColor(36, 134, 157) : QColor(255, 255, 255));
}

void QMessageDlg::InitIcon()
{
    m_icon = QImage();
    if (!(m_style & MSG_STYLE_ICON))
        return;
    const char* picture = nullptr;
    // The icon bits form one two-bit value, not separate flags: MSG_ICON_ERROR equals warning and
    // success together, so the masked value is compared whole. Style 0x132 gives 0x30, the error
    // icon. With no icon bit set nothing is drawn, but the message keeps the icon layout.
    switch (m_style & MSG_ICON_MASK) {
    case MSG_ICON_WARNING: picture = kWarningPic; break;
    case MSG_ICON_SUCCESS: picture = kSuccessPic; break;
    case MSG_ICON_ERROR: picture = kErrorPic; break;
    default: break;
    }
    if (picture)
        m_icon = PictureCache::image(AppPaths::resource(QLatin1String(picture)));
}

// Reads the window's size, so it must run after setGeometry(). In a box 401 wide, buttons 100 wide
// land at 80 and 220. Buttons 170 wide would put OK at 10, so the pair moves out to 15 and 215.
void QMessageDlg::SetButtonPos()
{
    const int W = width();
    const int H = height();
    QImageButton* ok = ui->m_btnOk;
    QImageButton* cancel = ui->m_btnCancel;
    const int top = H - ok->height() - 30;
    if (m_style & (MSG_STYLE_OK_CANCEL | MSG_STYLE_OK_NO_CLOSE | MSG_STYLE_YES_NO)) {
        cancel->show();
        int okLeft = W / 2 - ok->width() - 20;
        int cancelLeft = W / 2 + 20;
        if (okLeft <= 14) {
            okLeft = 15;
            cancelLeft = W - cancel->width() - 16;
        }
        ok->move(okLeft, top);
        cancel->move(cancelLeft, top);
    } else {
        cancel->hide();
        ok->move((W - ok->width()) / 2, top);
    }
}

// The order matters: InitMessageRect fills m_boxRect for setGeometry(), and SetButtonPos needs the
// size that results.
void QMessageDlg::showEvent(QShowEvent* e)
{
    m_titleFont.setPixelSize(13);
    InitMessageRect();
    InitButton();
    InitIcon();
    setGeometry(m_boxRect);
    SetButtonPos();
    // The icon's place follows the message's, set above.
    if ((m_style & MSG_STYLE_ICON) && !m_icon.isNull())
        SetIconRect();
    else
        m_iconRect = QRect();
    QDialog::showEvent(e);
}

// A label starting at 72 puts an icon 32 wide at 72 - 32 - 20 = 20. Vertically it is centred on
// the label, then lowered by 4 pixels.
void QMessageDlg::SetIconRect()
{
    const QRect label = ui->m_labelMsg->geometry();
    const int left = label.left() - m_icon.width() - 20;
    const int top = label.top() + (label.height() - m_icon.height()) / 2 + 4;
    m_iconRect = QRect(left, top, m_icon.width(), m_icon.height());
}

void QMessageDlg::DrawTop(QPainter* p)
{
    if (!p || m_top.isNull())
        return;
    p->drawImage(QRect(0, 0, width(), m_top.height()), m_top);
}

void QMessageDlg::DrawLeft(QPainter* p)
{
    if (!p || m_lineLeft.isNull())
        return;
    const int T = topHeight();
    p->drawImage(QRect(0, T, m_lineLeft.width(), height() - T), m_lineLeft);
}

void QMessageDlg::DrawRight(QPainter* p)
{
    if (!p || m_lineRight.isNull())
        return;
    const int T = topHeight();
    p->drawImage(QRect(width() - m_lineRight.width(), T, m_lineRight.width(), height() - T), m_lineRight);
}

void QMessageDlg::DrawBottom(QPainter* p)
{
    if (!p || m_bottom.isNull())
        return;
    p->drawImage(QRect(0, height() - m_bottom.height(), width(), m_bottom.height()), m_bottom);
}

void QMessageDlg::DrawTexts(QPainter* p)
{
    if (!p)
        return;
    p->setPen(QColor(255, 255, 255));
    p->setFont(m_titleFont);
    // drawText() does not interpret markup, so the title shows as written. The rectangle spans
    // rows 7 to 37.
    p->drawText(QRect(QPoint(0, 7), QPoint(width() - 1, 37)), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_title);
    if ((m_style & MSG_STYLE_ICON) && !m_icon.isNull() && !m_iconRect.isNull())
        p->drawImage(m_iconRect.topLeft(), m_icon);
}

void QMessageDlg::DrawBorder(QPainter* p)
{
    if (!p)
        return;
    p->setPen(QPen(QColor(26, 119, 137), 1));
    p->setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's size, so the 1 is taken off to
    // keep the right and bottom lines inside the window.
    p->drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void QMessageDlg::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Later layers cover earlier ones: the side strips run down to the window's bottom edge and
    // the bottom picture goes over their ends, with the outline last.
    p.fillRect(rect(), QColor(237, 248, 250));
    DrawTop(&p);
    DrawLeft(&p);
    DrawRight(&p);
    DrawBottom(&p);
    DrawTexts(&p);
    DrawBorder(&p);
}

void QMessageDlg::mousePressEvent(QMouseEvent* e)
{
    // The band covers the rows of the title picture: 0 to 39 for one 40 high.
    m_titleDrag.setBand(0, topHeight() - 1);
    m_titleDrag.press(e->globalPos(), pos());
    QDialog::mousePressEvent(e);
}

void QMessageDlg::mouseReleaseEvent(QMouseEvent* e)
{
    // The drag stays held: any move with a button down follows the last
    // press, whichever event (a press or a double click) put the button down.
    QDialog::mouseReleaseEvent(e);
}

void QMessageDlg::mouseMoveEvent(QMouseEvent* e)
{
    // Dragged by the title picture only.
    QPoint topLeft;
    // As a release leaves the drag held, the button test is what keeps the box from following a
    // bare hover.
    if (e->buttons() != Qt::NoButton && m_titleDrag.follow(e->globalPos(), &topLeft))
        move(topLeft);
    QDialog::mouseMoveEvent(e);
}
