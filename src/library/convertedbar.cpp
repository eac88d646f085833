#include "convertedbar.h"
#include "ui_convertedbar.h"

#include "apppaths.h"
#include "csingleuserlog.h"
#include "downedvideoinfowidget.h"
#include "librarylistparts.h"
#include "librarypictures.h"
#include "medialistfile.h"
#include "mediaclock.h"
#include "mediaprobe.h"
#include "mouseimagewidget.h"
#include "qimagebutton.h"
#include "qovanutil.h"
#include "retractlabel.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace {
const int kTallHeight = 98;
const int kShortHeight = 47;

QString iconBackground()
{
    return AppPaths::resource(QStringLiteral("/image/Video_icon.png"));
}
} // namespace

ConvertedBar::ConvertedBar(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ConvertedBar)
{
    ui->setupUi(this);
    qRegisterMetaType<QConvertedMouseState>("QConvertedMouseState");
    setMouseTracking(true);
    setFixedHeight(kTallHeight);

    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/Close_btn.png")));
    ui->m_btnEdit->setBtnImage(AppPaths::resource(QStringLiteral("/image/BTN_T.png")));
    ui->m_btnEdit->hide();
    ui->m_btnEdit->setToolTip(tr("Edit"));
    ui->m_btnClose->hide();
    ui->m_infoWidget->setHiddenTop(false);

    m_bigBackground = LibraryPictures::get(QStringLiteral("/image/Videoprogress_bg.png"));
    m_smallBackground = LibraryPictures::get(QStringLiteral("/image/small_Videoprogress_bg.png"));

    // Until the file is looked at, the plain thumbnail; the tall frame it
    // shows sets how large a copy of the video's picture is worth keeping.
    ui->m_videoIconWidget->setAllImage(iconBackground(), nullptr,
                                       AppPaths::resource(QStringLiteral("/image/PLAY_BTN_play.png")));
    ui->m_videoIconWidget->setMAX(true);
    m_thumbnailLimit = ui->m_videoIconWidget->frameRect().size() * 2;

    connect(ui->m_btnClose, &QPushButton::clicked, this, &ConvertedBar::emitDelete);
    connect(ui->m_videoIconWidget, &MouseImageWidget::emitMouseRelease, this, &ConvertedBar::VideoStartPlay);
    connect(ui->m_btnEdit, &QPushButton::clicked, this, &ConvertedBar::OnBtnEdit);
    connect(ui->m_labVideoName, &RetractLabel::emitChangeName, this, &ConvertedBar::ChangeName);

    placeByWidth();
}

ConvertedBar::~ConvertedBar()
{
    delete ui;
}

void ConvertedBar::SetVideoPath(QString path)
{
    m_videoPath = path;
    const QFileInfo file(path);
    m_videoName = file.fileName();
    ui->m_infoWidget->setTime(MediaClock::durationText(0));
    ui->m_infoWidget->setSize(QOvanUtil::size2String(quint64(qMax<qint64>(0, file.size()))));
    ui->m_infoWidget->setFormat(file.suffix());
    ui->m_infoWidget->setResolution(QStringLiteral("0*0"));
    placeByWidth();
    m_probed = false;
    MediaProbe::instance()->request(path, m_thumbnailLimit, this,
                                    [this](const MediaProbeResult& r) { probeDone(r); });
}

void ConvertedBar::probeDone(const MediaProbeResult& r)
{
    if (r.path != m_videoPath)
        return; // renamed meanwhile; the name changed, not the media
    m_probed = true;
    ui->m_infoWidget->setTime(MediaClock::durationText(r.durationUs));
    ui->m_infoWidget->setResolution(QStringLiteral("%1*%2").arg(r.width).arg(r.height));
    m_videoImage = r.thumbnail;
    if (m_statusApplied)
        setFileExistStatus(m_fileExist);
}

// ---------------------------------------------------------------------------
// The file

bool ConvertedBar::getFilePathDidExist()
{
    const bool exists = QFile::exists(m_videoPath);
    if (!m_statusApplied || exists != m_fileExist)
        setFileExistStatus(exists);
    return m_fileExist;
}

void ConvertedBar::setFileExistStatus(bool exists)
{
    m_fileExist = exists;
    m_statusApplied = true;
    const QString mark = exists ? QStringLiteral("/image/PLAY_BTN_play.png")
                                : QStringLiteral("/image/Video_Preview_Play_warning.png");
    ui->m_videoIconWidget->setAllImage(iconBackground(), exists && !m_videoImage.isNull() ? &m_videoImage : nullptr,
                                       AppPaths::resource(mark));
    ui->m_btnEdit->setEnabled(exists);
    setBarHeightMAX(m_barMax);
}

