// "Settings" and the about box driven through their controls.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/desktop/dialogs/AboutDialog.h"
#include "app/desktop/dialogs/CheckedInput.h"
#include "app/desktop/dialogs/SettingsDialog.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "post/PostProcessor.h"
#include "post/TimeEstimate.h"
#include "tests/desktop_dialogs/DialogTestSupport.h"
#include "view/View.h"

namespace {

// Resets the shared View record before each test, since these tests read and change it.
class SettingsDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    View_SetDefaults(View);
  }
  void TearDown() override {
    // The processor-count override goes back to 0 before the base tear-down.
    settings_SetProcessorCountForTests(0);
    DialogTest::TearDown();
  }
  // Each call replaces, and so destroys, the previous dialog.
  TfrmSettings& Open() {
    dlg_ = std::make_unique<TfrmSettings>(nullptr);
    dlg_->show();
    return *dlg_;
  }
  template <class T>
  T* Get(const char* name) {
    return Child<T>(*dlg_, name);
  }
  void Click(const char* name) { QTest::mouseClick(Get<QPushButton>(name), Qt::LeftButton); }
  // Selects the tab whose caption matches exactly; with no match the current page stays.
  void ShowPage(const QString& caption) {
    auto* tabs = Get<QTabWidget>("PageControl1");
    for (int i = 0; i < tabs->count(); ++i)
      if (tabs->tabText(i) == caption) tabs->setCurrentIndex(i);
  }
  QStringList JobItems() {
    QStringList items;
    auto* cb = Get<QComboBox>("cbMultiCore");
    for (int i = 0; i < cb->count(); ++i) items << cb->itemText(i);
    return items;
  }

  std::unique_ptr<TfrmSettings> dlg_;
};

// The list runs 1..2×processors. With nothing stored it selects the last item: 1 processor gives 2
// items with "2" selected. A stored 50 on 8 processors shows the top, 16; a stored 3 is kept; a
// stored -5 shows 1.
TEST_F(SettingsDialogTest, JobListFollowsTheProcessorCount) {
  struct Case {
    int processors;
    int storedUseTask;  // 0: not stored
    const char* label;
    int items;
    const char* selected;
  };
  for (const Case& c : {Case{1, 0, "Your PC has only 1 processor", 2, "2"},
                        Case{8, 50, "Your PC has 8 multi-processors", 16, "16"},
                        Case{4, 3, "Your PC has 4 multi-processors", 8, "3"},
                        Case{2, -5, "Your PC has 2 multi-processors", 4, "1"}}) {
    reg_Init();
    settings_SetProcessorCountForTests(c.processors);
    // Case value 0 means nothing is stored.
    if (c.storedUseTask != 0) reg_Set(regkey::UseTask, c.storedUseTask);
    Open();
    EXPECT_EQ(Get<QLabel>("lblMultiCore")->text(), c.label);
    const QStringList items = JobItems();
    ASSERT_EQ(items.size(), c.items) << c.processors;
    EXPECT_EQ(items.first(), "1");
    EXPECT_EQ(items.last(), QString::number(c.items));
    EXPECT_EQ(Get<QComboBox>("cbMultiCore")->currentText(), c.selected) << c.processors;
    Click("butOK");
    // OK stores the number that was selected.
    EXPECT_EQ(reg_Get(regkey::UseTask, 0), QString(c.selected).toInt());
  }
}

TEST_F(SettingsDialogTest, ResolutionHasAFloorOf381Millimetres) {
  struct Case {
    bool metric;
    const char* typed;
    double stored;
  };
  // In inches, 0.1 is 2.54 mm and is raised to the 3.81 mm floor, while 0.3 is 7.62 mm. In
  // millimetres, 4 is kept and 0.5 is raised to 3.81.
  for (const Case& c : {Case{false, "0.1", 3.81}, Case{false, "0.3", 7.62}, Case{true, "4", 4.0},
                        Case{true, "0.5", 3.81}}) {
    Metric = c.metric;
    Open();
    ShowPage("Simulation");
    EXPECT_EQ(Get<QLabel>("lblSimuResolution")->text(),
              c.metric ? "Resolution [mm]" : "Resolution [\"]");
    Type(Get<QLineEdit>("edSimuResolution"), c.typed);
    Click("butOK");
    EXPECT_NEAR(reg_Get(regkey::SimulationRes, 0.0), c.stored, 1e-12) << c.typed;
  }
  // A stored value below the floor shows as the floor when the dialog opens.
  reg_Set(regkey::SimulationRes, 1.0);
  Metric = true;
  Open();
  EXPECT_EQ(Get<QLineEdit>("edSimuResolution")->text(), "3.81");
}

