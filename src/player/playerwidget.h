#ifndef PLAYERWIDGET_H
#define PLAYERWIDGET_H

#include <QString>
#include <QWidget>

class QLabel;
class QListWidget;

// The built-in player: one top-level window per process, without a parent.
// It is made hidden by the first GetPlayer() and lives until the main window
// deletes it at the end of the shutdown.
class PlayerWidget : public QWidget
{
    Q_OBJECT
public:
    // The process-wide player window, made (hidden, parentless) on the first call.
    static PlayerWidget* GetPlayer();
    ~PlayerWidget() override;

    // The file last handed over; empty while none is.
    QString currentFile() const { return m_currentFile; }

public slots:
    // Puts the file on the play list (once) and makes it the current file.
    // It does not show the window.
    void StartPlayVideo(QString path);

private:
    explicit PlayerWidget(QWidget* parent = nullptr);

    static PlayerWidget* s_playerWidget;

    QLabel* m_videoNameLab = nullptr;
    QListWidget* m_playList = nullptr;
    QString m_currentFile;
};

#endif
