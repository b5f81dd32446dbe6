#include "app/desktop/dialogs/AccessibleNames.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

QString Clean(QString text) {
  text.remove('&');
  return text.simplified();
}

// What a label-like widget says: a label's text, a check box's caption, a combo box's choice
// (a combo box stands as label where it picks what the edit beside it means).
QString Caption(const QWidget* w) {
  if (!w) return {};
  if (const auto* l = qobject_cast<const QLabel*>(w)) return Clean(l->text());
  if (const auto* b = qobject_cast<const QAbstractButton*>(w)) return Clean(b->text());
  if (const auto* c = qobject_cast<const QComboBox*>(w)) return Clean(c->currentText());
  return {};
}

// The innermost layout below `layout` that holds `w` directly.
QLayout* HoldingLayout(QLayout* layout, const QWidget* w) {
  if (!layout) return nullptr;
  for (int i = 0; i < layout->count(); ++i) {
    QLayoutItem* item = layout->itemAt(i);
    if (item->widget() == w) return layout;
    if (QLayout* inner = HoldingLayout(item->layout(), w)) return inner;
  }
  return nullptr;
}

QString GridName(QGridLayout* grid, const QWidget* w) {
  const int index = grid->indexOf(w);
  if (index < 0) return {};
  int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
  grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
  const auto at = [grid](int r, int c) {
    QLayoutItem* item = grid->itemAtPosition(r, c);
    return item ? item->widget() : nullptr;
  };
  const QString rowHeader = column > 0 ? Caption(at(row, 0)) : QString();
  const QString columnHeader = row > 0 ? Caption(at(0, column)) : QString();
  if (!rowHeader.isEmpty() && !columnHeader.isEmpty()) return rowHeader + " " + columnHeader;
  if (!rowHeader.isEmpty()) return rowHeader;
  // A label left of the control in its own row.
  if (column > 0) return Caption(at(row, column - 1));
  return columnHeader;
}

QString BoxName(QBoxLayout* box, const QWidget* w) {
  for (int i = box->indexOf(w) - 1; i >= 0; --i) {
    // The control's caption (a label, or the radio button that switches it on).
    if (QWidget* before = box->itemAt(i)->widget()) return Caption(before);
  }
  return {};
}

QString LabelOf(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  if (!parent) return {};
  QLayout* layout = HoldingLayout(parent->layout(), w);
  if (auto* form = qobject_cast<QFormLayout*>(layout))
    return Caption(form->labelForField(const_cast<QWidget*>(w)));
  if (auto* grid = qobject_cast<QGridLayout*>(layout)) return GridName(grid, w);
  if (auto* box = qobject_cast<QBoxLayout*>(layout)) return BoxName(box, w);
  return {};
}

bool IsInput(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QComboBox*>(w) ||
         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w);
}

}  // namespace

void dlg_NameControls(QWidget* root) {
  for (QWidget* w : root->findChildren<QWidget*>()) {
    QString name;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
      name = b->text().isEmpty() ? Clean(b->toolTip()) : Clean(b->text());
    else if (IsInput(w))
      name = LabelOf(w);
    // A combo box that stands as a label names the edit beside it, not itself.
    if (name.isEmpty() && qobject_cast<const QComboBox*>(w)) name = Caption(w);
    if (!name.isEmpty()) w->setAccessibleName(name);
  }
}
