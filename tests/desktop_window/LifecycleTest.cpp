// Start-up from whatever the application folder holds, and the files written at exit.
#include <QCloseEvent>
#include <QRadioButton>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "cam/Cnc.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "post/Mac.h"
#include "tests/desktop_window/WindowFixture.h"

using testsupport::ReadBytes;
using testsupport::WriteBytes;
using testsupport::WriteText;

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

// Damaged files of the application folder: the window opens with the built-in values, says
// which file is unusable and why, and leaves each file as it is at exit.
TEST_F(WindowTest, DamagedFilesStillOpenTheWindowWithDefaults) {
  std::filesystem::create_directories(dir.File("app"));
  const std::vector<unsigned char> junk(777, 0xA5);
  const char* exts[] = {".DEFAULT", ".CNC", ".MAC", ".SETTINGS", ".INF"};
  for (const char* ext : exts) WriteBytes(div_GetAppFolderFileName(ext), junk);
  TfrmMain& w = Open();
  EXPECT_EQ(Edit("edBaseDiameter")->text(), "40");  // built-in default, inches
  EXPECT_NE(Base().surface, nullptr);
  EXPECT_EQ(std::string(mac.macHeader).substr(0, 10),
            std::string(MAC_DEFAULT_HEADER).substr(0, 10));
  EXPECT_FALSE(w.Modified());
  const std::vector<QString> texts = BoxTexts();
  for (const char* ext : exts) {
    const QString name = QString::fromStdString(div_GetAppFolderFileName(ext));
    const auto told = std::count_if(texts.begin(), texts.end(), [&](const QString& t) {
      return t.startsWith("The file " + name + " cannot be used: ") && t.contains("777") &&
             t.contains("left as it is");
    });
    EXPECT_EQ(told, 1) << ext;
  }
  Type("edBaseDiameter", "50");
  Close();
  for (const char* ext : exts) EXPECT_EQ(ReadBytes(div_GetAppFolderFileName(ext)), junk) << ext;
}

// At close the window asks about each file it left alone: No keeps it, Cancel keeps the
// window open, Yes lets the values in use replace it.
TEST_F(WindowTest, CloseAsksBeforeReplacingAFileItCouldNotUse) {
  std::filesystem::create_directories(dir.File("app"));
  auto shopHeader = std::make_unique<MAC>();
  mac_Default(*shopHeader);
  std::strcpy(shopHeader->macHeader, "G54\r\nT1 M6\r\n");
  std::vector<unsigned char> cut(sizeof(MAC) - 1);
  std::memcpy(cut.data(), shopHeader.get(), cut.size());
  const std::string machine = mac_FileName();
  WriteBytes(machine, cut);
  for (MsgResult answer : {MsgResult::No, MsgResult::Cancel, MsgResult::Yes}) {
    Open();
    fe().ResetScript();
    fe().QueueAnswer(answer);
    QCloseEvent close;
    QCoreApplication::sendEvent(window.get(), &close);
    EXPECT_EQ(close.isAccepted(), answer != MsgResult::Cancel);
    ASSERT_EQ(fe().shownBoxes.size(), 1u);
    EXPECT_TRUE(fe().shownBoxes[0].text.startsWith("The file " + QString::fromStdString(machine) +
                                                   " could not be used"))
        << fe().shownBoxes[0].text.toStdString();
    Close();
    EXPECT_EQ(ReadBytes(machine).size(), answer == MsgResult::Yes ? sizeof(MAC) : cut.size());
  }
  // Replaced knowingly, the file is taken up again without a word at the next start.
  fe().ResetScript();
  Open();
  EXPECT_TRUE(BoxTexts().empty());
}

// With a file where the application folder should be, the window says so and writes its
// settings, default prebench and machine file nowhere, least of all the current folder.
TEST_F(WindowTest, UnusableApplicationFolderIsToldAndNothingIsWrittenElsewhere) {
  WriteText(dir.File("plain"), "not a folder");
  div_SetAppFolder(dir.File("plain"));
  std::filesystem::create_directories(dir.File("cwd"));
  const std::filesystem::path saved = std::filesystem::current_path();
  std::filesystem::current_path(dir.File("cwd"));
  Open();
  Type("edBaseDiameter", "50");
  Close();
  std::filesystem::current_path(saved);
  const std::vector<QString> texts = BoxTexts();
  ASSERT_FALSE(texts.empty());
  EXPECT_TRUE(texts[0].startsWith("AppFolder Error: cannot use '" +
                                  QString::fromStdString(dir.File("plain")) +
                                  "' as the application folder"))
      << texts[0].toStdString();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const QString& t) { return t.startsWith("AppFolder Error"); }),
            1);
  EXPECT_TRUE(std::filesystem::is_empty(dir.File("cwd")));
  EXPECT_EQ(testsupport::ReadText(dir.File("plain")), "not a folder");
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
