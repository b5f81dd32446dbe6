/*
 * Turns the text of an order list into one BATCH_ORDER per data row. The table is parsed once and
 * its header is mapped to field definitions, with each column's problem noted up front. Each row
 * then starts as a byte copy of the template. Its name is checked as a folder name and against
 * earlier names, and each filled cell is converted and set through field_Set. After that the input
 * rules and the derived range check run. Only the first problem in a row is kept as that order's
 * error. Only faults of the table as a whole make the read fail.
 */
#include "app/cli/BatchOrders.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "app/cli/CliModel.h"
#include "core/CsvTable.h"
#include "core/RecordFields.h"
#include "model/BaseFields.h"

namespace {

// Longest order name: the layer files append " [10].NC" and the folder a staging prefix,
// and every name must stay within a file system's 255 bytes.
constexpr size_t kMaxName = 200;

// A number cell as the field takes it: a decimal comma from a semicolon list becomes a point,
// a length in inches becomes millimetres. Other text goes on as it is, for the field's own
// message.
std::string FieldText(const FieldDef& f, std::string value, bool inch, char separator) {
  // Only Double fields are converted; any other kind of field gets the trimmed cell unchanged.
  if (f.kind != FieldKind::Double) return value;
  // The comma is swapped only when the list is semicolon-separated and holds no point, so "1,5"
  // becomes "1.5". "1.234,5" stays as it is, for the field's own message.
  if (separator == ';' && value.find(',') != std::string::npos &&
      value.find('.') == std::string::npos)
    std::replace(value.begin(), value.end(), ',', '.');
  // Only fields measured in millimetres are scaled; angles and counts are never multiplied.
  if (!inch || f.unit != "mm") return value;
  char* end = nullptr;
  const double v = std::strtod(value.c_str(), &end);
  // The whole text must be one finite number, so "2x" or "" goes on as typed.
  if (value.empty() || *end != '\0' || !std::isfinite(v)) return value;
  char text[40];
  // %.15g keeps fifteen significant digits, for example "2" inches becomes 2 × 25.4 = "50.8".
  std::snprintf(text, sizeof text, "%.15g", v * 25.4);
  return text;
}

// The column is zero-based inside the code and printed one-based, so column 0 reads "column 1".
std::string Where(int row, size_t column, const std::string& head) {
  return "row " + std::to_string(row) + ", column " + std::to_string(column + 1) + " (" + head +
         ")";
}

}  // namespace

// The checks run in order and the first one that fails gives the reason. "." and ".." get their
// own message before the general "..".
std::string batch_WhyBadName(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (name == "." || name == "..") return "the name '" + name + "' names a folder";
  if (name.find("..") != std::string::npos) return "the name holds '..'";
  if (name.find_first_of("/\\") != std::string::npos) return "the name holds a path separator";
  // The byte is read as unsigned, so bytes of 0x80 and above, such as UTF-8 letters, pass.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7f) return "the name holds a control character";
  if (name.front() == '.') return "the name starts with '.' (a hidden folder)";
  // The comparison is lower-cased, so "Summary.CSV" is refused too.
  if (field_Lower(name) == "summary.csv") return "the name is that of the summary file";
  if (name.front() == ' ' || name.back() == ' ') return "the name starts or ends with a blank";
  // The length is counted in bytes, not characters, which matches the file-system limit.
  if (name.size() > kMaxName)
    return "the name is longer than " + std::to_string(kMaxName) + " bytes";
  return std::string();
}

