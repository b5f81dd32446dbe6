// vornbase-cli batch end to end: the order folders, the summary, skipping what is up to date,
// bad rows, units, a missing sheet maker and a cancelled run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/CsvTable.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ReadText;
using testsupport::RunCli;
using testsupport::TempDir;
using testsupport::WriteText;

namespace {

// Wraps an argument in single quotes, so the shell that runs the command line keeps a path with
// spaces or brackets as one word.
std::string Q(const std::string& s) { return "'" + s + "'"; }

// Each Batch owns a fresh TempDir. Every test therefore starts with an empty output folder and its
// own app folder, and every command gets that app folder through --appdir.
struct Batch {
  TempDir tmp;
  // This member must be declared after tmp: members are built in declaration order, and this
  // initialiser calls tmp.File, so tmp has to exist first.
  std::string out = tmp.File("out");

  int Cli(const std::string& args, std::string* err = nullptr) {
    // Returns the command's exit status. Standard output is not captured, and standard error goes
    // to err when a pointer is given.
    return RunCli("--appdir " + Q(tmp.File("app")) + " " + args, nullptr, err);
  }
  int Run(const std::string& csvText, const std::string& options = "--metric",
          std::string* err = nullptr) {
    // Every call overwrites the same orders.csv. A test that calls Run repeatedly therefore feeds
    // new list contents into the same output folder, and the up-to-date checks depend on that.
    WriteText(tmp.File("orders.csv"), csvText);
    return RunFile(tmp.File("orders.csv"), options, err);
  }
  int RunFile(const std::string& csv, const std::string& options = "--metric",
              std::string* err = nullptr) {
    // Every batch here runs with two jobs into the same -o folder. options replaces the --metric
    // default entirely, so callers that add flags pass --metric themselves.
    return Cli("batch " + Q(csv) + " -o " + Q(out) + " --jobs 2 " + options, err);
  }
  // summary.csv by row number: each field by its column head.
  std::map<std::string, std::map<std::string, std::string>> Summary() {
    // The row key is the second column, so a header plus two orders gives keys "2" and "3". Fields
    // pair with header cells only up to the shorter of the two. A parse failure is only an EXPECT,
    // so the test goes on with whatever rows were read.
    CSV_TABLE t;
    std::string error;
    EXPECT_TRUE(csv_Parse(ReadText(out + "/summary.csv"), t, error)) << error;
    std::map<std::string, std::map<std::string, std::string>> rows;
    for (size_t r = 1; r < t.records.size(); ++r)
      for (size_t c = 0; c < t.records[0].size() && c < t.records[r].size(); ++c)
        rows[t.records[r][1]][t.records[0][c]] = t.records[r][c];
    return rows;
  }
  // Looks only at the top level of the output folder, for names containing ".partial". The tests
  // expect none after a run, whether it finished, failed or was terminated.
  std::vector<std::string> Staging() {
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(out))
      if (e.path().filename().string().find(".partial") != std::string::npos)
        left.push_back(e.path().string());
    return left;
  }
};

// Matches the extension ".NC" exactly, so case matters. The names are sorted so that two folders
// can be compared as lists.
std::vector<std::string> GcodeFiles(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".NC") files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Two small, quickly milled orders.
const char* kTwoOrders =
    "name,radius,channel[0].enabled,channel[1].enabled\n"
    "first,200,1,0\n"
    "second,220,1,1\n";

