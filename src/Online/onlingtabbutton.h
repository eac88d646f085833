#ifndef ONLINGTABBUTTON_H
#define ONLINGTABBUTTON_H

#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QString>

class QLabel;
class QImageButton;

enum QlingTabBtnState {
    QlingTabBtnNormal = 0,
    QlingTabBtnHover = 1,
    QlingTabBtnSelected = 2
};

// One tab of the browser's tab strip, bound to at most one page (null for an
// empty "New Tab" tab). The page belongs to the switchboard; the tab forgets
// it by itself when the page is deleted.
class OnlingTabButton : public QPushButton
{
    Q_OBJECT
public:
    explicit OnlingTabButton(QWidget* parent = nullptr);
    ~OnlingTabButton() override;

    // Tab picture (four frames: normal, hover, selected, unused), caption and page.
    void setButton(QString picture, QString caption, QWidget* page);
    void setbtnCloseImage(QString picture);

    QWidget* getWidget() const { return m_webWidget.data(); }
    void setWebWidget(QWidget* page);

    void setBtnState(QlingTabBtnState state);
    QlingTabBtnState getBtnState() const { return m_btnState; }
    QString getTitle() const { return m_tabTitle; }
    QString getCaption() const;

    // One frame of the tab picture wide; the strip's layout may narrow it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Keeps the page's title and shows it as the tab's tooltip.
    void TitleChange(QString title);
    // Asks for this tab to be closed, then forgets its page.
    void OnClose();

signals:
    void emitTabChange(QWidget* page);
    void emitTabClose(QWidget* page);
    void emitShowMenu();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void updateCaptionColour();

    QlingTabBtnState m_btnState = QlingTabBtnNormal;
    QImageButton* m_btnTabClose = nullptr;
    QLabel* m_labCaption = nullptr;
    QPixmap m_btnPixmap;
    QString m_tabTitle;
    QPointer<QWidget> m_webWidget;
};

#endif
