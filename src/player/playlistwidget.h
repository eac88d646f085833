#ifndef PLAYLISTWIDGET_H
#define PLAYLISTWIDGET_H

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace Ui {
class PlayListWidget;
class PlayerVideobar;
}
class QAction;
class QMenu;

// What an item learnt about its file.
struct MediafileInfo {
    QString fileName;
    QString filePath;
    qint64 duration = 0; // microseconds
    int width = 0;
    int height = 0;
};

// One play-list item: thumbnail, file name, duration, play mark and close
// button. It probes its file once through the engine when it is named.
class PlayerVideobar : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerVideobar(QWidget* parent = nullptr);
    ~PlayerVideobar() override;

    // Stores the path and probes the file (once, right after construction).
    void setVideoName(QString path);
    QString getVideoName() const { return m_videoPath; }
    bool getVideoPalying() const { return m_widgetState == 2; }
    // 0 normal, 1 hover, 2 playing; false (nothing changed) for other values.
    bool setWidgetState(int state);
    int widgetState() const { return m_widgetState; }
    void setBtnPlayHidden(bool hidden);

    const MediafileInfo& mediaInfo() const { return m_info; }
    QImage thumbnail() const { return m_videoImage; }
    Ui::PlayerVideobar* form() const { return ui; }

signals:
    void emitDoublePressEvent();
    void emitPressEvent();
    void emitDelete();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    Ui::PlayerVideobar* ui;
    QString m_videoPath;
    MediafileInfo m_info;
    QImage m_videoImage;
    int m_widgetState = 0;
    QPixmap m_statePixmap;
    QPixmap m_background;
    QPixmap m_placeholder;
    int m_infoHandle = 0;
};

// The play list beside the player's picture: one item per file in the order
// of addition. It decides which file is current and tells the player through
// emitPlayVideo (open and play this path) and emitDeleteVideo (stop and close).
class PlayListWidget : public QScrollArea
{
    Q_OBJECT
public:
    explicit PlayListWidget(QWidget* parent = nullptr);
    ~PlayListWidget() override;

    // Makes the file current (appending it when it is not listed) and plays it.
    void AddOneVideo(QString path);
    // Appends the files not yet listed; nothing becomes current or plays.
    void AddVideos(QStringList files, bool play);
    void NextVideoPlay();
    void PreVideoPlay();

    const QList<PlayerVideobar*>& items() const { return m_videoBarList; }
    QString currentPath() const { return m_curVideoPath; }
    QMenu* menu() const { return m_menu; }
    // The item the context menu is about (tests and the menu).
    void setMenuItem(PlayerVideobar* bar) { m_menuVideobar = bar; }

signals:
    void emitPlayVideo(QString filename);
    void emitDeleteVideo();

protected slots:
    void VideoPlay();
    void PopMenu();
    void DeleteVideo();
    void OnDeleteVideo();
    void OnDeleteVideoALL();
    void OnPlayAction();

protected:
    void enterEvent(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    PlayerVideobar* appendItem(const QString& path);
    void removeItem(PlayerVideobar* bar);
    void markItem(PlayerVideobar* bar);
    void unmarkAll();
    void stepTo(int direction);

    Ui::PlayListWidget* ui;
    QList<PlayerVideobar*> m_videoBarList;
    QString m_curVideoPath;
    PlayerVideobar* m_menuVideobar = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_actDelete = nullptr;
    QAction* m_actDeleteAll = nullptr;
    QAction* m_actPlay = nullptr;
};

#endif
