/*
 * Two stacked arrow buttons that repeat while held step an integer position by one. Each click
 * goes through Step, which clamps the new position into min_..max_ and then emits clicked, so
 * listeners always see the position already moved.
 */
#include "app/desktop/dialogs/UpDown.h"

#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  up_ = new QToolButton(this);
  up_->setObjectName("up");
  up_->setArrowType(Qt::UpArrow);
  down_ = new QToolButton(this);
  down_->setObjectName("down");
  down_->setArrowType(Qt::DownArrow);
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setFixedHeight(12);
    layout->addWidget(b);
  }
  connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
}

void TUpDown::SetRange(int min, int max) {
  min_ = min;
  // An inverted range collapses to one value: SetRange(10, 5) gives 10..10, so clamp never gets a
  // maximum below its minimum.
  max_ = std::max(min, max);
  SetPosition(position_);
}

void TUpDown::SetPosition(int position) { position_ = std::clamp(position, min_, max_); }

void TUpDown::Step(bool up) {
  SetPosition(position_ + (up ? 1 : -1));
  emit clicked(up);
}