bool batch_ReadOrders(const std::string& text, const BASE& templ, const PARM& tool, bool inch,
                      std::vector<BATCH_ORDER>& orders, std::string& error) {
  // The list is cleared first, so a false return leaves no orders behind.
  orders.clear();
  CSV_TABLE table;
  if (!csv_Parse(text, table, error)) return false;
  if (table.records.empty()) {
    error = "the order list is empty (a header row naming the fields, 'name' first)";
    return false;
  }
  const std::vector<std::string>& header = table.records[0];
  if (field_Lower(field_Trim(header[0])) != "name") {
    error = "row 1, column 1 must be 'name' (the header names the fields, 'name' first)";
    return false;
  }
  if (table.records.size() < 2) {
    error = "the order list has a header but no order";
    return false;
  }

  // The header's fields; an unknown or repeated one fails every order that fills it in.
  const std::vector<FieldDef>& fields = base_Fields();
  // These vectors are indexed like the cells. Slot 0, the name column, stays null and empty.
  std::vector<const FieldDef*> columns(header.size(), nullptr);
  std::vector<std::string> columnProblem(header.size());
  std::set<std::string> seen;
  // Column problems are only recorded here. A bad column fails just the rows that put a value in
  // it.
  for (size_t c = 1; c < header.size(); ++c) {
    const std::string head = field_Trim(header[c]);
    columns[c] = field_Find(fields, head);
    if (!columns[c])
      columnProblem[c] = "unknown field '" + head + "' (the names 'vornbase-cli show' prints)";
    else if (!seen.insert(columns[c]->name).second)
      columnProblem[c] = "the field '" + columns[c]->name + "' has a column already";
  }

  std::set<std::string> names;  // case-blind: the folders may land on a case-blind disk
  for (size_t r = 1; r < table.records.size(); ++r) {
    const std::vector<std::string>& cells = table.records[r];
    BATCH_ORDER order;
    // The row number is the line the record starts on, taken from the parser.
    order.row = table.lines[r];
    order.name = field_Trim(cells[0]);
    // Each order begins as a byte image of the template; cells then overwrite single fields.
    std::memcpy(static_cast<void*>(&order.base), static_cast<const void*>(&templ), sizeof(BASE));
    // Only the first reason is kept, so later checks in the row cannot hide the one that matters.
    auto fail = [&order](const std::string& why) {
      if (order.error.empty()) order.error = why;
    };

    const std::string badName = batch_WhyBadName(order.name);
    if (!badName.empty())
      fail(Where(order.row, 0, "name") + ": " + badName);
    else if (!names.insert(field_Lower(order.name)).second)
      fail(Where(order.row, 0, "name") + ": the name '" + order.name +
           "' is given to an earlier order too");
    // Too many cells fails the row. Too few is fine, because the missing cells keep the template's
    // values.
    if (cells.size() > header.size())
      fail("row " + std::to_string(order.row) + " has " + std::to_string(cells.size()) +
           " fields, the header " + std::to_string(header.size()));

    std::vector<std::string> named;
    // The loop stops at the first failed cell.
    for (size_t c = 1; c < cells.size() && c < header.size() && order.error.empty(); ++c) {
      const std::string value = field_Trim(cells[c]);
      if (value.empty()) continue;  // the template's value stays
      if (!columnProblem[c].empty()) {
        fail(Where(order.row, c, field_Trim(header[c])) + ": " + columnProblem[c]);
        break;
      }
      const FieldDef& f = *columns[c];
      const std::string text = FieldText(f, value, inch, table.separator);
      // field_Set returns an empty string on success, else the field's complaint.
      const std::string bad = field_Set(&order.base, f, text);
      // The range is in millimetres: say what was typed when it was converted.
      const bool converted = inch && f.unit == "mm" && text != value;
      if (!bad.empty())
        fail(Where(order.row, c, f.name) + ": " + bad +
             (converted ? " (typed as " + value + " in)" : ""));
      named.push_back(f.name);
    }
    // The input rules and the derived check run only on rows whose cells were all accepted.
    // `named` tells the rules which values the user typed.
    if (order.error.empty()) {
      cli_ApplyInputRules(order.base, named, &tool);
      const std::string derived = field_CheckRanges(&order.base, fields);
      if (!derived.empty())
        fail("row " + std::to_string(order.row) + ": the values give " + derived);
    }
    // Failed orders are stored too, so there is one entry per data row, each carrying its own
    // error.
    orders.push_back(std::move(order));
  }
  // true even when every order failed; the caller reads each order's error.
  return true;
}
