/*
 * Shows one set of navigation buttons and an address line, and turns clicks and Enter into
 * signals. It knows no page and keeps no history: whoever listens to the signals acts on the page
 * and reports back through setLineEditUrl() and the two enable setters. The single instance is
 * kept in m_myself with m_install beside it; both are set in GetToolWidget() and reset together in
 * the destructor, so a new toolbar can be made after the old one is gone.
 */
#include "onlineheadtoolwidget.h"
#include "apppaths.h"
#include "ui_onlineheadtoolwidget.h"

#include "onlinerules.h"
#include "qimagebutton.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

bool OnlineHeadToolWidget::m_install = false;
OnlineHeadToolWidget* OnlineHeadToolWidget::m_myself = nullptr;

// m_myself is set only once the constructor has returned, so nothing the constructor runs may call
// this method: it would make a second toolbar.
OnlineHeadToolWidget* OnlineHeadToolWidget::GetToolWidget(QWidget* parent)
{
    if (!m_install || !m_myself) {
        m_myself = new OnlineHeadToolWidget(parent);
        m_install = true;
    }
    return m_myself;
}

OnlineHeadToolWidget::OnlineHeadToolWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OnlineHeadToolWidget)
{
    setObjectName(QStringLiteral("OnlineHeadToolWidget"));
    setFixedHeight(25);
    setMouseTracking(true);

    ui->setupUi(this);
    // The form's layout becomes the toolbar's own.
    m_layout = ui->m_layout;
    setLayout(m_layout);
    ui->horizontalLayoutWidget->hide();
    m_btnHomePage = ui->m_btnHomePage;
    m_btnPrevPage = ui->m_btnPrevPage;
    m_btnAfterPage = ui->m_btnAfterPage;
    m_btnRefreshPage = ui->m_btnRefreshPage;
    m_lineEdit = ui->m_lineEdit;
    m_btnCopy = ui->m_btnCopy;
    m_btnGoUrl = ui->m_btnGoUrl;

    m_btnHomePage->setBtnImage(AppPaths::resource(QStringLiteral("/image/web_btn_home.png")));
    m_btnPrevPage->setBtnImage(AppPaths::resource(QStringLiteral("/image/web_btn_left.png")));
    m_btnAfterPage->setBtnImage(AppPaths::resource(QStringLiteral("/image/web_btn_right.png")));
    m_btnRefreshPage->setBtnImage(AppPaths::resource(QStringLiteral("/image/web_btn_refresh.png")));
    m_btnCopy->setBtnImage(AppPaths::resource(QStringLiteral("/image/btn_copy.png")));
    m_btnGoUrl->setBtnImage(AppPaths::resource(QStringLiteral("/image/btn_next.png")));

    connect(m_btnHomePage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnHomePage);
    connect(m_btnPrevPage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnPrevPage);
    connect(m_btnAfterPage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnAfterPage);
    connect(m_btnRefreshPage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnRefreshPage);
    connect(m_btnCopy, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnCopyUrl);
    connect(m_btnGoUrl, &QPushButton::clicked, this, &OnlineHeadToolWidget::OpenAddressRUL);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &OnlineHeadToolWidget::OpenAddressRUL);

    // There is no page to go back or forward to until the host says so.
    m_btnPrevPage->setEnabled(false);
    m_btnAfterPage->setEnabled(false);
    updateWidgetText();
}

OnlineHeadToolWidget::~OnlineHeadToolWidget()
{
    // A later GetToolWidget() must never hand out the deleted toolbar.
    if (m_myself == this) {
        m_myself = nullptr;
        m_install = false;
    }
    delete ui;
}

// Only fills the line; setText() does not send returnPressed, so nothing is loaded. The cursor
// goes to the start so that a long address shows its beginning.
void OnlineHeadToolWidget::setLineEditUrl(QString url)
{
    m_lineEdit->setText(url);
    m_lineEdit->setCursorPosition(0);
}

QString OnlineHeadToolWidget::GetLineEditUrl() const
{
    return m_lineEdit->text();
}

void OnlineHeadToolWidget::setbBtnBackEnable(bool enable)
{
    m_btnPrevPage->setEnabled(enable);
}

void OnlineHeadToolWidget::setbBtnForwardEnable(bool enable)
{
    m_btnAfterPage->setEnabled(enable);
}

void OnlineHeadToolWidget::updateWidgetText()
{
    m_btnHomePage->setToolTip(tr("Home"));
    m_btnPrevPage->setToolTip(tr("Prev"));
    m_btnAfterPage->setToolTip(tr("Next"));
    m_btnRefreshPage->setToolTip(tr("Refresh"));
    m_btnCopy->setToolTip(tr("Copy"));
    m_btnGoUrl->setToolTip(tr("Go"));
}

void OnlineHeadToolWidget::OnHomePage()
{
    emit emitHomePage();
}

void OnlineHeadToolWidget::OnPrevPage()
{
    emit emitPrevPage();
}

void OnlineHeadToolWidget::OnAfterPage()
{
    emit emitAfterPage();
}

void OnlineHeadToolWidget::OnRefreshPage()
{
    emit emitRefreshPage();
}

void OnlineHeadToolWidget::OpenAddressRUL()
{
    const QString address = OnlineRules::completeAddress(m_lineEdit->text());
    if (!address.isEmpty())
        emit emitLoadUrl(address);
}

void OnlineHeadToolWidget::OnCopyUrl()
{
    // Copies the line as it stands, without completing it, to the clipboard proper and not to the
    // mouse selection.
    QGuiApplication::clipboard()->setText(m_lineEdit->text(), QClipboard::Clipboard);
}

void OnlineHeadToolWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

void OnlineHeadToolWidget::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    QPainter p(this);
    p.fillRect(rect(), QColor(222, 241, 244));
    p.setPen(QColor(127, 157, 185));
    // At the fixed height of 25 the line lies in the bottom row, y = 24, and stops one pixel short
    // of each side.
    p.drawLine(1, height() - 1, width() - 2, height() - 1);
}

void OnlineHeadToolWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        updateWidgetText();
    else
        QWidget::changeEvent(e);
}
