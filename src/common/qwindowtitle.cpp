/*
 * Paints the title band and turns clicks and drags into signals for the window holding it. The
 * constructor builds the form first, since the picture loading and the connections use its
 * buttons. A press starts m_drag, moves turn into emitMove with a new top-left, and a release ends
 * the drag.
 */
#include "qwindowtitle.h"
#include "picturecache.h"
#include "apppaths.h"

#include "ui_qwindowtitle.h"

#include "qimagebutton.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
QString picture(const char* name)
{
    return AppPaths::resource(QLatin1String(name));
}
}

QWindowTitle::QWindowTitle(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::QWindowTitle)
{
    ui->setupUi(this);
    // The buttons go to the bar's own top right corner; the form's container stays behind empty.
    setLayout(ui->m_layout);
    InitButton();
    initConnect();
}

QWindowTitle::~QWindowTitle()
{
    // The form object has no Qt parent and is deleted by hand; the widgets it points to go with
    // the bar.
    delete ui;
}

void QWindowTitle::InitButton()
{
    // The kit has one picture for the title buttons: the close sprite.
    const QString sprite = picture("/image/button_close.png");
    for (QImageButton* b : {ui->m_btnAbout, ui->m_btnSet, ui->m_btnMin, ui->m_btnMax, ui->m_btnClose})
        b->setBtnImage(sprite);
    m_barImage = PictureCache::image(picture("/image/bg_tilteBar.png"));
    m_lineImage = PictureCache::image(picture("/image/LINE.png"));
}

void QWindowTitle::initConnect()
{
    connect(ui->m_btnClose, SIGNAL(clicked()), this, SIGNAL(emitOnbtnClose()));
    connect(ui->m_btnMax, SIGNAL(clicked()), this, SIGNAL(emitOnbtnMax()));
    connect(ui->m_btnMin, SIGNAL(clicked()), this, SIGNAL(emitOnbtnMin()));
    connect(ui->m_btnAbout, SIGNAL(clicked()), this, SIGNAL(emitOnbtnAbout()));
    connect(ui->m_btnSet, SIGNAL(clicked()), this, SIGNAL(emitOnbtnSet()));
}

bool QWindowTitle::setBackgroundImage(QString path)
{
    // Read directly, without PictureCache or the resource lookup that the built-in pictures go
    // through.
    const QImage image(path);
    if (image.isNull())
        return false;
    m_background = image;
    resize(m_background.size());
    update();
    return true;
}

void QWindowTitle::setBtnCloseHidden()
{
    ui->m_btnClose->hide();
}

void QWindowTitle::setBtnMinHidden()
{
    ui->m_btnMin->hide();
}

void QWindowTitle::setBtnMaxHidden()
{
    ui->m_btnMax->hide();
}

void QWindowTitle::setBtnAboutHidden()
{
    ui->m_btnAbout->hide();
}

void QWindowTitle::setBtnSetHidden()
{
    ui->m_btnSet->hide();
    // The separator line is painted only while this button is not hidden, so the bar must be
    // redrawn.
    update();
}

void QWindowTitle::OnbtnSet()
{
}

void QWindowTitle::OnbtnAbout()
{
}

void QWindowTitle::mousePressEvent(QMouseEvent* e)
{
    // The offset is taken from the bar's corner, so emitMove reports where that corner should go.
    m_drag.press(e->globalPos(), mapToGlobal(QPoint(0, 0)));
    e->accept();
}

void QWindowTitle::mouseMoveEvent(QMouseEvent* e)
{
    // The base leaves the event unaccepted, so the parent sees it too.
    QWidget::mouseMoveEvent(e);
    QPoint topLeft;
    if (m_drag.follow(e->globalPos(), &topLeft))
        emit emitMove(topLeft.x(), topLeft.y());
}

void QWindowTitle::mouseReleaseEvent(QMouseEvent* e)
{
    m_drag.release();
    QWidget::mouseReleaseEvent(e);
}

void QWindowTitle::mouseDoubleClickEvent(QMouseEvent*)
{
    // Works even when the maximise button is hidden.
    emit emitOnbtnMax();
}

void QWindowTitle::enterEvent(QEvent* e)
{
    // Without a cursor of its own the bar would show its parent's.
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

void QWindowTitle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!m_background.isNull())
        p.drawImage(rect(), m_background);
    if (!m_barImage.isNull())
        p.drawImage(QPoint(0, 0), m_barImage);
    // isHidden looks at the button's own flag, whatever the state of its parents. On a bar 800
    // wide the line starts at 721.
    if (!ui->m_btnSet->isHidden() && !m_lineImage.isNull())
        p.drawImage(QRect(width() - 79, 3, 2, 22), m_lineImage);
}