// The unit changes as soon as the list does. Cancel, by button or Escape, puts back the unit the
// dialog opened with, and OK keeps the new one.
TEST_F(SettingsDialogTest, CancelRestoresTheUnitItHadWhenShown) {
  for (bool escape : {false, true}) {
    Metric = false;
    Open();
    EXPECT_EQ(Get<QComboBox>("cbUnits")->currentIndex(), 1);
    Get<QComboBox>("cbUnits")->setCurrentIndex(0);
    EXPECT_TRUE(Metric);  // at once, for the dialog's own pages
    if (escape)
      QTest::keyClick(dlg_.get(), Qt::Key_Escape);
    else
      Click("butCancel");
    // The dialog opened in inches, so cancelling must restore inches.
    EXPECT_FALSE(Metric);
    EXPECT_FALSE(dlg_->isVisible());
  }
  Open();
  Get<QComboBox>("cbUnits")->setCurrentIndex(0);
  Click("butOK");
  EXPECT_TRUE(Metric);
}

// A stored 5.08 mm shows as 0.2 in inches. After the switch to millimetres, the page shows the
// stored 5.08 again and the typed 0.5 is gone.
TEST_F(SettingsDialogTest, ChangingPageShowsTheStoredResolutionInTheNewUnit) {
  Metric = false;
  reg_Set(regkey::SimulationRes, 5.08);
  Open();
  ShowPage("Simulation");
  EXPECT_EQ(Get<QLineEdit>("edSimuResolution")->text(), "0.2");
  Type(Get<QLineEdit>("edSimuResolution"), "0.5");
  ShowPage("Units");
  Get<QComboBox>("cbUnits")->setCurrentIndex(0);
  ShowPage("Simulation");
  EXPECT_EQ(Get<QLabel>("lblSimuResolution")->text(), "Resolution [mm]");
  EXPECT_EQ(Get<QLineEdit>("edSimuResolution")->text(), "5.08");
}

// shortcutB 0 shows as rbLMB and wheelDirection -1 as rbWheelUp. OK stores rbMMB as 1 and
// rbWheelDown as 1, while Cancel stores neither.
TEST_F(SettingsDialogTest, MouseSchemeAndWheelChangeOnlyOnOk) {
  View.shortcutB = 0;
  View.wheelDirection = -1;
  Open();
  EXPECT_TRUE(Get<QRadioButton>("rbLMB")->isChecked());
  EXPECT_TRUE(Get<QRadioButton>("rbWheelUp")->isChecked());
  Get<QRadioButton>("rbMMB")->setChecked(true);
  Get<QRadioButton>("rbWheelDown")->setChecked(true);
  Click("butCancel");
  EXPECT_EQ(View.shortcutB, 0);
  EXPECT_EQ(View.wheelDirection, -1);

  Open();
  Get<QRadioButton>("rbMMB")->setChecked(true);
  Get<QRadioButton>("rbWheelDown")->setChecked(true);
  Click("butOK");
  EXPECT_EQ(View.shortcutB, 1);
  EXPECT_EQ(View.wheelDirection, 1);
  Open();
  EXPECT_TRUE(Get<QRadioButton>("rbMMB")->isChecked());
  EXPECT_TRUE(Get<QRadioButton>("rbWheelDown")->isChecked());
}

// The page shown when OK was pressed is the one the dialog opens on next time.
TEST_F(SettingsDialogTest, ThePageLastShownIsShownAgain) {
  Open();
  ShowPage("Keyboard shortcut");
  Click("butOK");
  Open();
  EXPECT_EQ(
      Get<QTabWidget>("PageControl1")->tabText(Get<QTabWidget>("PageControl1")->currentIndex()),
      "Keyboard shortcut");
}

