#pragma once
// Typed values checked against the ranges of the record field tables the command line uses,
// so the window and the dialogs accept exactly what a project or tool file may hold. A value
// that does not parse or lies outside its range marks its edit (frame, tooltip) and is never
// handed on: the record keeps its last good value.
#include <QString>
#include <string>
#include <vector>

#include "core/RecordFields.h"

class QLineEdit;
class QWidget;

// How an edit's text maps onto one record field: the typed number (display units when
// `length`, converted to millimetres) times `scale` is the record value (a diameter typed for
// a stored radius has scale 0.5).
struct CHECKED_FIELD {
  const FieldDef* field = nullptr;
  bool length = true;
  double scale = 1.0;
  // The sign is dropped before the value is stored (feeds, heights, allowances), so the
  // range applies to the magnitude.
  bool magnitude = false;
  // When set, 0 (or an empty text) is taken as well, outside the range: the value that
  // switches the setting off ("no limit", "no arcs").
  const char* zeroMeans = nullptr;
};

// The field of `table` named `name`; a missing name is a programming error (logic_error).
CHECKED_FIELD chk_Field(const std::vector<FieldDef>& table, const std::string& name,
                        bool length = true, double scale = 1.0, bool magnitude = false);

// A range that no record table holds (a setting of the settings store): a field named `name`
// of range lo..hi, shown with `unit`.
FieldDef chk_Range(const std::string& name, double lo, double hi, const std::string& unit);

// A number typed as a whole: blanks around it are fine, ',' counts as '.', anything else
// (letters, a second number, nothing at all) is no number. Infinite values are refused.
bool chk_ParseNumber(const QString& text, double& value);

// Reads `text` for `f`: an empty string and the record value in `recordValue`, or why it is
// refused (quoted text, or the range in the units the user types in).
QString chk_Read(const QString& text, const CHECKED_FIELD& f, double& recordValue);

// The record value of `f` as the input rules take it (millimetres or plain numbers, before
// the scale): what a refused edit falls back to.
double chk_RecordValue(const void* record, const CHECKED_FIELD& f);

// Marks an edit as refused (a red frame, the reason as its tooltip) or clears the mark with
// an empty reason.
void chk_Mark(QLineEdit* edit, const QString& reason);
bool chk_IsMarked(const QLineEdit* edit);
// The first marked edit below `root` (in creation order) as "accessible name: reason";
// empty when none is marked.
QString chk_FirstRefused(const QWidget* root);
