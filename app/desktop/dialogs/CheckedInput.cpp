/*
 * Turns typed text into record values and reports why text is refused. chk_Read parses with
 * chk_ParseNumber, converts lengths to millimetres, applies the scale and magnitude rules, then
 * tests the FieldDef range unless zeroMeans takes a 0. The reason it returns is handed to
 * chk_Mark, which stores it both as a dynamic property and as the tooltip. chk_FirstRefused later
 * finds marked edits through that property. RangeText undoes the conversion so a reason quotes the
 * range in the units the user types.
 */
#include "app/desktop/dialogs/CheckedInput.h"

#include <QLineEdit>
#include <QVariant>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "core/Units.h"

namespace {

const char* const kRefusedProperty = "refusedReason";

QString RangeText(const CHECKED_FIELD& f) {
  // The range the user types in: record units back through the scale, lengths in the
  // display unit.
  const FieldDef& d = *f.field;
  // Dividing by the scale gives typed bounds: a stored radius range of 1..5 with scale 0.5 shows
  // as 2..10. A negative scale would reverse the bounds, hence the swap.
  double lo = d.lo / f.scale, hi = d.hi / f.scale;
  if (lo > hi) std::swap(lo, hi);
  if (f.length) {
    const QString unit = Metric ? " mm" : " \"";
    return QString("%1..%2%3")
        .arg(Units_currHiRes(lo), 0, 'g', 12)
        .arg(Units_currHiRes(hi), 0, 'g', 12)
        .arg(unit);
  }
  QString text = QString("%1..%2").arg(lo, 0, 'g', 12).arg(hi, 0, 'g', 12);
  if (!d.unit.empty()) text += " " + QString::fromStdString(d.unit);
  return text;
}

QString RangeAndOff(const CHECKED_FIELD& f) {
  QString text = RangeText(f);
  if (f.zeroMeans) text += QString(" (or 0: %1)").arg(f.zeroMeans);
  return text;
}

}  // namespace

CHECKED_FIELD chk_Field(const std::vector<FieldDef>& table, const std::string& name, bool length,
                        double scale, bool magnitude) {
  const FieldDef* f = field_Find(table, name);
  if (!f) throw std::logic_error("no record field " + name);
  return CHECKED_FIELD{f, length, scale, magnitude};
}

FieldDef chk_Range(const std::string& name, double lo, double hi, const std::string& unit) {
  FieldDef f(name, FieldKind::Double, 0);
  f.ranged = true;
  f.lo = lo;
  f.hi = hi;
  f.unit = unit;
  return f;
}

bool chk_ParseNumber(const QString& text, double& value) {
  QString t = text.trimmed();
  t.replace(',', '.');
  if (t.isEmpty()) return false;
  const std::string s = t.toStdString();
  char* end = nullptr;
  const double v = std::strtod(s.c_str(), &end);
  if (end != s.c_str() + s.size() || !std::isfinite(v)) return false;
  // strtod also reads "nan", "inf" and hexadecimal numbers, which nobody types for a length.
  for (const char c : s)
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return false;
  value = v;
  return true;
}

QString chk_Read(const QString& text, const CHECKED_FIELD& f, double& recordValue) {
  double typed = 0.0;
  // With zeroMeans, an empty text stands for 0 without being parsed.
  if (f.zeroMeans && text.trimmed().isEmpty()) {
    recordValue = 0.0;
    return {};
  }
  if (!chk_ParseNumber(text, typed)) return QString("\"%1\" is not a number").arg(text.trimmed());
  double value = (f.length ? Units_2mm(typed) : typed) * f.scale;
  if (f.magnitude) value = std::fabs(value);
  const FieldDef& d = *f.field;
  // Only fields with zeroMeans exempt a 0 from the range; for others, 0 is tested like any value.
  const bool off = f.zeroMeans && value == 0.0;
  if (!std::isfinite(value) || (!off && d.ranged && (value < d.lo || value > d.hi)))
    return QString("%1 is outside %2").arg(text.trimmed(), RangeAndOff(f));
  recordValue = value;
  return {};
}

double chk_RecordValue(const void* record, const CHECKED_FIELD& f) {
  if (f.field->kind == FieldKind::Double) {
    // The stored bits themselves: a refused edit must not move the record by a rounding.
    double v = 0.0;
    std::memcpy(&v, static_cast<const char*>(record) + f.field->offset, sizeof v);
    // Divided by the scale so the result is in the same terms as a typed value.
    return v / f.scale;
  }
  const std::string text = field_Get(record, *f.field);
  // Non-double fields go through their text form; text that is not a number reads as 0.
  return std::strtod(text.c_str(), nullptr) / f.scale;
}

void chk_Mark(QLineEdit* edit, const QString& reason) {
  const bool refused = !reason.isEmpty();
  // Nothing is redone when both the mark and the reason are unchanged, so the style sheet is not
  // reset on every keystroke.
  if (refused == chk_IsMarked(edit) && edit->toolTip() == reason) return;
  edit->setProperty(kRefusedProperty, reason);
  edit->setToolTip(reason);
  edit->setStyleSheet(refused ? "QLineEdit { border: 2px solid #d02020; background: #fff0f0; }"
                              : QString());
}

bool chk_IsMarked(const QLineEdit* edit) {
  return !edit->property(kRefusedProperty).toString().isEmpty();
}

QString chk_FirstRefused(const QWidget* root) {
  for (const QLineEdit* e : root->findChildren<QLineEdit*>())
    if (chk_IsMarked(e)) return e->accessibleName() + ": " + e->toolTip();
  return {};
}
