#include "onlinebottomwidget.h"
#include "ui_onlinebottomwidget.h"

#include "apppaths.h"
#include "flowlayout.h"
#include "onlineheadtoolwidget.h"
#include "onlineusuallywebitem.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>

OnlineBottomWidget::OnlineBottomWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::OnlineBottomWidget)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("OnlineBottomWidget"));
    setMouseTracking(true);
    m_bottomLayout = ui->m_bottomLayout;
    m_bookmarkScrollArea = ui->m_bookmarkScrollArea;
    m_bookmarkView = ui->m_bookmarkView;

    // The box layout is the widget's own from the start, so pages can be
    // added to it at any time; the start page goes into it once.
    setLayout(m_bottomLayout);
    ui->horizontalLayoutWidget->hide();
    m_bottomLayout->addWidget(m_bookmarkScrollArea);
    m_bookmarkScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The start page's own background (painted below) shows through.
    m_bookmarkScrollArea->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_bookmarkScrollArea->viewport()->setAutoFillBackground(false);
    m_bookmarkView->setAutoFillBackground(false);

    InitWebItemList();
}

OnlineBottomWidget::~OnlineBottomWidget()
{
    delete ui;
}

void OnlineBottomWidget::InitWebItemList()
{
    m_sites.clear();
    const QString path = AppPaths::dataFile(AppPaths::DataFile::Bookmarks);
    BookmarkRecord record(path);
    if (record.state() == BookmarkRecord::State::Missing) {
        m_sites = BookmarkRecord::WriteDefaults(path);
    } else {
        for (int i = 0; i < record.GetBookmarkListCount(); ++i)
            m_sites.append(record.GetBookmarkInfo(i));
    }

    m_flowLayout = new FlowLayout(m_bookmarkView, 15, 8, 10);
    for (const tagBookmarkInfo& site : qAsConst(m_sites)) {
        auto* tile = new OnlineUsuallyWebItem(m_bookmarkView);
        connect(tile, &OnlineUsuallyWebItem::emitOpenUrl, this, &OnlineBottomWidget::OpenUrl);
        connect(tile, &OnlineUsuallyWebItem::emitDeleteWeb, this, &OnlineBottomWidget::OnWebDeleted);
        tile->setUrl(site.url, site.title, site.icon);
        m_flowLayout->addWidget(tile);
    }
    keepAddTile();
}

void OnlineBottomWidget::keepAddTile()
{
    // The start page holds a bounded number of sites: with that many listed
    // or being fetched there is no add tile until one is removed.
    if (m_addTile || tiles().size() >= BookmarkRecord::kMaxSites)
        return;
    m_addTile = addTile();
}

OnlineUsuallyWebItem* OnlineBottomWidget::addTile()
{
    auto* tile = new OnlineUsuallyWebItem(m_bookmarkView);
    connect(tile, &OnlineUsuallyWebItem::emitAddingWeb, this, &OnlineBottomWidget::OnWebBeginAdd);
    connect(tile, &OnlineUsuallyWebItem::emitOpenUrl, this, &OnlineBottomWidget::OpenUrl);
    connect(tile, &OnlineUsuallyWebItem::emitDeleteWeb, this, &OnlineBottomWidget::OnWebDeleted);
    m_flowLayout->addWidget(tile);
    tile->show();
    return tile;
}

QList<OnlineUsuallyWebItem*> OnlineBottomWidget::tiles() const
{
    QList<OnlineUsuallyWebItem*> list;
    for (int i = 0; i < m_flowLayout->count(); ++i) {
        if (auto* tile = qobject_cast<OnlineUsuallyWebItem*>(m_flowLayout->itemAt(i)->widget()))
            list.append(tile);
    }
    return list;
}

void OnlineBottomWidget::OnWebBeginAdd()
{
    // The former add tile now fetches its site; a fresh add tile goes last.
    if (auto* former = qobject_cast<OnlineUsuallyWebItem*>(sender())) {
        disconnect(former, &OnlineUsuallyWebItem::emitAddingWeb, this, &OnlineBottomWidget::OnWebBeginAdd);
        if (former == m_addTile)
            m_addTile = nullptr;
    }
    keepAddTile();
}

void OnlineBottomWidget::OnWebDeleted()
{
    auto* tile = qobject_cast<OnlineUsuallyWebItem*>(sender());
    if (!tile)
        return;
    // The tile names its own listed site: removal never depends on the order
    // in which additions finished. A site still being fetched is not listed yet.
    if (tile->isSaved())
        BookmarkRecord(AppPaths::dataFile(AppPaths::DataFile::Bookmarks)).DeleteBookmark(tile->savedRecord());
    m_flowLayout->removeWidget(tile);
    tile->hide();
    if (tile == m_addTile)
        m_addTile = nullptr;
    // This runs inside the tile's own signal: it goes once control is back.
    tile->deleteLater();
    keepAddTile();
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
