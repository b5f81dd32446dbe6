// Picking a shipped controller machine in "Milling Setup", and the machine, editor and update
// fields of "Settings", driven through their controls.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "app/desktop/commands/Editor.h"
#include "app/desktop/dialogs/SettingsDialog.h"
#include "app/desktop/dialogs/ToolDialog.h"
#include "app/desktop/dialogs/UpdateCheck.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "post/Mac.h"
#include "post/PostProcessor.h"
#include "post/TimeEstimate.h"
#include "tests/desktop_dialogs/DialogTestSupport.h"

namespace {

// Puts a CR before every LF, giving the line ends the machine records hold: "G21\nM30\n" becomes
// "G21\r\nM30\r\n". An existing CR is not looked for.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Reads a shipped LinuxCNC text from the source tree: "header" reads machines/LinuxCNC.header.
std::string LinuxCncText(const char* part) {
  return testsupport::ReadText(testsupport::SourcePath(std::string("machines/LinuxCNC.") + part));
}

// The memos show bare line feeds and no final one is added or lost.
QString AsMemo(const std::string& text) { return QString::fromStdString(text); }

// Lays out a program folder with three machine files in a machines folder beside it, and opens the
// machine dialog on demand. Pick, Memo and ClickTool act on the controls of the dialog opened
// last.
class MachineSelectTest : public DialogTest {
 protected:
  void SetUp() override {
    // Base set-up first, so the application folder and records are fresh before the machine files
    // are written.
    DialogTest::SetUp();
    // A program folder <tmp>/bin with the machine files beside it in <tmp>/machines, as built.
    std::filesystem::create_directories(tmp.File("bin"));
    std::filesystem::create_directories(tmp.File("machines"));
    // Points the dialog at <tmp>/bin; ListsTheShippedMachines shows it then lists the files in the
    // machines folder beside it.
    tool_SetProgramDirForTests(QString::fromStdString(tmp.File("bin")));
    WriteMachine("LinuxCNC", WithCrLf(LinuxCncText("header")), WithCrLf(LinuxCncText("tail")));
    // A minimal machine whose header and tail are single CR LF lines.
    WriteMachine("GRBL", "G21\r\n", "M30\r\n");
    // Plain text rather than a written MAC record, so picking it must fail and be reported.
    testsupport::WriteText(tmp.File("machines/Broken.MAC"), "not a machine");
  }
  void TearDown() override {
    // The program-folder override is cleared before the base tear-down, so later tests use the
    // normal folder.
    tool_SetProgramDirForTests(QString());
    DialogTest::TearDown();
  }
  void WriteMachine(const std::string& name, const std::string& head, const std::string& tail) {
    // A default MAC on the heap, with its header and tail replaced, written out as the raw bytes
    // of the struct.
    auto m = std::make_unique<MAC>();
    mac_Default(*m);
    // Zeroing the fields first keeps the copied texts NUL-terminated as long as each is shorter
    // than its field.
    std::memset(m->macHeader, 0, sizeof m->macHeader);
    std::memset(m->macTail, 0, sizeof m->macTail);
    std::memcpy(m->macHeader, head.data(), head.size());
    std::memcpy(m->macTail, tail.data(), tail.size());
    testsupport::WriteText(tmp.File("machines/" + name + ".MAC"),
                           std::string(reinterpret_cast<const char*>(m.get()), sizeof(MAC)));
  }
  TfrmTool& OpenTool() {
    // Each call replaces, and so destroys, the dialog opened before.
    tool_ = std::make_unique<TfrmTool>(nullptr);
    tool_->show();
    return *tool_;
  }
  // The user picks a machine by name in the controller list.
  void Pick(const QString& name) {
    // setCurrentIndex on its own does not emit activated, which Qt sends only for a user's choice,
    // so the helper emits it to run the dialog's pick handler.
    auto* cb = Child<QComboBox>(*tool_, "cbMachine");
    const int index = cb->findText(name);
    // A failed ASSERT here leaves only Pick, not the calling test.
    ASSERT_GE(index, 0) << name.toStdString();
    cb->setCurrentIndex(index);
    emit cb->activated(index);
  }
  QString Memo(const char* name) { return Child<QPlainTextEdit>(*tool_, name)->toPlainText(); }
  void ClickTool(const char* name) {
    QTest::mouseClick(Child<QPushButton>(*tool_, name), Qt::LeftButton);
  }

