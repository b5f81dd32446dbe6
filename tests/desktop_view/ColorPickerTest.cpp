// The colour picker: custom colours from and to the settings store, pure black, cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QTimer>

#include "app/desktop/view/ViewColor.h"
#include "app/desktop/view/ViewWidget.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "tests/support/TestSupport.h"

namespace {

class ColorPicker : public ::testing::Test {
 protected:
  // Points the settings store at the test's temporary folder before reg_Init, so custom colours
  // are read and written there.
  void SetUp() override {
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
    reg_Init();
  }
  void TearDown() override {
    div_SetAppFolder("");
    div_SetAppBaseName("");
  }
  // Answers the next colour dialog: picks `pick` and confirms, or cancels.
  void Answer(const QColor& pick, bool confirm) {
    // The zero-delay timer fires once the dialog's modal loop is running, so Answer must be called
    // before View_GetColor opens the dialog. It also sets custom colour 2 to (10, 20, 30) before
    // closing, to show what gets stored. A failed ASSERT only leaves the lambda.
    QTimer::singleShot(0, [pick, confirm] {
      auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      dialog->setCurrentColor(pick);
      QColorDialog::setCustomColor(2, QColor(10, 20, 30));
      if (confirm)
        dialog->accept();
      else
        dialog->reject();
    });
  }
  testsupport::TempDir tmp_;
};

TEST_F(ColorPicker, CustomColourLines) {
  QColor c;
  // 80 80 22 gives blue 0x80, green 0x80 and red 0x22.
  ASSERT_TRUE(View_ParseCustomColorLine("ColorA=808022", c));
  EXPECT_EQ(c, QColor(0x22, 0x80, 0x80));  // blue, green, red byte order
  EXPECT_EQ(View_CustomColorLine(0, c), "ColorA=808022");
  // Index 15 is the letter P. QColor(1, 2, 255) is written as blue FF, green 02, red 01.
  EXPECT_EQ(View_CustomColorLine(15, QColor(1, 2, 255)), "ColorP=FF0201");
  // Five digits, a missing "=" part and non-hex digits are each refused.
  EXPECT_FALSE(View_ParseCustomColorLine("ColorA=80802", c));
  EXPECT_FALSE(View_ParseCustomColorLine("ColorA", c));
  EXPECT_FALSE(View_ParseCustomColorLine("ColorA=GG0000", c));
}

TEST_F(ColorPicker, ConfirmedColourAndCustomColoursStored) {
  // Store slot 1 holds blue 00, green 00, red FF, so the dialog's custom colour 1 must come back
  // as pure red.
  reg_Set(regkey::CustomColor(1), "ColorB=0000FF");
  double r = 0.5, g = 0.5, b = 0.5;
  Answer(QColor(255, 128, 0), true);
  ASSERT_TRUE(View_GetColor(r, g, b));
  // Channels come back scaled to 0..1: 255 gives 1, and 128 gives 128/255.
  EXPECT_DOUBLE_EQ(r, 1.0);
  EXPECT_DOUBLE_EQ(g, 128 / 255.0);
  EXPECT_DOUBLE_EQ(b, 0.0);
  EXPECT_EQ(QColorDialog::customColor(1), QColor(255, 0, 0));  // read from the store
  // After a confirm the slots are written back, so (10, 20, 30) becomes 1E140A.
  EXPECT_EQ(reg_Get(regkey::CustomColor(2), ""), "ColorC=1E140A");
  EXPECT_EQ(reg_Get(regkey::CustomColor(0), ""), "ColorA=808022");
}

TEST_F(ColorPicker, PureBlackBecomesTheDarkestGrey) {
  double r = 0.5, g = 0.5, b = 0.5;
  Answer(QColor(0, 0, 0), true);
  ASSERT_TRUE(View_GetColor(r, g, b));
  // Black comes back as 1/255 in each channel rather than 0.
  EXPECT_DOUBLE_EQ(r, 1 / 255.0);
  EXPECT_DOUBLE_EQ(g, 1 / 255.0);
  EXPECT_DOUBLE_EQ(b, 1 / 255.0);
}

TEST_F(ColorPicker, CancelChangesNothing) {
  double r = 0.25, g = 0.5, b = 0.75;
  Answer(QColor(1, 2, 3), false);
  // Cancel returns false and leaves the three values as they were. Nothing is stored for slot 2,
  // although the dialog's custom colour was set.
  EXPECT_FALSE(View_GetColor(r, g, b));
  EXPECT_EQ(r, 0.25);
  EXPECT_EQ(g, 0.5);
  EXPECT_EQ(b, 0.75);
  EXPECT_EQ(reg_Get(regkey::CustomColor(2), "none"), "none");
}

}  // namespace
