// The start-up splash: a frameless picture with a small animation that stays
// on top and closes itself after five seconds. Its start-up log (Log.txt) is
// a data file of the user's (AppPaths), not a file of the bundle.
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
    QMovie* movie() const { return m_movie; }

signals:
    // The splash has been painted for the first time (sent once, queued
    // receivers run once it is on screen).
    void firstPainted();

public slots:
    void TimeOut();

protected:
    // The animation and the timer stop with the splash.
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Replaces the start-up log with one line; false when it cannot be written.
    static bool writeLog(const QString& line);

    QLabel* m_movieLabel = nullptr;
    QMovie* m_movie = nullptr;
    QTimer* m_closeTimer = nullptr;
    bool m_painted = false;
};

#endif
