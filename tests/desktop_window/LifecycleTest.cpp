// Start-up from whatever the application folder holds, and the files written at exit.
#include <QRadioButton>
#include <filesystem>

#include "cam/Cnc.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "post/Mac.h"
#include "tests/desktop_window/WindowFixture.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;

TEST_F(WindowTest, ExitWritesDefaultPrebenchSettingsRecentFilesAndMachineFile) {
  Open();
  Metric = true;
  window->UpdateUnits();
  Type("edBaseDiameter", "1500");
  const std::string project = dir.File("p.PRE");
  AnswerFileDialog(QString::fromStdString(project));
  window->mnuFileSaveAsClick();
  Close();
  BASE stored{};
  ASSERT_FALSE(ch_LoadDefaults(stored));
  EXPECT_DOUBLE_EQ(stored.radius, 750.0);
  EXPECT_TRUE(std::filesystem::exists(mac_FileName()));
  reg_Init();
  EXPECT_TRUE(reg_Get(regkey::Metric, false));
  EXPECT_EQ(reg_Get(regkey::File(1), std::string()), project);
  EXPECT_EQ(reg_Get(regkey::BaseDir, std::string()), dir.path().string());

  // The next start takes them up again (the type always starts as a junction).
  Metric = false;
  Open();
  EXPECT_TRUE(Metric);
  EXPECT_EQ(Edit("edBaseDiameter")->text(), "1500");
  EXPECT_EQ(Reopen_This(0), project);
}

TEST_F(WindowTest, DamagedFilesStillOpenTheWindowWithDefaults) {
  std::filesystem::create_directories(dir.File("app"));
  const std::vector<unsigned char> junk(777, 0xA5);
  for (const char* ext : {".DEFAULT", ".CNC", ".MAC", ".SETTINGS", ".INF"})
    WriteBytes(div_GetAppFolderFileName(ext), junk);
  TfrmMain& w = Open();
  EXPECT_EQ(Edit("edBaseDiameter")->text(), "40");  // built-in default, inches
  EXPECT_NE(Base().surface, nullptr);
  EXPECT_EQ(std::string(mac.macHeader).substr(0, 10),
            std::string(MAC_DEFAULT_HEADER).substr(0, 10));
  EXPECT_FALSE(w.Modified());
}

TEST_F(WindowTest, DefaultPrebenchOfAnotherVersionFallsBackToBuiltInDefaults) {
  Open();
  Base().version = 206;
  const std::string path = ch_DefaultFileName();
  window.reset();  // writes a good default...
  auto bytes = ReadBytes(path);
  bytes[0] = 206;  // ...which is then of another version
  WriteBytes(path, bytes);
  Open();
  EXPECT_EQ(Edit("edBaseDiameter")->text(), "40");
}

TEST_F(WindowTest, SampleAsDefaultPrebenchIsShownAsAJunction) {
  std::filesystem::create_directories(dir.File("app"));
  std::filesystem::copy_file(testsupport::SourcePath("samples/rooftop.PRE"), ch_DefaultFileName());
  BASE sample{};
  ASSERT_FALSE(ch_LoadData(sample, ch_DefaultFileName()));
  Open();
  EXPECT_EQ(Base().type, BT_Junction);
  EXPECT_EQ(Base().baseShape, BS_RoofTop);
  EXPECT_TRUE(Child<QRadioButton>("rbRoofTop")->isChecked());
  EXPECT_EQ(Base().radius, sample.radius);
  EXPECT_NE(Base().surface, nullptr);
  EXPECT_FALSE(window->Modified());
}
