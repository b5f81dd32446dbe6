// New, Open, Reopen, Save, Save As, the save prompts and the recent-files list.
#include <sys/stat.h>
#include <QCloseEvent>
#include <QMenu>
#include <QUrl>
#include <filesystem>

#include "core/Reg.h"
#include "core/RegKeys.h"
#include "tests/desktop_window/WindowFixture.h"
#include "tests/support/FileLimit.h"

using testsupport::ReadBytes;

namespace {
// Builds the path of a file under samples/ through SourcePath, so tests read the sample projects
// from the source tree rather than from the temporary folder.
std::string Sample(const char* name) {
  return testsupport::SourcePath(std::string("samples/") + name);
}
}  // namespace

// Opening a project and saving it keeps every value the user typed; only the fields the
// rebuild derives may differ from a file written elsewhere. A second round is then exact.
TEST_F(WindowTest, OpenSaveRoundTripOfEverySampleIsByteIdentical) {
  // One window serves all five samples: each round opens a sample, saves it as a-, opens that copy
  // and saves it as b-, so a and b are two saves of the same loaded record and must match byte for
  // byte.
  Open();
  for (const char* name :
       {"junction8.PRE", "junction2.PRE", "deadend.PRE", "rooftop.PRE", "channel.PRE"}) {
    const std::string a = dir.File(std::string("a-") + name);
    const std::string b = dir.File(std::string("b-") + name);
    AnswerFileDialog(QString::fromStdString(Sample(name)));
    window->mnuFileOpenClick();
    AnswerFileDialog(QString::fromStdString(a));
    window->mnuFileSaveAsClick();
    AnswerFileDialog(QString::fromStdString(a));
    window->mnuFileOpenClick();
    AnswerFileDialog(QString::fromStdString(b));
    window->mnuFileSaveAsClick();
    // FirstDifference returns -1 for equal files and otherwise the first differing offset, which
    // the failure message tags with the sample name.
    EXPECT_EQ(FirstDifference(ReadBytes(a), ReadBytes(b)), -1) << name;

    // The sample itself may differ from a in derived fields, so it is compared field by field on
    // the values the user sets; ch_LoadData returns false on success.
    BASE sample{}, saved{};
    ASSERT_FALSE(ch_LoadData(sample, Sample(name)));
    ASSERT_FALSE(ch_LoadData(saved, a));
    EXPECT_EQ(saved.type, sample.type) << name;
    EXPECT_EQ(saved.radius, sample.radius) << name;
    EXPECT_EQ(saved.apexByAngle, sample.apexByAngle) << name;
    EXPECT_NEAR(saved.apexHeight, sample.apexHeight, 1e-9) << name;
    EXPECT_EQ(saved.height, sample.height) << name;
    EXPECT_EQ(saved.channelType, sample.channelType) << name;
    EXPECT_EQ(saved.deadEndDiameter, sample.deadEndDiameter) << name;
    // Only the first eight channel slots are checked, each on enabled, angle and diameter.
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(saved.channel[i].enabled, sample.channel[i].enabled) << name << i;
      EXPECT_EQ(saved.channel[i].angle, sample.channel[i].angle) << name << i;
      EXPECT_EQ(saved.channel[i].diameter, sample.channel[i].diameter) << name << i;
    }
  }
}

TEST_F(WindowTest, NewSaveOpenSaveRoundTripIsByteIdentical) {
  Open();
  // Starting from File New means the round trip also covers a record that was never read from
  // disk.
  window->mnuFileNewClick();
  const std::string a = dir.File("a.PRE"), b = dir.File("b.PRE");
  AnswerFileDialog(QString::fromStdString(a));
  window->mnuFileSaveAsClick();
  AnswerFileDialog(QString::fromStdString(a));
  window->mnuFileOpenClick();
  AnswerFileDialog(QString::fromStdString(b));
  window->mnuFileSaveAsClick();
  EXPECT_EQ(FirstDifference(ReadBytes(a), ReadBytes(b)), -1);
  // Reopen the first and save it in place: still the same bytes.
  window->mnuFileReopenThis(1);
  // Entry 1 of the recent list must name a, so the reopen above loads the first file again.
  EXPECT_EQ(window->ProjectFileName(), QString::fromStdString(a));
  // Saving in place must write the same bytes that the Save As to b wrote.
  window->mnuFileSaveClick();
  EXPECT_EQ(FirstDifference(ReadBytes(a), ReadBytes(b)), -1);
}

