#ifndef QIMAGEDIALOG_H
#define QIMAGEDIALOG_H

#include "framelesschrome.h"

#include <QDialog>
#include <QImage>
#include <QPointer>

class QLabel;
class QTimer;
class QImageWidget;

// A frameless, translucent dialog painted from one background picture,
// draggable by the band along its top edge (1 to 36 pixels below it), with an
// optional icon and a word-wrapped message line. One shared instance serves as
// a toast that fades away by itself.
class QImageDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QImageDialog(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~QImageDialog() override;

    // Loads the background; the dialog takes its size. False, and no size
    // changed, when the picture cannot be read.
    bool SetImageBackgroud(QString path);
    void setIconImage(QString path);
    // The message line. It is shown as rich text when it looks like markup, so
    // callers escape any outside text they put into it (QString::toHtmlEscaped).
    void setLabMessage(QString message);
    void setCanGrad(bool enable);

    // The shared toast, created with the given parent on the first call; later
    // calls ignore the argument. The Downloading page makes it as it is made,
    // so it is always that page's. When that parent is destroyed the toast
    // goes with it and the next call makes a new one.
    static QImageDialog* GetSingle(QWidget* parent);
    // Full opacity now, the fade after 1500 ms; does not show the dialog.
    void setTranslucentStart();

    QLabel* messageLabel() const { return m_labMessage; }
    QImageWidget* iconWidget() const { return m_icon; }
    QTimer* fadeTimer() const { return m_fadeTimer; }
    bool hasBackground() const { return !m_background.isNull(); }

public slots:
    // One fade step.
    void UpdateTime();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void layoutMessage();

    QImage m_background;
    bool m_dragEnabled = true;
    // Drag-to-move by the band along the top edge.
    FramelessChrome::WindowDrag m_drag{1, 36};
    QTimer* m_fadeTimer = nullptr;
    QLabel* m_labMessage = nullptr;
    QImageWidget* m_icon = nullptr;

    static bool m_isinstall;
    static QPointer<QImageDialog> m_myself;
};

#endif
