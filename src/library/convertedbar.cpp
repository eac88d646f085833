/*
 * Builds one list row from its form and keeps its thumbnail, name, information line and buttons
 * arranged for the current height and width. Path, name and picture are read from m_record, so a
 * record has to be in place before the file status is shown or a rename is tried. Sideways
 * placement of the name and the two buttons is gathered in placeByWidth(), which runs after
 * construction, a resize, a height change, a new path and a refused rename. File state arrives
 * through showFileStatus(), which swaps the picture and ends in setBarHeightMAX(), so the layout
 * is redone as well.
 */
#include "convertedbar.h"
#include "ui_convertedbar.h"

#include "apppaths.h"
#include "csingleuserlog.h"
#include "downedvideoinfowidget.h"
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
    : LibraryRow(LibraryModel::Converted, parent)
    , ui(new Ui::ConvertedBar)
{
    ui->setupUi(this);
    // Registered by name so that the enum can also travel as an argument of a queued signal.
    qRegisterMetaType<QConvertedMouseState>("QConvertedMouseState");
    setFixedHeight(kTallHeight);
    m_fileExist = false;

    ui->m_btnClose->setBtnImage(AppPaths::resource(QStringLiteral("/image/Close_btn.png")));
    ui->m_btnEdit->setBtnImage(AppPaths::resource(QStringLiteral("/image/BTN_T.png")));
    ui->m_btnEdit->hide();
    ui->m_btnEdit->setToolTip(tr("Edit"));
    ui->m_btnClose->hide();
    ui->m_infoWidget->setHiddenTop(false);

    // Until the file is looked at, the plain thumbnail; the tall frame it
    // shows sets how large a copy of the video's picture is worth keeping.
    ui->m_videoIconWidget->setAllImage(iconBackground(), nullptr,
                                       AppPaths::resource(QStringLiteral("/image/PLAY_BTN_play.png")));
    ui->m_videoIconWidget->setMAX(true);
    attach(ui->m_infoWidget, ui->m_videoIconWidget, ui->m_videoIconWidget->frameRect().size());

    connect(ui->m_btnClose, &QPushButton::clicked, this, &ConvertedBar::emitDelete);
    connect(ui->m_videoIconWidget, &MouseImageWidget::emitMouseRelease, this, &ConvertedBar::VideoStartPlay);
    connect(ui->m_btnEdit, &QPushButton::clicked, this, &ConvertedBar::OnBtnEdit);
    connect(ui->m_labVideoName, &RetractLabel::emitChangeName, this, &ConvertedBar::ChangeName);

    placeByWidth();
}

ConvertedBar::~ConvertedBar()
{
    // Frees only the struct of pointers; the widgets it names are children of the row and go with
    // it.
    delete ui;
}

void ConvertedBar::SetVideoPath(QString path)
{
    takePath(path);
}

void ConvertedBar::pathChanged()
{
    placeByWidth();
}

// A probe can bring a new picture after the status was shown, so the last known status is shown
// again to put it in the thumbnail. Before the first status there is nothing to refresh.
void ConvertedBar::probeShown()
{
    if (m_statusApplied)
        setFileExistStatus(m_fileExist);
}

// ---------------------------------------------------------------------------
// The file

void ConvertedBar::showFileStatus(bool exists)
{
    const QString mark = exists ? QStringLiteral("/image/PLAY_BTN_play.png")
                                : QStringLiteral("/image/Video_Preview_Play_warning.png");
    const QImage& picture = m_record->thumbnail;
    // The record's picture is used only while the file exists and the picture is not null;
    // otherwise a null pointer leaves the background icon with the mark.
    ui->m_videoIconWidget->setAllImage(iconBackground(), exists && !picture.isNull() ? &m_record->thumbnail : nullptr,
                                       AppPaths::resource(mark));
    ui->m_btnEdit->setEnabled(exists);
    setBarHeightMAX(m_barMax);
}

void ConvertedBar::setFileExistStatus(bool exists)
{
    setFileStatus(exists);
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
    // Called directly because setFixedHeight() brings no resize event when the height stays the
    // same, while the positions also depend on m_barMax.
    placeByWidth();
}

void ConvertedBar::placeByWidth()
{
    const int W = width();
    ui->m_btnClose->move(W - ui->m_btnClose->width() - 15, 7);
    RetractLabel* name = ui->m_labVideoName;
    // A tall row 700 px wide gives the name 300 px, and below 420 px the width stays at 20. A
    // short row's name is always 170 px.
    name->setGeometry(m_barMax ? 150 : 100, name->y(), m_barMax ? qMax(20, W - 400) : 170, name->height());
    showName(name);
    // The button follows the text, 10 px past its end: a tall row's name starts at 150, so a text
    // 120 px wide puts the button at 280.
    ui->m_btnEdit->move(qMax(0, name->getTextWidth()) + (m_barMax ? 160 : 110), ui->m_btnEdit->y());
}

void ConvertedBar::resizeEvent(QResizeEvent* e)
{
    placeByWidth();
    QWidget::resizeEvent(e);
}

void ConvertedBar::setMouseState(QConvertedMouseState state)
{
    m_mouseFrame = state;
    repaint();
}

void ConvertedBar::showHoverButtons(bool show)
{
    ui->m_btnClose->setVisible(show);
    ui->m_btnEdit->setVisible(show);
}

void ConvertedBar::VideoStartPlay()
{
    playFile();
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
    // A refused rename puts the record's name back in the label. The button has to be placed again
    // afterwards, since its position depends on the width of the text.
    if (!renameTo(wanted)) {
        qDebug().noquote() << "vorek converted row: not renamed" << m_record->path << "to" << wanted;
        ui->m_labVideoName->setTextEx(m_record->name);
        placeByWidth();
    }
}
