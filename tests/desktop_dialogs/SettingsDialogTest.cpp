// "Settings" and the about box driven through their controls.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <memory>

#include "app/desktop/dialogs/AboutDialog.h"
#include "app/desktop/dialogs/SettingsDialog.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "tests/desktop_dialogs/DialogTestSupport.h"
#include "view/View.h"

namespace {

class SettingsDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    View_SetDefaults(View);
  }
  void TearDown() override {
    settings_SetProcessorCountForTests(0);
    DialogTest::TearDown();
  }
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
    if (c.storedUseTask != 0) reg_Set(regkey::UseTask, c.storedUseTask);
    Open();
    EXPECT_EQ(Get<QLabel>("lblMultiCore")->text(), c.label);
    const QStringList items = JobItems();
    ASSERT_EQ(items.size(), c.items) << c.processors;
    EXPECT_EQ(items.first(), "1");
    EXPECT_EQ(items.last(), QString::number(c.items));
    EXPECT_EQ(Get<QComboBox>("cbMultiCore")->currentText(), c.selected) << c.processors;
    Click("butOK");
    EXPECT_EQ(reg_Get(regkey::UseTask, 0), QString(c.selected).toInt());
  }
}

TEST_F(SettingsDialogTest, ResolutionHasAFloorOf381Millimetres) {
  struct Case {
    bool metric;
    const char* typed;
    double stored;
  };
  for (const Case& c : {Case{false, "0.1", 3.81}, Case{false, "0.3", 7.62}, Case{true, "4", 4.0},
                        Case{true, "abc", 3.81}}) {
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
    EXPECT_FALSE(Metric);
    EXPECT_FALSE(dlg_->isVisible());
  }
  Open();
  Get<QComboBox>("cbUnits")->setCurrentIndex(0);
  Click("butOK");
  EXPECT_TRUE(Metric);
}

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

TEST_F(SettingsDialogTest, ThePageLastShownIsShownAgain) {
  Open();
  ShowPage("Keyboard shortcut");
  Click("butOK");
  Open();
  EXPECT_EQ(
      Get<QTabWidget>("PageControl1")->tabText(Get<QTabWidget>("PageControl1")->currentIndex()),
      "Keyboard shortcut");
}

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
  d.adjustSize();
  auto* tabs = d.findChild<QTabWidget*>("PageControl1");
  ASSERT_NE(tabs, nullptr);
  QTabBar* bar = tabs->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    EXPECT_LE(bar->tabRect(i).right(), bar->width()) << bar->tabText(i).toStdString();
  // Every button is named for screen readers.
  for (QWidget* w : d.findChildren<QAbstractButton*>())
    EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
}