TEST_F(WindowTest, SavePromptAnswersOnNew) {
  const std::string path = dir.File("p.PRE");
  Open();
  AnswerFileDialog(QString::fromStdString(path));
  window->mnuFileSaveAsClick();
  const auto saved = ReadBytes(path);

  // One row per answer to the prompt: whether the saved file changes, and whether New then runs,
  // which shows as an empty project name.
  struct Case {
    MsgResult answer;
    bool fileChanged;
    bool newDone;
  };
  for (const Case& c : {Case{MsgResult::Cancel, false, false}, Case{MsgResult::No, false, true},
                        Case{MsgResult::Yes, true, true}}) {
    // Each round restores the saved bytes and reopens them, so the name is set and the edit below
    // marks the project modified against the same file.
    testsupport::WriteBytes(path, saved);
    AnswerFileDialog(QString::fromStdString(path));
    window->mnuFileOpenClick();
    Type("edD", "13");
    ASSERT_TRUE(window->Modified());
    fe().ResetScript();
    fe().QueueAnswer(c.answer);
    window->mnuFileNewClick();
    ASSERT_EQ(fe().shownBoxes.size(), 1u);
    EXPECT_EQ(fe().shownBoxes[0].text, "Save changes to Prebench?");
    EXPECT_EQ(fe().shownBoxes[0].caption, "Prebench changed");
    EXPECT_EQ(fe().shownBoxes[0].icon, QMessageBox::Warning);
    // Cancel and No leave the file as it was; Yes writes the edited value 13, so its bytes differ
    // from the saved copy.
    EXPECT_EQ(ReadBytes(path) != saved, c.fileChanged);
    EXPECT_EQ(window->ProjectFileName().isEmpty(), c.newDone);
  }
}

TEST_F(WindowTest, OpenPromptTextAndNoPromptWhenUnmodified) {
  Open();
  AnswerFileDialog(QString::fromStdString(Sample("junction2.PRE")));
  window->mnuFileOpenClick();
  EXPECT_TRUE(fe().shownBoxes.empty());
  Type("edD", "9");
  // After an edit, Open asks first; Cancel keeps both the edit and the modified state.
  fe().QueueAnswer(MsgResult::Cancel);
  window->mnuFileOpenClick();
  ASSERT_EQ(fe().shownBoxes.size(), 1u);
  EXPECT_EQ(fe().shownBoxes[0].text, "Save changes to Prebench before opening new?");
  EXPECT_TRUE(window->Modified());
}

TEST_F(WindowTest, RecentFilesOrderDuplicatesAndMissingFiles) {
  const std::string a = dir.File("A.PRE"), b = dir.File("B.PRE"), gone = dir.File("gone.PRE");
  Open();
  // b_SaveBase returns false on success; the three files hold the same default record, so only
  // their paths tell them apart.
  for (const std::string& p : {a, b, gone}) ASSERT_FALSE(b_SaveBase(Base(), p));
  auto open = [this](const std::string& p) {
    AnswerFileDialog(QString::fromStdString(p));
    window->mnuFileOpenClick();
  };
  open(a);
  open(b);
  EXPECT_EQ(Reopen_This(0), b);
  EXPECT_EQ(Reopen_This(1), a);
  // Reopening a moves it back to the top instead of adding a second copy, so entry 2 stays empty.
  open(a);
  EXPECT_EQ(Reopen_This(0), a);
  EXPECT_EQ(Reopen_This(1), b);
  EXPECT_EQ(Reopen_This(2), "");
  open(gone);
  // The file is deleted after it entered the list, so the list now names a missing path.
  std::filesystem::remove(gone);
  // The File menu hides the entry at once; the next start drops it.
  emit window->findChild<QMenu*>("mnuFile")->aboutToShow();
  // Emitting aboutToShow refreshes the File menu without opening it: entry 0, the deleted
  // gone.PRE, is hidden while entry 1 still reads a.
  EXPECT_FALSE(window->findChild<QAction*>("mnuFileReopen0")->isVisible());
  EXPECT_EQ(window->findChild<QAction*>("mnuFileReopen1")->text(), QString::fromStdString(a));
  // Close ends the window as the program's exit does; after Reopen_Clear empties the list in
  // memory, the new window reads it back and drops the missing file, so a and b move up.
  Close();
  Reopen_Clear();
  Open();
  EXPECT_EQ(Reopen_This(0), a);
  EXPECT_EQ(Reopen_This(1), b);
  EXPECT_EQ(Reopen_This(2), "");
}

