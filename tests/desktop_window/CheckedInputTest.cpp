// Typed values are checked against the same field ranges the command line applies: a refused
// text marks its edit and never reaches the record or a file.
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <cstring>
#include <filesystem>

#include "cam/MillingResults.h"
#include "model/BaseFields.h"
#include "tests/desktop_window/WindowFixture.h"

namespace {

struct EditField {
  const char* edit;
  const char* field;
  double scale;  // record value = typed value x scale
};

// Every edit of the side panel that feeds a ranged record field (lengths in millimetres).
const EditField kEdits[] = {
    {"edBaseDiameter", "radius", 0.5},           {"edCylHeight", "height", 1.0},
    {"edDraftAngle", "draftAngle", 1.0},         {"edHeight", "channelHeight", 1.0},
    {"edBlockThickness", "blockThickness", 1.0}, {"edD", "outletDiameter", 1.0},
    {"edChannelOffset", "channelOffset", 1.0},   {"edD1", "channel[0].diameter", 1.0},
    {"edV2", "channel[1].angle", 1.0},           {"edE3", "channel[2].drop", 1.0},
    {"edD8", "channel[7].diameter", 1.0},
};

double RecordValue(const BASE& b, const char* field) {
  const FieldDef* f = field_Find(base_Fields(), field);
  return std::stod(field_Get(&b, *f));
}

const FieldDef& Def(const char* field) { return *field_Find(base_Fields(), field); }

// The range check the command line runs on a project file.
std::string CliRangeCheck(const std::string& path) {
  BASE b{};
  if (b_OpenBase(b, path)) return "unreadable";
  return field_CheckRanges(&b, base_Fields());
}

}  // namespace

class CheckedInputTest : public WindowTest {
 protected:
  void OpenMetric() {
    Open();
    Metric = true;
    window->UpdateUnits();
  }
  // Sets the text as typing does (disabled edits included), running the change cycle.
  void SetText(const char* name, const QString& text) { Edit(name)->setText(text); }
  bool Marked(const char* name) { return !Edit(name)->toolTip().isEmpty(); }
};

TEST_F(CheckedInputTest, RefusedTextsMarkTheEditAndLeaveTheRecord) {
  OpenMetric();
  for (const EditField& e : kEdits) {
    SCOPED_TRACE(e.edit);
    const FieldDef& f = Def(e.field);
    ASSERT_TRUE(f.ranged);
    const double before = RecordValue(Base(), e.field);
    const double above = f.hi / e.scale * 1.5 + 1.0;
    const double below = f.lo / e.scale - std::abs(f.lo / e.scale) * 0.5 - 1.0;
    for (const QString& text : {QString("abc"), QString("12abc"), QString(""), QString("1e300"),
                                QString::number(above), QString::number(below)}) {
      SCOPED_TRACE(text.toStdString());
      SetText(e.edit, text);
      EXPECT_TRUE(Marked(e.edit));
      EXPECT_EQ(RecordValue(Base(), e.field), before);
      // The status bar names the field by its label and says why.
      const QString message = window->statusBar()->currentMessage();
      EXPECT_TRUE(message.startsWith(Edit(e.edit)->accessibleName() + ": "))
          << message.toStdString();
      EXPECT_EQ(message, window->RefusedInput());
    }
    // A value inside the range is taken and clears the mark and the message.
    const double inside = (f.lo + (f.hi - f.lo) * 0.25) / e.scale;
    SetText(e.edit, QString::number(inside));
    EXPECT_FALSE(Marked(e.edit));
    EXPECT_TRUE(window->RefusedInput().isEmpty());
    EXPECT_TRUE(window->statusBar()->currentMessage().isEmpty());
  }
}