// Batches the shipped sample list, then checks each order folder against running mill and stl on
// its saved project by hand.
TEST(BatchCommand, SampleOrdersGiveTheProgramsOfMillingEachSavedProject) {
  Batch b;
  std::string err;
  // The sheets' program check is the sheet tests' business: left out here, it would double
  // the run.
  ASSERT_EQ(b.RunFile(testsupport::SourcePath("samples/orders.csv"), "--metric --no-check", &err),
            0)
      << err;
  const auto summary = b.Summary();
  // Twelve summary rows, one per order in the shipped sample list.
  ASSERT_EQ(summary.size(), 12u);
  std::set<std::string> types;
  for (const auto& [line, row] : summary) {
    const std::string name = row.at("name");
    SCOPED_TRACE(name);
    EXPECT_EQ(row.at("status"), "done") << row.at("reason");
    // Each order gets a folder named after it under the output folder, holding the project, the
    // model and the sheet under that same name.
    const fs::path folder = fs::path(b.out) / name;
    for (const char* ext : {".PRE", ".STL", ".pdf"})
      EXPECT_TRUE(fs::is_regular_file(folder / (name + ext))) << ext;
    EXPECT_EQ(ReadText((folder / (name + ".pdf")).string()).rfind("%PDF", 0), 0u);
    const std::vector<std::string> programs = GcodeFiles(folder);
    ASSERT_FALSE(programs.empty());
    // The layers column must equal the number of .NC programs in the folder, and the files column
    // must name each of them.
    EXPECT_EQ(row.at("layers"), std::to_string(programs.size()));
    for (const std::string& p : programs) EXPECT_NE(row.at("files").find(p), std::string::npos);

    // The saved project milled on its own gives the same bytes.
    const std::string alone = b.tmp.File("alone");
    fs::create_directories(alone);
    const std::string base = alone + "/" + name;
    // mill is given a base name ending in .NC. The program names it writes from that base must
    // equal the batch's names exactly.
    ASSERT_EQ(b.Cli("mill " + Q((folder / (name + ".PRE")).string()) + " -o " + Q(base + ".NC") +
                    " --metric --force"),
              0);
    ASSERT_EQ(GcodeFiles(alone), programs);
    for (const std::string& p : programs)
      EXPECT_TRUE(ReadBytes(alone + "/" + p) == ReadBytes((folder / p).string())) << p;
    ASSERT_EQ(b.Cli("stl " + Q((folder / (name + ".PRE")).string()) + " -o " + Q(base + ".STL") +
                    " --force"),
              0);
    EXPECT_TRUE(ReadBytes(base + ".STL") == ReadBytes((folder / (name + ".STL")).string()));
    fs::remove_all(alone);

    std::string shown;
    RunCli("show " + Q((folder / (name + ".PRE")).string()), &shown);
    // Keeps "type = " plus the first character of the value, eight characters in all, so the set
    // counts distinct first letters. If show printed no "type = ", find gives npos and substr
    // throws std::out_of_range, which ends the test.
    types.insert(shown.substr(shown.find("type = "), 8));
  }
  EXPECT_EQ(types.size(), 4u) << "the sample covers every prebench type";
  EXPECT_TRUE(b.Staging().empty());
}

// Runs lists repeatedly into one output folder to see which orders are redone.
TEST(BatchCommand, SecondRunLeavesUpToDateOrdersAndRedoesChangedOrForcedOnes) {
  Batch b;
  ASSERT_EQ(b.Run(kTwoOrders), 0);
  // Returns the inode of an order's PDF; an unchanged inode shows the file was not replaced by a
  // new one. stat's result is ignored and st starts zeroed, so a missing file gives 0.
  auto inode = [&](const std::string& name) {
    struct stat st {};
    ::stat((b.out + "/" + name + "/" + name + ".pdf").c_str(), &st);
    return st.st_ino;
  };
  const auto first = inode("first"), second = inode("second");

  // The same list with the same outputs on disk, so both orders are skipped.
  ASSERT_EQ(b.Run(kTwoOrders), 0);
  auto s = b.Summary();
  EXPECT_EQ(s["2"]["status"], "up to date");
  EXPECT_EQ(s["3"]["status"], "up to date");
  // A skipped order still reports a layer count, and it must match the programs on disk.
  EXPECT_EQ(s["2"]["layers"], std::to_string(GcodeFiles(b.out + "/first").size()));
  EXPECT_EQ(inode("first"), first);
  EXPECT_EQ(inode("second"), second);

  // Only the changed row is made again.
  ASSERT_EQ(b.Run("name,radius,channel[0].enabled,channel[1].enabled\n"
                  "first,200,1,0\n"
                  "second,230,1,1\n"),
            0);
  // Only the second order's radius changed, from 220 to 230, so only row 3 is redone and the first
  // PDF keeps its inode.
  s = b.Summary();
  EXPECT_EQ(s["2"]["status"], "up to date");
  EXPECT_EQ(s["3"]["status"], "done");
  EXPECT_EQ(inode("first"), first);

  // A removed output makes the order out of date.
  fs::remove(b.out + "/first/first.STL");
  // Deleting one output of an otherwise unchanged order is enough for it to be made again, and the
  // missing STL comes back.
  ASSERT_EQ(b.Run(kTwoOrders), 0);
  EXPECT_EQ(b.Summary()["2"]["status"], "done");
  EXPECT_TRUE(fs::exists(b.out + "/first/first.STL"));

  // --force redoes every order even though nothing changed.
  ASSERT_EQ(b.Run(kTwoOrders, "--metric --force"), 0);
  s = b.Summary();
  EXPECT_EQ(s["2"]["status"], "done");
  EXPECT_EQ(s["3"]["status"], "done");
}

