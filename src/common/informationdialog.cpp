/*
 * Shows a dialog shaped by its background picture and reports the user's choice through signals.
 * SetImageBackgroud() fixes the dialog's size, and setBtnImage() places the buttons from that
 * size, so the background has to be set first. Button clicks reach the OnBtn slots, which emit and
 * then hide or close the dialog. Mouse events feed m_drag, which decides whether the window moves.
 */
#include "informationdialog.h"
#include "apppaths.h"

#include "qimagebutton.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

QString InformationDialog::s_strAppPath;

InformationDialog::InformationDialog(QWidget* parent, Qt::WindowFlags)
    : QDialog(parent)
{
    // Frameless whatever was asked, and still a window of its own when it has a parent.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_btnOK = new QImageButton(this);
    m_btnClose = new QImageButton(this);
    m_btnCancel = new QImageButton(this);
    connect(m_btnOK, SIGNAL(clicked()), this, SLOT(OnBtnOK()));
    connect(m_btnClose, SIGNAL(clicked()), this, SLOT(OnBtnClose()));
    connect(m_btnCancel, SIGNAL(clicked()), this, SLOT(OnBtnCancel()));
    m_btnCancel->setTextColor(QColor(36, 134, 157));
    m_labMessage = new QLabel(this);
    m_labMessage->setAlignment(Qt::AlignTop);
    m_labMessage->setWordWrap(true);
    m_labMessage->setTextFormat(Qt::PlainText);
    setButtonsText(tr("OK"), tr("Cancel"));
}

InformationDialog::~InformationDialog()
{
    // Deleting a child widget also removes it from its parent, so QDialog's destructor does not
    // delete it again. m_lineEdit may still be null, which delete accepts.
    delete m_btnCancel;
    delete m_btnClose;
    delete m_btnOK;
    delete m_lineEdit;
    delete m_labMessage;
}

void InformationDialog::setButtonsText(QString ok, QString cancel)
{
    m_btnOK->setBtnText(ok);
    m_btnCancel->setBtnText(cancel);
}

void InformationDialog::setBtnImage(QString ok, QString close, QString cancel)
{
    const int W = width();
    const int H = height();
    if (!ok.isEmpty()) {
        m_btnOK->setBtnImage(ok);
        // Leaves half a button height below: a button 80 x 30 in a 400 x 300 dialog goes to (160,
        // 255).
        m_btnOK->move((W - m_btnOK->width()) / 2, H - 3 * m_btnOK->height() / 2);
    }
    if (!close.isEmpty()) {
        m_btnClose->setBtnImage(close);
        m_btnClose->move(W - m_btnClose->width() - 7, 7);
    }
    if (!cancel.isEmpty()) {
        m_btnCancel->setBtnImage(cancel);
        // Uses the OK button's height, not its own, so both share the same top row; the OK image
        // is therefore set before this.
        m_btnCancel->move(W - m_btnCancel->width() - 15, H - 3 * m_btnOK->height() / 2);
    }
}

void InformationDialog::setLabMesaagetText(QString text)
{
    m_labMessage->setText(text);
}

void InformationDialog::setTitelHeight(int height)
{
    m_titleHeight = height;
}

bool InformationDialog::SetImageBackgroud(QString name)
{
    // Loaded into a local first, so a failed read keeps the old picture and size.
    const QImage image(AppPaths::resource(name));
    if (image.isNull())
        return false;
    m_background = image;
    m_backgroundName = name;
    setFixedSize(image.size());
    m_labMessage->resize(image.width() / 2 + 50, image.height() / 2);
    update();
    return true;
}

QString InformationDialog::GetApplicationPath()
{
    return s_strAppPath;
}

void InformationDialog::setBtnOKPos(int x, int y)
{
    m_btnOK->move(x, y);
}

void InformationDialog::setBtnCancelPos(int x, int y)
{
    m_btnCancel->move(x, y);
}

void InformationDialog::setBtnClosePos(int x, int y)
{
    m_btnClose->move(x, y);
}

void InformationDialog::setLabMessagePos(int x, int y)
{
    m_labMessage->move(x, y);
}

bool InformationDialog::setLineEdit(int x, int y, int w, int h, QString text)
{
    if (x < 1 || y < 1)
        return false;
    // Later calls reuse the same editor, and an empty text keeps what it already holds.
    if (!m_lineEdit)
        m_lineEdit = new QLineEdit(this);
    if (!text.isEmpty())
        m_lineEdit->setText(text);
    m_lineEdit->move(x, y);
    const int newW = w >= 1 ? w : m_lineEdit->width();
    const int newH = h >= 1 ? h : m_lineEdit->height();
    m_lineEdit->resize(newW, newH);
    m_lineEdit->setFocus();
    return true;
}

void InformationDialog::setLineEditText(QString text)
{
    if (m_lineEdit)
        m_lineEdit->setText(text);
}

void InformationDialog::OnBtnCancel()
{
    // Directly connected handlers run before hide(), so they must not delete the dialog.
    emit emitOnBtnCancel();
    hide();
}

void InformationDialog::OnBtnClose()
{
    emit emitOnBtnClose();
    hide();
}

void InformationDialog::OnBtnOK()
{
    // The text goes out before the plain OK signal, even when it is empty.
    if (m_lineEdit)
        emit emitEditOK(m_lineEdit->text());
    emit emitOnBtnOK();
    // Closing a visible QDialog rejects it, so the result of exec() does not signal OK; listen to
    // the signals instead.
    close();
}

void InformationDialog::mousePressEvent(QMouseEvent* e)
{
    // Every button records its offset, but only the left one starts a drag.
    m_drag.press(e->globalPos(), pos(), e->button() == Qt::LeftButton);
    QDialog::mousePressEvent(e);
}

void InformationDialog::mouseMoveEvent(QMouseEvent* e)
{
    // The band along the top edge, whatever the title height.
    QPoint topLeft;
    if (m_drag.follow(e->globalPos(), &topLeft))
        move(topLeft);
    QDialog::mouseMoveEvent(e);
}

void InformationDialog::mouseReleaseEvent(QMouseEvent* e)
{
    // Releasing whichever button ends the drag.
    m_drag.release();
    QDialog::mouseReleaseEvent(e);
}

void InformationDialog::paintEvent(QPaintEvent*)
{
    // Decoded once, by SetImageBackgroud.
    if (m_background.isNull())
        return;
    QPainter p(this);
    p.drawImage(rect(), m_background);
}
