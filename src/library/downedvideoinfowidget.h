#ifndef DOWNEDVIDEOINFOWIDGET_H
#define DOWNEDVIDEOINFOWIDGET_H

#include <QDateTime>
#include <QWidget>

namespace Ui {
class DownedVideoinfoWidget;
}

// A row's information line: duration, size, format and resolution with their
// icons (full), or date, size and duration (compact).
class DownedVideoinfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DownedVideoinfoWidget(QWidget* parent = nullptr);
    ~DownedVideoinfoWidget() override;

    void setTime(QString text);
    void setSize(QString text);
    void setFormat(QString text);
    void setResolution(QString text);
    // The compact line's date: the file's modification time.
    void setDate(const QDateTime& when);
    // true: the compact line only; false: the full line only.
    void setHiddenTop(bool hide);

    Ui::DownedVideoinfoWidget* form() const { return ui; }

private:
    Ui::DownedVideoinfoWidget* ui;
};

#endif