TEST_F(CheckedInputTest, TheReasonGivesTheRangeInTheDisplayUnit) {
  OpenMetric();
  SetText("edE3", "5000");
  EXPECT_EQ(Edit("edE3")->toolTip(), "5000 is outside -2000..2000 mm");
  EXPECT_EQ(window->RefusedInput(), "Inlet 3 Drop [mm]: 5000 is outside -2000..2000 mm");
  SetText("edV2", "720");
  EXPECT_EQ(Edit("edV2")->toolTip(), "720 is outside -360..360 degrees");
  SetText("edBaseDiameter", "abc");
  EXPECT_EQ(Edit("edBaseDiameter")->toolTip(), "\"abc\" is not a number");
  // The first refused edit in the panel (row by row) is the one reported.
  EXPECT_EQ(window->RefusedInput(), "Inlet 2 Angle [deg]: 720 is outside -360..360 degrees");
  Metric = false;
  window->UpdateUnits();  // shows the record again: every mark is gone
  EXPECT_TRUE(window->RefusedInput().isEmpty());
  SetText("edE3", "100");
  EXPECT_EQ(Edit("edE3")->toolTip(), "100 is outside -78.74016..78.74016 \"");
}

TEST_F(CheckedInputTest, TheApexEntryIsCheckedAsAngleOrAsHeight) {
  OpenMetric();
  Child<QComboBox>("cbAngleOrHeight")->setCurrentIndex(0);
  const BASE before = Base();
  SetText("edAngleOrHeight", "720");
  EXPECT_TRUE(Marked("edAngleOrHeight"));
  EXPECT_EQ(Base().apexAngle, before.apexAngle);
  SetText("edAngleOrHeight", "30");
  EXPECT_FALSE(Marked("edAngleOrHeight"));
  EXPECT_EQ(Base().apexAngle, 30.0);
  Child<QComboBox>("cbAngleOrHeight")->setCurrentIndex(1);
  EXPECT_EQ(Edit("edAngleOrHeight")->accessibleName(), "Apex Height [mm]");
  SetText("edAngleOrHeight", "2500");
  EXPECT_EQ(Edit("edAngleOrHeight")->toolTip(), "2500 is outside 0..2000 mm");
}

TEST_F(CheckedInputTest, NothingIsSavedWhileAValueIsRefused) {
  OpenMetric();
  const std::string path = dir.File("p.PRE");
  AnswerFileDialog(QString::fromStdString(path));
  SetText("edBaseDiameter", "abc");
  window->mnuFileSaveAsClick();
  EXPECT_FALSE(std::filesystem::exists(path));
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0],
            "The prebench was not saved: correct the marked value first.\n"
            "Prebench diameter [mm]: \"abc\" is not a number");
  SetText("edBaseDiameter", "1200");
  window->mnuFileSaveAsClick();
  EXPECT_EQ(CliRangeCheck(path), "");
}

// Window -> command line: with each edit at both ends of its range, whatever the window writes
// is a file the command line accepts, and a record the input rules pushed out of range (an
// apex angle derived from a zero diameter) is not written but explained. Command line -> window:
// every sample it accepts opens with nothing refused and is saved unchanged.
TEST_F(CheckedInputTest, SavedProjectsAreOnesTheCommandLineAccepts) {
  OpenMetric();
  const std::string path = dir.File("ends.PRE");
  AnswerFileDialog(QString::fromStdString(path));
  for (const EditField& e : kEdits) {
    SCOPED_TRACE(e.edit);
    const FieldDef& f = Def(e.field);
    for (const double v : {f.lo, f.hi}) {
      SetText(e.edit, QString::number(v / e.scale, 'g', 15));
      EXPECT_FALSE(Marked(e.edit));
      std::filesystem::remove(path);
      window->mnuFileSaveAsClick();
      if (std::filesystem::exists(path)) {
        EXPECT_EQ(CliRangeCheck(path), "") << v;
      }
    }
    // Back to an ordinary value so the next field is tried on a buildable part.
    SetText(e.edit, QString::number((f.lo + (f.hi - f.lo) * 0.25) / e.scale, 'g', 15));
  }
  for (const QString& box : BoxTexts())
    EXPECT_TRUE(box.startsWith("The prebench was not saved: ") ||
                box == "Block thickness <= Cutting Length of tool")
        << box.toStdString();
}

