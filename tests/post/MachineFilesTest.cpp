// The shipped machine files for LinuxCNC and GRBL: built by machines/make-machines.sh through
// the command line, and checked with LinuxCNC's own interpreter where it is installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "post/Mac.h"
#include "post/MacFields.h"
#include "post/ShippedMachines.h"
#include "tests/support/TestSupport.h"

namespace {

using testsupport::ReadText;
using testsupport::RunCli;
using testsupport::SourcePath;
using testsupport::TempDir;

const char* const kSamples[] = {"junction8", "junction2", "deadend", "rooftop", "channel"};

int Shell(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string Quote(const std::string& s) { return "'" + s + "'"; }

// A text file as the record holds it: CR LF line ends.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

struct GWord {
  char letter;
  double value;
};

// The words of a G-code line: comments in brackets dropped, blanks skipped. Anything that is
// not a letter followed by a number lands in *junk.
std::vector<GWord> WordsOf(const std::string& line, std::string* junk) {
  std::string bare;
  int depth = 0;
  for (char c : line) {
    if (c == '(') ++depth;
    if (depth == 0 && c != ' ' && c != '\r') bare += c;
    if (c == ')' && depth > 0) --depth;
  }
  std::vector<GWord> words;
  for (size_t i = 0; i < bare.size();) {
    size_t end = i + 1;
    while (end < bare.size() && (std::isdigit(static_cast<unsigned char>(bare[end])) ||
                                 bare[end] == '-' || bare[end] == '.')) {
      ++end;
    }
    if (std::isupper(static_cast<unsigned char>(bare[i])) && end > i + 1) {
      words.push_back({bare[i], std::stod(bare.substr(i + 1, end - i - 1))});
    } else if (junk) {
      *junk += bare.substr(i, end - i);
    }
    i = end;
  }
  return words;
}

bool Has(const std::vector<GWord>& words, char letter, double value) {
  for (const GWord& w : words) {
    if (w.letter == letter && w.value == value) return true;
  }
  return false;
}

class MachineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Shell(Quote(SourcePath("machines/make-machines.sh")) + " " + Quote(VORN_CLI_PATH) +
                    " " + Quote(tmp_.File("machines"))),
              0);
  }
  std::string Mac(const std::string& name) const { return tmp_.File("machines/" + name + ".MAC"); }

  // Mills a sample with a machine file; returns the G-code files written.
  std::vector<std::string> Mill(const std::string& sample, const std::string& machine,
                                const std::string& units, const std::string& arcs = "") {
    std::string out, err;
    EXPECT_EQ(RunCli("mill " + Quote(SourcePath("samples/" + sample + ".PRE")) + " -o " +
                         Quote(tmp_.File(sample + units + arcs + ".NC")) + " --machine " +
                         Quote(machine) + " " + units + " --force" +
                         (arcs.empty() ? "" : " --arcs " + arcs),
                     &out, &err),
              0)
        << err;
    std::vector<std::string> files;
    for (const std::string& l : Lines(out)) files.push_back(l.substr(0, l.find('\t')));
    EXPECT_FALSE(files.empty()) << sample;
    return files;
  }

  TempDir tmp_;
};

TEST_F(MachineFiles, RecordsHoldTheTextsWithCrLf) {
  for (const char* name : {"LinuxCNC", "GRBL"}) {
    auto m = std::make_unique<MAC>();
    std::string error;
    ASSERT_FALSE(mac_ReadFile(Mac(name), *m, &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(Mac(name)), sizeof(MAC));
    const std::string stem = SourcePath(std::string("machines/") + name);
    EXPECT_EQ(m->macHeader, WithCrLf(ReadText(stem + ".header"))) << name;
    EXPECT_EQ(m->macTail, WithCrLf(ReadText(stem + ".tail"))) << name;
    // Every program ends itself, and no machine-coordinate move lacks its motion word
    // (the built-in "G53Z0" is an error on both controllers).
    EXPECT_NE(std::string(m->macTail).find("M30"), std::string::npos) << name;
    for (const std::string& l : Lines(std::string(m->macHeader) + m->macTail)) {
      const std::vector<GWord> words = WordsOf(l, nullptr);
      if (Has(words, 'G', 53)) {
        EXPECT_TRUE(Has(words, 'G', 0) || Has(words, 'G', 1)) << name << ": " << l;
      }
    }
  }
}

// A program in <build>/bin finds the machine files built beside it, and loading one replaces
// only the header and tail of the machine record.
TEST_F(MachineFiles, ShippedMachinesAreFoundAndLoaded) {
  std::filesystem::create_directories(tmp_.File("bin"));
  const std::vector<SHIPPED_MACHINE> found = mac_ShippedMachines(tmp_.File("bin"));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "GRBL");
  EXPECT_EQ(found[1].name, "LinuxCNC");
  EXPECT_TRUE(std::filesystem::equivalent(found[1].path, Mac("LinuxCNC")));
  EXPECT_TRUE(mac_ShippedMachines(tmp_.File("nowhere")).empty());

  mac_Default(mac);
  mac.reserved1[0] = 7;
  std::string error;
  ASSERT_FALSE(mac_UseMachineFile(found[1].path, &error)) << error;
  EXPECT_EQ(std::string(mac.macTail), WithCrLf(ReadText(SourcePath("machines/LinuxCNC.tail"))));
  EXPECT_EQ(mac.reserved1[0], 7);
  testsupport::WriteText(tmp_.File("bad.MAC"), "short");
  EXPECT_TRUE(mac_UseMachineFile(tmp_.File("bad.MAC"), &error));
  EXPECT_NE(error.find("cannot be used as a machine file: it is 5 bytes long"), std::string::npos)
      << error;
  EXPECT_EQ(std::string(mac.macTail), WithCrLf(ReadText(SourcePath("machines/LinuxCNC.tail"))));
  mac_Default(mac);
}