// The settings store as bytes, to see that a refused OK stored nothing at all.
std::vector<char> StoreImage() {
  // Copies the raw bytes of every registry entry, so two images compare equal only if nothing in
  // the store changed.
  std::vector<char> bytes;
  for (const REG_ENTRY& e : reg_Entries()) {
    const char* p = reinterpret_cast<const char*>(&e);
    bytes.insert(bytes.end(), p, p + sizeof e);
  }
  return bytes;
}

// Nonsense in any numeric field is marked as soon as it is typed; OK then keeps the dialog
// open, names the field and the reason, and leaves the store, the view record and the
// application folder as they were. Mending the value lets OK through.
TEST_F(SettingsDialogTest, NonsenseIsMarkedAtOnceAndOkStoresNothing) {
  // Each case names the field's page, the nonsense typed, the message text expected and a value
  // that mends it.
  struct Case {
    const char* page;
    const char* edit;
    const char* typed;
    const char* says;  // name and reason in the message
    const char* good;  // a value that mends it
  };
  const Case cases[] = {
      {"Simulation", "edSimuResolution", "abc", "Resolution [mm]: \"abc\" is not a number", "5"},
      {"Simulation", "edSimuResolution", "1e300",
       "Resolution [mm]: 1e300 is outside 0.001..1000 mm", "5"},
      {"Simulation", "edSimuResolution", "-2", "Resolution [mm]: -2 is outside", "5"},
      {"Simulation", "edSimuResolution", "NaN", "Resolution [mm]: \"NaN\" is not a number", "5"},
      {"Machine", "edRapidRate", "1e300", "Rapid rate [mm/min]: 1e300 is outside 1..1000000",
       "800"},
      {"Machine", "edRapidRate", "-100", "Rapid rate [mm/min]: -100 is outside", "800"},
      {"Machine", "edRapidRate", "nan", "Rapid rate [mm/min]: \"nan\" is not a number", "800"},
      {"Machine", "edAcceleration", "abc", "Acceleration [mm/s\u00b2]: \"abc\" is not a number",
       "50"},
      {"Machine", "edAcceleration", "1e300", "Acceleration [mm/s\u00b2]: 1e300 is outside", "50"},
      {"Machine", "edMaxBlockRate", "1e300", "Maximum blocks per second: 1e300 is outside", "0"},
      {"Machine", "edMaxBlockRate", "NaN", "Maximum blocks per second: \"NaN\" is not", "0"},
      {"Machine", "edArcTolerance", "-0.005", "Arc tolerance [mm]: -0.005 is outside", "0.002"},
      {"Machine", "edArcTolerance", "1e300", "Arc tolerance [mm]: 1e300 is outside", "0.002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    // Each case starts from a known store holding a rapid rate and a resolution.
    reg_Init();
    reg_Set(kRegRapidRate, 3000.0);
    reg_Set(regkey::SimulationRes, 6.0);
    fe.boxes.clear();
    // Snapshots of the store and of the view record, taken before the dialog opens.
    const std::vector<char> store = StoreImage();
    const VIEW view = View;
    Open();
    ShowPage(c.page);
    // Switching the unit away and back and picking rbMMB leave changes OK would store, so an
    // unchanged store shows OK really stored nothing.
    Get<QComboBox>("cbUnits")->setCurrentIndex(1);  // a change OK would store
    Get<QComboBox>("cbUnits")->setCurrentIndex(0);
    Get<QRadioButton>("rbMMB")->setChecked(true);
    auto* edit = Get<QLineEdit>(c.edit);
    Type(edit, c.typed);
    // Marked at once, the reason in its tooltip, before anything is confirmed.
    EXPECT_TRUE(chk_IsMarked(edit));
    // Only the part after the first ": " is looked for, because the tooltip holds the reason,
    // which may not include the field's name.
    EXPECT_NE(edit->toolTip().indexOf(QString::fromUtf8(c.says).section(": ", 1)), -1)
        << edit->toolTip().toStdString();
    EXPECT_TRUE(fe.boxes.empty());

    Click("butOK");
    EXPECT_TRUE(dlg_->isVisible());
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_NE(fe.boxes[0].text.find(c.says), std::string::npos) << fe.boxes[0].text;
    // The store bytes, the view record bytes and the empty application folder all show that the
    // refused OK wrote nothing.
    EXPECT_EQ(StoreImage(), store);
    EXPECT_EQ(std::memcmp(&View, &view, sizeof(VIEW)), 0);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));

    // Mending the field clears the mark and the tooltip, and OK then closes the dialog.
    Type(edit, c.good);
    EXPECT_FALSE(chk_IsMarked(edit));
    EXPECT_TRUE(edit->toolTip().isEmpty());
    Click("butOK");
    EXPECT_FALSE(dlg_->isVisible());
    // shortcutB 1 shows the rbMMB choice was stored. It is reset by hand because View is not reset
    // between cases.
    EXPECT_EQ(View.shortcutB, 1);
    View.shortcutB = 0;
  }
}

