// The start-up splash: a frameless picture with a small animation that stays
// on top and closes itself after five seconds.
#ifndef REELKIT_BOOTWIDGET_H
#define REELKIT_BOOTWIDGET_H

#include "qimagedialog.h"

class QLabel;
class QMovie;
class QTimer;

class BootWidget : public QImageDialog
{
    Q_OBJECT
public:
    explicit BootWidget(QWidget* parent = nullptr);
    ~BootWidget() override;

    static QString logFilePath();
    QLabel* movieLabel() const { return m_movieLabel; }
    QTimer* closeTimer() const { return m_closeTimer; }

public slots:
    void TimeOut();

private:
    // Replaces the start-up log with one line; false when it cannot be written.
    static bool writeLog(const QString& line);

    QLabel* m_movieLabel = nullptr;
    QMovie* m_movie = nullptr;
    QTimer* m_closeTimer = nullptr;
};

#endif