void ConvertedBar::followFile()
{
    m_statusQueued = false;
    const bool exists = QFile::exists(m_videoPath);
    if (!m_statusApplied || exists != m_fileExist)
        setFileExistStatus(exists);
}

// ---------------------------------------------------------------------------
// Layout and painting

void ConvertedBar::setBarHeightMAX(bool big)
{
    m_barMax = big;
    setFixedHeight(big ? kTallHeight : kShortHeight);
    ui->m_infoWidget->setHiddenTop(!big);
    ui->m_infoWidget->move(big ? QPoint(150, 37) : QPoint(300, 8));
    ui->m_videoIconWidget->setMAX(big);
    ui->m_videoIconWidget->move(ui->m_videoIconWidget->x(), big ? 10 : 5);
    placeByWidth();
}

void ConvertedBar::placeByWidth()
{
    const int W = width();
    ui->m_btnClose->move(W - ui->m_btnClose->width() - 15, 7);
    RetractLabel* name = ui->m_labVideoName;
    name->setGeometry(m_barMax ? 150 : 100, name->y(), m_barMax ? qMax(20, W - 400) : 170, name->height());
    name->setTextEx(m_videoName);
    ui->m_btnEdit->move(qMax(0, name->getTextWidth()) + (m_barMax ? 160 : 110), ui->m_btnEdit->y());
}

void ConvertedBar::resizeEvent(QResizeEvent* e)
{
    placeByWidth();
    QWidget::resizeEvent(e);
}

void ConvertedBar::setMouseState(QConvertedMouseState state)
{
    m_mouseState = state;
    repaint();
}

void ConvertedBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap& bg = m_barMax ? m_bigBackground : m_smallBackground;
    if (!bg.isNull())
        p.drawPixmap(rect(), bg, LibraryPictures::spriteFrame(bg, m_mouseState));
    // The thumbnail and the rename button follow the file; a change is shown
    // once control is back in the event loop, never from inside the paint.
    const bool exists = QFile::exists(m_videoPath);
    if ((!m_statusApplied || exists != m_fileExist) && !m_statusQueued) {
        m_statusQueued = true;
        QMetaObject::invokeMethod(this, &ConvertedBar::followFile, Qt::QueuedConnection);
    }
}

// ---------------------------------------------------------------------------
// Mouse

void ConvertedBar::mousePressEvent(QMouseEvent* e)
{
    if (m_mouseState != CONVERTED_MOUSE_PRESSED) {
        m_mouseState = CONVERTED_MOUSE_PRESSED;
        repaint();
    }
    emit emitMousePress();
    if (e->button() == Qt::RightButton)
        emit emitshowTreeMenu();
}

void ConvertedBar::enterEvent(QEvent* e)
{
    ui->m_btnClose->show();
    ui->m_btnEdit->show();
    if (m_mouseState != CONVERTED_MOUSE_HOVER && m_mouseState != CONVERTED_MOUSE_PRESSED) {
        m_mouseState = CONVERTED_MOUSE_HOVER;
        repaint();
    }
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

void ConvertedBar::leaveEvent(QEvent* e)
{
    ui->m_btnClose->hide();
    ui->m_btnEdit->hide();
    if (m_mouseState == CONVERTED_MOUSE_HOVER) {
        m_mouseState = CONVERTED_MOUSE_NORMAL;
        repaint();
    }
    QWidget::leaveEvent(e);
}

void ConvertedBar::VideoStartPlay()
{
    if (QFile::exists(m_videoPath))
        emit emitVideoPlay(m_videoPath);
}

// ---------------------------------------------------------------------------
// Rename

void ConvertedBar::OnBtnEdit()
{
    CSingleUserLog::getInstance()->AddUserLog(USER_LOG_RENAME, false, 0, nullptr);
    ui->m_labVideoName->setCanEditText(true);
}

void ConvertedBar::ChangeName()
{
    const QString wanted = ui->m_labVideoName->getName();
    QString renamed;
    if (!LibraryListParts::renameInFolder(m_videoPath, wanted, &renamed)) {
        qDebug().noquote() << "vorek converted row: not renamed" << m_videoPath << "to" << wanted;
        ui->m_labVideoName->setTextEx(m_videoName);
        placeByWidth();
        return;
    }
    m_videoPath = renamed;
    m_videoName = QFileInfo(renamed).fileName();
    MediaListFile list(AppPaths::dataFile(AppPaths::DataFile::ConvertedList), false);
    list.append(renamed);
    placeByWidth();
    // A probe still under way answers for the old name; ask again under the new one.
    if (!m_probed)
        MediaProbe::instance()->request(renamed, m_thumbnailLimit, this,
                                        [this](const MediaProbeResult& r) { probeDone(r); });
}
