/*
 * Shows a play list as a column of item widgets and keeps that column in step with a
 * PlayListModel. Clicks, the context menu and dropped files act on the model; its signals come
 * back to rowsInserted(), rowsRemoved(), rowsChanged() and showCurrent(), so entry i of
 * m_videoBarList stands for row i. Requests to play pass through markRow(), which sets the current
 * row before it emits emitPlayVideo. The items know nothing of rows: they emit signals without
 * arguments, and the list finds the row from sender().
 */
#include "playlistwidget.h"
#include "spriteframes.h"
#include "ui_playervideobar.h"
#include "ui_playlistwidget.h"

#include "apppaths.h"
#include "mediaclock.h"
#include "picturecache.h"
#include "playlistmodel.h"
#include "scrollbar.h"

#include <QAction>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QUrl>

namespace {

QString listPicture(const char* relative)
{
    return AppPaths::resource(QLatin1String(relative));
}

// Inactive gets the same colour as active, so the text keeps its look when the window loses focus;
// a disabled label turns darker.
void setLabelColours(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, QPalette::WindowText, QColor(184, 185, 181));
    pal.setColor(QPalette::Inactive, QPalette::WindowText, QColor(184, 185, 181));
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(118, 116, 108));
    w->setPalette(pal);
    QFont f = w->font();
    f.setFamily(QStringLiteral("Tahoma"));
    w->setFont(f);
}

} // namespace

// ------------------------------------------------------------------ item

PlayerVideobar::PlayerVideobar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PlayerVideobar)
{
    ui->setupUi(this);
    // Shared by every item: read once, through the one cache.
    m_statePixmap = PictureCache::pixmap(listPicture("/image/PlayerImage/play_list.png"));
    m_background = PictureCache::pixmap(listPicture("/image/PlayerImage/bar_bg.png"));
    m_placeholder = PictureCache::pixmap(listPicture("/image/PlayerImage/video_image.png"));
    ui->m_btnClose->setBtnImage(listPicture("/image/PlayerImage/close_play.png"));
    ui->m_playWidget->SetImageBackgroud(listPicture("/image/icon_youtube.png"), true);
    setLabelColours(ui->m_labName);
    setLabelColours(ui->m_labTime);
    ui->m_labTime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A new item starts in state 0 without a play mark, so both controls are hidden to agree with
    // m_widgetState.
    ui->m_btnClose->hide();
    ui->m_playWidget->hide();
    setMouseTracking(true);
    connect(ui->m_btnClose, &QPushButton::clicked, this, &PlayerVideobar::emitDelete);
}

PlayerVideobar::~PlayerVideobar()
{
    // Frees the struct of pointers; the child widgets it names belong to this item and go with
    // QWidget.
    delete ui;
}

void PlayerVideobar::setVideoName(QString path)
{
    m_videoPath = path;
    ui->m_labName->setTextEx(QFileInfo(path).fileName());
}

void PlayerVideobar::setProbe(bool probed, qint64 durationUs, const QImage& picture)
{
    // A negative duration is raised to 0 first: cast straight to quint64, -1 would become
    // 18446744073709551615.
    ui->m_labTime->setText(probed ? MediaClock::durationText(quint64(qMax<qint64>(0, durationUs))) : QString());
    m_videoImage = picture;
    update();
}

// The close button shows in states 1 and 2. The play mark is not touched here: an item made
// current needs setBtnPlayHidden(false) as well.
bool PlayerVideobar::setWidgetState(int state)
{
    if (state < 0 || state > 2)
        return false;
    m_widgetState = state;
    ui->m_btnClose->setVisible(state != 0);
    update();
    return true;
}

void PlayerVideobar::setBtnPlayHidden(bool hidden)
{
    ui->m_playWidget->setHidden(hidden);
    ui->m_labTime->setAlignment(hidden ? Qt::AlignLeft : Qt::AlignRight);
}

void PlayerVideobar::mousePressEvent(QMouseEvent* e)
{
    // A left press alone does nothing here, since playing takes a double click; the other buttons
    // ask for the context menu.
    if (e->button() != Qt::LeftButton)
        emit emitPressEvent();
    QWidget::mousePressEvent(e);
}

void PlayerVideobar::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        // The item marks itself before the list hears of it. The mark on the formerly current item
        // goes in showCurrent(), once the model reports its new current row.
        setWidgetState(2);
        setBtnPlayHidden(false);
        emit emitDoublePressEvent();
    }
}

