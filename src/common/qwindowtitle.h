#ifndef QWINDOWTITLE_H
#define QWINDOWTITLE_H

#include "framelesschrome.h"

#include <QImage>
#include <QWidget>

namespace Ui {
class QWindowTitle;
}

// A title bar for frameless windows: a painted band with the about, settings,
// minimise, maximise and close buttons at its right end. It moves nothing by
// itself: the window holding it acts on its signals.
class QWindowTitle : public QWidget
{
    Q_OBJECT
public:
    explicit QWindowTitle(QWidget* parent = nullptr);
    ~QWindowTitle() override;

    // Loads a picture (path taken as it is) stretched over the bar, and gives the
    // bar its size. False, with picture and size unchanged, when it cannot be read.
    bool setBackgroundImage(QString path);

    // Each hides its button for the bar's life.
    void setBtnCloseHidden();
    void setBtnMinHidden();
    void setBtnMaxHidden();
    void setBtnAboutHidden();
    void setBtnSetHidden();

    bool isDragging() const { return m_drag.isHeld(); }

signals:
    void emitOnbtnClose();
    void emitOnbtnMax();
    void emitOnbtnMin();
    void emitOnbtnAbout();
    void emitOnbtnSet();
    void emitMove(int x, int y);

public slots:
    void OnbtnSet();
    void OnbtnAbout();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void InitButton();
    void initConnect();

    Ui::QWindowTitle* ui;
    QImage m_background;
    QImage m_barImage;
    QImage m_lineImage;
    // The press offset from the bar's top-left and whether a press is held.
    FramelessChrome::WindowDrag m_drag;
};

#endif