  std::unique_ptr<TfrmTool> tool_;
};

// One load entry, then the three files without their extension, in name order.
TEST_F(MachineSelectTest, ListsTheShippedMachines) {
  OpenTool();
  auto* cb = Child<QComboBox>(*tool_, "cbMachine");
  ASSERT_EQ(cb->count(), 4);
  EXPECT_EQ(cb->itemText(0), "Load machine file...");
  EXPECT_EQ(cb->itemText(1), "Broken");
  EXPECT_EQ(cb->itemText(2), "GRBL");
  EXPECT_EQ(cb->itemText(3), "LinuxCNC");
  EXPECT_TRUE(cb->isEnabled());

  // With no machines folder beside the program only the load entry remains, and the list is
  // disabled.
  tool_SetProgramDirForTests(QString::fromStdString(tmp.File("nowhere/bin")));
  OpenTool();
  EXPECT_EQ(Child<QComboBox>(*tool_, "cbMachine")->count(), 1);
  EXPECT_FALSE(Child<QComboBox>(*tool_, "cbMachine")->isEnabled());
}

// Picking fills the memos from the file with LF line ends; only OK writes the texts into the
// machine record.
TEST_F(MachineSelectTest, PickedMachineFillsTheMemosAndOkKeepsIt) {
  OpenTool();
  Pick("LinuxCNC");
  EXPECT_EQ(Memo("MemoHead"), AsMemo(LinuxCncText("header")));
  EXPECT_EQ(Memo("MemoTail"), AsMemo(LinuxCncText("tail")));
  // Picking alone changes nothing yet.
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  ClickTool("butOK");
  EXPECT_EQ(tool_->result(), 1);
  // The record gets the texts back with CR LF line ends, as the file held them.
  EXPECT_EQ(std::string(mac.macHeader), WithCrLf(LinuxCncText("header")));
  EXPECT_EQ(std::string(mac.macTail), WithCrLf(LinuxCncText("tail")));
  // The controller reads arcs: they are switched on at the default tolerance.
  EXPECT_EQ(pp_ArcTolerance(), kDefaultArcTolerance);
}

// Cancel after a pick leaves the arc tolerance at 0. With 0.008 stored by the user, picking a
// controller and pressing OK keeps 0.008 rather than the default tolerance.
TEST_F(MachineSelectTest, AControllerKeepsAnArcToleranceOfTheUsersOwnAndCancelSetsNone) {
  OpenTool();
  Pick("GRBL");
  ClickTool("butCancel");
  EXPECT_EQ(pp_ArcTolerance(), 0.0);
  reg_Set(regkey::ArcTolerance, 0.008);
  OpenTool();
  Pick("GRBL");
  ClickTool("butOK");
  EXPECT_EQ(pp_ArcTolerance(), 0.008);
}

// GRBL's header "G21\r\n" shows in the memo as "G21\n".
TEST_F(MachineSelectTest, CancelAfterPickingLeavesTheMachineAsItWas) {
  OpenTool();
  Pick("GRBL");
  EXPECT_EQ(Memo("MemoHead"), "G21\n");
  ClickTool("butCancel");
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  EXPECT_STREQ(mac.macTail, MAC_DEFAULT_TAIL);
  // Shown again, the dialog offers the record's texts and no machine picked.
  OpenTool();
  // Index 0 is the load entry, which means no machine is picked.
  EXPECT_EQ(Child<QComboBox>(*tool_, "cbMachine")->currentIndex(), 0);
  // The record's tail keeps CR LF, while the memo shows it with LF.
  EXPECT_STREQ(Memo("MemoTail").toUtf8().constData(),
               QString(MAC_DEFAULT_TAIL).replace("\r\n", "\n").toUtf8().constData());
}

// A failed load shows exactly one message box, leaves the memo, the record and the selection as
// they were, and puts the list back on the load entry.
TEST_F(MachineSelectTest, UnreadableMachineFileIsReportedAndChangesNothing) {
  OpenTool();
  const QString head = Memo("MemoHead");
  Pick("Broken");
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_NE(fe.boxes[0].text.find("Can't load the machine file!"), std::string::npos);
  EXPECT_EQ(Memo("MemoHead"), head);
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  EXPECT_EQ(Child<QComboBox>(*tool_, "cbMachine")->currentIndex(), 0);
}

// Opens a fresh Settings dialog per call and fills its machine, editor and update fields by
// pasting.
class SettingsFieldsTest : public DialogTest {
 protected:
  TfrmSettings& Open() {
    dlg_ = std::make_unique<TfrmSettings>(nullptr);
    dlg_->show();
    return *dlg_;
  }
  QLineEdit* Edit(const char* name) { return Child<QLineEdit>(*dlg_, name); }
  void Click(const char* name) {
    QTest::mouseClick(Child<QPushButton>(*dlg_, name), Qt::LeftButton);
  }
  // Each field gets its whole text in one paste.
  void Fill(const char* rapid, const char* acceleration, const char* editor, const char* url) {
    Paste(Edit("edRapidRate"), rapid);
    Paste(Edit("edAcceleration"), acceleration);
    Paste(Edit("edEditorCommand"), editor);
    Paste(Edit("edUpdateURL"), url);
  }