TEST_F(CheckedInputTest, ProjectsTheCommandLineAcceptsOpenWithNothingRefused) {
  for (const char* sample : {"junction8", "junction2", "deadend", "channel", "rooftop"}) {
    SCOPED_TRACE(sample);
    const std::string source = testsupport::SourcePath(std::string("samples/") + sample + ".PRE");
    ASSERT_EQ(CliRangeCheck(source), "");
    Open(QStringList{QString::fromStdString(source)});
    EXPECT_TRUE(window->RefusedInput().isEmpty()) << window->RefusedInput().toStdString();
    const std::string copy = dir.File(std::string(sample) + ".PRE");
    AnswerFileDialog(QString::fromStdString(copy));
    const auto shown = RecordImage(Base());
    window->mnuFileSaveAsClick();
    EXPECT_EQ(CliRangeCheck(copy), "");
    BASE saved{};
    ASSERT_FALSE(b_OpenBase(saved, copy));
    EXPECT_EQ(FirstDifference(RecordImage(saved), shown), -1);
    window.reset();
  }
}

TEST_F(CheckedInputTest, UndoBackToTheSavedStateClearsTheModifiedMark) {
  Open(QStringList{QString::fromStdString(testsupport::SourcePath("samples/junction8.PRE"))});
  EXPECT_FALSE(window->Modified());
  Click("cb4");
  EXPECT_TRUE(window->Modified());
  EXPECT_TRUE(window->isWindowModified());
  window->Undo();
  EXPECT_FALSE(window->Modified());
  EXPECT_FALSE(window->isWindowModified());
  window->Redo();
  EXPECT_TRUE(window->Modified());
  // After a save, that state is the one without the mark.
  AnswerFileDialog(QString::fromStdString(dir.File("saved.PRE")));
  window->mnuFileSaveAsClick();
  EXPECT_FALSE(window->Modified());
  window->Undo();
  EXPECT_TRUE(window->Modified());
  window->Redo();
  EXPECT_FALSE(window->Modified());
}

TEST_F(CheckedInputTest, EveryControlIsNamedAfterItsLabel) {
  OpenMetric();
  EXPECT_EQ(Edit("edBaseDiameter")->accessibleName(), "Prebench diameter [mm]");
  EXPECT_EQ(Edit("edE3")->accessibleName(), "Inlet 3 Drop [mm]");
  EXPECT_EQ(Edit("edV1")->accessibleName(), "Inlet 1 Angle [deg]");
  EXPECT_EQ(Edit("edD")->accessibleName(), "Outlet Diameter [mm]");
  EXPECT_EQ(Edit("edHeight")->accessibleName(), "Height");
  EXPECT_EQ(Child<QWidget>("cb3")->accessibleName(), "Inlet 3");
  // The unit switch renames with the labels.
  Metric = false;
  window->UpdateUnits();
  EXPECT_EQ(Edit("edBaseDiameter")->accessibleName(), "Prebench diameter [\"]");
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
                         qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSlider*>(w);
    // Line edits inside other controls (a combo box's own) are named by their owner.
    if (!control || qobject_cast<QComboBox*>(w->parentWidget()) ||
        w->objectName().startsWith("qt_"))
      continue;
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
  }
}

TEST_F(CheckedInputTest, NothingIsMilledWhileAValueIsRefused) {
  OpenMetric();
  SetText("edBaseDiameter", "abc");
  Child<QPushButton>("butCalcMilling")->click();
  EXPECT_FALSE(window->Results().HasPaths());
  ASSERT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(BoxTexts()[0],
            "Nothing was calculated: correct the marked value first.\n"
            "Prebench diameter [mm]: \"abc\" is not a number");
}