// What the dialog stores the command line takes (te_SettingsProblem is its check of the machine
// settings), and what the dialog refuses the command line refuses when it is stored directly.
TEST_F(SettingsDialogTest, MachineSettingsAgreeWithTheCommandLine) {
  struct Case {
    const char* edit;
    const char* key;
    const char* typed;
    double value;
    bool accepted;
  };
  // The limits here are inclusive: rapid rate 1..1000000, acceleration 1..100000, block rate
  // 1..100000, or 0 or empty for no limit.
  const Case cases[] = {
      {"edRapidRate", kRegRapidRate, "1", 1.0, true},
      {"edRapidRate", kRegRapidRate, "1000000", 1e6, true},
      {"edRapidRate", kRegRapidRate, "0.999", 0.999, false},
      {"edRapidRate", kRegRapidRate, "1000001", 1000001.0, false},
      {"edRapidRate", kRegRapidRate, "0", 0.0, false},
      {"edAcceleration", kRegAcceleration, "1", 1.0, true},
      {"edAcceleration", kRegAcceleration, "1e5", 1e5, true},
      {"edAcceleration", kRegAcceleration, "0.5", 0.5, false},
      {"edAcceleration", kRegAcceleration, "100001", 100001.0, false},
      {"edMaxBlockRate", kRegMaxBlockRate, "0", 0.0, true},
      {"edMaxBlockRate", kRegMaxBlockRate, "", 0.0, true},
      {"edMaxBlockRate", kRegMaxBlockRate, "1", 1.0, true},
      {"edMaxBlockRate", kRegMaxBlockRate, "100000", 1e5, true},
      {"edMaxBlockRate", kRegMaxBlockRate, "0.9", 0.9, false},
      {"edMaxBlockRate", kRegMaxBlockRate, "100001", 100001.0, false},
      {"edMaxBlockRate", kRegMaxBlockRate, "-1", -1.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " '" + c.typed + "'");
    reg_Init();
    fe.boxes.clear();
    Open();
    ShowPage("Machine");
    Type(Get<QLineEdit>(c.edit), c.typed);
    Click("butOK");
    if (c.accepted) {
      EXPECT_FALSE(dlg_->isVisible());
      EXPECT_TRUE(fe.boxes.empty());
      // A value other than the -7 default shows the field was stored.
      EXPECT_EQ(reg_Get(c.key, -7.0), c.value);
      EXPECT_EQ(te_SettingsProblem(), "");
    } else {
      EXPECT_TRUE(dlg_->isVisible());
      EXPECT_EQ(fe.boxes.size(), 1u);
      EXPECT_EQ(reg_Get(c.key, -7.0), -7.0);
      // A refused value stored directly must make te_SettingsProblem name its key.
      reg_Set(c.key, c.value);
      EXPECT_NE(te_SettingsProblem().find(c.key), std::string::npos) << te_SettingsProblem();
    }
  }
  // The arc tolerance the dialog stores is the one the G-code writer uses, unchanged.
  for (const auto& [typed, value] : {std::pair{"0", 0.0}, std::pair{"0.001", 0.001},
                                     std::pair{"0.01", 0.01}, std::pair{"0,004", 0.004}}) {
    Open();
    ShowPage("Machine");
    Type(Get<QLineEdit>("edArcTolerance"), typed);
    Click("butOK");
    EXPECT_FALSE(dlg_->isVisible()) << typed;
    EXPECT_EQ(pp_ArcTolerance(), value) << typed;
  }
}