void PlayerVideobar::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    // State 2 outlasts the pointer: entering and leaving switch only between 0 and 1, so hovering
    // cannot take the mark off the playing item.
    if (m_widgetState != 2)
        setWidgetState(1);
    QWidget::enterEvent(e);
}

void PlayerVideobar::leaveEvent(QEvent* e)
{
    if (m_widgetState != 2)
        setWidgetState(0);
    QWidget::leaveEvent(e);
}

void PlayerVideobar::paintEvent(QPaintEvent*)
{
    // Painted back to front: background, thumbnail, then the state picture over both.
    // setWidgetState() lets only 0 to 2 into m_widgetState, so the frame index used at the end
    // stays in that range.
    QPainter p(this);
    if (!m_background.isNull())
        p.drawPixmap(rect(), m_background);
    // The picture fills the frame, stretched: its aspect is not kept.
    const QRect thumb(9, 8, 58, 43);
    if (!m_videoImage.isNull())
        p.drawImage(thumb, m_videoImage);
    else if (!m_placeholder.isNull())
        p.drawPixmap(thumb, m_placeholder);
    if (!m_statePixmap.isNull())
        p.drawPixmap(rect(), m_statePixmap, SpriteFrames::frameRect(m_statePixmap.size(), m_widgetState));
}

void PlayerVideobar::resizeEvent(QResizeEvent* e)
{
    // The close button sits at the right edge, which only a resize moves.
    ui->m_btnClose->move(width() - 13, 2);
    QWidget::resizeEvent(e);
}

// ------------------------------------------------------------------ list

PlayListWidget::PlayListWidget(QWidget* parent)
    : QScrollArea(parent)
    , ui(new Ui::PlayListWidget)
{
    ui->setupUi(this);
    ui->m_scroWidget->SetImageBackgroud(listPicture("/image/playlist_bg.PNG"), false);
    setFixedWidth(230);
    setMouseTracking(true);
    setAcceptDrops(true);

    auto* bar = new ScrollBar();
    bar->setImageBackground(listPicture("/image/PlayerImage/Slider.png"));
    bar->setImageSlider(listPicture("/image/PlayerImage/scroll_Slider.png"));
    bar->setImageSliderMiddle(listPicture("/image/PlayerImage/slider_M.png"));
    bar->setImageUpallow(listPicture("/image/PlayerImage/upallow.png"));
    bar->setImageDownallow(listPicture("/image/PlayerImage/downallow.png"));
    // The bar was made without a parent; the scroll area takes ownership of it here and deletes
    // the bar it had.
    setVerticalScrollBar(bar);

    // One menu serves all items: PopMenu() notes the item in m_menuVideobar, and the delete and
    // play slots look up its row from there.
    m_menu = new QMenu(this);
    m_actDelete = new QAction(tr("Delete"), this);
    m_actDeleteAll = new QAction(tr("Delete ALL"), this);
    m_actPlay = new QAction(tr("Play"), this);
    m_menu->addAction(m_actDelete);
    m_menu->addAction(m_actDeleteAll);
    m_menu->addAction(m_actPlay);
    connect(m_actDelete, &QAction::triggered, this, &PlayListWidget::OnDeleteVideo);
    connect(m_actDeleteAll, &QAction::triggered, this, &PlayListWidget::OnDeleteVideoALL);
    connect(m_actPlay, &QAction::triggered, this, &PlayListWidget::OnPlayAction);

    // A list of its own until the player hands it the session's.
    setModel(new PlayListModel(this));
}

PlayListWidget::~PlayListWidget()
{
    // Cut first, so that a model changing during the teardown cannot call into the items or the
    // form.
    for (const QMetaObject::Connection& c : qAsConst(m_modelConnections))
        disconnect(c);
    // The menu and actions are children of this widget too; deleting a child takes it off its
    // parent's list, so QObject does not delete it a second time.
    delete m_menu;
    delete m_actDelete;
    delete m_actDeleteAll;
    delete m_actPlay;
    delete ui;
}

