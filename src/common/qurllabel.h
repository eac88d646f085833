#ifndef QURLLABEL_H
#define QURLLABEL_H

#include <QLabel>

// A label that reports clicks: clicked() on the release of any mouse button.
class QUrlLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QUrlLabel(QWidget* parent = nullptr);
    ~QUrlLabel() override;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
};

#endif
