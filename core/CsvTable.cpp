/*
 * Parses CSV text in one pass with a character index, the current record and a line counter: a
 * quoted field is read by an inner loop, everything else character by character, and endRecord
 * moves each finished record into the table with the line it began on. csv_Field and csv_Record go
 * the other way and quote only fields that need it.
 */
#include "core/CsvTable.h"

#include <cstddef>

namespace {

// Counts separators on the first line only, ignoring those between quotes, so a quoted line break
// does not end the line. A tie, including none of either, gives ','. Example: a;b,c;d has two
// semicolons and one comma, so ';'.
char GuessSeparator(const std::string& text, size_t start) {
  int commas = 0, semicolons = 0;
  bool quoted = false;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\n' || c == '\r') break;
    if (c == ',') ++commas;
    if (c == ';') ++semicolons;
  }
  return semicolons > commas ? ';' : ',';
}

// A record with a single empty field is what an empty line leaves.
bool IsBlankRecord(const std::vector<std::string>& record) {
  return record.size() == 1 && record[0].empty();
}

}  // namespace

bool csv_Parse(const std::string& text, CSV_TABLE& table, std::string& error) {
  table = CSV_TABLE{};
  size_t i = 0;
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  const char sep = GuessSeparator(text, i);
  table.separator = sep;

  int line = 1;
  std::vector<std::string> record(1);
  int recordLine = 1;
  bool fieldWasQuoted = false;
  auto endRecord = [&]() {
    // A line holding only "" is kept: the quoted flag tells it apart from an empty line.
    if (!IsBlankRecord(record) || fieldWasQuoted) {
      table.records.push_back(record);
      table.lines.push_back(recordLine);
    }
    record.assign(1, std::string());
    fieldWasQuoted = false;
  };

  while (i < text.size()) {
    const char c = text[i];
    // A quote opens a quoted field only at the very start of a field; inside plain text it stays a
    // character, so 5"3 is read as the field 5"3.
    if (c == '"' && record.back().empty() && !fieldWasQuoted) {
      // A quoted field: up to the closing quote that is not doubled.
      const int openedOn = line;
      ++i;
      std::string& field = record.back();
      for (;;) {
        if (i >= text.size()) {
          error = "line " + std::to_string(openedOn) + ": a quote opened here is never closed";
          return false;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (text[i] == '\n') ++line;
        field += text[i++];
      }
      fieldWasQuoted = true;
      // After a closing quote only the separator, a line end or the end of the text may follow.
      if (i < text.size() && text[i] != sep && text[i] != '\n' && text[i] != '\r') {
        error = "line " + std::to_string(line) + ": characters after the closing quote of a field";
        return false;
      }
      continue;
    }
    if (c == sep) {
      record.emplace_back();
      fieldWasQuoted = false;
      ++i;
    } else if (c == '\r' || c == '\n') {
      endRecord();
      // CR LF counts as one line break; a lone CR also ends a record.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      ++line;
      recordLine = line;
    } else {
      record.back() += c;
      ++i;
    }
  }
  // The last record needs no line break; a final newline leaves an empty record here, which is
  // dropped.
  endRecord();
  return true;
}

// Examples: a;b with separator ';' becomes "a;b", and say "x" becomes "say ""x""".
std::string csv_Field(const std::string& value, char separator) {
  const bool needsQuotes =
      value.find_first_of(std::string("\"\r\n") + separator) != std::string::npos ||
      (!value.empty() && (value.front() == ' ' || value.back() == ' '));
  if (!needsQuotes) return value;
  std::string out = "\"";
  for (char c : value) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

std::string csv_Record(const std::vector<std::string>& fields, char separator) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i) out += separator;
    out += csv_Field(fields[i], separator);
  }
  return out + "\r\n";
}
