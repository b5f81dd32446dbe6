/*
 * Checks the CSV reader and writer. csv_Parse either fills a CSV_TABLE with the detected
 * separator, the records and the line each record starts on, or returns false with an error
 * message. csv_Record turns one record into text that csv_Parse reads back unchanged. A
 * parameterized suite covers separator choice, line endings, quoting and blank lines, and two
 * further tests cover refused input and the write-then-read round trip.
 */
#include "core/CsvTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

// One parse scenario: what labels any failure, text is the input, and the other three members are
// the expected results. The lines member holds one entry per record, the line on which that record
// begins.
struct ParseCase {
  const char* what;
  std::string text;
  char separator;
  Records records;
  std::vector<int> lines;
};

class CsvParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(CsvParse, ReadsTheRecordsAsASpreadsheetWroteThem) {
  const ParseCase& c = GetParam();
  CSV_TABLE table;
  std::string error;
  ASSERT_TRUE(csv_Parse(c.text, table, error)) << c.what << ": " << error;
  EXPECT_EQ(table.separator, c.separator) << c.what;
  EXPECT_EQ(table.records, c.records) << c.what;
  EXPECT_EQ(table.lines, c.lines) << c.what;
}

// Cases are named by index (case0, case1, ...) because the what strings contain spaces and
// punctuation, which gtest does not allow in test names.
INSTANTIATE_TEST_SUITE_P(
    Tables, CsvParse,
    ::testing::Values(
        ParseCase{
            "comma, LF", "name,radius\na,500\n", ',', {{"name", "radius"}, {"a", "500"}}, {1, 2}},
        ParseCase{"semicolon with decimal commas, CR LF, no final line end",
                  "name;radius\r\na;500,5",
                  ';',
                  {{"name", "radius"}, {"a", "500,5"}},
                  {1, 2}},
        ParseCase{"byte order mark",
                  "\xEF\xBB\xBFname,x\nb,1\n",
                  ',',
                  {{"name", "x"}, {"b", "1"}},
                  {1, 2}},
        ParseCase{"quoted separator, doubled quote and line break in a field",
                  "name,note\n\"Depot, Gate 2\",\"say \"\"hi\"\"\nthere\"\nc,\n",
                  ',',
                  {{"name", "note"}, {"Depot, Gate 2", "say \"hi\"\nthere"}, {"c", ""}},
                  {1, 2, 4}},
        ParseCase{"blank lines skipped, a quoted empty field kept",
                  "a\n\n\"\"\n\n",
                  ',',
                  {{"a"}, {""}},
                  {1, 3}},
        ParseCase{"a semicolon inside quotes does not choose the separator",
                  "\"a;b;c\",d\n",
                  ',',
                  {{"a;b;c", "d"}},
                  {1}},
        ParseCase{"empty trailing fields",
                  "a,b,c\n1,,\n",
                  ',',
                  {{"a", "b", "c"}, {"1", "", ""}},
                  {1, 2}}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(CsvTable, RefusesWhatNoSpreadsheetWritesNamingTheLine) {
  const std::pair<std::string, std::string> bad[] = {
      {"a,b\n\"open\nstill open", "line 2"},
      {"a,b\n1,\"x\"y\n", "line 2"},
  };
  for (const auto& [text, line] : bad) {
    CSV_TABLE table;
    std::string error;
    EXPECT_FALSE(csv_Parse(text, table, error)) << text;
    EXPECT_NE(error.find(line), std::string::npos) << error;
  }
}

// Whatever the fields hold, a record written is read back as the same fields.
TEST(CsvTable, WrittenRecordsReadBackUnchanged) {
  // These fields need quoting under either separator: they hold commas, semicolons, quotes, a line
  // break, a lone carriage return, surrounding spaces and an empty field.
  const Records records = {{"name", "files", "reason"},
                           {"Depot, Gate 2", "a [1].NC; a [2].NC", ""},
                           {"say \"x\"", " padded ", "two\nlines"},
                           {"semi;colon", "\r", "plain"}};
  // The separator is not passed to csv_Parse, so each pass also checks that detection picks the
  // separator the records were written with.
  for (const char sep : {',', ';'}) {
    std::string text;
    for (const auto& r : records) text += csv_Record(r, sep);
    CSV_TABLE table;
    std::string error;
    ASSERT_TRUE(csv_Parse(text, table, error)) << error;
    EXPECT_EQ(table.separator, sep);
    EXPECT_EQ(table.records, records);
  }
}

}  // namespace
