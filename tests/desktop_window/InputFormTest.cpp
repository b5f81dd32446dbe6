// The input form drives the record through the input rules and the change cycle.
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <cmath>

#include "TriMesh/TriangleMesh.h"
#include "tests/desktop_window/WindowFixture.h"

// A run with no files is expected to start in inches with the built-in junction model, and to show
// no message box.
TEST_F(WindowTest, FirstRunWithNoFilesShowsInchesAndBuildsTheDefaultModel) {
  TfrmMain& w = Open();
  EXPECT_FALSE(Metric);
  EXPECT_EQ(Edit("edBaseDiameter")->text(), "40");  // 1016 mm
  EXPECT_EQ(Child<QLabel>("lblBaseDiameter")->text(), "Prebench diameter [\"]");
  EXPECT_NE(Base().surface, nullptr);
  EXPECT_NE(Base().cylinder, nullptr);
  EXPECT_NEAR(Base().min.z, 0.0, 1e-9);
  EXPECT_EQ(Base().type, BT_Junction);
  EXPECT_FALSE(w.Modified());
  // The bracket pair holds the empty project name, and "[*]" is Qt's placeholder for the modified
  // marker, which stays hidden while Modified() is false.
  EXPECT_EQ(w.windowTitle(), "VORN Base v2.8.8 [][*]");
  EXPECT_TRUE(fe().shownBoxes.empty());
}

TEST_F(WindowTest, TypingEachKindOfEditChangesTheRecordThroughTheInputRules) {
  Open();
  // Each change of Metric is followed by UpdateUnits(), so typed lengths are read in the unit now
  // chosen.
  Metric = true;
  window->UpdateUnits();
  // Length.
  Type("edBaseDiameter", "1200");
  // 1200 mm typed as a diameter is stored as a radius of 600 mm.
  EXPECT_DOUBLE_EQ(Base().radius, 600.0);
  // Length in inches.
  Metric = false;
  window->UpdateUnits();
  Type("edCylHeight", "10");
  // Lengths are stored in millimetres: 10 inches × 25.4 gives 254.
  EXPECT_DOUBLE_EQ(Base().height, 254.0);
  // Plain number: an angle, with a comma as the decimal separator.
  Click("cb1");
  // The first click may untick the channel if it started enabled, so a second click makes sure
  // channel 1 is enabled before its angle is typed.
  if (!Base().channel[0].enabled) Click("cb1");
  Type("edV1", "92,5");
  EXPECT_DOUBLE_EQ(Base().channel[0].angle, 92.5);
  // Percentages clamp: outlet 100 pulls the inlet to 100.
  window->findChild<QCheckBox*>("cbStraightPipe")->setChecked(true);
  Type("edOutletPct", "100");
  EXPECT_DOUBLE_EQ(Base().outletPct, 100.0);
  EXPECT_DOUBLE_EQ(Base().inletPct, 100.0);
  // Flag.
  const bool perimeter = Base().millPerimeter;
  // The toggle is checked against the value read just before, so the test holds whichever default
  // the record has.
  Click("cbMillPerimeter");
  EXPECT_EQ(Base().millPerimeter, !perimeter);
  // Radio buttons.
  Click("rbHalf");
  EXPECT_EQ(Base().channelType, CT_Half);
  EXPECT_FALSE(Edit("edHeight")->isEnabled());
  Click("rbHeight");
  EXPECT_EQ(Base().channelType, CT_Height);
  EXPECT_TRUE(Edit("edHeight")->isEnabled());
}

TEST_F(WindowTest, BlockThicknessAboveTheCuttingLengthIsClampedWithTheMessage) {
  Open();
  Metric = true;
  window->UpdateUnits();
  const double cutting = window->Model().milling.cuttingLength;
  // 100 above the tool's cutting length forces the clamp; the edit then shows the clamped value in
  // the current unit.
  Type("edBlockThickness", QString::number(cutting + 100));
  EXPECT_DOUBLE_EQ(Base().blockThickness, cutting);
  EXPECT_EQ(Edit("edBlockThickness")->text(), QString::fromStdString(Units_curr(cutting)));
  ASSERT_FALSE(fe().shownBoxes.empty());
  EXPECT_EQ(fe().shownBoxes.back().text, "Block thickness <= Cutting Length of tool");
  EXPECT_EQ(fe().shownBoxes.back().caption, "Error Message");
}