void PlayListWidget::setModel(PlayListModel* model)
{
    // Null is refused, so m_model stays set once the constructor has run, and the other methods
    // use it unchecked.
    if (!model || model == m_model)
        return;
    // Without this, rows added to the former model would still create items here.
    for (const QMetaObject::Connection& c : qAsConst(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    // A list of its own goes when it is replaced.
    if (m_model && m_model->parent() == this)
        m_model->deleteLater();
    m_model = model;
    m_modelConnections
        << connect(model, &QAbstractItemModel::rowsInserted, this,
                   [this](const QModelIndex&, int first, int last) { rowsInserted(first, last); })
        << connect(model, &QAbstractItemModel::rowsRemoved, this,
                   [this](const QModelIndex&, int first, int last) { rowsRemoved(first, last); })
        << connect(model, &QAbstractItemModel::dataChanged, this,
                   [this](const QModelIndex& from, const QModelIndex& to) { rowsChanged(from.row(), to.row()); })
        << connect(model, &QAbstractItemModel::modelReset, this, &PlayListWidget::rebuild)
        << connect(model, &PlayListModel::currentChanged, this, &PlayListWidget::showCurrent);
    // Comes after m_model is switched, because the rows are read from there.
    rebuild();
}

QString PlayListWidget::currentPath() const
{
    return m_model->currentPath();
}

void PlayListWidget::rebuild()
{
    // removeItem() takes entries out of m_videoBarList, so the loop walks a copy.
    const QList<PlayerVideobar*> all = m_videoBarList;
    for (PlayerVideobar* bar : all)
        removeItem(bar);
    m_videoBarList.clear();
    if (m_model->count() > 0)
        rowsInserted(0, m_model->count() - 1);
}

void PlayListWidget::rowsInserted(int first, int last)
{
    // Ascending order keeps each insert index within the list. Adding rows 2 and 3 to four items
    // puts the new ones at 2 and 3 and moves the old ones to 4 and 5. The layout index equals the
    // row, so anything else in m_listlayout must come after the items.
    for (int row = first; row <= last; ++row) {
        const PlayListModel::Item& item = m_model->at(row);
        auto* bar = new PlayerVideobar(ui->m_scroWidget);
        m_videoBarList.insert(row, bar);
        ui->m_listlayout->insertWidget(row, bar);
        connect(bar, &PlayerVideobar::emitDoublePressEvent, this, &PlayListWidget::VideoPlay);
        connect(bar, &PlayerVideobar::emitPressEvent, this, &PlayListWidget::PopMenu);
        connect(bar, &PlayerVideobar::emitDelete, this, &PlayListWidget::DeleteVideo);
        bar->setVideoName(item.path);
        bar->setProbe(item.probed, item.durationUs, item.picture);
        // After a rebuild no currentChanged need follow, so the current row gets its mark here.
        const bool current = row == m_model->current();
        bar->setWidgetState(current ? 2 : 0);
        bar->setBtnPlayHidden(!current);
        bar->show();
    }
}

void PlayListWidget::rowsRemoved(int first, int last)
{
    // Highest row first, so the lower indexes stay valid: removing 1 and 2 from A, B, C, D takes
    // C, then B. Going upwards would take B, then D.
    for (int row = last; row >= first; --row) {
        if (row < m_videoBarList.size())
            removeItem(m_videoBarList.at(row));
    }
}

void PlayListWidget::rowsChanged(int first, int last)
{
    // The range is cut to the rows that both the items and the model have; invalid indexes give -1
    // for both ends and change nothing. The path is not refreshed, only what the probe found.
    for (int row = qMax(0, first); row <= last && row < m_videoBarList.size() && row < m_model->count(); ++row) {
        const PlayListModel::Item& item = m_model->at(row);
        m_videoBarList.at(row)->setProbe(item.probed, item.durationUs, item.picture);
    }
}

void PlayListWidget::showCurrent(int row)
{
    for (int i = 0; i < m_videoBarList.size(); ++i) {
        PlayerVideobar* bar = m_videoBarList.at(i);
        if (i == row) {
            bar->setWidgetState(2);
            bar->setBtnPlayHidden(false);
        } else {
            // Losing the mark: back to normal (a hovered item keeps its hover).
            if (bar->widgetState() == 2)
                bar->setWidgetState(0);
            bar->setBtnPlayHidden(true);
        }
    }
    // A row of -1 has cleared the marks above and scrolls nowhere. Margins of 0 scroll just far
    // enough to show the item.
    if (row >= 0 && row < m_videoBarList.size())
        ensureWidgetVisible(m_videoBarList.at(row), 0, 0);
}

void PlayListWidget::removeItem(PlayerVideobar* bar)
{
    m_videoBarList.removeAll(bar);
    // The menu may still be open on this item; with the pointer cleared its actions find no row
    // and do nothing.
    if (m_menuVideobar == bar)
        m_menuVideobar = nullptr;
    ui->m_listlayout->removeWidget(bar);
    // Deletion waits for the event loop, so the item is hidden to vanish at once.
    bar->hide();
    // The item may be inside one of its own signals (its close button).
    bar->deleteLater();
}

void PlayListWidget::markRow(int row)
{
    // Callers pass on lookups that found nothing: -1 from indexOf() ends here.
    if (row < 0 || row >= m_model->count())
        return;
    // Set before the signal, so that a receiver asking currentPath() gets the new file.
    m_model->setCurrent(row);
    // The player opens the file anew even when it was current already.
    emit emitPlayVideo(m_model->at(row).path);
}

void PlayListWidget::AddOneVideo(QString path)
{
    int row = m_model->indexOf(path);
    if (row < 0)
        row = m_model->append(path);
    markRow(row);
}

void PlayListWidget::AddVideos(QStringList files, bool play)
{
    Q_UNUSED(play)
    if (files.isEmpty())
        return;
    for (int row = 0; row < m_model->count(); ++row)
        files.removeOne(m_model->at(row).path);
    for (const QString& path : qAsConst(files))
        m_model->append(path);
}

void PlayListWidget::stepTo(int direction)
{
    // markRow() ignores a step that yields no valid row.
    markRow(m_model->stepFrom(direction));
}

void PlayListWidget::NextVideoPlay()
{
    stepTo(1);
}

void PlayListWidget::PreVideoPlay()
{
    stepTo(-1);
}

void PlayListWidget::VideoPlay()
{
    // sender() is set only while a signal is being delivered; in a direct call the cast gives
    // null, indexOf() gives -1 and nothing happens.
    auto* bar = qobject_cast<PlayerVideobar*>(sender());
    const int row = m_videoBarList.indexOf(bar);
    if (row < 0)
        return;
    qDebug() << "VideoPlay";
    markRow(row);
}

void PlayListWidget::PopMenu()
{
    auto* bar = qobject_cast<PlayerVideobar*>(sender());
    if (!bar)
        return;
    // popup() returns at once, so the item must be remembered until an action is triggered.
    m_menuVideobar = bar;
    m_menu->popup(QCursor::pos());
}

void PlayListWidget::DeleteVideo()
{
    auto* bar = qobject_cast<PlayerVideobar*>(sender());
    const int row = m_videoBarList.indexOf(bar);
    if (row < 0)
        return;
    // Closing the file being played stops it; closing another leaves it playing.
    const bool playing = row == m_model->current();
    // The row was compared with current() beforehand, since removal shifts the row numbers.
    m_model->remove(row);
    if (playing)
        emit emitDeleteVideo();
}

void PlayListWidget::OnDeleteVideo()
{
    const int row = m_videoBarList.indexOf(m_menuVideobar);
    if (row < 0)
        return;
    // Here the player is told before the row goes; DeleteVideo() tells it afterwards. The row
    // number is used again after the signal, so a receiver must not change the rows.
    if (row == m_model->current())
        emit emitDeleteVideo();
    m_model->remove(row);
    m_menuVideobar = nullptr;
}

void PlayListWidget::OnDeleteVideoALL()
{
    m_model->clear();
    m_menuVideobar = nullptr;
    // Sent whether or not a row was current.
    emit emitDeleteVideo();
}

void PlayListWidget::OnPlayAction()
{
    markRow(m_videoBarList.indexOf(m_menuVideobar));
}

void PlayListWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QScrollArea::enterEvent(e);
}

void PlayListWidget::dragEnterEvent(QDragEnterEvent* e)
{
    // Any URL is let in here; dropEvent() sorts out what is really a file.
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void PlayListWidget::dropEvent(QDropEvent* e)
{
    QStringList files;
    const QList<QUrl> urls = e->mimeData()->urls();
    for (const QUrl& url : urls) {
        // Folders and remote URLs are skipped: dropping a folder, a.mp4 and b.mp4 plays a.mp4 and
        // adds b.mp4. If nothing is left, the drop is not accepted.
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            files.append(url.toLocalFile());
    }
    if (files.isEmpty())
        return;
    e->acceptProposedAction();
    // The first dropped file plays; the others join the list.
    const QString first = files.takeFirst();
    AddOneVideo(first);
    AddVideos(files, false);
}
