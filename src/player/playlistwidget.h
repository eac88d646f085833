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
class PlayListModel;
class QAction;
class QMenu;

// One play-list item: thumbnail, file name, duration, play mark and close
// button. It shows one row of the PlayListModel; what it shows comes from
// there (the list hands it over when the row changes).
class PlayerVideobar : public QWidget
{
    Q_OBJECT
public:
    explicit PlayerVideobar(QWidget* parent = nullptr);
    ~PlayerVideobar() override;

    // Stores the path and shows the file's name (once, right after construction).
    void setVideoName(QString path);
    // What the probe of the file found: the duration text (none until the
    // probe has come) and the picture (null: the placeholder).
    void setProbe(bool probed, qint64 durationUs, const QImage& picture);
    QString getVideoName() const { return m_videoPath; }
    bool getVideoPalying() const { return m_widgetState == 2; }
    // 0 normal, 1 hover, 2 playing; false (nothing changed) for other values.
    bool setWidgetState(int state);
    int widgetState() const { return m_widgetState; }
    void setBtnPlayHidden(bool hidden);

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
    QImage m_videoImage;
    int m_widgetState = 0;
    QPixmap m_statePixmap;
    QPixmap m_background;
    QPixmap m_placeholder;
};

// The play list beside the player's picture: the view of a PlayListModel, one
// item per row. It turns the user's actions into the model's calls (which
// file is current, which go) and tells the player through emitPlayVideo
// (open and play this path) and emitDeleteVideo (stop and close).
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

    // The model shown (the list's own until another is set; not taken over).
    PlayListModel* model() const { return m_model; }
    void setModel(PlayListModel* model);

    const QList<PlayerVideobar*>& items() const { return m_videoBarList; }
    QString currentPath() const;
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
    // The model's changes, shown.
    void rowsInserted(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last);
    void rebuild();
    void showCurrent(int row);
    void removeItem(PlayerVideobar* bar);
    // Makes the row current and asks the player to play it.
    void markRow(int row);
    void stepTo(int direction);

    Ui::PlayListWidget* ui;
    PlayListModel* m_model = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;
    QList<PlayerVideobar*> m_videoBarList;
    PlayerVideobar* m_menuVideobar = nullptr;
    QMenu* m_menu = nullptr;
    QAction* m_actDelete = nullptr;
    QAction* m_actDeleteAll = nullptr;
    QAction* m_actPlay = nullptr;
};

#endif