TEST_F(WindowTest, UnitSwitchRelabelsAndRedisplaysEveryLength) {
  Open();
  // 127 mm radius gives a 254 mm diameter in metric, and 254 / 25.4 = 10 in inches.
  Base().radius = 127.0 + 0.0;  // any record value; only the display changes
  Metric = true;
  window->UpdateUnits();
  EXPECT_EQ(Child<QLabel>("lblDrop")->text(), "Drop [mm]");
  EXPECT_EQ(Child<QLabel>("lblScallopU")->text(), "Along channel [mm]");
  EXPECT_EQ(Child<QLabel>("lblChannelOffset")->text(), "Channel offset [mm]");
  EXPECT_EQ(Child<QComboBox>("cbAngleOrHeight")->itemText(1), "Apex Height [mm]");
  EXPECT_EQ(Edit("edBaseDiameter")->text(), "254");
  Metric = false;
  window->UpdateUnits();
  EXPECT_EQ(Child<QLabel>("lblDiameterDE")->text(), "Diameter [\"]");
  EXPECT_EQ(Edit("edBaseDiameter")->text(), "10");
  EXPECT_DOUBLE_EQ(Base().radius, 127.0);
}

TEST_F(WindowTest, InletTickEnablesItsRowAndRebuildsWithOrWithoutTheChannel) {
  Open(QStringList{QString::fromStdString(testsupport::SourcePath("samples/junction8.PRE"))});
  ASSERT_TRUE(window->ProjectFileName().endsWith("junction8.PRE"));
  ASSERT_TRUE(Base().channel[2].enabled);
  ASSERT_NE(Base().channel[2].mesh, nullptr);
  const double angle = Base().channel[2].angle;
  // Unticking inlet 3 drops its mesh but keeps its angle, so ticking it again rebuilds the channel
  // from the same values.
  Click("cb3");
  EXPECT_FALSE(Base().channel[2].enabled);
  EXPECT_EQ(Base().channel[2].mesh, nullptr);
  for (const char* e : {"edD3", "edV3", "edE3"}) EXPECT_FALSE(Edit(e)->isEnabled()) << e;
  EXPECT_DOUBLE_EQ(Base().channel[2].angle, angle);
  Click("cb3");
  EXPECT_TRUE(Edit("edV3")->isEnabled());
  EXPECT_NE(Base().channel[2].mesh, nullptr);
  EXPECT_TRUE(window->Modified());
}

TEST_F(WindowTest, TypePagesSetTheTypeAndTheMillingPage) {
  Open();
  auto* pcType = Child<QTabWidget>("pcType");
  auto* pcMain = Child<QTabWidget>("pcMain");
  const int milling = pcMain->indexOf(Child<QWidget>("tsMilling"));
  struct Case {
    const char* page;
    int32_t type;
    bool millingEnabled;
  };
  // The dead-end page comes last, so the inlet/outlet check after the loop sees the dead-end
  // state.
  for (const Case& c :
       {Case{"tsWireExport", BT_Channel, false}, Case{"tsJunction", BT_Junction, true},
        Case{"tsChannel", BT_Channel, true}, Case{"tsDeadEnd", BT_DeadEnd, true}}) {
    pcType->setCurrentWidget(Child<QWidget>(c.page));
    EXPECT_EQ(Base().type, c.type) << c.page;
    EXPECT_EQ(pcMain->isTabEnabled(milling), c.millingEnabled) << c.page;
  }
  // A dead end hides the inlet/outlet options; a plain channel has no apex.
  EXPECT_FALSE(pcMain->isTabVisible(pcMain->indexOf(Child<QWidget>("tsInletOutlet"))));
  pcType->setCurrentWidget(Child<QWidget>("tsChannel"));
  EXPECT_TRUE(pcMain->isTabVisible(pcMain->indexOf(Child<QWidget>("tsInletOutlet"))));
  EXPECT_FALSE(Child<QSlider>("tbApex")->isEnabled());
  EXPECT_TRUE(Child<QRadioButton>("rbCone")->isChecked());
  EXPECT_EQ(Base().baseShape, BS_Cone);
}

TEST_F(WindowTest, ProjectOfTypeWireExportOpensOnItsPage) {
  Open();
  Base().type = BT_WireExport;
  const std::string path = dir.File("wire.PRE");
  // b_SaveBase returns false when it succeeds.
  ASSERT_FALSE(b_SaveBase(Base(), path));
  // The dialog's answer is set before the menu action runs, since Open asks for a file name.
  AnswerFileDialog(QString::fromStdString(path));
  window->mnuFileOpenClick();
  EXPECT_EQ(Child<QTabWidget>("pcType")->currentWidget(), Child<QWidget>("tsWireExport"));
  EXPECT_EQ(Base().type, BT_WireExport);
}