// GRBL has no simulator in the distribution: check that its programs, with arcs and
// without, use only the words it takes and stay within its 80-character line buffer.
TEST_F(MachineFiles, GrblProgramsUseOnlyGrblWords) {
  const std::set<std::string> codes = {"G0",  "G1",  "G2", "G3", "G17", "G20", "G21", "G53",
                                       "G90", "G94", "M3", "M5", "M8",  "M9",  "M30"};
  for (const std::string units : {"--metric", "--imperial"}) {
    for (const std::string& file : Mill("channel", Mac("GRBL"), units, "0.005")) {
      int line = 0;
      for (const std::string& l : Lines(ReadText(file))) {
        ++line;
        ASSERT_LE(l.size(), 80u) << file << ":" << line;
        std::string junk;
        for (const GWord& w : WordsOf(l, &junk)) {
          ASSERT_NE(std::string("GMSFXYZIJ").find(w.letter), std::string::npos) << file << ":" << l;
          if (w.letter == 'G' || w.letter == 'M') {
            ASSERT_TRUE(codes.count(w.letter + std::to_string(static_cast<int>(w.value))))
                << file << ":" << l;
          }
        }
        ASSERT_EQ(junk, "") << file << ":" << l;
      }
    }
  }
}

// LinuxCNC's standalone interpreter (rs274 from the linuxcnc-uspace package) reads every
// sample's G-code with the LinuxCNC machine file to its program end without an error, and
// rejects the built-in header, which proves the check can fail.
TEST_F(MachineFiles, LinuxCncInterpreterAcceptsEverySample) {
  if (Shell("command -v rs274 >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "rs274 (Debian package linuxcnc-uspace) is not installed";
  }
  const std::string run = tmp_.File("rs274");
  std::filesystem::create_directory(run);
  // rs274 returns non-zero and prints the failing block on an interpreter error.
  auto interpret = [&](const std::string& file, std::string* canon) {
    std::filesystem::copy_file(file, run + "/p.ngc",
                               std::filesystem::copy_options::overwrite_existing);
    const int rc =
        Shell("cd " + Quote(run) + " && rs274 -g p.ngc canon.txt </dev/null >log.txt 2>&1");
    *canon = ReadText(run + "/canon.txt");
    return rc;
  };
  std::string canon;
  int files = 0;
  for (const char* sample : kSamples) {
    for (const std::string units : {"--metric", "--imperial"}) {
      if (units == "--imperial" && std::string(sample) != "rooftop") continue;
      for (const std::string& file : Mill(sample, Mac("LinuxCNC"), units)) {
        EXPECT_EQ(interpret(file, &canon), 0) << file << "\n" << ReadText(run + "/log.txt");
        EXPECT_NE(canon.find("PROGRAM_END()"), std::string::npos) << file;
        ++files;
      }
    }
  }
  EXPECT_GE(files, 6);

  // Every sample written with arcs, in both units: the arcs are read as arcs (ARC_FEED) and
  // path blending is set to 0.005 mm in either unit.
  int arcs = 0;
  for (const char* sample : kSamples) {
    for (const std::string units : {"--metric", "--imperial"}) {
      for (const std::string& file : Mill(sample, Mac("LinuxCNC"), units, "0.005")) {
        EXPECT_EQ(interpret(file, &canon), 0) << file << "\n" << ReadText(run + "/log.txt");
        EXPECT_NE(canon.find("PROGRAM_END()"), std::string::npos) << file;
        EXPECT_NE(
            canon.find(units == "--metric" ? "SET_MOTION_CONTROL_MODE(CANON_CONTINUOUS, 0.005000)"
                                           : "SET_MOTION_CONTROL_MODE(CANON_CONTINUOUS, 0.000200)"),
            std::string::npos)
            << file;
        if (canon.find("ARC_FEED") != std::string::npos) ++arcs;
      }
    }
  }
  EXPECT_GE(arcs, 10);

  const std::string defaults = tmp_.File("default.MAC");
  ASSERT_EQ(RunCli("machine-file " + Quote(defaults)), 0);
  const std::string plain = Mill("channel", defaults, "--metric").front();
  EXPECT_NE(interpret(plain, &canon), 0);
  EXPECT_NE(ReadText(run + "/log.txt").find("G53Z0"), std::string::npos);
}

}  // namespace
