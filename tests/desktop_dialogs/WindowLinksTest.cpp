// The dialogs as the main window opens them, and the colour buttons through the real colour
// dialog.
#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/desktop/dialogs/SettingsDialog.h"
#include "app/desktop/dialogs/ToolDialog.h"
#include "app/desktop/dialogs/ViewSettingsDialog.h"
#include "app/desktop/window/MainWindow.h"
#include "cam/Cnc.h"
#include "core/Units.h"
#include "model/PrebenchModel.h"
#include "tests/desktop_dialogs/DialogTestSupport.h"
#include "view/ThemeColors.h"
#include "view/View.h"

namespace {

// Runs `act` on the modal dialog of type T once it is up.
template <class T>
void WhenShown(std::function<void(T&)> act) {
  // singleShot(0) fires once events are processed, which happens inside the modal dialog's exec().
  // WhenShown must therefore be called before the click that opens the dialog, and an ASSERT
  // failure here leaves only the lambda.
  QTimer::singleShot(0, [act] {
    auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    act(*dialog);
  });
}

// Each test builds a fresh main window in inch mode and destroys it before the base teardown.
class WindowLinksTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Metric = false;
    window_ = std::make_unique<TfrmMain>();
  }
  void TearDown() override {
    window_.reset();
    DialogTest::TearDown();
  }
  template <class T>
  T* WindowChild(const char* name) {
    return Child<T>(*window_, name);
  }
  std::unique_ptr<TfrmMain> window_;
};

TEST_F(WindowLinksTest, CancelledUnitChangeLeavesTheWindowInItsUnit) {
  auto* label = WindowChild<QLabel>("lblBaseDiameter");
  EXPECT_EQ(label->text(), "Prebench diameter [\"]");
  WhenShown<TfrmSettings>([](TfrmSettings& d) {
    // Index 0 is the metric unit, as the "[mm]" label after OK shows.
    Child<QComboBox>(d, "cbUnits")->setCurrentIndex(0);
    QTest::mouseClick(Child<QPushButton>(d, "butCancel"), Qt::LeftButton);
  });
  WindowChild<QPushButton>("butOptions")->click();
  EXPECT_FALSE(Metric);
  EXPECT_EQ(label->text(), "Prebench diameter [\"]");

  WhenShown<TfrmSettings>([](TfrmSettings& d) {
    Child<QComboBox>(d, "cbUnits")->setCurrentIndex(0);
    QTest::mouseClick(Child<QPushButton>(d, "butOK"), Qt::LeftButton);
  });
  WindowChild<QPushButton>("butOptions")->click();
  EXPECT_TRUE(Metric);
  EXPECT_EQ(label->text(), "Prebench diameter [mm]");
}

// 0.5 is typed in inches; the expected radius of 6.35 mm is half of 12.7 mm, so edD takes the
// diameter. The result must reach both the live cnc and the default file read back from disk.
TEST_F(WindowLinksTest, MillingSetupChangesReachTheDefaultToolFile) {
  WhenShown<TfrmTool>([](TfrmTool& d) {
    Type(Child<QLineEdit>(d, "edD"), "0.5");  // inches
    QTest::mouseClick(Child<QPushButton>(d, "butOK"), Qt::LeftButton);
  });
  WindowChild<QPushButton>("butMachineManager")->click();
  EXPECT_DOUBLE_EQ(cnc.toolRadius, 6.35);
  Cnc saved;
  // The ASSERT_FALSE means LoadCncParm returns false when loading works.
  ASSERT_FALSE(saved.LoadCncParm(Cnc::DefaultFileName()));
  EXPECT_DOUBLE_EQ(saved.toolRadius, 6.35);
}

TEST_F(WindowLinksTest, DefaultThemeReachesTheProjectsChannels) {
  // Red is zeroed first, so a channel holding its default red afterwards proves that Close handed
  // the defaults back to the window's model.
  for (int i = 0; i < BASE_CHANNELS; ++i) window_->Model().base.channel[i].color[0] = 0.0f;
  WhenShown<TfrmViewSettings>([](TfrmViewSettings& d) {
    QTest::mouseClick(Child<QPushButton>(d, "butDefaultTheme"), Qt::LeftButton);
    QTest::mouseClick(Child<QPushButton>(d, "butClose"), Qt::LeftButton);
  });
  WindowChild<QAction>("mnuViewSettings")->trigger();
  for (int i = 0; i < BASE_CHANNELS; ++i)
    EXPECT_EQ(window_->Model().base.channel[i].color[0],
              static_cast<float>(theme_DefaultChannelColor(i).r))
        << i;
}

TEST_F(WindowLinksTest, PureBlackFromTheColourDialogIsKeptAsTheDarkestGrey) {
  TfrmViewSettings dialog(window_.get());
  dialog.show();
  // The real colour dialog is used: pure black comes back as 1/255 in each channel, and the
  // background alpha becomes 1.
  WhenShown<QColorDialog>([](QColorDialog& d) {
    d.setCurrentColor(QColor(0, 0, 0));
    d.accept();
  });
  QTest::mouseClick(Child<QPushButton>(dialog, "butBackground"), Qt::LeftButton);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(View.backgroundColor[k], 1.0 / 255.0) << k;
  EXPECT_EQ(View.backgroundColor[3], 1.0);
  EXPECT_EQ(Child<QFrame>(dialog, "shpBackground")->property("color").value<QColor>(),
            QColor(1, 1, 1));

  // Cancelled: nothing changes.
  WhenShown<QColorDialog>([](QColorDialog& d) {
    d.setCurrentColor(QColor(200, 0, 0));
    d.reject();
  });
  // After a reject, the swatch still matches the unchanged feed colour and the picked red is not
  // stored.
  QTest::mouseClick(Child<QPushButton>(dialog, "butToolpathG1"), Qt::LeftButton);
  EXPECT_EQ(Child<QFrame>(dialog, "shpToolpathG1")->property("color").value<QColor>(),
            viewsettings_SwatchColor(View.feedColor[0], View.feedColor[1], View.feedColor[2]));
  EXPECT_NE(View.feedColor[0], 200 / 255.0);
}

}  // namespace