// One bad-order case. The list is "name," plus header, then the row "good,200,1", then row, so the
// bad order is always row 3 of the list.
struct BadRow {
  const char* what;
  std::string header;  // after "name"
  std::string row;     // the bad order's row
  // The name the summary must show for the bad row, with any surrounding quotes removed.
  std::string badName;
  std::vector<std::string> expected;  // in the reason
};

class BatchBadRow : public ::testing::TestWithParam<BadRow> {};

TEST_P(BatchBadRow, FailsThatOrderNamingRowAndColumnWhileTheOthersAreMade) {
  const BadRow& c = GetParam();
  Batch b;
  std::string err;
  // Exit status 1: the list was read but one order failed, and the good order is still made.
  EXPECT_EQ(b.Run("name," + c.header + "\ngood,200,1\n" + c.row + "\n", "--metric", &err), 1)
      << c.what;
  auto s = b.Summary();
  EXPECT_EQ(s["2"]["status"], "done") << c.what;
  EXPECT_TRUE(fs::exists(b.out + "/good/good.pdf"));
  // count is checked first, because operator[] would quietly add an empty row 3.
  ASSERT_EQ(s.count("3"), 1u) << c.what;
  const std::string reason = s["3"]["reason"];
  EXPECT_EQ(s["3"]["status"], "failed") << c.what;
  EXPECT_EQ(s["3"]["name"], c.badName);
  for (const std::string& e : c.expected)
    EXPECT_NE(reason.find(e), std::string::npos) << c.what << ": " << reason;
  // The same reason text must also appear on standard error.
  EXPECT_NE(err.find(reason), std::string::npos) << "the reason is printed too";
  // Nothing of the bad order was made, inside the output folder or outside it.
  size_t entries = 0;
  // Counts every entry of the output folder other than summary.csv; each comparison yields a bool
  // that adds 0 or 1. Only the good order's folder may remain, so the bad order left neither a
  // folder nor a staging entry.
  for (const auto& e : fs::directory_iterator(b.out)) entries += e.path() != b.out + "/summary.csv";
  EXPECT_EQ(entries, 1u) << c.what;
  // The name "../evil" would point beside the output folder, into tmp itself, so nothing may
  // appear there.
  EXPECT_FALSE(fs::exists(b.tmp.File("evil")));
}

