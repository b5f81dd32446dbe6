// "View settings": colours, default theme, theme files.
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/desktop/dialogs/CheckedInput.h"
#include "app/desktop/dialogs/ViewSettingsDialog.h"
#include "app/desktop/view/ViewWidget.h"
#include "core/Units.h"
#include "model/Base.h"
#include "tests/desktop_dialogs/DialogTestSupport.h"
#include "view/ThemeColors.h"
#include "view/View.h"

namespace {

class ViewSettingsTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    View_SetDefaults(View);
    base_ = std::make_unique<BASE>();
    b_NewBase(*base_);
  }
  void TearDown() override {
    viewsettings_SetColorPickerForTests({});
    DialogTest::TearDown();
  }
  TfrmViewSettings& Open() {
    dlg_ = std::make_unique<TfrmViewSettings>(nullptr);
    dlg_->SetPrebench(base_.get());
    dlg_->show();
    return *dlg_;
  }
  void Click(const char* name) {
    QTest::mouseClick(Child<QPushButton>(*dlg_, name), Qt::LeftButton);
  }
  QColor Swatch(const char* name) {
    return Child<QFrame>(*dlg_, name)->property("color").value<QColor>();
  }
  // The colour picker answers with this colour (or cancels when none is set).
  void Pick(std::optional<QColor> color) {
    viewsettings_SetColorPickerForTests([color](double& r, double& g, double& b) {
      if (!color) return false;
      r = color->red() / 255.0;
      g = color->green() / 255.0;
      b = color->blue() / 255.0;
      return true;
    });
  }

  std::unique_ptr<BASE> base_;
  std::unique_ptr<TfrmViewSettings> dlg_;
};

std::array<double, 4> Rgba(const double* field, int n) {
  std::array<double, 4> v{0, 0, 0, 0};
  std::memcpy(v.data(), field, sizeof(double) * n);
  return v;
}

TEST_F(ViewSettingsTest, ShowsTheColoursAndLibraryVersions) {
  std::strcpy(View.glVersion, "2.1 Mesa 22.3.6");
  std::strcpy(View.gluVersion, "1.3");
  Open();
  EXPECT_EQ(Child<QLabel>(*dlg_, "lblOpenGLVer")->text(), "OpenGL version: 2.1 Mesa 22.3.6");
  EXPECT_EQ(Child<QLabel>(*dlg_, "lblGluVer")->text(), "Glu version: 1.3");
  EXPECT_EQ(Swatch("shpBackground"), QColor(49, 191, 67));
  EXPECT_EQ(Swatch("shpBlock"), QColor(127, 255, 127));
  EXPECT_EQ(Swatch("shpToolpathG1"), QColor(0, 0, 0));
  EXPECT_EQ(Swatch("shpToolpathG0"), QColor(255, 0, 0));
}

TEST_F(ViewSettingsTest, EachColourButtonSetsItsColourAndSwatch) {
  struct Case {
    const char* button;
    const char* swatch;
    double* field;
  };
  const Case cases[] = {{"butBackground", "shpBackground", View.backgroundColor},
                        {"butBlock", "shpBlock", View.blockColor},
                        {"butToolpathG1", "shpToolpathG1", View.feedColor},
                        {"butToolpathG0", "shpToolpathG0", View.rapidColor}};
  const QColor picked(51, 102, 153);
  for (const Case& c : cases) {
    View_SetDefaults(View);
    View.backgroundColor[3] = 0.5;
    Open();
    Pick(picked);
    Click(c.button);
    const auto v = Rgba(c.field, 3);
    EXPECT_DOUBLE_EQ(v[0], 0.2) << c.button;
    EXPECT_DOUBLE_EQ(v[1], 0.4) << c.button;
    EXPECT_DOUBLE_EQ(v[2], 0.6) << c.button;
    EXPECT_EQ(Swatch(c.swatch), picked) << c.button;
  }
  // The background is always opaque; the block keeps its transparency.
  EXPECT_EQ(Rgba(View.blockColor, 4)[3], 0.3);
  View.backgroundColor[3] = 0.5;
  Pick(std::nullopt);  // cancelled: the colour stays, the background still becomes opaque
  Click("butBackground");
  EXPECT_EQ(Rgba(View.backgroundColor, 4),
            (std::array<double, 4>{49 / 255.0, 191 / 255.0, 67 / 255.0, 1.0}));
}

TEST_F(ViewSettingsTest, DarkestPickShowsAsOneInEachSwatchByte) {
  Open();
  viewsettings_SetColorPickerForTests([](double& r, double& g, double& b) {
    r = g = b = 1.0 / 255.0;  // what the colour dialog keeps of a picked pure black
    return true;
  });
  Click("butBackground");
  EXPECT_EQ(Swatch("shpBackground"), QColor(1, 1, 1));
}

