// "Milling Setup" driven through its controls as a user would.
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/desktop/dialogs/ToolDialog.h"
#include "app/desktop/dialogs/UpDown.h"
#include "cam/Cnc.h"
#include "core/Units.h"
#include "post/Mac.h"
#include "tests/desktop_dialogs/DialogTestSupport.h"

namespace {

// Fixture with helpers that open TfrmTool and reach its child widgets by object name.
class ToolDialogTest : public DialogTest {
 protected:
  // Shows a fresh dialog (the show handler fills it from the records).
  TfrmTool& Open() {
    dlg_.reset();  // one at a time, as the window makes them
    dlg_ = std::make_unique<TfrmTool>(nullptr);
    dlg_->show();
    return *dlg_;
  }
  QLineEdit* Edit(const char* name) { return Child<QLineEdit>(*dlg_, name); }
  QString LabelText(const char* name) { return Child<QLabel>(*dlg_, name)->text(); }
  // Tries a push button first and falls back to a tool button, so one helper covers both butOK and
  // sbExport.
  void Click(const char* name) {
    if (auto* b = dlg_->findChild<QPushButton*>(name))
      QTest::mouseClick(b, Qt::LeftButton);
    else
      QTest::mouseClick(Child<QToolButton>(*dlg_, name), Qt::LeftButton);
  }
  // Makes tabOptions the current page of pageMillingSetup, as a user would before reading the
  // fields on it.
  void ShowOptionsPage() {
    auto* tabs = Child<QTabWidget>(*dlg_, "pageMillingSetup");
    tabs->setCurrentWidget(Child<QWidget>(*dlg_, "tabOptions"));
  }

