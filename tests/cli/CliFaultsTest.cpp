// The commands under faults and hostile input, through the real command line: planted links,
// read-only and special targets, a full disk, signals, concurrent runs, input named as output,
// long names, values out of range. After each: old outputs byte-identical, no stray files,
// the stated exit code and message.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "model/Base.h"
#include "tests/support/FileLimit.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteText;

std::string Q(const std::string& s) { return "'" + s + "'"; }

std::string Sample(const char* name) {
  return testsupport::SourcePath(std::string("samples/") + name + ".PRE");
}

// A run started in the background, its stderr in a file.
struct Child {
  pid_t pid = -1;
  std::string errFile;
};

// Starts the command line with the words (no shell); `beforeExec` runs in the child first.
template <class Before>
Child Spawn(const TempDir& dir, std::vector<std::string> words, const std::string& tag,
            Before beforeExec) {
  words.insert(words.begin(), {VORN_CLI_PATH, "--appdir", dir.File("app")});
  Child c;
  c.errFile = dir.File("stderr-" + tag);
  const std::string outFile = dir.File("stdout-" + tag);
  c.pid = fork();
  if (c.pid == 0) {
    beforeExec();
    if (!freopen(c.errFile.c_str(), "w", stderr) || !freopen(outFile.c_str(), "w", stdout))
      _exit(99);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(98);
  }
  return c;
}

Child Spawn(const TempDir& dir, std::vector<std::string> words, const std::string& tag) {
  return Spawn(dir, std::move(words), tag, [] {});
}

// Exit code, or 128 + signal number when the process was ended by a signal.
int Wait(const Child& c) {
  int status = 0;
  if (waitpid(c.pid, &status, 0) != c.pid) return -1;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Cli(const TempDir& dir, const std::vector<std::string>& words, std::string* err = nullptr) {
  const Child c = Spawn(dir, words, "run");
  const int rc = Wait(c);
  if (err) *err = ReadText(c.errFile);
  return rc;
}

// Names in a folder other than the test's own bookkeeping files.
std::set<std::string> Listing(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    const std::string n = e.path().filename().string();
    if (n.rfind("stderr-", 0) != 0 && n.rfind("stdout-", 0) != 0 && n != "app") names.insert(n);
  }
  return names;
}

class CliFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_.File("out"));
    project_ = dir_.File("p.PRE");
    fs::copy_file(Sample("junction8"), project_);
  }
  std::string Out(const std::string& name) const { return dir_.File("out/" + name); }
  TempDir dir_;
  std::string project_;
};

// A planted link (or file) at the writer's temporary name is neither followed nor
// overwritten; the names older versions used are left alone too.
TEST_F(CliFaults, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
  const std::string victim = dir_.File("victim.txt");
  WriteText(victim, "precious");
  const std::string out = Out("v.stl");
  ASSERT_EQ(symlink(victim.c_str(), (out + ".~tmp").c_str()), 0);
  const Child c = Spawn(dir_, {"stl", project_, "-o", out}, "stl", [&] {
    // The child's temporaries would be named after its own process id, which exec keeps.
    for (int i = 0; i < 4; ++i) {
      const std::string name =
          dir_.File("out/.vorn~" + std::to_string(getpid()) + "." + std::to_string(i));
      if (i % 2 == 0) {
        if (symlink(victim.c_str(), name.c_str()) != 0) _exit(97);
      } else {
        FILE* f = fopen(name.c_str(), "w");
        if (!f) _exit(97);
        fputs("planted", f);
        fclose(f);
      }
    }
  });
  ASSERT_EQ(Wait(c), 0) << ReadText(c.errFile);
  EXPECT_EQ(ReadText(victim), "precious");
  EXPECT_GT(fs::file_size(out), 84u);
  for (const auto& e : fs::directory_iterator(dir_.File("out"))) {
    const std::string n = e.path().filename().string();
    if (n.rfind(".vorn~", 0) != 0) continue;
    if (fs::is_symlink(e.symlink_status()))
      EXPECT_EQ(fs::read_symlink(e.path()).string(), victim);
    else
      EXPECT_EQ(ReadText(e.path().string()), "planted");
  }
}

