#ifndef TIMAGESTATEWIDGET_H
#define TIMAGESTATEWIDGET_H

#include <QPixmap>
#include <QWidget>

// A picture widget with three states (0 normal, 1 hover, 2 pressed) drawn from
// the first three frames of a four-frame sprite. A press keeps it pressed
// until its owner sets another state.
class TImageStateWidget : public QWidget
{
    Q_OBJECT
public:
    explicit TImageStateWidget(QWidget* parent = nullptr);
    ~TImageStateWidget() override;

    // False when the picture cannot be read.
    bool setWidgetImage(QString path);
    // 0, 1 or 2; false, and nothing changed, for any other value.
    bool setWidgetState(int state);
    int widgetState() const { return m_state; }

signals:
    void emitPressEvent();
    void emitReleseEvent();
    void emitLeaveEvent();
    void emitEnterEvent();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QPixmap m_sprite;
    int m_state = 0;
};

#endif