TEST_F(ViewSettingsTest, BackToDefaultsRestoresColoursAndChannelSlots) {
  View.blockColor[0] = 0;
  View.blockColor[3] = 0.9;
  View.feedColor[1] = 0.7;
  for (int i = 0; i < THEME_CHANNEL_SLOTS; ++i) View.channelColor[i].g = 0.0;
  for (int i = 0; i < BASE_CHANNELS; ++i) base_->channel[i].color[1] = 0.0f;
  Open();
  Click("butDefaultTheme");
  EXPECT_EQ(Rgba(View.blockColor, 4), (std::array<double, 4>{0.5, 1.0, 0.5, 0.3}));
  EXPECT_EQ(Rgba(View.feedColor, 3), (std::array<double, 4>{0, 0, 0, 0}));
  for (int i = 0; i < THEME_CHANNEL_SLOTS; ++i) {
    const CHANNEL_COLOR d = theme_DefaultChannelColor(i);
    EXPECT_EQ(View.channelColor[i].r, d.r) << i;
    EXPECT_EQ(View.channelColor[i].g, 0.5) << i;
    EXPECT_EQ(base_->channel[i].color[0], static_cast<float>(d.r)) << i;
    EXPECT_EQ(base_->channel[i].color[1], 0.5f) << i;
    EXPECT_EQ(base_->channel[i].color[2], 0.25f) << i;
  }
  EXPECT_EQ(Swatch("shpBlock"), QColor(127, 255, 127));
}

TEST_F(ViewSettingsTest, ASavedThemeLoadedLaterBringsBackCameraAndColours) {
  const std::string path = tmp.File("night.THEME");
  View.eye[0] = 100;
  View.eye[1] = -200;
  View.eye[2] = 300;
  View.showGrid = 1;
  View.rapidColor[2] = 0.75;
  View.paintEnabled = 0;                                 // as in a view file written at exit
  QueueFile(QString::fromStdString(tmp.File("night")));  // the extension is added
  Open();
  Click("butSaveTheme");
  ASSERT_EQ(testsupport::ReadBytes(path).size(), sizeof(VIEW));

  View_SetDefaults(View);
  View.paintEnabled = 1;
  std::strcpy(View.glVersion, "4.5 this machine");
  for (int i = 0; i < BASE_CHANNELS; ++i) base_->channel[i].color[0] = 0.0f;
  QueueFile(QString::fromStdString(path));
  Click("butLoadTheme");
  EXPECT_EQ(Rgba(View.eye, 3), (std::array<double, 4>{100, -200, 300, 0}));
  EXPECT_EQ(View.showGrid, 1);
  EXPECT_EQ(View.rapidColor[2], 0.75);
  EXPECT_EQ(Swatch("shpToolpathG0"), QColor(255, 0, 191));
  EXPECT_EQ(base_->channel[3].color[0], 0.7f);  // the channels follow the loaded slots
  // The running view keeps painting and keeps its own library versions.
  EXPECT_EQ(View.paintEnabled, 1);
  EXPECT_STREQ(View.glVersion, "4.5 this machine");
  // The projection is set up for the loaded camera.
  EXPECT_FALSE(View_GetView());
  const double len = std::sqrt(100.0 * 100 + 200 * 200 + 300 * 300);
  EXPECT_NEAR(View.viewDir[0], -100 / len, 1e-12);
  EXPECT_NEAR(View.viewDir[2], -300 / len, 1e-12);
  EXPECT_TRUE(fe.boxes.empty());
}

TEST_F(ViewSettingsTest, SavingOverAnExistingThemeAsksFirst) {
  const std::string path = tmp.File("day.THEME");
  testsupport::WriteText(path, "old");
  Open();
  for (MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
    fe.boxes.clear();
    fe.QueueAnswer(answer);
    QueueFile(QString::fromStdString(path));
    Click("butSaveTheme");
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_EQ(fe.boxes[0].text, "day.THEME already exists.\nDo you want to replace it?");
    EXPECT_EQ(fe.boxes[0].caption, "Save VORN Base Color Theme");
    EXPECT_EQ(testsupport::ReadBytes(path).size(), answer == MsgResult::Yes ? sizeof(VIEW) : 3u);
  }
}

TEST_F(ViewSettingsTest, CancelledFileDialogsChangeNothing) {
  View.eye[0] = 42;
  const VIEW before = View;
  Open();
  Click("butSaveTheme");
  Click("butLoadTheme");
  EXPECT_EQ(fileDialogs, 2);
  EXPECT_EQ(std::memcmp(&before, &View, sizeof(VIEW)), 0);
}

TEST_F(ViewSettingsTest, CloseAcceptsTheDialog) {
  Open();
  Click("butClose");
  EXPECT_FALSE(dlg_->isVisible());
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
}

