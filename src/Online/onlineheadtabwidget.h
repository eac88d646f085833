#ifndef ONLINEHEADTABWIDGET_H
#define ONLINEHEADTABWIDGET_H

#include "onlingtabbutton.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace Ui {
class OnlineHeadTabWidget;
}
class QAction;
class QHBoxLayout;
class QMenu;
class QImageButton;

// The browser's tab strip: a left arrow, the tabs, a right arrow and "+".
// There is always at least one tab, and exactly one is selected at rest. The
// strip tells its host which page to show (emitTabChange, null for an empty
// tab) and which page a closed tab held (emitTabClose, may be null).
class OnlineHeadTabWidget : public QWidget
{
    Q_OBJECT
public:
    // Starts with one empty, selected "New Tab" tab; makes the process-wide
    // toolbar (without a parent) on the way and empties its address line.
    explicit OnlineHeadTabWidget(QWidget* parent = nullptr);
    ~OnlineHeadTabWidget() override;

    // Appends a selected tab bound to the page; the address is not used (the
    // host loads it into the page).
    void addNewTab(const QUrl& url, QWidget* page);
    // The selected tab.
    OnlingTabButton* getBtnWebTab() const { return m_curTab; }

    int tabCount() const { return m_tabList.size(); }

    // The strip holds at most this many tabs.
    static constexpr int kMaxTabs = 100;
    // True when one more tab fits; otherwise the user is told (a message box)
    // and false. "+" asks it, and so must every host before addNewTab().
    bool roomForTab();
    OnlingTabButton* tabAt(int index) const { return m_tabList.value(index); }

    void updateWidgetText();

signals:
    // Declared for the host; the strip itself never sends it (a new empty tab
    // reaches the host as emitTabChange(nullptr)).
    void emitOnlyAddNewTab();
    void emitTabChange(QWidget* page);
    void emitTabClose(QWidget* page);

protected slots:
    void OnTab(QWidget* page);
    void OnAddNewTab();
    void OnBtnClose(QWidget* page);
    void OnBtnLeft();
    void OnBtnRight();
    void ShowMenu();
    void OnActionRefresh();
    void OnActionClose();

protected:
    void enterEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    OnlingTabButton* makeTab(QWidget* page);
    void setBtnLREnable();
    void setBtnWidgetWidth();

    Ui::OnlineHeadTabWidget* ui;
    QImageButton* m_btnLeft = nullptr;
    QImageButton* m_btnNewTab = nullptr;
    QImageButton* m_btnRight = nullptr;
    QWidget* m_btnwidget = nullptr;
    QHBoxLayout* m_tabBtnLayout = nullptr;
    QPixmap m_bgPixmap;
    QPixmap m_tabPixmap;
    OnlingTabButton* m_curTab = nullptr;
    QPointer<OnlingTabButton> m_menuTab;
    QList<OnlingTabButton*> m_tabList;
    QMenu* m_menu = nullptr;
    QAction* m_actClose = nullptr;
    QAction* m_actRefresh = nullptr;
};

#endif
