/*
 * Shows one record and keeps the display in step with the engine's answer, the file's presence on
 * disk and the mouse. setRecord() fills the information line, then either asks the engine or shows
 * the answer the record already has. Each paint looks at the disk and queues followFile() when the
 * status differs from the one shown; the subclass then changes the look in showFileStatus().
 * Renames go through model(), and an unanswered probe is asked again under the new path.
 */
#include "libraryrow.h"

#include "downedvideoinfowidget.h"
#include "apppaths.h"
#include "picturecache.h"
#include "spriteframes.h"
#include "mediaclock.h"
#include "mediaprobe.h"
#include "mouseimagewidget.h"
#include "qovanutil.h"
#include "retractlabel.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

LibraryRow::LibraryRow(LibraryModel::Kind kind, QWidget* parent)
    : QWidget(parent)
    , m_record(new LibraryRecord)
    , m_kind(kind)
{
    setMouseTracking(true);
    m_bigBackground = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/Videoprogress_bg.png")));
    m_smallBackground = PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/small_Videoprogress_bg.png")));
}

LibraryRow::~LibraryRow() = default;

void LibraryRow::attach(DownedVideoinfoWidget* info, MouseImageWidget* icon, const QSize& thumbnailFrame)
{
    m_info = info;
    m_icon = icon;
    m_thumbnailLimit = thumbnailLimitFor(thumbnailFrame);
}

QSize LibraryRow::thumbnailLimitFor(const QSize& frame)
{
    // A copy beyond the screen's density is never seen: every row keeps one,
    // so it weighs on a long list.
    const int scale = qBound(1, qCeil(qApp->devicePixelRatio()), 2);
    // A pixel ratio of 1.25 is rounded up to 2 and a ratio of 3 is capped at 2, so a 100x60 frame
    // gives 200x120 in both cases.
    return frame * scale;
}

void LibraryRow::setModel(LibraryModel* model)
{
    m_model = model;
}

LibraryModel* LibraryRow::model()
{
    // The QPointer turns null when the page's model is destroyed, and the row then falls back on
    // its own. That one is made on first need and, as a child, goes with the row.
    if (m_model)
        return m_model;
    if (!m_ownModel)
        m_ownModel = new LibraryModel(m_kind, this);
    return m_ownModel;
}

void LibraryRow::setRecord(const LibraryRecordPtr& record)
{
    // A null record is replaced by an empty one, so the rest of the row can use m_record without a
    // null check.
    m_record = record ? record : LibraryRecordPtr(new LibraryRecord);
    fillInfo();
    pathChanged();
    if (!m_record->probed)
        requestProbe();
    else
        probeShown();
}

void LibraryRow::takePath(const QString& path, const QString& url)
{
    LibraryRecordPtr r(new LibraryRecord);
    r->setPath(path);
    r->url = url;
    setRecord(r);
}

void LibraryRow::fillInfo()
{
    if (!m_info)
        return;
    const QFileInfo info(m_record->path);
    const LibraryRecord& r = *m_record;
    m_info->setTime(MediaClock::durationText(r.probed ? r.durationUs : 0));
    m_info->setSize(QOvanUtil::size2String(quint64(qMax<qint64>(0, info.size()))));
    m_info->setFormat(info.suffix());
    m_info->setResolution(QStringLiteral("%1*%2").arg(r.probed ? r.width : 0).arg(r.probed ? r.height : 0));
    m_info->setDate(info.lastModified());
}

void LibraryRow::showName(RetractLabel* label)
{
    // The label's own text is compared as well as the name, so a text set from elsewhere since the
    // last fit is replaced. It is compared with m_nameShown, read back after fitting, because an
    // elided text differs from the name.
    if (label->text() == m_nameShown && m_record->name == m_nameFitted && label->size() == m_nameSize
        && label->font() == m_nameFont && !m_nameFitted.isNull())
        return;
    label->setTextEx(m_record->name);
    m_nameFitted = m_record->name;
    m_nameSize = label->size();
    m_nameFont = label->font();
    m_nameShown = label->text();
}

void LibraryRow::requestProbe()
{
    MediaProbe::instance()->request(m_record->path, m_thumbnailLimit, this, [this](const MediaProbeResult& r) {
        // m_record is read when the answer comes, not when it was asked for: an answer for a
        // former record or name does not match the current path and is dropped.
        if (!LibraryModel::applyProbe(*m_record, r))
            return;
        if (m_info) {
            m_info->setTime(MediaClock::durationText(m_record->durationUs));
            m_info->setResolution(QStringLiteral("%1*%2").arg(m_record->width).arg(m_record->height));
        }
        probeShown();
    });
}

bool LibraryRow::renameTo(const QString& newName)
{
    if (!model()->rename(m_record, newName))
        return false;
    if (m_info)
        m_info->setFormat(QFileInfo(m_record->path).suffix());
    pathChanged();
    // A probe still under way answers for the old name; ask again under the new one.
    if (!m_record->probed)
        requestProbe();
    return true;
}

bool LibraryRow::getFilePathDidExist()
{
    const bool exists = QFile::exists(m_record->path);
    // m_fileExist starts as true, so without m_statusApplied a file that exists would never get
    // its status shown the first time.
    if (!m_statusApplied || exists != m_fileExist)
        setFileStatus(exists);
    return m_fileExist;
}

void LibraryRow::setFileStatus(bool exists)
{
    m_statusQueued = false;
    m_fileExist = exists;
    m_statusApplied = true;
    showFileStatus(exists);
}

void LibraryRow::followFile()
{
    m_statusQueued = false;
    const bool exists = QFile::exists(m_record->path);
    if (!m_statusApplied || exists != m_fileExist)
        setFileStatus(exists);
}

void LibraryRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPixmap& bg = m_barMax ? m_bigBackground : m_smallBackground;
    if (!bg.isNull())
        p.drawPixmap(rect(), bg, SpriteFrames::frameRect(bg.size(), m_mouseFrame));
    // The thumbnail and the buttons follow the file; a change is shown once
    // control is back in the event loop, never from inside the paint.
    const bool exists = QFile::exists(m_record->path);
    // One call is queued at a time, however many paints come before it runs. followFile() clears
    // the flag and checks the disk afresh.
    if ((!m_statusApplied || exists != m_fileExist) && !m_statusQueued) {
        m_statusQueued = true;
        QMetaObject::invokeMethod(this, &LibraryRow::followFile, Qt::QueuedConnection);
    }
}

void LibraryRow::mousePressEvent(QMouseEvent* e)
{
    // Frame 2 outlasts the mouse: leaveEvent() takes back only frame 1, and enterEvent() does not
    // lower 2 to 1. repaint() draws the pressed look before the signals go out.
    if (m_mouseFrame != 2) {
        m_mouseFrame = 2;
        repaint();
    }
    emit emitMousePress();
    if (e->button() == Qt::RightButton)
        emit emitshowTreeMenu();
}

void LibraryRow::enterEvent(QEvent* e)
{
    showHoverButtons(true);
    if (m_mouseFrame != 1 && m_mouseFrame != 2) {
        m_mouseFrame = 1;
        update();
    }
    setCursor(Qt::ArrowCursor);
    QWidget::enterEvent(e);
}

void LibraryRow::leaveEvent(QEvent* e)
{
    showHoverButtons(false);
    if (m_mouseFrame == 1) {
        m_mouseFrame = 0;
        update();
    }
    QWidget::leaveEvent(e);
}

void LibraryRow::playFile()
{
    if (QFile::exists(m_record->path))
        emit emitVideoPlay(m_record->path);
}