// The grid spacings: shown in the display unit, each typed value checked at once; a good one
// goes into the record, a refused one is marked and keeps Close and Save Theme from going on.
TEST_F(ViewSettingsTest, GridSpacingsAreCheckedAsTypedAndOnlyGoodOnesAreTaken) {
  Metric = false;
  View.gridMajor = 100.0;
  View.gridMinor = 20.0;
  Open();
  auto* tabs = Child<QTabWidget>(*dlg_, "PageControl1");
  tabs->setCurrentWidget(Child<QWidget>(*dlg_, "tabGrid"));
  auto* major = Child<QLineEdit>(*dlg_, "edGridMajor");
  auto* minor = Child<QLineEdit>(*dlg_, "edGridMinor");
  EXPECT_EQ(Child<QLabel>(*dlg_, "lblGridMajor")->text(), "Major grid spacing [\"]");
  EXPECT_EQ(major->accessibleName(), "Major grid spacing [\"]");
  EXPECT_EQ(minor->accessibleName(), "Minor grid spacing [\"]");
  EXPECT_EQ(major->text(), "3.937");
  EXPECT_EQ(minor->text(), "0.7874");
  // Shown, not typed: the record keeps its exact values.
  EXPECT_EQ(View.gridMajor, 100.0);
  EXPECT_EQ(View.gridMinor, 20.0);

  Type(major, "2");  // key by key
  EXPECT_EQ(View.gridMajor, 50.8);
  EXPECT_FALSE(chk_IsMarked(major));

  for (const char* typed : {"abc", "1e300", "-1", "NaN", "0", "", "0.001", "1,5x"}) {
    SCOPED_TRACE(typed);
    fe.boxes.clear();
    const int dialogs = fileDialogs;
    Paste(major, typed);
    EXPECT_TRUE(chk_IsMarked(major));
    EXPECT_FALSE(major->toolTip().isEmpty());
    EXPECT_EQ(View.gridMajor, 50.8);
    Click("butClose");
    EXPECT_TRUE(dlg_->isVisible());
    ASSERT_EQ(fe.boxes.size(), 1u);
    EXPECT_NE(fe.boxes[0].text.find("Major grid spacing [\"]: " + major->toolTip().toStdString()),
              std::string::npos)
        << fe.boxes[0].text;
    Click("butSaveTheme");
    EXPECT_EQ(fe.boxes.size(), 2u);
    EXPECT_EQ(fileDialogs, dialogs);  // not even asked where
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  }
  Type(major, "4");
  Type(minor, "0.5");
  EXPECT_DOUBLE_EQ(View.gridMajor, 101.6);
  EXPECT_DOUBLE_EQ(View.gridMinor, 12.7);
  fe.boxes.clear();
  Click("butClose");
  EXPECT_TRUE(fe.boxes.empty());
  EXPECT_FALSE(dlg_->isVisible());
  EXPECT_EQ(dlg_->result(), QDialog::Accepted);
}

// A theme from elsewhere may hold any spacing: it is shown marked as soon as it is loaded,
// and Back to Defaults shows the record's own spacings again.
TEST_F(ViewSettingsTest, ALoadedThemeWithANonsenseSpacingShowsItMarked) {
  const std::string path = tmp.File("odd.THEME");
  View.gridMinor = 1e-300;
  ASSERT_FALSE(View_Save(path));
  View_SetDefaults(View);
  Metric = true;
  Open();
  auto* minor = Child<QLineEdit>(*dlg_, "edGridMinor");
  EXPECT_FALSE(chk_IsMarked(minor));
  QueueFile(QString::fromStdString(path));
  Click("butLoadTheme");
  EXPECT_EQ(View.gridMinor, 1e-300);
  EXPECT_TRUE(chk_IsMarked(minor));
  Click("butClose");
  EXPECT_TRUE(dlg_->isVisible());
  // Typing a good spacing mends it.
  Type(minor, "25");
  EXPECT_EQ(View.gridMinor, 25.0);
  EXPECT_FALSE(chk_IsMarked(minor));
}

}  // namespace

// Two shipped themes besides the defaults: picking one recolours the scene, keeps the
// channel colours, and "Classic" is exactly the record's defaults.
TEST_F(ViewSettingsTest, ShippedThemesRecolourTheSceneAndClassicIsTheDefault) {
  Open();
  auto* box = Child<QComboBox>(*dlg_, "cbShippedTheme");
  ASSERT_EQ(box->count(), 3);
  VIEW defaults = View;
  View_DefaultColors(defaults);
  const auto brightness = [](const double* c) { return (c[0] + c[1] + c[2]) / 3.0; };
  for (int i = 1; i < box->count(); ++i) {
    SCOPED_TRACE(box->itemText(i).toStdString());
    box->setCurrentIndex(i);
    emit box->activated(i);
    EXPECT_NE(
        std::memcmp(View.backgroundColor, defaults.backgroundColor, sizeof View.backgroundColor),
        0);
    EXPECT_EQ(std::memcmp(View.channelColor, defaults.channelColor, sizeof View.channelColor), 0);
    // Cutting moves stand out from the background in either theme.
    EXPECT_GT(std::abs(brightness(View.feedColor) - brightness(View.backgroundColor)), 0.4);
  }
  EXPECT_LT(brightness(View.backgroundColor), 0.3);  // the last one is the dark theme
  box->setCurrentIndex(0);
  emit box->activated(0);
  EXPECT_EQ(
      std::memcmp(View.backgroundColor, defaults.backgroundColor, sizeof View.backgroundColor), 0);
  EXPECT_EQ(std::memcmp(View.feedColor, defaults.feedColor, sizeof View.feedColor), 0);
}
