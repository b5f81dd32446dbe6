#pragma once
// Reading a table a spreadsheet saved as CSV: comma or semicolon separated (spreadsheets in
// countries with a decimal comma write semicolons), UTF-8 with or without a byte order mark,
// fields quoted with double quotes, a quote inside a quoted field doubled, line breaks
// inside quoted fields kept, lines ending in LF or CR LF.
#include <string>
#include <vector>

struct CSV_TABLE {
  char separator = ',';
  // Every record with its fields; records[0] is the header when the file has one.
  std::vector<std::vector<std::string>> records;
  // The line each record starts on (1-based), for messages.
  std::vector<int> lines;
};

// Parses the whole text. The separator is the one of ',' and ';' that the first line holds
// outside quotes most often (',' when neither). Empty lines are skipped. false when the text
// is not a table (a quote left open at the end, characters after a closing quote), with the
// reason and the line in `error`.
bool csv_Parse(const std::string& text, CSV_TABLE& table, std::string& error);

// One field for writing: quoted when it holds the separator, a quote, a line break or
// leading or trailing blanks.
std::string csv_Field(const std::string& value, char separator = ',');
// A record for writing, CR LF at the end (as spreadsheets write it).
std::string csv_Record(const std::vector<std::string>& fields, char separator = ',');
