#ifndef ONLINEHEADTOOLWIDGET_H
#define ONLINEHEADTOOLWIDGET_H

#include <QString>
#include <QWidget>

namespace Ui {
class OnlineHeadToolWidget;
}
class QHBoxLayout;
class QLineEdit;
class QImageButton;

// The browser toolbar shared by all tabs: Home, Back, Forward, Refresh, the
// address line with Copy, and Go. One per process.
class OnlineHeadToolWidget : public QWidget
{
    Q_OBJECT
public:
    // The first call makes the toolbar with the given parent; later calls
    // return it unchanged and ignore the argument.
    static OnlineHeadToolWidget* GetToolWidget(QWidget* parent);
    ~OnlineHeadToolWidget() override;

    void setLineEditUrl(QString url);
    QString GetLineEditUrl() const;
    void setbBtnBackEnable(bool enable);
    void setbBtnForwardEnable(bool enable);
    void updateWidgetText();

signals:
    void emitHomePage();
    void emitPrevPage();
    void emitAfterPage();
    void emitRefreshPage();
    void emitLoadUrl(QString url);

protected slots:
    void OnHomePage();
    void OnPrevPage();
    void OnAfterPage();
    void OnRefreshPage();
    void OpenAddressRUL();
    void OnCopyUrl();

protected:
    void enterEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    explicit OnlineHeadToolWidget(QWidget* parent);

    Ui::OnlineHeadToolWidget* ui;
    static bool m_install;
    static OnlineHeadToolWidget* m_myself;

    QHBoxLayout* m_layout = nullptr;
    QImageButton* m_btnHomePage = nullptr;
    QImageButton* m_btnPrevPage = nullptr;
    QImageButton* m_btnAfterPage = nullptr;
    QImageButton* m_btnRefreshPage = nullptr;
    QLineEdit* m_lineEdit = nullptr;
    QImageButton* m_btnCopy = nullptr;
    QImageButton* m_btnGoUrl = nullptr;
};

#endif
