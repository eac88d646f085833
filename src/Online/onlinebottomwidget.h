#ifndef ONLINEBOTTOMWIDGET_H
#define ONLINEBOTTOMWIDGET_H

#include "bookmarkrecord.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace Ui {
class OnlineBottomWidget;
}
class QHBoxLayout;
class QScrollArea;
class FlowLayout;
class OnlineUsuallyWebItem;

// The browser's content area: the start page with the favourite-site tiles
// (one per site of bookmark.xml, then the add tile while fewer than
// BookmarkRecord::kMaxSites sites are listed or being added) and, after it in the same
// layout, the browser pages that the switchboard adds with
// layout()->addWidget() and removes with layout()->removeWidget().
class OnlineBottomWidget : public QWidget
{
    Q_OBJECT
public:
    // Builds the content area with the start page showing.
    explicit OnlineBottomWidget(QWidget* parent = nullptr);
    ~OnlineBottomWidget() override;

    // True while the start page is hidden.
    bool getWebTabWidgetHide() const;
    // Hides or shows the start page; showing it empties the toolbar's address line.
    void setWebTagWidgetHide(bool hide);

    // The tiles in their order, the add tile last.
    QList<OnlineUsuallyWebItem*> tiles() const;

signals:
    // A favourite site was clicked: its address.
    void OpenUrl(QString url);

public slots:
    void OnWebBeginAdd();
    void OnWebDeleted();

protected:
    void enterEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void InitWebItemList();
    OnlineUsuallyWebItem* addTile();
    // Adds the add tile when there is none and the page has room for a site.
    void keepAddTile();

    Ui::OnlineBottomWidget* ui;
    QHBoxLayout* m_bottomLayout = nullptr;
    QScrollArea* m_bookmarkScrollArea = nullptr;
    QWidget* m_bookmarkView = nullptr;
    FlowLayout* m_flowLayout = nullptr;
    QList<tagBookmarkInfo> m_sites;
    QPointer<OnlineUsuallyWebItem> m_addTile;
};

#endif