  std::unique_ptr<TfrmTool> dlg_;
};

// Copies sizeof(PARM) bytes from p, so two records can be compared byte for byte, padding
// included.
std::vector<unsigned char> Bytes(const PARM& p) {
  const auto* b = reinterpret_cast<const unsigned char*>(&p);
  return std::vector<unsigned char>(b, b + sizeof(PARM));
}

// The default record has a 25.4 mm tool and an 8.382 mm step over, which is 33% of the diameter
// (8.382 / 25.4 = 0.33). The scallop height fits r - sqrt(r² - (s/2)²) = 12.7 - sqrt(161.29 -
// 17.56) ≈ 0.711.
TEST_F(ToolDialogTest, ShowsStepOverAsPercentageWithScallopHeight) {
  Open();
  EXPECT_EQ(Edit("edD")->text(), "25.4");
  EXPECT_EQ(Edit("edStepOver")->text(), "8.382");
  EXPECT_EQ(Edit("edStepPct")->text(), "33");
  EXPECT_EQ(LabelText("lblScallopHeight"), "Scallop height (S): 0.711mm");
  EXPECT_EQ(Edit("edStepPctZ")->text(), "100");
  EXPECT_EQ(dlg_->windowTitle(), "Milling Setup: Default values - Not Saved");
}

TEST_F(ToolDialogTest, InchUnitsInLabelsAndFields) {
  // With Metric false the fields show inches: 25.4 mm becomes 1, 10160 mm/min becomes 400 and
  // 8.382 mm becomes 0.33. OK converts them back, so the record stays in millimetres.
  Metric = false;
  Open();
  EXPECT_EQ(LabelText("lblD"), "Tool diameter (d) [\"]");
  EXPECT_EQ(Edit("edD")->text(), "1");
  EXPECT_EQ(LabelText("lblMaxF"), "Max feed rate [\"/min]");
  EXPECT_EQ(Edit("edMaxF")->text(), "400");
  EXPECT_EQ(Edit("edStepOver")->text(), "0.33");
  // 0.711442 mm = 0.0280095 inch at five decimals.
  EXPECT_EQ(LabelText("lblScallopHeight"), "Scallop height (S): 0.02801\"");
  QTest::mouseClick(Child<QPushButton>(*dlg_, "butOK"), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(cnc.toolRadius, 12.7);
  EXPECT_NEAR(cnc.stepOver, 8.382, 1e-9);
  EXPECT_DOUBLE_EQ(cnc.maxFeed, 10160.0);
}

// A typed percentage is clamped, 150 to 100 and 0 to 1, and the step over follows as that
// percentage of 25.4 mm, so 1% gives 0.254.
TEST_F(ToolDialogTest, PercentageIsClampedToOneToHundred) {
  struct Case {
    const char* typed;
    const char* pct;
    const char* stepOver;
  };
  for (const Case& c :
       {Case{"150", "100", "25.4"}, Case{"0", "1", "0.254"}, Case{"50", "50", "12.7"}}) {
    Open();
    Type(Edit("edStepPct"), c.typed);
    EXPECT_EQ(Edit("edStepPct")->text(), c.pct) << c.typed;
    EXPECT_EQ(Edit("edStepOver")->text(), c.stepOver) << c.typed;
    Click("butOK");
    // OK stores exactly the step over that is shown.
    EXPECT_DOUBLE_EQ(cnc.stepOver, Edit("edStepOver")->text().toDouble()) << c.typed;
  }
}

// A pasted step over wider than the tool makes the scallop height undefined and leaves the
// percentage at its cap of 100. On OK the stored step over is pulled back to the full 25.4 mm
// diameter.
TEST_F(ToolDialogTest, StepOverWiderThanToolIsUndefinedUntilCoupledBackToFullDiameter) {
  Open();
  Type(Edit("edStepPct"), "150");
  Paste(Edit("edStepOver"), "30");
  EXPECT_EQ(LabelText("lblScallopHeight"), "Scallop height (S): Undefined");
  EXPECT_EQ(Edit("edStepOver")->text(), "30");
  EXPECT_EQ(Edit("edStepPct")->text(), "100");
  Click("butOK");
  EXPECT_EQ(dlg_->result(), 1);
  EXPECT_DOUBLE_EQ(cnc.stepOver, 25.4);
}

// 12.7 of 25.4 is 50%, and the scallop height becomes 12.7 - sqrt(161.29 - 40.32) ≈ 1.701. A step
// down of 6.35 is 25%, so the Z percentage is also taken against the diameter.
TEST_F(ToolDialogTest, TypedStepOverMovesThePercentage) {
  Open();
  Paste(Edit("edStepOver"), "12.7");
  EXPECT_EQ(Edit("edStepPct")->text(), "50");
  EXPECT_EQ(Edit("edStepOver")->text(), "12.7");
  EXPECT_EQ(LabelText("lblScallopHeight"), "Scallop height (S): 1.701mm");
  // A typed step down follows its own percentage the same way.
  Paste(Edit("edStepZ"), "6.35");
  EXPECT_EQ(Edit("edStepPctZ")->text(), "25");
  Click("butOK");
  EXPECT_DOUBLE_EQ(cnc.stepOver, 12.7);
  EXPECT_DOUBLE_EQ(cnc.stepDown, 6.35);
}

// Each arrow click moves the percentage by one whole percent: 34% of 25.4 is 8.636. Up from the
// clamped 100 stays at 100, and the Z arrow down from 100 to 99 gives 25.146.
TEST_F(ToolDialogTest, ArrowsStepThePercentageByWholeNumbers) {
  Open();
  auto* updn = Child<TUpDown>(*dlg_, "updnStepPct");
  QTest::mouseClick(updn->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Edit("edStepPct")->text(), "34");
  EXPECT_EQ(Edit("edStepOver")->text(), "8.636");
  Type(Edit("edStepPct"), "150");
  QTest::mouseClick(updn->UpButton(), Qt::LeftButton);
  EXPECT_EQ(Edit("edStepPct")->text(), "100");
  QTest::mouseClick(Child<TUpDown>(*dlg_, "updnStepPctZ")->DownButton(), Qt::LeftButton);
  EXPECT_EQ(Edit("edStepPctZ")->text(), "99");
  EXPECT_EQ(Edit("edStepZ")->text(), "25.146");
}

// At a 12.7 mm diameter the kept 33% gives 4.191 and the 100% step down gives 12.7. The stored
// radius is half the diameter, 6.35.
TEST_F(ToolDialogTest, HalvingTheDiameterHalvesBothSteps) {
  Open();
  Type(Edit("edD"), "12.7");
  ShowOptionsPage();
  EXPECT_EQ(Edit("edStepPct")->text(), "33");
  EXPECT_EQ(Edit("edStepOver")->text(), "4.191");
  EXPECT_EQ(Edit("edStepZ")->text(), "12.7");
  Click("butOK");
  EXPECT_DOUBLE_EQ(cnc.toolRadius, 6.35);
  EXPECT_DOUBLE_EQ(cnc.stepOver, 4.191);
  EXPECT_DOUBLE_EQ(cnc.stepDown, 12.7);
}

// The spindle speed is clamped to 1000..15000 and the fraction is dropped, so 6000.7 is stored as
// 6000.
TEST_F(ToolDialogTest, SpindleSpeedIsAWholeNumberFrom1000To15000) {
  for (auto [typed, stored] :
       {std::pair{"20000", 15000.0}, std::pair{"500", 1000.0}, std::pair{"6000.7", 6000.0}}) {
    Open();
    Type(Edit("edSpindle"), typed);
    Click("butOK");
    EXPECT_EQ(cnc.spindleSpeed, stored) << typed;
  }
}

// A negative feed is stored as its absolute value, and any feed below 10 is raised to 10: -500
// becomes 500 and 3 becomes 10. The member pointer picks which record field to check.
TEST_F(ToolDialogTest, FeedsArePositiveAndAtLeastTen) {
  struct Case {
    const char* edit;
    const char* typed;
    double stored;
    double PARM::*field;
  };
  for (const Case& c :
       {Case{"edFeedPlunge", "-500", 500, &PARM::plungeFeed},
        Case{"edFeedPlunge", "3", 10, &PARM::plungeFeed},
        Case{"edMaxF", "-7000", 7000, &PARM::maxFeed}, Case{"edMinF", "2", 10, &PARM::minFeed}}) {
    Open();
    Type(Edit(c.edit), c.typed);
    Click("butOK");
    const double stored = cnc.*c.field;
    EXPECT_EQ(stored, c.stored) << c.edit << " " << c.typed;
  }
}

TEST_F(ToolDialogTest, NegativeMaterialLeftMustStayBelowTheToolRadius) {
  cnc.toolRadius = 3.0;
  Open();
  Type(Edit("edMaterialLeft"), "-3");
  Click("butOK");
  // Result 3 marks a refusal, apart from OK (1) and Cancel (2); the record keeps materialLeft at
  // 0.
  EXPECT_EQ(dlg_->result(), 3);
  EXPECT_EQ(fe.BoxTexts(),
            std::vector<std::string>{
                "Negative Material left is too big for the choosen tool (Finishing)!"});
  EXPECT_EQ(fe.boxes[0].caption, "Error Message");
  EXPECT_EQ(cnc.materialLeft, 0.0);

  Open();
  Type(Edit("edMaterialLeft"), "-2.9");
  Click("butOK");
  EXPECT_EQ(dlg_->result(), 1);
  // There is still one box, because the accepted -2.9 added none.
  EXPECT_EQ(fe.boxes.size(), 1u);
  EXPECT_DOUBLE_EQ(cnc.materialLeft, -2.9);
  EXPECT_EQ(cnc.stepAlong, 0.5);  // stepAlongBase; never below it nor below 0.01

  Open();
  Type(Edit("edMaterialLeft"), "3");
  Click("butOK");
  EXPECT_EQ(cnc.stepAlong, 1.5);  // half the material left once that is larger
}

// A value outside the tool file's ranges (or no number at all) is marked at once; OK, Export
// and Default then say why and leave the dialog open with the record and the files as they
// were.
TEST_F(ToolDialogTest, RefusedValuesKeepTheDialogOpenAndChangeNothing) {
  struct Case {
    const char* edit;
    const char* typed;
    const char* reason;
  };
  for (const Case& c :
       {Case{"edD", "0", "Tool diameter (d) [mm]: 0 is outside 1..200 mm"},
        Case{"edLc", "0", "Cutting length (Lc) [mm]: 0 is outside 1..1000 mm"},
        Case{"edSpindle", "", "Spindle rotation [RPM]: \"\" is not a number"},
        Case{"edMinF", "abc", "Min feed rate [mm/min]: \"abc\" is not a number"},
        Case{"edMaterialLeft", "-12.7", "Material left [mm]: -12.7 is outside -10..10 mm"},
        Case{"edMaxF", "1e300",
             "Max feed rate [mm/min]: 1e300 is outside "
             "1..100000 mm"}}) {
    SCOPED_TRACE(c.edit);
    // Metric is set again in every case so the expected reasons read in mm.
    Metric = true;
    fe.boxes.clear();
    // The snapshot is taken before opening, so a write by any refused button shows up in the byte
    // comparison at the end.
    const std::vector<unsigned char> before = Bytes(cnc);
    Open();
    Type(Edit(c.edit), c.typed);
    EXPECT_FALSE(Edit(c.edit)->toolTip().isEmpty());  // marked before any button
    // Each of the three buttons must refuse in turn, each time with the same message naming the
    // field, the typed text and the allowed range.
    for (const char* button : {"butOK", "sbDefault", "sbExport"}) {
      Click(button);
      EXPECT_TRUE(dlg_->isVisible()) << button;
      EXPECT_EQ(dlg_->result(), 0) << button;
      ASSERT_FALSE(fe.boxes.empty());
      EXPECT_EQ(fe.boxes.back().text,
                std::string("The milling setup was not changed: correct the marked value "
                            "first.\n") +
                    c.reason);
    }
    EXPECT_EQ(Bytes(cnc), before);
    // The default file would be written by a successful Default, so its absence shows the refused
    // one wrote nothing.
    EXPECT_FALSE(std::filesystem::exists(Cnc::DefaultFileName()));
    Click("butCancel");
  }
}

// A header or tail over its limit is cut and a message is shown: 32001 typed characters are stored
// as 31999, and 10001 as 9999. The lambda reads the stored buffer up to its terminating null.
TEST_F(ToolDialogTest, OverlongMachineTextsAreCutWithAMessage) {
  struct Case {
    const char* memo;
    int length;
    const char* message;
    size_t stored;
    const char* (*field)();
  };
  const Case cases[] = {
      {"MemoHead", 32001, "Header information exceed max length!\nPart of it will be truncated",
       31999, [] { return static_cast<const char*>(mac.macHeader); }},
      {"MemoTail", 10001, "Tail information exceed max length!\nPart of it will be truncated", 9999,
       [] { return static_cast<const char*>(mac.macTail); }},
  };
  for (const Case& c : cases) {
    fe.boxes.clear();
    Open();
    Child<QPlainTextEdit>(*dlg_, c.memo)->setPlainText(QString(c.length, 'x'));
    Click("butOK");
    EXPECT_EQ(fe.BoxTexts(), std::vector<std::string>{c.message});
    const std::string stored = c.field();
    EXPECT_EQ(stored, std::string(c.stored, 'x'));
  }
}

// The editor shows LF line ends, and OK stores CRLF, so "M5\nM30" becomes "M5\r\nM30". The
// untouched header stays exactly MAC_DEFAULT_HEADER, and no box appears.
TEST_F(ToolDialogTest, MachineTextsKeepCrLfLineEnds) {
  Open();
  EXPECT_EQ(Child<QPlainTextEdit>(*dlg_, "MemoHead")->toPlainText().toStdString(),
            "G53Z0  (GO UP)\nG0X0Y0 (GO TO X0Y0)\nM3     (SPINDLE START)\nM8     (SUCTION ON)\n");
  Child<QPlainTextEdit>(*dlg_, "MemoTail")->setPlainText("M5\nM30");
  Click("butOK");
  EXPECT_STREQ(mac.macTail, "M5\r\nM30");
  EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  EXPECT_TRUE(fe.boxes.empty());
}

// Latin-1 bytes are shown as their characters. OK without an edit writes back the original bytes,
// while an edit stores the text again as UTF-8.
TEST_F(ToolDialogTest, MachineTextsInAnOldCodePageSurviveAnUnchangedOk) {
  std::strcpy(mac.macHeader, "(Fr\xe4se \xd8 12)\r\nM3\r\n");  // Latin-1 bytes
  Open();
  EXPECT_EQ(Child<QPlainTextEdit>(*dlg_, "MemoHead")->toPlainText(),
            QString::fromUtf8("(Fr\u00e4se \u00d8 12)\nM3\n"));
  Click("butOK");
  EXPECT_STREQ(mac.macHeader, "(Fr\xe4se \xd8 12)\r\nM3\r\n");
  Open();
  // appendPlainText starts a new paragraph after the trailing line end, which is why CRLF appears
  // twice before M8.
  Child<QPlainTextEdit>(*dlg_, "MemoHead")->appendPlainText("M8");
  Click("butOK");
  EXPECT_STREQ(mac.macHeader, "(Fr\u00e4se \u00d8 12)\r\nM3\r\n\r\nM8");  // edited: UTF-8
}

// Even with no edits, OK sets offsetSide to 1, clears gouge and sets stepAlong to 0.5. Every other
// byte of the record, including the non-default values set here, and all of mac stay as they were.
TEST_F(ToolDialogTest, OkOnAnUnchangedDialogChangesOnlyOffsetSideGougeAndStepAlong) {
  cnc.addToRadius = 3.0;
  cnc.addToX = 4.0;
  cnc.addToY = 5.0;
  cnc.rawstockBox = false;
  cnc.dataReduction = false;
  cnc.offsetSide = 2;
  cnc.gouge = true;
  const Cnc before = cnc;
  const MAC macBefore = mac;
  Open();
  Click("butOK");
  EXPECT_EQ(dlg_->result(), 1);
  EXPECT_EQ(cnc.offsetSide, 1);
  EXPECT_FALSE(cnc.gouge);
  EXPECT_EQ(cnc.stepAlong, 0.5);
  Cnc expected = before;
  expected.offsetSide = 1;
  expected.gouge = false;
  expected.stepAlong = 0.5;
  EXPECT_TRUE(Bytes(cnc) == Bytes(expected));
  EXPECT_EQ(std::memcmp(&mac, &macBefore, sizeof(MAC)), 0);
  EXPECT_TRUE(fe.boxes.empty());
}

// Cancel and Escape both give result 2, hide the dialog and put back the record and the header
// exactly as they were when the dialog was shown.
TEST_F(ToolDialogTest, CancelRestoresTheRecordAsShown) {
  const Cnc before = cnc;
  for (bool escape : {false, true}) {
    Open();
    Type(Edit("edD"), "10");
    Type(Edit("edSpindle"), "9000");
    Child<QPlainTextEdit>(*dlg_, "MemoHead")->setPlainText("changed");
    if (escape)
      QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    else
      Click("butCancel");
    EXPECT_EQ(dlg_->result(), 2);
    EXPECT_FALSE(dlg_->isVisible());
    EXPECT_TRUE(Bytes(cnc) == Bytes(before));
    EXPECT_STREQ(mac.macHeader, MAC_DEFAULT_HEADER);
  }
}

// Import puts the loaded file into the record at once, so Cancel undoes only the edits made after
// it. A radius of 3 shows as a diameter of 6.
TEST_F(ToolDialogTest, CancelAfterImportKeepsTheImportedParameters) {
  const std::string path = tmp.File("mill6.CNC");
  {
    Cnc t;
    t.toolRadius = 3.0;
    t.spindleSpeed = 12000;
    t.stepOver = 1.5;
    // Saving must return false before the test goes on; LoadCncParm is checked the same way below.
    ASSERT_FALSE(t.SaveCncParmAs(path));
  }
  // Queued so the import's file request gets this path.
  QueueFile(QString::fromStdString(path));
  Open();
  Click("sbImport");
  EXPECT_EQ(Edit("edD")->text(), "6");
  EXPECT_EQ(Edit("edSpindle")->text(), "12000");
  EXPECT_EQ(dlg_->windowTitle(), "Milling Setup: mill6.CNC");
  EXPECT_EQ(dlg_->LastToolFile().toStdString(), path);
  Type(Edit("edD"), "8");
  Click("butCancel");
  EXPECT_EQ(cnc.toolRadius, 3.0);
  EXPECT_EQ(cnc.spindleSpeed, 12000.0);
  EXPECT_EQ(cnc.stepOver, 1.5);
  EXPECT_STREQ(cnc.fileName, path.c_str());
  EXPECT_TRUE(fe.boxes.empty());
  EXPECT_EQ(lastRequest.title, "Open \u00a8VORN 4D Tool Definition");

  // The next dialog (the window makes one per opening) offers the same file for export.
  Open();
  Click("sbExport");
  EXPECT_EQ(lastRequest.title, "Save VORN 4D Tool Definition");
  // Export offers the imported name without its .CNC extension.
  EXPECT_EQ(lastRequest.fileName.toStdString(), tmp.File("mill6"));
  EXPECT_EQ(lastRequest.folder.toStdString(), tmp.path().string());  // via "CncParmDir"
}

// A three-byte file does not load. The dialog reports it and falls back to the defaults, which
// replace radius 2 with 12.7.
TEST_F(ToolDialogTest, ImportOfABadFileSaysSoAndShowsTheDefaults) {
  const std::string path = tmp.File("short.CNC");
  testsupport::WriteText(path, "CNC");
  cnc.toolRadius = 2.0;
  QueueFile(QString::fromStdString(path));
  Open();
  Click("sbImport");
  EXPECT_EQ(fe.BoxTexts(), std::vector<std::string>{"Can't load CNC definition file!"});
  EXPECT_EQ(Edit("edD")->text(), "25.4");
  EXPECT_EQ(cnc.toolRadius, 12.7);
}

// Export writes base + ".CNC" from the edited values, also puts them into the record and keeps the
// dialog open; a 20 mm diameter is stored as radius 10.
TEST_F(ToolDialogTest, ExportWritesTheEditedToolAndAsksBeforeReplacing) {
  const std::string base = tmp.File("bull");
  QueueFile(QString::fromStdString(base));
  Open();
  Type(Edit("edD"), "20");
  Click("sbExport");
  EXPECT_TRUE(dlg_->isVisible());
  const std::string written = base + ".CNC";
  Cnc loaded;
  ASSERT_FALSE(loaded.LoadCncParm(written));
  EXPECT_EQ(loaded.toolRadius, 10.0);
  EXPECT_EQ(cnc.toolRadius, 10.0);
  EXPECT_EQ(dlg_->windowTitle(), "Tool parameters: bull.CNC");
  EXPECT_EQ(dlg_->ToolFolder().toStdString(), tmp.path().string());

  // Again onto the same file: the user declines, the file stays as it was.
  QueueFile(QString::fromStdString(written));
  // Cancel on the overwrite prompt leaves the file at radius 10.
  fe.QueueAnswer(MsgResult::Cancel);
  Type(Edit("edD"), "30");
  Click("sbExport");
  ASSERT_EQ(fe.boxes.size(), 1u);
  EXPECT_EQ(fe.boxes[0].text, "The file already exist.\nDo you want to replace it?");
  EXPECT_EQ(fe.boxes[0].caption, "Confirm overwrite");
  EXPECT_EQ(fe.boxes[0].buttons, MsgButtons::OkCancel);
  ASSERT_FALSE(loaded.LoadCncParm(written));
  EXPECT_EQ(loaded.toolRadius, 10.0);

  // And once more, accepted.
  QueueFile(QString::fromStdString(written));
  fe.QueueAnswer(MsgResult::Ok);
  // The 30 typed before is still in the field, so the accepted export stores radius 15.
  Click("sbExport");
  ASSERT_FALSE(loaded.LoadCncParm(written));
  EXPECT_EQ(loaded.toolRadius, 15.0);
}

// Set as default writes Cnc::DefaultFileName and changes the title to its name. Load defaults
// later brings back the 16, and after Cancel the record holds radius 8 rather than the 20 stored
// by OK.
TEST_F(ToolDialogTest, SetAsDefaultAndLoadDefaults) {
  Open();
  Type(Edit("edD"), "16");
  Click("sbDefault");
  EXPECT_TRUE(std::filesystem::exists(Cnc::DefaultFileName()));
  EXPECT_EQ(
      dlg_->windowTitle().toStdString(),
      "Tool parameters: " + std::filesystem::path(Cnc::DefaultFileName()).filename().string());
  Type(Edit("edD"), "40");
  Click("butOK");
  EXPECT_EQ(cnc.toolRadius, 20.0);

  Open();
  Click("sbLoadDefaults");
  EXPECT_EQ(Edit("edD")->text(), "16");
  Click("butCancel");  // Cancel returns to what Load defaults brought
  EXPECT_EQ(cnc.toolRadius, 8.0);
}

// Only four tabs are visible, and the tool tab is the current one when the dialog opens.
TEST_F(ToolDialogTest, HiddenPagesAreNotOffered) {
  Open();
  auto* tabs = Child<QTabWidget>(*dlg_, "pageMillingSetup");
  std::vector<QString> shown;
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->isTabVisible(i)) shown.push_back(tabs->tabText(i));
  EXPECT_EQ(shown,
            (std::vector<QString>{"Milling tool", "Options", "Feed rates", "Post processor"}));
  EXPECT_EQ(tabs->currentWidget()->objectName(), "tabTool");
}

}  // namespace
