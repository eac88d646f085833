/*
 * Emits clicked() on release alone, without checking button or pointer position.
 */
#include "qurllabel.h"

QUrlLabel::QUrlLabel(QWidget* parent)
    : QLabel(parent)
{
}

QUrlLabel::~QUrlLabel() = default;

void QUrlLabel::mouseReleaseEvent(QMouseEvent*)
{
    emit clicked();
}
