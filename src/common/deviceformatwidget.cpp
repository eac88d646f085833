/*
 * Owns only the form object; the buttons are child widgets that Qt deletes with their parent.
 */
#include "deviceformatwidget.h"

#include "ui_deviceformatwidget.h"

DeviceFormatWidget::DeviceFormatWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::DeviceFormatWidget)
{
    ui->setupUi(this);
}

DeviceFormatWidget::~DeviceFormatWidget()
{
    delete ui;
}
