/*
 * Fills an information line that has two forms: a full one with icons and a compact one whose
 * labels end in "bottom". The setters write straight into the labels, and time and size go to both
 * forms at once, so setHiddenTop can switch between them at any moment without a refill.
 */
#include "downedvideoinfowidget.h"
#include "ui_downedvideoinfowidget.h"

#include "apppaths.h"
#include "picturecache.h"

#include <QDateTime>

DownedVideoinfoWidget::DownedVideoinfoWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DownedVideoinfoWidget)
{
    ui->setupUi(this);
    setLayout(ui->m_Layout);
    ui->m_timeimage->setPixmap(PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/icon_clock.png"))));
    ui->m_sizeimage->setPixmap(PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/icon_Size.png"))));
    ui->m_formatimage->setPixmap(PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/icon_Type.png"))));
    ui->m_resolutionimage->setPixmap(PictureCache::pixmap(AppPaths::resource(QStringLiteral("/image/icon_screen-size.png"))));
}

void DownedVideoinfoWidget::setDate(const QDateTime& when)
{
    // An invalid date gives an empty label. A valid one is written month first on a 24-hour clock:
    // 5 March 2024, 2:07 pm reads 03/05/2024 14:07.
    ui->m_dtatebottom->setText(when.isValid() ? when.toString(QStringLiteral("MM/dd/yyyy hh:mm")) : QString());
}

DownedVideoinfoWidget::~DownedVideoinfoWidget()
{
    delete ui;
}

void DownedVideoinfoWidget::setTime(QString text)
{
    ui->m_time->setText(text);
    ui->m_timebottom->setText(text);
}

void DownedVideoinfoWidget::setSize(QString text)
{
    ui->m_size->setText(text);
    ui->m_sizebottom->setText(text);
}

void DownedVideoinfoWidget::setFormat(QString text)
{
    ui->m_format->setText(text);
}

void DownedVideoinfoWidget::setResolution(QString text)
{
    ui->m_resolution->setText(text);
}

// The two groups always get opposite visibility, so a call leaves one form showing. A label added
// to either form must be added here too, or it stays visible in both.
void DownedVideoinfoWidget::setHiddenTop(bool hide)
{
    QWidget* top[] = {ui->m_timeimage, ui->m_time, ui->m_sizeimage, ui->m_size,
                      ui->m_formatimage, ui->m_format, ui->m_resolutionimage, ui->m_resolution};
    for (QWidget* w : top)
        w->setVisible(!hide);
    ui->m_dtatebottom->setVisible(hide);
    ui->m_sizebottom->setVisible(hide);
    ui->m_timebottom->setVisible(hide);
}