TEST_F(WindowTest, FailedSaveKeepsTheOldFileAndSaysSo) {
  const std::string path = dir.File("keep.PRE");
  Open();
  AnswerFileDialog(QString::fromStdString(path));
  window->mnuFileSaveAsClick();
  const auto before = ReadBytes(path);
  Type("edD", "11");
  {
    testsupport::FileSizeLimit full(1000);  // the disk is full after 1000 bytes
    // The write fails partway, yet the file on disk must keep its earlier bytes, the record stays
    // modified and a box reports the failure.
    window->mnuFileSaveClick();
  }
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_TRUE(window->Modified());
  ASSERT_FALSE(fe().shownBoxes.empty());
  EXPECT_NE(fe().shownBoxes.back().text.indexOf("could not be saved"), -1);
  // A folder that does not exist.
  AnswerFileDialog(QString::fromStdString(dir.File("no/such/folder/x.PRE")));
  // Save As into a folder that does not exist leaves both the project name and the modified state
  // as they were.
  window->mnuFileSaveAsClick();
  EXPECT_EQ(window->ProjectFileName(), QString::fromStdString(path));
  EXPECT_TRUE(window->Modified());
}

TEST_F(WindowTest, ClosePromptOnlyWithAFileNameAndChanges) {
  Open();
  Type("edD", "11");
  // Without a file name, closing is accepted with no prompt even though edD was changed.
  QCloseEvent noName;
  QCoreApplication::sendEvent(window.get(), &noName);
  EXPECT_TRUE(noName.isAccepted());
  EXPECT_TRUE(fe().shownBoxes.empty());

  const std::string path = dir.File("c.PRE");
  AnswerFileDialog(QString::fromStdString(path));
  window->mnuFileSaveAsClick();
  Type("edD", "12");
  // With a name and changes, Cancel refuses the close event and exactly one prompt is shown.
  fe().QueueAnswer(MsgResult::Cancel);
  QCloseEvent cancel;
  QCoreApplication::sendEvent(window.get(), &cancel);
  EXPECT_FALSE(cancel.isAccepted());
  ASSERT_EQ(fe().shownBoxes.size(), 1u);
  EXPECT_EQ(fe().shownBoxes[0].text, "Save changes to project before closing?");
  EXPECT_EQ(fe().shownBoxes[0].caption, "Project changed");
  const auto before = ReadBytes(path);
  // Yes saves before accepting the close, so the file now holds the edit 12.
  fe().QueueAnswer(MsgResult::Yes);
  QCloseEvent yes;
  QCoreApplication::sendEvent(window.get(), &yes);
  EXPECT_TRUE(yes.isAccepted());
  EXPECT_NE(ReadBytes(path), before);
}

TEST_F(WindowTest, CommandLineArgumentsAreJoinedIntoOnePath) {
  const std::filesystem::path folder = dir.path() / "My Files";
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "a b.PRE").string();
  std::filesystem::copy_file(Sample("rooftop.PRE"), path);
  // The three arguments are joined with spaces into dir/My Files/a b.PRE, the file copied above.
  // Opening it sets the name, puts it at the top of the list and leaves the record unmodified.
  Open(QStringList{QString::fromStdString((dir.path() / "My").string()), "Files/a", "b.PRE"});
  EXPECT_EQ(window->ProjectFileName(), QString::fromStdString(path));
  EXPECT_EQ(Base().baseShape, BS_RoofTop);
  EXPECT_EQ(Reopen_This(0), path);
  EXPECT_FALSE(window->Modified());
}

