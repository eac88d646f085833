/*
 * Shows a download button and a close button side by side and turns their clicks into signals. The
 * owner sets the address beforehand; this class starts no download itself, it just emits the
 * stored address to whoever is connected.
 */
#include "downtipdialog.h"
#include "apppaths.h"

#include "qimagebutton.h"

DownTipDialog::DownTipDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("DownTipDialog"));
    // No window type among the flags: the tip stays a child of its page.
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // Parts of the tip not covered by a button let what lies behind show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(200, 31);

    m_btnTipDown = new QImageButton(this);
    m_btnTipDown->setObjectName(QStringLiteral("m_btnTipDown"));
    m_btnTipDown->setBtnImage(AppPaths::resource(QStringLiteral("/image/button_download.png")));
    m_btnTipDown->setTextPOS(8, 0);
    m_btnTipDown->setBtnText(tr("Download"));
    m_btnTipDown->move(0, 0);

    m_btnTipClose = new QImageButton(this);
    m_btnTipClose->setObjectName(QStringLiteral("m_btnTipClose"));
    m_btnTipClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/Download_buttonclose.png")));
    // The width is read once, after the image and text are set; a later change to the download
    // button would not move this one.
    m_btnTipClose->move(m_btnTipDown->width(), 0);

    // The tip floats over the page: typing in the page never presses it.
    m_btnTipDown->setFocusPolicy(Qt::NoFocus);
    m_btnTipClose->setFocusPolicy(Qt::NoFocus);

    connect(m_btnTipDown, &QPushButton::clicked, this, &DownTipDialog::OnBtnDown);
    connect(m_btnTipClose, &QPushButton::clicked, this, &DownTipDialog::OnBtnClose);
}

DownTipDialog::~DownTipDialog()
{
    delete m_btnTipDown;
    delete m_btnTipClose;
}

void DownTipDialog::setUrl(QString url)
{
    m_url = url;
}

void DownTipDialog::OnBtnDown()
{
    // Without an address the click does nothing. After emitting, the tip stays visible and keeps
    // its address, so a second click emits it again.
    if (!m_url.isEmpty())
        emit emitUrl(m_url);
}

void DownTipDialog::OnBtnClose()
{
    // Hidden before the signal goes out, so directly connected slots already find the tip
    // invisible. The address is kept for the next time it is shown.
    hide();
    emit emitClose();
}
