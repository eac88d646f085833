#ifndef PROGRESSBAR_H
#define PROGRESSBAR_H

#include <QString>
#include <QWidget>

// A picture progress bar: a background, a fill from the left edge and a
// percentage text.
class ProgressBar : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    ~ProgressBar() override;

    // With resize, the bar takes the background picture's size.
    void setProbarImage(QString background, QString fill, bool resize);
    void setMax(qint64 max);
    qint64 getMax();
    void setMin(qint64 min);
    qint64 getMin();

    double fraction() const { return m_fraction; }
    // The width of the fill and the text for the bar's present width and fraction.
    int fillWidth() const;
    QString progressText() const;

public slots:
    void setProgressValue(double fraction);
    // Within the range; an empty range reads as 0 below its end and 1 from it on.
    void setProgressValue(int value);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    double shownFraction() const;

    int m_fillWidth = 0;
    double m_fraction = 0.0;
    QString m_background;
    QString m_fill;
    qint64 m_min = 0;
    qint64 m_max = 100;
};

#endif