// A project named on the command line that cannot be read (cut short, a pipe, missing) is
// reported with its reason and not opened: the defaults shown keep no file name, so a save
// cannot put them over the user's file, and the recent list does not take it up.
TEST_F(WindowTest, CommandLineProjectThatCannotBeReadKeepsNoName) {
  const std::vector<unsigned char> sample = testsupport::ReadBytes(Sample("rooftop.PRE"));
  const std::string cut = dir.File("job.PRE");
  testsupport::WriteBytes(cut, std::vector<unsigned char>(sample.begin(), sample.end() - 1));
  const std::string fifo = dir.File("fifo.PRE");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::vector<unsigned char> noType = sample;
  noType[4] = 7;  // type, the int32 after the version word
  const std::string strange = dir.File("type7.PRE");
  testsupport::WriteBytes(strange, noType);
  const std::pair<std::string, const char*> cases[] = {
      {cut, "it is 110726 bytes long; a project file has 110727 (damaged or cut short)"},
      {fifo, "it is not a regular file"},
      {dir.File("missing.PRE"), "no such file"},
      {strange,
       "type = 7 is not one of 0 (BT_DeadEnd), 1 (BT_Junction), 2 (BT_Channel), 3 "
       "(BT_WireExport)"}};
  // Each round clears the script and the recent list, so the single box and the empty entry 0
  // belong to that path alone.
  for (const auto& [path, reason] : cases) {
    fe().ResetScript();
    Reopen_Clear();
    Open(QStringList{QString::fromStdString(path)});
    const std::vector<QString> texts = BoxTexts();
    ASSERT_EQ(texts.size(), 1u) << path;
    EXPECT_EQ(texts[0].toStdString(),
              "The prebench file " + path + " could not be opened: " + reason + ".");
    EXPECT_TRUE(window->ProjectFileName().isEmpty()) << path;
    EXPECT_EQ(Reopen_This(0), "") << path;
    EXPECT_EQ(Base().radius, 508.0);  // the default prebench
    AnswerFileDialog("");             // Save asks for a name; the user cancels
    window->mnuFileSaveClick();
    Close();
  }
  // No round wrote over the cut-short file: it still holds the sample less its last byte.
  EXPECT_EQ(testsupport::ReadBytes(cut),
            std::vector<unsigned char>(sample.begin(), sample.end() - 1));
}

TEST_F(WindowTest, DroppedProjectOpensAfterTheSavePrompt) {
  const std::string path = testsupport::SourcePath("samples/deadend.PRE");
  Open();
  Type("edD", "11");
  const QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(path))};
  // Only the local sample counts as a droppable project; a local .stl path and a web URL are both
  // refused.
  EXPECT_TRUE(TfrmMain::IsDroppableProject(urls));
  EXPECT_FALSE(TfrmMain::IsDroppableProject({QUrl::fromLocalFile("/tmp/x.stl")}));
  EXPECT_FALSE(TfrmMain::IsDroppableProject({QUrl("https://example.com/a.PRE")}));
  // processEvents runs any work the drop posted to the event queue, so the checks that follow see
  // its result.
  auto drop = [this, &urls] {
    window->DropProject(urls);
    QCoreApplication::processEvents();
  };
  // Cancel at the prompt keeps the edited default record and no file name; No then discards the
  // edit and opens the dropped file unmodified.
  fe().QueueAnswer(MsgResult::Cancel);
  drop();
  ASSERT_EQ(fe().shownBoxes.size(), 1u);
  EXPECT_EQ(fe().shownBoxes[0].text, "Save changes to Prebench before opening new?");
  EXPECT_TRUE(window->ProjectFileName().isEmpty());
  fe().QueueAnswer(MsgResult::No);
  drop();
  EXPECT_EQ(window->ProjectFileName(), QString::fromStdString(path));
  EXPECT_EQ(Base().type, BT_DeadEnd);
  EXPECT_FALSE(window->Modified());
}

TEST_F(WindowTest, ExitAsksOnlyWithAFileNameAndCancelKeepsRunning) {
  Open();
  Type("edD", "11");
  window->mnuFileExitClick();  // no file name: no prompt
  EXPECT_TRUE(fe().shownBoxes.empty());
  const std::string path = dir.File("e.PRE");
  AnswerFileDialog(QString::fromStdString(path));
  window->mnuFileSaveAsClick();
  Type("edD", "12");
  window->show();
  fe().QueueAnswer(MsgResult::Cancel);
  window->mnuFileExitClick();
  ASSERT_EQ(fe().shownBoxes.size(), 1u);
  EXPECT_EQ(fe().shownBoxes[0].text, "Save changes to Prebench before exit?");
  EXPECT_TRUE(window->isVisible());
  fe().QueueAnswer(MsgResult::Yes);
  // Yes saves and closes the window. With Metric off, the 12 typed in edD reads back as 12 × 25.4
  // = 304.8 in outletDiameter.
  window->mnuFileExitClick();
  EXPECT_FALSE(window->isVisible());
  BASE saved{};
  ASSERT_FALSE(ch_LoadData(saved, path));
  EXPECT_DOUBLE_EQ(saved.outletDiameter, 12 * 25.4);
}