// A link as output: the file it points to is replaced, the link stays a link.
TEST_F(CliFaults, OutputLinkIsFollowedAndStaysALink) {
  const std::string real = Out("real.dxf");
  WriteText(real, "old");
  const std::string link = Out("link.dxf");
  ASSERT_EQ(symlink("real.dxf", link.c_str()), 0);
  std::string err;
  ASSERT_EQ(Cli(dir_, {"dxf", "prebench", project_, "-o", link, "--metric", "--force"}, &err), 0)
      << err;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_NE(ReadText(real), "old");
  EXPECT_EQ(Listing(dir_.File("out")), (std::set<std::string>{"link.dxf", "real.dxf"}));
}

// Read-only files, folders and devices are refused before any work, whatever the command.
TEST_F(CliFaults, ReadOnlyFoldersAndDevicesAreRefused) {
  const std::string ro = Out("ro.stl");
  WriteText(ro, "read only");
  chmod(ro.c_str(), 0444);
  const std::string roProject = dir_.File("ro.PRE");
  fs::copy_file(project_, roProject);
  chmod(roProject.c_str(), 0444);
  const std::vector<unsigned char> roProjectBytes = ReadBytes(roProject);
  const std::string device = Out("dev");
  const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  fs::create_directories(Out("folder.stl"));

  struct Case {
    std::vector<std::string> words;
    const char* text;
    bool onDevice = false;
  } cases[] = {
      {{"stl", project_, "-o", ro, "--force"}, "read-only"},
      {{"set", roProject, "radius=600"}, "read-only"},
      {{"stl", project_, "-o", Out("folder.stl"), "--force"}, "folder"},
      {{"simulate", project_, "-o", Out("folder.stl"), "--force"}, "folder"},
      {{"stl", project_, "-o", device, "--force"}, "not a regular file", true},
      {{"dxf", "prebench", project_, "-o", device, "--force"}, "not a regular file", true},
      {{"machine-file", device}, "not a regular file", true},
      {{"stl", project_, "-o", Out("missing/x.stl")}, "does not exist"},
  };
  for (const Case& c : cases) {
    if (c.onDevice && !haveDevice) continue;
    std::string err;
    EXPECT_EQ(Cli(dir_, c.words, &err), 2) << c.words[0] << " " << c.words.back();
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
  }
  EXPECT_EQ(ReadText(ro), "read only");
  EXPECT_EQ(ReadBytes(roProject), roProjectBytes);
  if (haveDevice) {
    struct stat st;
    ASSERT_EQ(lstat(device.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  std::set<std::string> expected{"ro.stl", "folder.stl"};
  if (haveDevice) expected.insert("dev");
  EXPECT_EQ(Listing(dir_.File("out")), expected);
}

// A full disk in the middle of a set of layer files: no file of the set changes, the
// message names the file that failed and the system's reason.
TEST_F(CliFaults, FullDiskLeavesTheWholeOldSetInPlace) {
  std::string err;
  ASSERT_EQ(Cli(dir_, {"mill", project_, "-o", Out("m.NC"), "--metric"}, &err), 0) << err;
  const std::set<std::string> files = Listing(dir_.File("out"));
  ASSERT_EQ(files, (std::set<std::string>{"m [1].NC", "m [2].NC"}));
  WriteText(Out("m [1].NC"), "old one");
  WriteText(Out("m [2].NC"), "old two");
  // The first layer's file is small, the second far above the limit.
  const uintmax_t limit = 64 * 1024;
  {
    testsupport::FileSizeLimit full(limit);
    EXPECT_EQ(Cli(dir_, {"mill", project_, "-o", Out("m.NC"), "--imperial", "--force"}, &err), 1);
  }
  EXPECT_NE(err.find("m [2].NC"), std::string::npos) << err;
  EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
  EXPECT_EQ(err.find("m [1].NC"), std::string::npos) << err;
  EXPECT_EQ(ReadText(Out("m [1].NC")), "old one");
  EXPECT_EQ(ReadText(Out("m [2].NC")), "old two");
  EXPECT_EQ(Listing(dir_.File("out")), files);

  // The same for one file of each writer.
  WriteText(Out("s.stl"), "old stl");
  WriteText(Out("s.dxf"), "old dxf");
  {
    testsupport::FileSizeLimit full(4096);
    EXPECT_EQ(Cli(dir_, {"stl", project_, "-o", Out("s.stl"), "--force"}, &err), 1);
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
    EXPECT_EQ(Cli(dir_, {"simulate", project_, "-o", Out("s.stl"), "--force"}, &err), 1);
    EXPECT_NE(err.find("s.stl"), std::string::npos) << err;
  }
  {
    testsupport::FileSizeLimit full(200);
    EXPECT_EQ(
        Cli(dir_, {"dxf", "prebench", project_, "-o", Out("s.dxf"), "--metric", "--force"}, &err),
        1);
    EXPECT_NE(err.find(std::strerror(EFBIG)), std::string::npos) << err;
  }
  EXPECT_EQ(ReadText(Out("s.stl")), "old stl");
  EXPECT_EQ(ReadText(Out("s.dxf")), "old dxf");
  EXPECT_EQ(Listing(dir_.File("out")),
            (std::set<std::string>{"m [1].NC", "m [2].NC", "s.stl", "s.dxf"}));
}

// Ctrl+C or SIGTERM at several moments of each long command: either the run had finished
// (exit 0, complete output) or it ends cancelled with exit 1, the old output untouched; a
// second signal may end the process at once. Never a temporary left behind.
TEST_F(CliFaults, SignalsCancelEveryCommandCleanly) {
  struct Command {
    std::vector<std::string> words;
    std::vector<std::string> outputs;
  };
  const std::vector<Command> commands = {
      {{"mill", project_, "-o", Out("c.NC"), "--metric", "--force"},
       {Out("c [1].NC"), Out("c [2].NC")}},
      {{"simulate", project_, "-o", Out("c.stl"), "--force"}, {Out("c.stl")}},
      {{"stl", project_, "-o", Out("c.stl"), "--force"}, {Out("c.stl")}},
      {{"dxf", "channel", project_, "-o", Out("c.dxf"), "--metric", "--force"}, {Out("c.dxf")}},
  };
  const int delaysMs[] = {20, 150, 600};
  int cancelled = 0;
  int round = 0;
  for (const Command& cmd : commands) {
    for (int delay : delaysMs) {
      for (int sig : {SIGINT, SIGTERM}) {
        ++round;
        for (const std::string& o : cmd.outputs) WriteText(o, "old");
        const Child c = Spawn(dir_, cmd.words, std::to_string(round));
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        kill(c.pid, sig);
        // The second signal of each pair comes a moment later, for the longest waits.
        if (delay == 600) {
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          kill(c.pid, sig);
        }
        const int rc = Wait(c);
        const std::string err = ReadText(c.errFile);
        const std::string what = cmd.words[0] + " after " + std::to_string(delay) + " ms: " + err;
        if (rc == 0) {
          for (const std::string& o : cmd.outputs) EXPECT_NE(ReadText(o), "old") << what;
        } else {
          ++cancelled;
          if (rc == 1)
            EXPECT_NE(err.find("cancelled"), std::string::npos) << what;
          else
            EXPECT_EQ(rc, 128 + sig) << what;
          for (const std::string& o : cmd.outputs) EXPECT_EQ(ReadText(o), "old") << what;
        }
        std::set<std::string> expected;
        for (const std::string& o : cmd.outputs) expected.insert(fs::path(o).filename().string());
        std::set<std::string> found = Listing(dir_.File("out"));
        for (const char* other : {"c [1].NC", "c [2].NC", "c.stl", "c.dxf"})
          if (!expected.count(other)) found.erase(other);
        EXPECT_EQ(found, expected) << what;
      }
    }
  }
  // The early signals must have hit running work.
  EXPECT_GE(cancelled, 8);
}

// A closed pipe (SIGPIPE) or a hang-up ends the process at once, at any moment, without a
// temporary left behind and with the old files untouched unless the run had completed.
TEST_F(CliFaults, PipeAndHangUpEndTheProcessWithoutStrayFiles) {
  int round = 0;
  for (int sig : {SIGPIPE, SIGHUP}) {
    for (int delay : {30, 300, 1200, 1700}) {
      ++round;
      WriteText(Out("e [1].NC"), "old");
      WriteText(Out("e [2].NC"), "old");
      const Child c = Spawn(dir_, {"mill", project_, "-o", Out("e.NC"), "--metric", "--force"},
                            "pipe" + std::to_string(round));
      std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      kill(c.pid, sig);
      const int rc = Wait(c);
      const bool done = rc == 0;
      if (!done) {
        EXPECT_EQ(rc, 128 + sig) << ReadText(c.errFile);
      }
      for (const char* name : {"e [1].NC", "e [2].NC"})
        EXPECT_EQ(ReadText(Out(name)) == "old", !done) << name << " after " << delay << " ms";
      EXPECT_EQ(Listing(dir_.File("out")), (std::set<std::string>{"e [1].NC", "e [2].NC"}));
    }
  }
}

// Two runs writing the same set of files: each file is whole and the set comes from one run.
TEST_F(CliFaults, ConcurrentMillRunsNeverMixTheirFiles) {
  for (int round = 0; round < 1; ++round) {
    const Child a = Spawn(dir_, {"mill", project_, "-o", Out("x.NC"), "--metric", "--force"},
                          "a" + std::to_string(round));
    const Child b = Spawn(dir_, {"mill", project_, "-o", Out("x.NC"), "--imperial", "--force"},
                          "b" + std::to_string(round));
    ASSERT_EQ(Wait(a), 0) << ReadText(a.errFile);
    ASSERT_EQ(Wait(b), 0) << ReadText(b.errFile);
    std::string units;
    for (const char* name : {"x [1].NC", "x [2].NC"}) {
      const std::string text = ReadText(Out(name));
      const size_t tail = text.find("(TAIL)");
      ASSERT_NE(tail, std::string::npos) << name;
      EXPECT_EQ(text.find("(TAIL)", tail + 1), std::string::npos) << name;
      EXPECT_EQ(text.compare(text.size() - 12, 12, "(END TAIL)\r\n"), 0) << name;
      const std::string u = text.find("G21 (METRIC)") != std::string::npos ? "mm" : "inch";
      if (units.empty()) units = u;
      EXPECT_EQ(u, units) << "the set mixes two runs";
    }
    EXPECT_EQ(Listing(dir_.File("out")), (std::set<std::string>{"x [1].NC", "x [2].NC"}));
  }
}

// Two set commands on one project never lose a change.
TEST_F(CliFaults, ConcurrentSetsKeepBothChanges) {
  for (int round = 0; round < 12; ++round) {
    const std::string radius = std::to_string(500 + round);
    const std::string height = std::to_string(30 + round);
    const Child a = Spawn(dir_, {"set", project_, "radius=" + radius}, "a");
    const Child b = Spawn(dir_, {"set", project_, "height=" + height}, "b");
    ASSERT_EQ(Wait(a), 0) << ReadText(a.errFile);
    ASSERT_EQ(Wait(b), 0) << ReadText(b.errFile);
    std::string out;
    ASSERT_EQ(testsupport::RunCli("--appdir " + Q(dir_.File("app")) + " show " + Q(project_), &out),
              0);
    EXPECT_NE(out.find("\nradius = " + radius + "\n"), std::string::npos) << "round " << round;
    EXPECT_NE(out.find("\nheight = " + height + "\n"), std::string::npos) << "round " << round;
  }
  EXPECT_EQ(Listing(dir_.path().string()), (std::set<std::string>{"out", "p.PRE"}));
}

// No command writes over one of its own inputs, however it is named.
TEST_F(CliFaults, OutputNeverReplacesAnInput) {
  const std::vector<unsigned char> before = ReadBytes(project_);
  const std::string link = dir_.File("again.PRE");
  ASSERT_EQ(symlink(project_.c_str(), link.c_str()), 0);
  std::string err;
  // The project mills into two layer files: "NAME [1].NC" and "NAME [2].NC".
  ASSERT_EQ(Cli(dir_, {"tool-file", dir_.File("t [1].NC")}, &err), 0) << err;
  ASSERT_EQ(Cli(dir_, {"machine-file", dir_.File("m [2].NC")}, &err), 0) << err;
  const std::vector<std::vector<std::string>> cases = {
      {"simulate", project_, "-o", project_, "--force"},
      {"stl", project_, "-o", link, "--force"},
      {"dxf", "prebench", project_, "-o", link, "--force"},
      {"dxf", "channel", project_, "-o", project_, "--force"},
      {"mill", project_, "-o", dir_.File("t.x"), "--tool", dir_.File("t [1].NC"), "--force"},
      {"mill", project_, "-o", dir_.File("m.x"), "--machine", dir_.File("m [2].NC"), "--force"},
  };
  for (const auto& words : cases) {
    EXPECT_EQ(Cli(dir_, words, &err), 2) << words[0];
    EXPECT_NE(err.find("is the input file"), std::string::npos) << err;
  }
  EXPECT_EQ(ReadBytes(project_), before);
}

// Names as long as the file system allows are written; longer ones give a clear message.
TEST_F(CliFaults, LongNamesAreWrittenOrRefusedClearly) {
  std::string err;
  const std::string longest(255 - 4, 'n');
  ASSERT_EQ(Cli(dir_, {"stl", project_, "-o", Out(longest + ".stl")}, &err), 0) << err;
  EXPECT_GT(fs::file_size(Out(longest + ".stl")), 84u);
  ASSERT_EQ(Cli(dir_, {"new", Out(std::string(255, 'p'))}, &err), 0) << err;
  // 250 characters plus " [1].NC" is longer than any name may be.
  const std::string base(250, 'm');
  EXPECT_EQ(Cli(dir_, {"mill", project_, "-o", Out(base + ".NC")}, &err), 2);
  EXPECT_NE(err.find(std::strerror(ENAMETOOLONG)), std::string::npos) << err;
  EXPECT_EQ(Listing(dir_.File("out")),
            (std::set<std::string>{longest + ".stl", std::string(255, 'p')}));
}

// Values a real prebench or tool cannot have are refused with their range, whether typed or
// found in a file; work too large for memory is refused before it starts.
TEST_F(CliFaults, ValuesOutOfRangeAndOversizedWorkAreRefused) {
  const std::vector<unsigned char> before = ReadBytes(project_);
  std::string err;
  for (const char* value : {"radius=-5", "blockThickness=-1", "draftAngle=1e9", "apexAngle=90",
                            "channel[1].diameter=1e300"}) {
    EXPECT_EQ(Cli(dir_, {"set", project_, value}, &err), 2) << value;
    EXPECT_NE(err.find(".."), std::string::npos) << err;
  }
  EXPECT_EQ(ReadBytes(project_), before);
  ASSERT_EQ(Cli(dir_, {"tool-file", dir_.File("t.CNC")}, &err), 0);
  for (const char* value : {"spindleSpeed=-1", "stepAlong=1e-9", "toolRadius=0"})
    EXPECT_EQ(Cli(dir_, {"set", dir_.File("t.CNC"), value}, &err), 2) << value;

  // A file written elsewhere with a value beyond any prebench.
  BASE b{};
  ASSERT_FALSE(ch_LoadData(b, project_));
  b.radius = 20000;
  ASSERT_FALSE(ch_SaveData(b, dir_.File("huge.PRE")));
  for (const char* cmd : {"stl", "simulate", "mill"}) {
    EXPECT_EQ(Cli(dir_, {cmd, dir_.File("huge.PRE"), "-o", Out("h.out")}, &err), 2) << cmd;
    EXPECT_NE(err.find("radius = 20000 is outside 0..2000 mm"), std::string::npos) << err;
  }

  // The finest tool the ranges allow over the largest prebench.
  ASSERT_EQ(Cli(dir_, {"set", dir_.File("t.CNC"), "stepOver=0.1", "stepAlong=0.01"}, &err), 0)
      << err;
  ASSERT_EQ(Cli(dir_, {"set", project_, "radius=2000"}, &err), 0) << err;
  EXPECT_EQ(Cli(dir_, {"mill", project_, "-o", Out("f.NC"), "--tool", dir_.File("t.CNC")}, &err),
            1);
  EXPECT_NE(err.find("would need about"), std::string::npos) << err;
  EXPECT_TRUE(Listing(dir_.File("out")).empty());
}

// Every command states the exit codes in its help; a log gets a handful of progress lines.
TEST_F(CliFaults, HelpStatesExitCodesAndLogsStayShort) {
  for (const char* cmd :
       {"mill", "simulate", "stl", "dxf", "set", "show", "new", "tool-file", "machine-file"}) {
    std::string out;
    EXPECT_EQ(testsupport::RunCli(std::string(cmd) + " --help", &out), 0);
    EXPECT_NE(out.find("Exit codes: 0"), std::string::npos) << cmd;
  }
  std::string err;
  ASSERT_EQ(Cli(dir_, {"stl", project_, "-o", Out("p.stl")}, &err), 0);
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 3) << err;
  EXPECT_EQ(err.find("error"), std::string::npos) << err;
  ASSERT_EQ(Cli(dir_, {"mill", project_, "-o", Out("p.NC")}, &err), 0);
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 8) << err;
  EXPECT_NE(err.find("Ctrl+C to stop"), std::string::npos) << err;
  EXPECT_EQ(err.find("ESC"), std::string::npos) << err;
}

}  // namespace