// Test names use the case index because the descriptions hold spaces, which parameterised test
// names may not contain. In the unknown-field case the good row has three fields against four
// columns and still succeeds. "too many fields" fails a row with one field more than its header.
// The duplicate case repeats "good", and the control-character case quotes its name so the tab
// stays inside the field.
INSTANTIATE_TEST_SUITE_P(Rows, BatchBadRow,
                         ::testing::Values(BadRow{"unknown field",
                                                  "radius,channel[0].enabled,radios",
                                                  "bad,200,1,300",
                                                  "bad",
                                                  {"row 3, column 4 (radios)", "unknown field"}},
                                           BadRow{"value out of range",
                                                  "radius,channel[0].enabled",
                                                  "bad,99999,1",
                                                  "bad",
                                                  {"row 3, column 2 (radius)", "99999"}},
                                           BadRow{"no number",
                                                  "radius,channel[0].enabled",
                                                  "bad,wide,1",
                                                  "bad",
                                                  {"row 3, column 2 (radius)"}},
                                           BadRow{"duplicate name",
                                                  "radius,channel[0].enabled",
                                                  "good,210,1",
                                                  "good",
                                                  {"row 3, column 1 (name)", "earlier order"}},
                                           BadRow{"parent folder",
                                                  "radius,channel[0].enabled",
                                                  "../evil,200,1",
                                                  "../evil",
                                                  {"row 3, column 1 (name)", ".."}},
                                           BadRow{"path separator",
                                                  "radius,channel[0].enabled",
                                                  "sub/evil,200,1",
                                                  "sub/evil",
                                                  {"row 3, column 1 (name)", "path separator"}},
                                           BadRow{"control character",
                                                  "radius,channel[0].enabled",
                                                  "\"ta\tb\",200,1",
                                                  "ta\tb",
                                                  {"row 3, column 1 (name)", "control character"}},
                                           BadRow{"empty name",
                                                  "radius,channel[0].enabled",
                                                  ",200,1",
                                                  "",
                                                  {"row 3, column 1 (name)", "empty"}},
                                           BadRow{"the summary's name",
                                                  "radius,channel[0].enabled",
                                                  "Summary.CSV,200,1",
                                                  "Summary.CSV",
                                                  {"row 3, column 1 (name)", "summary"}},
                                           BadRow{"too many fields",
                                                  "radius,channel[0].enabled",
                                                  "bad,200,1,7",
                                                  "bad",
                                                  {"row 3 has 4 fields"}}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// An order folder that already holds a file the batch did not make fails that order only. The file
// survives until --force replaces the folder.
TEST(BatchCommand, FolderWithSomeoneElsesFilesIsReplacedOnlyWithForce) {
  Batch b;
  fs::create_directories(b.out + "/first");
  WriteText(b.out + "/first/notes.txt", "keep me");
  std::string err;
  // Exit status 1: the order named first failed while second was made.
  EXPECT_EQ(b.Run(kTwoOrders, "--metric", &err), 1);
  auto s = b.Summary();
  EXPECT_EQ(s["2"]["status"], "failed");
  EXPECT_NE(s["2"]["reason"].find("holds files a batch did not make"), std::string::npos);
  EXPECT_EQ(s["3"]["status"], "done");
  EXPECT_EQ(ReadText(b.out + "/first/notes.txt"), "keep me");
  // The failed order leaves no staging entry behind.
  EXPECT_TRUE(b.Staging().empty());

  // With --force the folder is replaced as a whole, so notes.txt is gone.
  EXPECT_EQ(b.Run(kTwoOrders, "--metric --force"), 0);
  EXPECT_FALSE(fs::exists(b.out + "/first/notes.txt"));
  EXPECT_TRUE(fs::exists(b.out + "/first/first.pdf"));
}

TEST(BatchCommand, SemicolonListWithBomAndDecimalCommasInInches) {
  Batch b;
  // 7,874 in = 200 mm (to 0.0004 mm); 1,25 in = 31.75 mm.
  ASSERT_EQ(
      b.Run("\xEF\xBB\xBFname;radius;height;channel[0].enabled\r\nx;7,874;1,25;1\r\n", "--inch"),
      0);
  // Fields are separated by semicolons, fractions use decimal commas and lines end in CR LF.
  // --inch makes every length in the list a value in inches.
  std::string shown;
  ASSERT_EQ(RunCli("show " + Q(b.out + "/x/x.PRE"), &shown), 0);
  // 7.874 x 25.4 = 199.9996, so only the prefix 199.99 is matched, whatever digits follow. The
  // height is matched up to the line end because 1.25 x 25.4 gives exactly 31.75.
  EXPECT_NE(shown.find("radius = 199.99"), std::string::npos) << shown;
  EXPECT_NE(shown.find("height = 31.75\n"), std::string::npos) << shown;
  // The programs are in inches too.
  const auto programs = GcodeFiles(b.out + "/x");
  ASSERT_FALSE(programs.empty());
  // G20 selects inch units in G-code, so finding it shows the programs follow --inch.
  EXPECT_NE(ReadText(b.out + "/x/" + programs[0]).find("G20"), std::string::npos);
}

TEST(BatchCommand, WholeListProblemsAreUsageErrorsBeforeAnyWork) {
  // The cases are a list whose first column is not name, a header with no orders, and a quote that
  // is never closed.
  const std::pair<std::string, std::string> cases[] = {
      {"radius,name\n200,a\n", "'name' first"},
      {"name,radius\n", "no order"},
      {"name,radius\n\"a,200\n", "never closed"},
  };
  for (const auto& [text, message] : cases) {
    Batch b;
    std::string err;
    // Exit status 2, unlike the 1 of a failed order, and no summary.csv: the list is rejected as a
    // whole before any order starts.
    EXPECT_EQ(b.Run(text, "--metric", &err), 2) << text;
    EXPECT_NE(err.find(message), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(b.out + "/summary.csv"));
  }
}

TEST(BatchCommand, WithoutTheDesktopProgramSaysSoAndMakesNothing) {
  Batch b;
  // Points the desktop program path at a file that does not exist. setenv's last argument 1
  // overwrites any value already set.
  setenv("VORNBASE_DESKTOP", b.tmp.File("no-such/vornbase").c_str(), 1);
  std::string err;
  const int rc = b.Run(kTwoOrders, "--metric", &err);
  // Removed right after the run and before any check, so later tests in this process do not
  // inherit it. An earlier value is not restored.
  unsetenv("VORNBASE_DESKTOP");
  EXPECT_EQ(rc, 1);
  EXPECT_NE(err.find("not installed"), std::string::npos) << err;
  // The missing program is found before any order folder is made.
  EXPECT_FALSE(fs::exists(b.out + "/first"));
}

TEST(BatchCommand, TerminatedRunLeavesFinishedOrdersWholeAndNoStaging) {
  Batch b;
  // The sample four times over: a run far longer than the time it is given.
  const std::string sample = ReadText(testsupport::SourcePath("samples/orders.csv"));
  // body is the offset just past the header line, so each copy below takes only the order rows.
  const size_t body = sample.find('\n') + 1;
  std::string orders = sample.substr(0, body);
  for (int k = 1; k <= 4; ++k) {
    std::string rows = sample.substr(body);
    // Walks the rows one line end at a time and inserts " k" right before the end of each name.
    // That is the first comma, or the closing quote when the name is quoted, so "abc,200" becomes
    // "abc 2,200" and the four copies get distinct names.
    for (size_t at = 0; at < rows.size(); at = rows.find('\n', at) + 1) {
      const size_t comma = rows[at] == '"' ? rows.find("\",", at) : rows.find(',', at);
      rows.insert(comma, " " + std::to_string(k));
    }
    orders += rows;
  }
  WriteText(b.tmp.File("many.csv"), orders);
  // One SIGTERM to the batch alone, as `kill PID` sends it (a second one would end it at once).
  const std::string cmd = "timeout --foreground --preserve-status -s TERM 3 " + Q(VORN_CLI_PATH) +
                          " --appdir " + Q(b.tmp.File("app")) + " batch " +
                          Q(b.tmp.File("many.csv")) + " -o " + Q(b.out) +
                          " --jobs 2 --metric >/dev/null 2>&1";
  // After 3 seconds timeout sends one TERM. --preserve-status makes the exit status the batch's
  // own rather than timeout's, and the batch's output is discarded.
  const int status = std::system(cmd.c_str());
  // The batch must exit by itself after the TERM, with status 1, rather than being killed by the
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(b.Staging().empty());
  // Every order folder present after the interruption is complete: project, model, sheet and at
  // least one program.
  for (const auto& e : fs::directory_iterator(b.out)) {
    if (!e.is_directory()) continue;
    const std::string name = e.path().filename().string();
    for (const char* f : {".PRE", ".STL", ".pdf"})
      EXPECT_TRUE(fs::exists(e.path() / (name + f))) << name << f;
    EXPECT_FALSE(GcodeFiles(e.path()).empty()) << name;
  }
}

}  // namespace