  std::unique_ptr<TfrmSettings> dlg_;
};

// Unstored fields show 10000 and 500 from the time estimate and empty texts. After OK, the stored
// values read back and are shown again when the dialog reopens.
TEST_F(SettingsFieldsTest, FieldsRoundTripThroughOk) {
  Open();
  // Nothing stored yet: the estimate's own values and empty texts.
  EXPECT_EQ(Edit("edRapidRate")->text(), "10000");
  EXPECT_EQ(Edit("edAcceleration")->text(), "500");
  EXPECT_EQ(Edit("edEditorCommand")->text(), "");
  EXPECT_EQ(Edit("edUpdateURL")->text(), "");
  // The update address is pasted with spaces around it and stored trimmed.
  Fill("4000", "250.5", "gedit --new-window", " https://example.org/vorn/ ");
  Click("butOK");
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_EQ(reg_Get(kRegRapidRate, 0.0), 4000.0);
  EXPECT_EQ(reg_Get(kRegAcceleration, 0.0), 250.5);
  // OK hands the rapid rate to the time estimate's motion record at once, not only to the
  // registry.
  EXPECT_EQ(te_MachineMotion().rapidRate, 4000.0);
  EXPECT_EQ(reg_Get(kRegEditorCommand, ""), "gedit --new-window");
  EXPECT_EQ(reg_Get(UPDATE_URL_KEY, ""), "https://example.org/vorn/");

  Open();
  EXPECT_EQ(Edit("edRapidRate")->text(), "4000");
  EXPECT_EQ(Edit("edAcceleration")->text(), "250.5");
  EXPECT_EQ(Edit("edEditorCommand")->text(), "gedit --new-window");
  EXPECT_EQ(Edit("edUpdateURL")->text(), "https://example.org/vorn/");
  // Emptied texts are stored empty (the desktop's default application, no update check).
  Fill("4000", "250.5", "", "");
  Click("butOK");
  // The "x" default would come back if nothing were stored, so an empty result shows an empty text
  // was written.
  EXPECT_EQ(reg_Get(kRegEditorCommand, "x"), "");
  EXPECT_EQ(reg_Get(UPDATE_URL_KEY, "x"), "");
}

// Cancel leaves the values stored before the dialog opened; the acceleration, never stored, still
// returns the -1 default.
TEST_F(SettingsFieldsTest, CancelKeepsTheStoredValues) {
  reg_Set(kRegRapidRate, 3000.0);
  reg_Set(kRegEditorCommand, "kate");
  Open();
  Fill("9000", "900", "vi", "https://example.org/");
  Click("butCancel");
  EXPECT_EQ(reg_Get(kRegRapidRate, 0.0), 3000.0);
  EXPECT_EQ(reg_Get(kRegAcceleration, -1.0), -1.0);
  EXPECT_EQ(reg_Get(kRegEditorCommand, ""), "kate");
  EXPECT_EQ(reg_Get(UPDATE_URL_KEY, "none"), "none");
}

// Each case pairs one bad field with valid ones: an address that is not https or has no host, a
// rapid rate out of range or not a number, and an acceleration out of range or infinite.
TEST_F(SettingsFieldsTest, BadValuesAreRefusedAndNothingIsStored) {
  struct Case {
    const char* rapid;
    const char* acceleration;
    const char* url;
    const char* message;
  };
  for (const Case& c :
       {Case{"4000", "500", "http://example.org/", "Update address: \"http://example.org/\" is"},
        Case{"4000", "500", "ftp://example.org/", "Update address: \"ftp://example.org/\" is"},
        Case{"4000", "500", "https://", "Update address: \"https://\" is not an https"},
        Case{"0", "500", "", "Rapid rate [mm/min]: 0 is outside 1..1000000 mm/min"},
        Case{"fast", "500", "", "Rapid rate [mm/min]: \"fast\" is not a number"},
        Case{"4000", "-5", "", "Acceleration [mm/s\u00b2]: -5 is outside 1..100000"},
        Case{"4000", "inf", "", "Acceleration [mm/s\u00b2]: \"inf\" is not a number"}}) {
    // Clearing the registry for each case lets the "none" and -1 defaults show that nothing was
    // stored.
    reg_Init();
    fe.boxes.clear();
    Open();
    Fill(c.rapid, c.acceleration, "vi", c.url);
    Click("butOK");
    // Exactly one message box per refused OK; on failure the stream names the case's inputs.
    ASSERT_EQ(fe.boxes.size(), 1u) << c.url << c.rapid << c.acceleration;
    EXPECT_NE(fe.boxes[0].text.find(c.message), std::string::npos) << fe.boxes[0].text;
    // The dialog stays open with the fields as typed, and nothing was stored.
    EXPECT_TRUE(dlg_->isVisible());
    EXPECT_EQ(Edit("edUpdateURL")->text(), c.url);
    EXPECT_EQ(reg_Get(UPDATE_URL_KEY, "none"), "none");
    EXPECT_EQ(reg_Get(kRegEditorCommand, "none"), "none");
    EXPECT_EQ(reg_Get(kRegRapidRate, -1.0), -1.0);
  }
}

}  // namespace

