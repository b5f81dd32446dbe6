// Files the commands read that are damaged, of another version, of another kind or not files
// at all, through the real command line: each is refused with its name and reason, and no
// file the user made is changed or silently stood in for by the built-in values.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "core/Reg.h"
#include "core/Units.h"
#include "model/Base.h"
#include "model/BaseFields.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadBytes;
using testsupport::ReadText;
using testsupport::TempDir;
using testsupport::WriteBytes;
using testsupport::WriteText;

std::string Q(const std::string& s) { return "'" + s + "'"; }

std::string Sample(const char* name) {
  return testsupport::SourcePath(std::string("samples/") + name + ".PRE");
}

class CliDamaged : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(App()); }
  std::string App() const { return dir_.File("app"); }
  std::string AppFile(const char* ext) const { return App() + "/vornbase" + ext; }
  int Cli(const std::string& args, std::string* err = nullptr, std::string* out = nullptr) {
    return testsupport::RunCli("--appdir " + Q(App()) + " " + args, out, err);
  }
  // A record file made by the command line itself, then changed by `edit`.
  std::vector<unsigned char> Made(const std::string& command, const std::string& path,
                                  const std::string& sets = "") {
    EXPECT_EQ(Cli(command + " " + Q(path)), 0) << command;
    if (!sets.empty()) {
      EXPECT_EQ(Cli("set " + Q(path) + " " + sets), 0) << sets;
    }
    return ReadBytes(path);
  }
  std::set<std::string> Listing(const std::string& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
  TempDir dir_;
};

