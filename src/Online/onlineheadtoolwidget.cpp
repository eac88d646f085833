#include "onlineheadtoolwidget.h"

#include "qimagebutton.h"
#include "qovanutil.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

bool OnlineHeadToolWidget::m_install = false;
OnlineHeadToolWidget* OnlineHeadToolWidget::m_myself = nullptr;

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
{
    setObjectName(QStringLiteral("OnlineHeadToolWidget"));
    setFixedHeight(25);
    setMouseTracking(true);

    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(10);
    m_layout->setContentsMargins(6, 0, 19, 0);

    const QString res = QOvanUtil::getResourcePath();
    auto makeButton = [this, &res](const char* name, const char* picture) {
        auto* b = new QImageButton(this);
        b->setObjectName(QLatin1String(name));
        b->setBtnImage(res + QLatin1String(picture));
        return b;
    };
    m_btnHomePage = makeButton("m_btnHomePage", "/image/web_btn_home.png");
    m_btnPrevPage = makeButton("m_btnPrevPage", "/image/web_btn_left.png");
    m_btnAfterPage = makeButton("m_btnAfterPage", "/image/web_btn_right.png");
    m_btnRefreshPage = makeButton("m_btnRefreshPage", "/image/web_btn_refresh.png");
    m_layout->addWidget(m_btnHomePage);
    m_layout->addWidget(m_btnPrevPage);
    m_layout->addWidget(m_btnAfterPage);
    m_layout->addWidget(m_btnRefreshPage);

    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(0);
    m_lineEdit = new QLineEdit(this);
    m_lineEdit->setObjectName(QStringLiteral("m_lineEdit"));
    m_lineEdit->setFixedHeight(21);
    m_lineEdit->setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; color: rgb(0,55,66); border: 1px solid rgb(127,157,185);"
        " border-right: none; padding: 0 4px; }"));
    m_btnCopy = makeButton("m_btnCopy", "/image/btn_copy.png");
    addressRow->addWidget(m_lineEdit, 1);
    addressRow->addWidget(m_btnCopy);
    m_layout->addLayout(addressRow, 1);

    m_btnGoUrl = makeButton("m_btnGoUrl", "/image/btn_next.png");
    m_layout->addWidget(m_btnGoUrl);

    connect(m_btnHomePage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnHomePage);
    connect(m_btnPrevPage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnPrevPage);
    connect(m_btnAfterPage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnAfterPage);
    connect(m_btnRefreshPage, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnRefreshPage);
    connect(m_btnCopy, &QPushButton::clicked, this, &OnlineHeadToolWidget::OnCopyUrl);
    connect(m_btnGoUrl, &QPushButton::clicked, this, &OnlineHeadToolWidget::OpenAddressRUL);
    connect(m_lineEdit, &QLineEdit::returnPressed, this, &OnlineHeadToolWidget::OpenAddressRUL);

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
}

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

QString OnlineHeadToolWidget::completeAddress(const QString& typed)
{
    // Blanks around a pasted address are not part of it.
    QString t = typed.trimmed();
    if (t.size() < 3)
        return QString();
    if (t.startsWith(QLatin1String("//www"), Qt::CaseInsensitive))
        return QStringLiteral("http:") + t;
    if (t.startsWith(QLatin1String("www"), Qt::CaseInsensitive))
        return QStringLiteral("http://") + t;
    if (t.startsWith(QLatin1Char('.')))
        return QStringLiteral("http://www") + t;
    // Only a web scheme at the start counts: "example.com/?to=http://x" still
    // needs one, and every other scheme is taken for part of a host name.
    if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return t;
    return QStringLiteral("http://") + t;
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
    const QString address = completeAddress(m_lineEdit->text());
    if (!address.isEmpty())
        emit emitLoadUrl(address);
}

void OnlineHeadToolWidget::OnCopyUrl()
{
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
    p.drawLine(1, height() - 1, width() - 2, height() - 1);
}

void OnlineHeadToolWidget::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::LanguageChange)
        updateWidgetText();
    else
        QWidget::changeEvent(e);
}