TEST_F(WindowTest, DiameterBelow300mmSkipsTheRebuild) {
  Open();
  Metric = true;
  window->UpdateUnits();
  Type("edBaseDiameter", "1000");
  // The surface pointer and bounding box from the 1000 mm build are kept so that the test can show
  // the 299 mm entry left them untouched.
  const CTriangleMesh* surface = Base().surface;
  const CVec3 max = Base().max;
  Type("edBaseDiameter", "299");
  // The radius is still stored (299 / 2 = 149.5) even though no new model is built below 300 mm.
  EXPECT_DOUBLE_EQ(Base().radius, 149.5);
  EXPECT_EQ(Base().surface, surface);
  EXPECT_DOUBLE_EQ(CVec3(Base().max).x, max.x);
  Type("edBaseDiameter", "300");
  // At 300 mm the rebuild runs again and the box reaches about half the diameter.
  EXPECT_NEAR(CVec3(Base().max).x, 150.0, 1.0);
}

TEST_F(WindowTest, ApexLabelAndEntryMode) {
  Open();
  auto* tb = Child<QSlider>("tbApex");
  auto* label = Child<QLabel>("lblApex");
  // The slider's percent is stored as a fraction: 37 becomes 0.37.
  tb->setValue(37);
  EXPECT_EQ(label->text(), "Prebench Apex 37%");
  EXPECT_DOUBLE_EQ(Base().apexPosition, 0.37);
  tb->setValue(0);
  EXPECT_EQ(label->text(), "Prebench Apex at Center");
  tb->setValue(100);
  EXPECT_EQ(label->text(), "Prebench Apex at Outlet");

  Metric = true;
  window->UpdateUnits();
  // A diameter of 1016 mm gives the 508 mm radius used in the apex formulas below.
  Type("edBaseDiameter", "1016");
  auto* mode = Child<QComboBox>("cbAngleOrHeight");
  mode->setCurrentIndex(0);
  EXPECT_TRUE(Base().apexByAngle);
  Type("edAngleOrHeight", "11.3");
  // By angle, the height is tan(angle) × radius: tan(11.3°) × 508 is about 101.5 mm.
  EXPECT_NEAR(Base().apexHeight, std::tan(11.3 / 180.0 * M_PI) * 508.0, 1e-9);
  mode->setCurrentIndex(1);
  EXPECT_FALSE(Base().apexByAngle);
  EXPECT_EQ(Edit("edAngleOrHeight")->text(), QString::fromStdString(Units_curr(Base().apexHeight)));
  Type("edAngleOrHeight", "101.6");
  // The reverse holds by height: atan(101.6 / 508) = atan(0.2), about 11.31°.
  EXPECT_NEAR(Base().apexAngle, 11.31, 0.01);
}

TEST_F(WindowTest, ScallopSizesKeepTheTypedTextAndStoreAtLeastTheMinimum) {
  Open();
  Metric = true;
  window->UpdateUnits();
  const double r = window->Model().milling.toolRadius;
  window->findChild<QCheckBox*>("cbScallops")->setChecked(true);
  window->findChild<QCheckBox*>("cbCustomScallops")->setChecked(true);
  EXPECT_TRUE(Edit("edScallopU")->isEnabled());
  // Ticking custom scallops fills in defaults of 14 and 7 tool radii.
  EXPECT_DOUBLE_EQ(Base().scallopU, 14.0 * r);
  EXPECT_DOUBLE_EQ(Base().scallopV, 7.0 * r);
  const bool modified = window->Modified();
  // A value below the minimum keeps its typed text, but the record stores 10 tool radii.
  Type("edScallopU", "1");
  EXPECT_EQ(Edit("edScallopU")->text(), "1");
  EXPECT_DOUBLE_EQ(Base().scallopU, 10.0 * r);
  Type("edScallopV", "500");
  EXPECT_DOUBLE_EQ(Base().scallopV, 500.0);
  EXPECT_EQ(window->Modified(), modified);  // no rebuild, no modification
}

TEST_F(WindowTest, ModifiedFlagAndCaptionFollowTheEdits) {
  TfrmMain& w = Open();
  EXPECT_FALSE(w.Modified());
  EXPECT_FALSE(w.isWindowModified());
  Type("edD", "12");
  EXPECT_TRUE(w.Modified());
  EXPECT_TRUE(w.isWindowModified());
  const std::string path = dir.File("saved.PRE");
  AnswerFileDialog(QString::fromStdString(path));
  // Save with no file name yet goes through the file dialog, whose answer was set just above.
  Action("mnuFileSave")->trigger();  // no file yet: Save As
  EXPECT_FALSE(w.Modified());
  EXPECT_EQ(w.windowTitle(), "VORN Base v2.8.8 [" + QString::fromStdString(path) + "][*]");
}