namespace {

// The machine's block rate and the arc tolerance of the G-code: empty or 0 is "none", else
// within what the writer and the estimate take; a bad value keeps the dialog open.
TEST_F(SettingsFieldsTest, BlockRateAndArcToleranceRoundTripAndAreChecked) {
  Open();
  // Both fields show 0, meaning no limit and no arcs, while nothing is stored.
  EXPECT_EQ(Edit("edMaxBlockRate")->text(), "0");
  EXPECT_EQ(Edit("edArcTolerance")->text(), "0");
  Paste(Edit("edMaxBlockRate"), "250");
  Paste(Edit("edArcTolerance"), "0.005");
  Click("butOK");
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
  EXPECT_EQ(reg_Get(kRegMaxBlockRate, 0.0), 250.0);
  // The arc tolerance is read back through the post processor, the reader the G-code writer uses.
  EXPECT_EQ(pp_ArcTolerance(), 0.005);
  Open();
  EXPECT_EQ(Edit("edMaxBlockRate")->text(), "250");
  EXPECT_EQ(Edit("edArcTolerance")->text(), "0.005");

  // Refused cases: arc tolerances above 0.01 or below 0.001, or not a number; block rates between
  // 0 and 1, or negative.
  for (const auto& [rate, arcs, message] :
       {std::tuple{"250", "0.02",
                   "Arc tolerance [mm]: 0.02 is outside 0.001..0.01 mm (or 0: no arcs)"},
        std::tuple{"250", "0.0001", "Arc tolerance [mm]: 0.0001 is outside 0.001..0.01 mm (or 0"},
        std::tuple{"250", "fine", "Arc tolerance [mm]: \"fine\" is not a number"},
        std::tuple{
            "0.5", "0",
            "Maximum blocks per second: 0.5 is outside 1..100000 blocks a second (or 0: no limit)"},
        std::tuple{"-3", "0", "Maximum blocks per second: -3 is outside 1..100000"}}) {
    fe.boxes.clear();
    Open();
    Paste(Edit("edMaxBlockRate"), rate);
    Paste(Edit("edArcTolerance"), arcs);
    Click("butOK");
    ASSERT_EQ(fe.boxes.size(), 1u) << rate << " " << arcs;
    EXPECT_NE(fe.boxes[0].text.find(message), std::string::npos) << fe.boxes[0].text;
    EXPECT_TRUE(dlg_->isVisible());
    // The values stored by the accepted OK above survive every refused one.
    EXPECT_EQ(reg_Get(kRegMaxBlockRate, 0.0), 250.0);
    EXPECT_EQ(pp_ArcTolerance(), 0.005);
  }
}

}  // namespace
