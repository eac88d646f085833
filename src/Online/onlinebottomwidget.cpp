#include "onlinebottomwidget.h"

#include "appsettings.h"
#include "onlineheadtoolwidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocument>

namespace {
const int kTileColumns = 5;
}

OnlineBottomWidget::OnlineBottomWidget(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("OnlineBottomWidget"));
    setMouseTracking(true);

    // The layout exists from the start, so pages can be added at any time.
    m_bottomLayout = new QHBoxLayout(this);
    m_bottomLayout->setContentsMargins(0, 0, 0, 0);
    m_bottomLayout->setSpacing(0);

    m_bookmarkScrollArea = new QScrollArea(this);
    m_bookmarkScrollArea->setObjectName(QStringLiteral("m_bookmarkScrollArea"));
    m_bookmarkScrollArea->setWidgetResizable(true);
    m_bookmarkScrollArea->setFrameShape(QFrame::NoFrame);
    m_bookmarkScrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_bookmarkScrollArea->viewport()->setAutoFillBackground(false);

    m_bookmarkView = new QWidget;
    m_bookmarkView->setObjectName(QStringLiteral("m_bookmarkView"));
    m_bookmarkView->setAutoFillBackground(false);
    m_bookmarkScrollArea->setWidget(m_bookmarkView);
    m_bottomLayout->addWidget(m_bookmarkScrollArea);

    InitWebItemList();
}

OnlineBottomWidget::~OnlineBottomWidget() = default;

void OnlineBottomWidget::InitWebItemList()
{
    auto* grid = new QGridLayout(m_bookmarkView);
    grid->setContentsMargins(15, 15, 15, 15);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const QList<QPair<QString, QString>> sites = AppSettings::defaultFavouriteSites();
    int index = 0;
    for (const auto& site : sites) {
        const QString url = site.second;
        if (url.isEmpty())
            continue;
        auto* tile = new QPushButton(site.first, m_bookmarkView);
        tile->setObjectName(QStringLiteral("siteTile"));
        tile->setFixedSize(150, 60);
        tile->setCursor(Qt::PointingHandCursor);
        tile->setToolTip(Qt::convertFromPlainText(url));
        tile->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; color: rgb(0,55,66); border: 1px solid rgb(196,210,212);"
            " border-radius: 4px; font-size: 13px; }"
            "QPushButton:hover { background: rgb(230,242,244); border-color: rgb(36,134,147); }"
            "QPushButton:pressed { background: rgb(208,230,234); }"));
        connect(tile, &QPushButton::clicked, this, [this, url] { emit OpenUrl(url); });
        grid->addWidget(tile, index / kTileColumns, index % kTileColumns);
        ++index;
    }
}

bool OnlineBottomWidget::getWebTabWidgetHide() const
{
    return m_bookmarkScrollArea->isHidden();
}

void OnlineBottomWidget::setWebTagWidgetHide(bool hide)
{
    m_bookmarkScrollArea->setHidden(hide);
    if (!hide)
        OnlineHeadToolWidget::GetToolWidget(nullptr)->setLineEditUrl(QString());
}

void OnlineBottomWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

void OnlineBottomWidget::paintEvent(QPaintEvent* e)
{
    Q_UNUSED(e)
    QPainter p(this);
    p.fillRect(rect(), QColor(246, 246, 245));
}
