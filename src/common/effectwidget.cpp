/*
 * Keeps the form that form() hands out until its own destruction.
 */
#include "effectwidget.h"

#include "ui_effectwidget.h"

EffectWidget::EffectWidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::EffectWidget)
{
    ui->setupUi(this);
}

EffectWidget::~EffectWidget()
{
    delete ui;
}
