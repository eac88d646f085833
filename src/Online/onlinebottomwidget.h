#ifndef ONLINEBOTTOMWIDGET_H
#define ONLINEBOTTOMWIDGET_H

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;

// The browser's content area: the start page with the favourite sites and,
// after it in the same layout, the browser pages that the switchboard adds
// with layout()->addWidget() and removes with layout()->removeWidget().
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

signals:
    // A favourite site was clicked: its address.
    void OpenUrl(QString url);

protected:
    void enterEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void InitWebItemList();

    QHBoxLayout* m_bottomLayout = nullptr;
    QScrollArea* m_bookmarkScrollArea = nullptr;
    QWidget* m_bookmarkView = nullptr;
};

#endif
