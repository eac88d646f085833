/*
 * Draws a progress bar from two pictures, stretching the background over the whole widget and the
 * fill over a width derived from the current fraction. Both setProgressValue overloads and
 * resizeEvent store that width, and paintEvent uses the stored copy. A new minimum or maximum
 * changes neither the fraction nor the picture until the integer overload is called again.
 */
#include "progressbar.h"

#include "picturecache.h"

#include <QImage>
#include <QPainter>

ProgressBar::ProgressBar(QWidget* parent)
    : QWidget(parent)
{
}

ProgressBar::~ProgressBar() = default;

void ProgressBar::setProbarImage(QString background, QString fill, bool resizeToPicture)
{
    m_background = background;
    m_fill = fill;
    if (resizeToPicture) {
        const QImage image = PictureCache::image(background);
        if (!image.isNull())
            resize(image.size());
    }
}

void ProgressBar::setMax(qint64 max)
{
    m_max = max;
}

qint64 ProgressBar::getMax()
{
    return m_max;
}

void ProgressBar::setMin(qint64 min)
{
    m_min = min;
}

qint64 ProgressBar::getMin()
{
    return m_min;
}

void ProgressBar::setProgressValue(double fraction)
{
    m_fraction = fraction;
    m_fillWidth = fillWidth();
    update();
}

void ProgressBar::setProgressValue(int value)
{
    const qint64 span = m_max - m_min;
    // An empty range would divide by zero, so the value is compared with the maximum instead.
    // Otherwise a range of 0 to 200 and a value of 50 give 50 / 200 = 0.25.
    if (span == 0)
        m_fraction = value >= m_max ? 1.0 : 0.0;
    else
        m_fraction = double(qint64(value) - m_min) / double(span);
    m_fillWidth = fillWidth();
    update();
}

void ProgressBar::resizeEvent(QResizeEvent* e)
{
    // The stored fill width is in pixels, so it goes stale when the widget's width changes.
    m_fillWidth = fillWidth();
    QWidget::resizeEvent(e);
}

double ProgressBar::shownFraction() const
{
    // Below the minimum shows as empty; above the maximum the fill is cut at the edge.
    return m_fraction > 0.0 ? m_fraction : 0.0;
}

int ProgressBar::fillWidth() const
{
    return int(width() * shownFraction());
}

QString ProgressBar::progressText() const
{
    return QStringLiteral("%1%2").arg(int(shownFraction() * 100)).arg(QStringLiteral("%"));
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QImage background = PictureCache::image(m_background);
    const QImage fill = PictureCache::image(m_fill);
    if (!background.isNull())
        p.drawImage(rect(), background);
    if (!fill.isNull() && m_fillWidth > 0)
        p.drawImage(QRect(0, 0, m_fillWidth, height()), fill);
    p.drawText(QPoint(width() / 2, 10), progressText());
}
