#ifndef DEVICEFORMATWIDGET_H
#define DEVICEFORMATWIDGET_H

#include <QWidget>

namespace Ui {
class DeviceFormatWidget;
}

// Sixteen plain device-format buttons without behaviour, ready for a window that wants them.
class DeviceFormatWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DeviceFormatWidget(QWidget* parent = nullptr);
    ~DeviceFormatWidget() override;


private:
    Ui::DeviceFormatWidget* ui;
};

#endif
