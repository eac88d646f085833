#include "playlistwidget.h"
#include "spriteframes.h"
#include "ui_playervideobar.h"
#include "ui_playlistwidget.h"

#include "MediaCore.h"
#include "apppaths.h"
#include "enginepicture.h"
#include "mediaclock.h"
#include "playerrules.h"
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

// Twice the drawn rectangle, for sharp thumbnails on dense screens.
const QSize kThumbnailSize(116, 86);

} // namespace

// ------------------------------------------------------------------ item

PlayerVideobar::PlayerVideobar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::PlayerVideobar)
{
    ui->setupUi(this);
    m_infoHandle = Info_Create(3);
    m_statePixmap = QPixmap(listPicture("/image/PlayerImage/play_list.png"));
    m_background = QPixmap(listPicture("/image/PlayerImage/bar_bg.png"));
    m_placeholder = QPixmap(listPicture("/image/PlayerImage/video_image.png"));
    ui->m_btnClose->setBtnImage(listPicture("/image/PlayerImage/close_play.png"));
    ui->m_playWidget->SetImageBackgroud(listPicture("/image/icon_youtube.png"), true);
    setLabelColours(ui->m_labName);
    setLabelColours(ui->m_labTime);
    ui->m_labTime->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ui->m_btnClose->hide();
    ui->m_playWidget->hide();
    setMouseTracking(true);
    connect(ui->m_btnClose, &QPushButton::clicked, this, &PlayerVideobar::emitDelete);
}

PlayerVideobar::~PlayerVideobar()
{
    // A probe that never ran still owns its handle.
    if (m_infoHandle) {
        Info_Close(m_infoHandle);
        Info_Release(m_infoHandle);
    }
    delete ui;
}

void PlayerVideobar::setVideoName(QString path)
{
    m_videoPath = path;
    const QByteArray utf8 = path.toUtf8();
    Info_Open(m_infoHandle, utf8.constData());
    m_info.fileName = QFileInfo(path).fileName();
    m_info.filePath = path;
    m_info.duration = Info_GetDuration(m_infoHandle);
    m_info.width = Info_GetVideoWidth(m_infoHandle);
    m_info.height = Info_GetVideoHeight(m_infoHandle);
    const quint64 position = Info_CanSeek(m_infoHandle) ? quint64(m_info.duration) / 10 : 0;
    // The item keeps a small copy: it is drawn 58 x 43, and a full-size frame
    // per listed file would hold megabytes for nothing. The engine scales it
    // while converting it; it is then fitted inside the frame at the video's
    // aspect, with black bars, never stretched.
    const unsigned char* image = Info_GetVideoImage(m_infoHandle, qint64(position), 1, kThumbnailSize.width(),
                                                    kThumbnailSize.height());
    const QSize fitted = EnginePicture::fittedSize(QSize(m_info.width, m_info.height), kThumbnailSize);
    const QImage picture = EnginePicture::fromBuffer(image, fitted.width(), fitted.height());
    m_videoImage = QImage();
    if (!picture.isNull()) {
        m_videoImage = QImage(kThumbnailSize, QImage::Format_RGB32);
        m_videoImage.fill(Qt::black);
        QPainter painter(&m_videoImage);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(PlayerRules::fitVideo(picture.width(), picture.height(), kThumbnailSize.width(),
                                                kThumbnailSize.height()),
                          picture);
    }
    ui->m_labTime->setText(MediaClock::durationText(quint64(qMax<qint64>(0, m_info.duration))));
    ui->m_labName->setTextEx(m_info.fileName);
    Info_Close(m_infoHandle);
    Info_Release(m_infoHandle);
    m_infoHandle = 0;
    update();
}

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
    if (e->button() != Qt::LeftButton)
        emit emitPressEvent();
    QWidget::mousePressEvent(e);
}

void PlayerVideobar::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) {
        setWidgetState(2);
        setBtnPlayHidden(false);
        emit emitDoublePressEvent();
    }
}

void PlayerVideobar::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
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
    QPainter p(this);
    if (!m_background.isNull())
        p.drawPixmap(rect(), m_background);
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
    setVerticalScrollBar(bar);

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
}

PlayListWidget::~PlayListWidget()
{
    delete m_menu;
    delete m_actDelete;
    delete m_actDeleteAll;
    delete m_actPlay;
    delete ui;
}

PlayerVideobar* PlayListWidget::appendItem(const QString& path)
{
    auto* bar = new PlayerVideobar(ui->m_scroWidget);
    m_videoBarList.append(bar);
    ui->m_listlayout->addWidget(bar);
    connect(bar, &PlayerVideobar::emitDoublePressEvent, this, &PlayListWidget::VideoPlay);
    connect(bar, &PlayerVideobar::emitPressEvent, this, &PlayListWidget::PopMenu);
    connect(bar, &PlayerVideobar::emitDelete, this, &PlayListWidget::DeleteVideo);
    bar->setVideoName(path);
    bar->show();
    return bar;
}

