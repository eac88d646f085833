#ifndef EFFECTWIDGET_H
#define EFFECTWIDGET_H

#include <QWidget>

namespace Ui {
class EffectWidget;
}

// A row of plain push buttons without behaviour, ready for a window that wants it.
class EffectWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EffectWidget(QWidget* parent = nullptr);
    ~EffectWidget() override;

    Ui::EffectWidget* form() const { return ui; }

private:
    Ui::EffectWidget* ui;
};

#endif
