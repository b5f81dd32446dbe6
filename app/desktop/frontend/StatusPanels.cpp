/*
 * Builds the status row as eight child labels and places each by hand at the running sum of the
 * fixed widths, so the layout depends only on Widths and the widget's height. SetText and Text
 * quietly ignore panel numbers outside 0 to Count-1.
 */
#include "app/desktop/frontend/StatusPanels.h"

#include <QLabel>
#include <QResizeEvent>

StatusPanels::StatusPanels(QWidget* parent) : QWidget(parent) {
  setObjectName("StatusBarPanels");
  for (int i = 0; i < Count; ++i) {
    auto* label = new QLabel(this);
    label->setObjectName(QString("StatusPanel%1").arg(i));
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 0, 4, 0);
    // Panel 6 alone is centred; every other panel reads from the left, centred vertically.
    label->setAlignment(i == 6 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    labels_[i] = label;
  }
}

void StatusPanels::SetText(int panel, const QString& text) {
  if (panel < 0 || panel >= Count) return;
  labels_[panel]->setText(text);
}

QString StatusPanels::Text(int panel) const {
  if (panel < 0 || panel >= Count) return {};
  return labels_[panel]->text();
}

int StatusPanels::PanelLeft(int panel) const {
  int left = 0;
  // The `i < Count` bound lets PanelLeft(Count) return the whole row's width, which sizeHint uses;
  // PanelLeft(2) is 302 + 222 = 524.
  for (int i = 0; i < panel && i < Count; ++i) left += Widths[i];
  return left;
}

QSize StatusPanels::sizeHint() const { return {PanelLeft(Count), fontMetrics().height() + 8}; }
// A zero minimum width lets the window get narrower than the panels.
QSize StatusPanels::minimumSizeHint() const { return {0, fontMetrics().height() + 8}; }

void StatusPanels::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each label is two pixels narrower than its slot, leaving a gap before the next panel's frame.
  for (int i = 0; i < Count; ++i) labels_[i]->setGeometry(PanelLeft(i), 0, Widths[i] - 2, height());
}