// A length means another length in the other unit: the resolution is checked again when the
// unit changes, and its range is given in the unit shown.
TEST_F(SettingsDialogTest, ResolutionIsCheckedAgainWhenTheUnitChanges) {
  Metric = true;
  Open();
  ShowPage("Simulation");
  auto* edit = Get<QLineEdit>("edSimuResolution");
  // 900 mm is within the 1000 mm limit.
  Type(edit, "900");  // mm: within 1000 mm
  EXPECT_FALSE(chk_IsMarked(edit));
  ShowPage("Units");
  // Index 1 is inches.
  Get<QComboBox>("cbUnits")->setCurrentIndex(1);
  // The page change shows the stored value again; typed anew, 900 inches is too coarse.
  ShowPage("Simulation");
  Type(edit, "900");
  EXPECT_TRUE(chk_IsMarked(edit));
  EXPECT_NE(edit->toolTip().indexOf("\""), -1) << edit->toolTip().toStdString();
  EXPECT_EQ(edit->accessibleName(), "Resolution [\"]");
  // 39 inches is 39 × 25.4 = 990.6 mm, within the limit, so it is stored as 990.6 mm.
  Type(edit, "39");  // 990.6 mm
  EXPECT_FALSE(chk_IsMarked(edit));
  Click("butOK");
  EXPECT_NEAR(reg_Get(regkey::SimulationRes, 0.0), 990.6, 1e-9);
}

// The controls of the settings pages are named after their labels.
TEST_F(SettingsDialogTest, InputsAreNamedAfterTheirLabels) {
  // In inches the resolution's label ends in ["].
  Metric = false;
  Open();
  const std::pair<const char*, QString> names[] = {
      {"edSimuResolution", "Resolution [\"]"},
      {"edRapidRate", "Rapid rate [mm/min]"},
      {"edAcceleration", QString::fromUtf8("Acceleration [mm/s\u00b2]")},
      {"edMaxBlockRate", "Maximum blocks per second"},
      {"edArcTolerance", "Arc tolerance [mm]"},
      {"edEditorCommand", "Editor program"},
      {"edUpdateURL", "Update address"},
      {"cbMultiCore", "Run number of jobs in parallel"},
  };
  for (const auto& [name, label] : names)
    EXPECT_EQ(Get<QWidget>(name)->accessibleName(), label) << name;
}

// Escape closes the about box; the OK button closes it too and sets the result to Accepted.
TEST(AboutDialog, ShowsVersionsAndMaker) {
  TfrmAbout about(nullptr);
  about.show();
  EXPECT_EQ(about.windowTitle(), "VORN Base v2.8.8");
  EXPECT_EQ(Child<QLabel>(about, "lblVer")->text(), "PRE project file v207");
  EXPECT_EQ(Child<QLabel>(about, "lblCompany")->text(), "Calderwick Automation Ltd.");
  EXPECT_EQ(Child<QListWidget>(about, "lstAbout")->count(), 0);
  QTest::keyClick(&about, Qt::Key_Escape);
  EXPECT_FALSE(about.isVisible());
  about.show();
  QTest::mouseClick(Child<QPushButton>(about, "butOK"), Qt::LeftButton);
  EXPECT_FALSE(about.isVisible());
  EXPECT_EQ(about.result(), QDialog::Accepted);
}

}  // namespace

// Every page's tab is in sight when the dialog opens, none behind scroll arrows.
TEST_F(SettingsDialogTest, EveryTabIsInSight) {
  TfrmSettings& d = Open();
  // Brought to its natural size first, so the tabs are measured as a user would first see them.
  d.adjustSize();
  auto* tabs = d.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  // A tab's right edge beyond the bar's width would put it behind the scroll arrows.
  for (int i = 0; i < bar->count(); ++i)
    EXPECT_LE(bar->tabRect(i).right(), bar->width()) << bar->tabText(i).toStdString();
  // Every button is named for screen readers.
  for (QWidget* w : d.findChildren<QAbstractButton*>())
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}