void PlayListWidget::removeItem(PlayerVideobar* bar)
{
    m_videoBarList.removeAll(bar);
    if (m_menuVideobar == bar)
        m_menuVideobar = nullptr;
    ui->m_listlayout->removeWidget(bar);
    bar->hide();
    // The item may be inside one of its own signals (its close button).
    bar->deleteLater();
}

void PlayListWidget::unmarkAll()
{
    for (PlayerVideobar* bar : qAsConst(m_videoBarList)) {
        bar->setWidgetState(0);
        bar->setBtnPlayHidden(true);
    }
}

void PlayListWidget::markItem(PlayerVideobar* bar)
{
    for (PlayerVideobar* other : qAsConst(m_videoBarList)) {
        if (other != bar) {
            other->setWidgetState(0);
            other->setBtnPlayHidden(true);
        }
    }
    bar->setWidgetState(2);
    bar->setBtnPlayHidden(false);
    m_curVideoPath = bar->getVideoName();
    ensureWidgetVisible(bar, 0, 0);
    emit emitPlayVideo(m_curVideoPath);
}

void PlayListWidget::AddOneVideo(QString path)
{
    unmarkAll();
    for (PlayerVideobar* bar : qAsConst(m_videoBarList)) {
        if (bar->getVideoName() == path) {
            markItem(bar);
            return;
        }
    }
    markItem(appendItem(path));
}

void PlayListWidget::AddVideos(QStringList files, bool play)
{
    Q_UNUSED(play)
    if (files.isEmpty())
        return;
    for (PlayerVideobar* bar : qAsConst(m_videoBarList))
        files.removeOne(bar->getVideoName());
    for (const QString& path : qAsConst(files))
        appendItem(path);
}

void PlayListWidget::stepTo(int direction)
{
    if (m_videoBarList.isEmpty())
        return;
    const int n = m_videoBarList.size();
    for (int i = 0; i < n; ++i) {
        PlayerVideobar* bar = m_videoBarList.at(i);
        if (bar->getVideoPalying()) {
            bar->setWidgetState(0);
            bar->setBtnPlayHidden(true);
            markItem(m_videoBarList.at((i + direction + n) % n));
            return;
        }
    }
    markItem(m_videoBarList.first());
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
    auto* bar = qobject_cast<PlayerVideobar*>(sender());
    if (!bar || !m_videoBarList.contains(bar))
        return;
    for (PlayerVideobar* other : qAsConst(m_videoBarList)) {
        if (other != bar) {
            other->setWidgetState(0);
            other->setBtnPlayHidden(true);
        }
    }
    qDebug() << "VideoPlay";
    m_curVideoPath = bar->getVideoName();
    emit emitPlayVideo(m_curVideoPath);
}

void PlayListWidget::PopMenu()
{
    auto* bar = qobject_cast<PlayerVideobar*>(sender());
    if (!bar)
        return;
    m_menuVideobar = bar;
    m_menu->popup(QCursor::pos());
}

void PlayListWidget::DeleteVideo()
{
    auto* bar = qobject_cast<PlayerVideobar*>(sender());
    if (!bar || !m_videoBarList.contains(bar))
        return;
    // Closing the file being played stops it; closing another leaves it playing.
    const bool playing = bar->getVideoPalying();
    removeItem(bar);
    if (playing) {
        m_curVideoPath.clear();
        emit emitDeleteVideo();
    }
}

void PlayListWidget::OnDeleteVideo()
{
    PlayerVideobar* bar = m_menuVideobar;
    if (!bar || !m_videoBarList.contains(bar))
        return;
    if (bar->getVideoName() == m_curVideoPath) {
        m_curVideoPath.clear();
        emit emitDeleteVideo();
    }
    removeItem(bar);
    m_menuVideobar = nullptr;
}

void PlayListWidget::OnDeleteVideoALL()
{
    const QList<PlayerVideobar*> all = m_videoBarList;
    for (PlayerVideobar* bar : all)
        removeItem(bar);
    m_videoBarList.clear();
    m_menuVideobar = nullptr;
    emit emitDeleteVideo();
}

void PlayListWidget::OnPlayAction()
{
    if (m_menuVideobar && m_videoBarList.contains(m_menuVideobar))
        markItem(m_menuVideobar);
}

void PlayListWidget::enterEvent(QEvent* e)
{
    setCursor(Qt::ArrowCursor);
    QScrollArea::enterEvent(e);
}

void PlayListWidget::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void PlayListWidget::dropEvent(QDropEvent* e)
{
    QStringList files;
    const QList<QUrl> urls = e->mimeData()->urls();
    for (const QUrl& url : urls) {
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
