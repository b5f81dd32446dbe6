// The shipped machine files for LinuxCNC and GRBL: built by machines/make-machines.sh through
// the command line, and checked with LinuxCNC's own interpreter where it is installed.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "post/Mac.h"
#include "post/MacFields.h"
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

class MachineFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(Shell(Quote(SourcePath("machines/make-machines.sh")) + " " + Quote(VORN_CLI_PATH) +
                    " " + Quote(tmp_.File("mac"))),
              0);
  }
  std::string Mac(const std::string& name) const { return tmp_.File("mac/" + name + ".MAC"); }

  // Mills a sample with a machine file; returns the G-code files written.
  std::vector<std::string> Mill(const std::string& sample, const std::string& machine,
                                const std::string& units) {
    std::string out, err;
    EXPECT_EQ(RunCli("mill " + Quote(SourcePath("samples/" + sample + ".PRE")) + " -o " +
                         Quote(tmp_.File(sample + units + ".NC")) + " --machine " + Quote(machine) +
                         " " + units + " --force",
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
    const std::regex g53("G53(?![^(]*G[01](?![0-9]))");
    for (const std::string& l : Lines(std::string(m->macHeader) + m->macTail)) {
      EXPECT_FALSE(std::regex_search(l.substr(0, l.find('(')), g53)) << name << ": " << l;
    }
  }
}

// GRBL has no simulator in the distribution: check that its programs use only the words it
// takes and stay within its 80-character line buffer.
TEST_F(MachineFiles, GrblProgramsUseOnlyGrblWords) {
  const std::regex word("([A-Z])(-?[0-9.]+)");
  const std::set<std::string> codes = {"G0",  "G1", "G17", "G20", "G21", "G53", "G90",
                                       "G94", "M3", "M5",  "M8",  "M9",  "M30"};
  for (const std::string units : {"--metric", "--imperial"}) {
    for (const std::string& file : Mill("channel", Mac("GRBL"), units)) {
      int line = 0;
      for (const std::string& l : Lines(ReadText(file))) {
        ++line;
        ASSERT_LE(l.size(), 80u) << file << ":" << line;
        std::string bare = std::regex_replace(l, std::regex("\\([^)]*\\)"), "");
        for (std::sregex_iterator it(bare.begin(), bare.end(), word), end; it != end; ++it) {
          const char letter = (*it)[1].str()[0];
          ASSERT_NE(std::string("GMSFXYZ").find(letter), std::string::npos) << file << ":" << l;
          if (letter == 'G' || letter == 'M') {
            ASSERT_TRUE(codes.count(letter + std::to_string(std::stoi((*it)[2].str()))))
                << file << ":" << l;
          }
        }
        bare = std::regex_replace(bare, word, "");
        ASSERT_EQ(bare.find_first_not_of(" "), std::string::npos) << file << ":" << l;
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

  const std::string defaults = tmp_.File("default.MAC");
  ASSERT_EQ(RunCli("machine-file " + Quote(defaults)), 0);
  const std::string plain = Mill("channel", defaults, "--metric").front();
  EXPECT_NE(interpret(plain, &canon), 0);
  EXPECT_NE(ReadText(run + "/log.txt").find("G53Z0"), std::string::npos);
}

}  // namespace