// A damaged default tool, machine or settings file would change the output if the built-in
// values stood in: every command that uses it refuses, names the file and its fault, and
// leaves it byte for byte as it was.
TEST_F(CliDamaged, DamagedDefaultFilesAreRefusedAndLeftAsTheyAre) {
  const std::string project = dir_.File("p.PRE");
  fs::copy_file(Sample("junction8"), project);
  std::vector<unsigned char> tool =
      Made("tool-file", dir_.File("t.CNC"), "toolRadius=3 stepOver=2");
  std::vector<unsigned char> machine =
      Made("machine-file", dir_.File("m.MAC"), "macHeader='G54\\r\\nT1 M6\\r\\nG43 H1\\r\\n'");
  struct Case {
    const char* ext;
    std::vector<unsigned char> bytes;
    const char* command;
    const char* reason;
  } cases[] = {
      {".CNC", std::vector<unsigned char>(tool.begin(), tool.end() - 1), "mill", "63272 bytes"},
      {".CNC", std::vector<unsigned char>(tool.begin(), tool.end() - 1), "stl", "63272 bytes"},
      {".CNC", std::vector<unsigned char>(tool.begin(), tool.end() - 1), "simulate", "63272 bytes"},
      {".MAC", std::vector<unsigned char>(machine.begin(), machine.end() - 7), "mill",
       "52072 bytes"},
      {".MAC",
       [&] {
         auto m = machine;
         m[0] = 3;
         return m;
       }(),
       "mill", "version word 3"},
      {".SETTINGS", {'M', 'e', 't', 'r', 'i', 'c', '=', '1', '\n'}, "mill", "9 bytes long"},
      {".SETTINGS", {'M', 'e', 't', 'r', 'i', 'c', '=', '1', '\n'}, "dxf prebench", "9 bytes"},
  };
  for (const Case& c : cases) {
    const std::string file = AppFile(c.ext);
    WriteBytes(file, c.bytes);
    const std::string out = dir_.File("out.x");
    std::string err;
    EXPECT_EQ(Cli(std::string(c.command) + " " + Q(project) + " -o " + Q(out), &err), 2)
        << c.command << " " << c.ext;
    EXPECT_NE(err.find("'" + file + "' cannot be used: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(ReadBytes(file), c.bytes) << c.ext;
    EXPECT_FALSE(fs::exists(out)) << c.command;
    fs::remove(file);
  }
  // The same damaged tool named with --tool says why too.
  WriteBytes(dir_.File("cut.CNC"), std::vector<unsigned char>(tool.begin(), tool.end() - 1));
  std::string err;
  EXPECT_EQ(Cli("mill " + Q(project) + " -o " + Q(dir_.File("x.nc")) + " --tool " +
                    Q(dir_.File("cut.CNC")),
                &err),
            2);
  EXPECT_NE(err.find("cannot load tool file '" + dir_.File("cut.CNC") + "': it is 63272 bytes"),
            std::string::npos)
      << err;
}

// A file where the application folder should be: every command stops before reading or
// writing anything, and a machine file lying in the current folder is not taken instead.
TEST_F(CliDamaged, UnusableApplicationFolderStopsEveryCommand) {
  const std::string cwd = dir_.File("work");
  fs::create_directories(cwd);
  fs::copy_file(Sample("junction8"), cwd + "/p.PRE");
  Made("machine-file", cwd + "/vornbase.MAC", "macHeader=STRANGER");
  WriteText(dir_.File("plain"), "not a folder");
  const std::set<std::string> before = Listing(cwd);
  for (const char* command : {"mill p.PRE -o p.nc", "stl p.PRE -o p.stl", "new n.PRE",
                              "set p.PRE radius=600", "dxf prebench p.PRE -o p.dxf --metric"}) {
    const std::string cmd = "cd " + Q(cwd) + " && " + Q(VORN_CLI_PATH) + " --appdir " +
                            Q(dir_.File("plain")) + " " + command + " 2>" + Q(dir_.File("err"));
    const int status = std::system(cmd.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 2) << command;
    const std::string err = ReadText(dir_.File("err"));
    EXPECT_NE(err.find("cannot use '" + dir_.File("plain") + "' as the application folder"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("nothing was read or written"), std::string::npos) << err;
    EXPECT_EQ(Listing(cwd), before) << command;
  }
  EXPECT_EQ(ReadText(dir_.File("plain")), "not a folder");
}

// Project, tool and machine files are read whole: a byte short or a byte long, a pipe (which
// would block) or a folder is refused with its reason; `set` never drops the bytes beyond
// the record.
TEST_F(CliDamaged, RecordFilesAreReadWholeOrRefused) {
  const std::vector<unsigned char> project = ReadBytes(Sample("rooftop"));
  auto longer = project;
  longer.push_back(0x42);
  WriteBytes(dir_.File("short.PRE"),
             std::vector<unsigned char>(project.begin(), project.end() - 1));
  WriteBytes(dir_.File("long.PRE"), longer);
  ASSERT_EQ(mkfifo(dir_.File("fifo.PRE").c_str(), 0600), 0);
  fs::create_directories(dir_.File("folder.PRE"));
  const std::pair<const char*, const char*> cases[] = {
      {"short.PRE", "110726 bytes long"},
      {"long.PRE", "longer"},
      {"fifo.PRE", "not a regular file"},
      {"folder.PRE", "folder"},
  };
  for (const auto& [name, reason] : cases) {
    for (const char* command : {"stl", "mill"}) {
      std::string err;
      EXPECT_EQ(
          Cli(std::string(command) + " " + Q(dir_.File(name)) + " -o " + Q(dir_.File("o.x")), &err),
          2)
          << command << " " << name;
      EXPECT_NE(err.find(reason), std::string::npos) << command << " " << name << ": " << err;
    }
  }
  std::string err;
  EXPECT_EQ(Cli("set " + Q(dir_.File("long.PRE")) + " radius=600", &err), 2);
  EXPECT_NE(err.find("longer"), std::string::npos) << err;
  EXPECT_EQ(ReadBytes(dir_.File("long.PRE")), longer);
  EXPECT_FALSE(fs::exists(dir_.File("o.x")));
}

// The load check covers choices as well as ranges, and the tool's fields against each other.
TEST_F(CliDamaged, ChoicesAndStepOverWiderThanTheToolAreRefused) {
  auto base = std::make_unique<BASE>();
  ASSERT_FALSE(ch_LoadData(*base, Sample("junction8")));
  struct Case {
    const char* field;
    const char* value;
    const char* text;
  } cases[] = {{"type", "7", "type = 7 is not one of"},
               {"channelType", "99", "channelType = 99 is not one of"}};
  for (const Case& c : cases) {
    auto edited = std::make_unique<BASE>(*base);
    int32_t v = std::atoi(c.value);
    std::memcpy(reinterpret_cast<char*>(edited.get()) + field_Find(base_Fields(), c.field)->offset,
                &v, sizeof v);
    const std::string path = dir_.File(std::string(c.field) + ".PRE");
    ASSERT_FALSE(ch_SaveData(*edited, path));
    for (const char* command : {"stl", "mill", "simulate"}) {
      std::string err;
      EXPECT_EQ(Cli(std::string(command) + " " + Q(path) + " -o " + Q(dir_.File("o.x")), &err), 2)
          << command << " " << c.field;
      EXPECT_NE(err.find(c.text), std::string::npos) << err;
    }
  }
  // stepOver 200 mm with a 25.4 mm tool: set refuses it, and a file holding it is refused.
  const std::string tool = dir_.File("t.CNC");
  const std::vector<unsigned char> made = Made("tool-file", tool);
  std::string err;
  EXPECT_EQ(Cli("set " + Q(tool) + " stepOver=200", &err), 2);
  EXPECT_NE(err.find("larger than the tool diameter"), std::string::npos) << err;
  EXPECT_EQ(ReadBytes(tool), made);
  auto wide = std::make_unique<Cnc>();
  ASSERT_FALSE(wide->LoadCncParm(tool));
  wide->stepOver = 200.0;
  ASSERT_FALSE(wide->SaveCncParmAs(tool));
  EXPECT_EQ(
      Cli("mill " + Q(Sample("junction8")) + " -o " + Q(dir_.File("o.nc")) + " --tool " + Q(tool),
          &err),
      2);
  EXPECT_NE(err.find("stepOver = 200 is larger than the tool diameter (25.4 mm)"),
            std::string::npos)
      << err;
}

// Usage faults of mill and simulate that used to run (or fail late) with a misleading result.
TEST_F(CliDamaged, MillAndSimulateRefuseContradictoryOrUnusableRequests) {
  const std::string project = Sample("junction8");
  fs::create_directories(dir_.File("sub"));
  // The machine settings the estimate uses: an acceleration that makes the time negative.
  div_SetAppBaseName("vornbase");
  div_SetAppFolder(App());
  reg_Init();
  reg_Set("Machine.Acceleration", 1e-300);
  ASSERT_FALSE(reg_Term());
  reg_Init();
  div_SetAppFolder("");
  div_SetAppBaseName("");
  struct Case {
    std::string args;
    const char* text;
  } cases[] = {
      {"mill " + Q(project) + " -o " + Q(dir_.File("sub/")), "needs a file name, not a folder"},
      {"mill " + Q(project) + " -o " + Q(dir_.File("x.nc")) + " --metric --imperial",
       "--metric and --imperial exclude each other"},
      {"mill " + Q(project) + " -o " + Q(dir_.File("x.nc")) + " --metric",
       "setting Machine.Acceleration = 1e-300 is outside"},
      {"simulate " + Q(project) + " -o " + Q(dir_.File("s.stl")) + " --resolution 1000",
       "too coarse"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_EQ(Cli(c.args, &err), 2) << c.args;
    EXPECT_NE(err.find(c.text), std::string::npos) << c.args << ": " << err;
  }
  EXPECT_EQ(Listing(dir_.File("sub")), std::set<std::string>{});
  EXPECT_FALSE(fs::exists(dir_.File("x.nc")));
  EXPECT_FALSE(fs::exists(dir_.File("s.stl")));
}

// A part of five layers, then one of two under the same name: without --force the run is
// refused naming the old layers; with it the three extra layers go with the new set.
TEST_F(CliDamaged, LayersOfAnEarlierRunAreRemovedWithTheNewSet) {
  const std::string tall = dir_.File("tall.PRE");
  fs::copy_file(Sample("junction8"), tall);
  ASSERT_EQ(Cli("set " + Q(tall) + " blockThickness=60"), 0);
  fs::create_directories(dir_.File("out"));
  const std::string out = dir_.File("out/part.nc");
  std::string err, stdoutText;
  ASSERT_EQ(Cli("--quiet mill " + Q(tall) + " -o " + Q(out) + " --jobs 2", &err), 0) << err;
  ASSERT_EQ(Listing(dir_.File("out")).size(), 5u);
  const std::string layer3 = dir_.File("out/part [3].NC");
  const std::vector<unsigned char> oldLayer3 = ReadBytes(layer3);

  EXPECT_EQ(Cli("--quiet mill " + Q(Sample("junction8")) + " -o " + Q(out) + " --jobs 2", &err), 2);
  EXPECT_NE(err.find("exists; use --force"), std::string::npos) << err;
  fs::remove(dir_.File("out/part [1].NC"));
  fs::remove(dir_.File("out/part [2].NC"));
  EXPECT_EQ(Cli("--quiet mill " + Q(Sample("junction8")) + " -o " + Q(out) + " --jobs 2", &err), 2);
  EXPECT_NE(err.find("'" + layer3 + "', '"), std::string::npos) << err;
  EXPECT_NE(err.find("layers of an earlier run"), std::string::npos) << err;
  EXPECT_EQ(ReadBytes(layer3), oldLayer3);

  ASSERT_EQ(Cli("--quiet mill " + Q(Sample("junction8")) + " -o " + Q(out) + " --jobs 2 --force",
                &err, &stdoutText),
            0)
      << err;
  EXPECT_EQ(Listing(dir_.File("out")), (std::set<std::string>{"part [1].NC", "part [2].NC"}));
  EXPECT_NE(err.find("removed '" + layer3 + "'"), std::string::npos) << err;
}

// One SIGTERM ends a set waiting for another process's lock on the file: exit 1, the file
// unchanged, and no waiting for the other process to let go.
TEST_F(CliDamaged, ASignalEndsTheWaitForALock) {
  const std::string project = dir_.File("p.PRE");
  fs::copy_file(Sample("junction8"), project);
  const std::vector<unsigned char> before = ReadBytes(project);
  const int fd = open(project.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  const std::string errFile = dir_.File("err");
  const pid_t pid = fork();
  if (pid == 0) {
    if (!freopen(errFile.c_str(), "w", stderr)) _exit(99);
    std::string app = App(), path = project, value = "radius=600";
    char* argv[] = {const_cast<char*>(VORN_CLI_PATH),
                    const_cast<char*>("--appdir"),
                    app.data(),
                    const_cast<char*>("set"),
                    path.data(),
                    value.data(),
                    nullptr};
    execv(argv[0], argv);
    _exit(98);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  close(fd);
  ASSERT_TRUE(WIFEXITED(status)) << ReadText(errFile);
  EXPECT_EQ(WEXITSTATUS(status), 1) << ReadText(errFile);
  EXPECT_NE(ReadText(errFile).find("cancelled"), std::string::npos) << ReadText(errFile);
  EXPECT_EQ(ReadBytes(project), before);
}

}  // namespace
