// The junction sketch drawn into an image: where the inlet lines, the ring and the apex fall.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstring>

#include "app/desktop/view/JunctionSketch.h"
#include "model/Base.h"
#include "tests/desktop_view/ViewTestUtil.h"

using viewtest::Pixel;
using viewtest::SameColour;

namespace {

class Sketch : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(static_cast<void*>(&base_), 0, sizeof base_);
    base_.type = BT_Junction;
    base_.baseShape = BS_RoofTop;
    image_ = QImage(348, 348, QImage::Format_RGB32);
    image_.fill(Qt::black);
  }
  bool Draw() { return DrawCompass(image_, base_, background_); }
  int Count(const QColor& c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (SameColour(Pixel(image_, x, y), c, 0)) ++n;
    return n;
  }
  BASE base_;
  QImage image_;
  QColor background_{240, 240, 240};
};

TEST_F(Sketch, OtherTypesHideThePicture) {
  for (int32_t type : {BT_DeadEnd, BT_Channel, BT_WireExport}) {
    base_.type = type;
    EXPECT_FALSE(Draw()) << type;
  }
  base_.type = BT_Junction;
  EXPECT_TRUE(Draw());
}

TEST_F(Sketch, RingMarksAndBackground) {
  ASSERT_TRUE(Draw());
  // R = 348/2 - 30 = 144: the ring crosses the horizontal through the centre at 174 +- 144.
  EXPECT_TRUE(viewtest::ColourNear(image_, 174 + 144, 174, Qt::black, 1, 0));
  EXPECT_TRUE(viewtest::ColourNear(image_, 174, 174 - 144, Qt::black, 1, 0));
  EXPECT_TRUE(SameColour(Pixel(image_, 174, 174), background_, 0));
  EXPECT_TRUE(SameColour(Pixel(image_, 2, 2), background_, 0));
  // The mark at 90 degrees runs from radius 139 to 149 on the vertical.
  EXPECT_TRUE(SameColour(Pixel(image_, 174, 174 - 147), Qt::black, 0));
  EXPECT_TRUE(SameColour(Pixel(image_, 174, 174 - 140), Qt::black, 0));
}

TEST_F(Sketch, InletAt90DegreesRunsOnTheVertical) {
  base_.channel[0].enabled = true;
  base_.channel[0].angle = 90.0;
  base_.straightPipe = true;
  base_.inletPct = 20.0;
  base_.outletPct = 10.0;
  ASSERT_TRUE(Draw());
  // The red inlet run from radius 144 down to 115.2, on the vertical through the centre.
  int redOnVertical = 0, redElsewhere = 0;
  for (int y = 0; y < 348; ++y)
    for (int x = 0; x < 348; ++x) {
      if (!SameColour(Pixel(image_, x, y), Qt::red, 0)) continue;
      if (std::abs(x - 174) <= 3 && y >= 174 - 144 - 3 && y <= 174 - 115 + 3)
        ++redOnVertical;
      else
        ++redElsewhere;
    }
  EXPECT_GT(redOnVertical, 20);
  EXPECT_EQ(redElsewhere, 0);
  // Green outlet run from 129.6 to 144 on +X; blue curve towards the centre between them.
  EXPECT_TRUE(SameColour(Pixel(image_, 174 + 137, 174), Qt::green, 0));
  EXPECT_EQ(Count(Qt::green, 0, 0, 347, 170), 0);
  EXPECT_GT(Count(Qt::blue, 0, 0, 347, 347), 100);
  // The curve's middle (t = 1/2): x = (129.6 + 0)/4, y = 115.2/4.
  EXPECT_TRUE(viewtest::ColourNear(image_, 174 + 32, 174 - 28, Qt::blue, 2, 0));
}

TEST_F(Sketch, ApexCircleOnlyForACone) {
  base_.apexPosition = 0.5;
  ASSERT_TRUE(Draw());
  EXPECT_EQ(Count(Qt::yellow, 0, 0, 347, 347), 0);
  base_.baseShape = BS_Cone;
  ASSERT_TRUE(Draw());
  EXPECT_TRUE(SameColour(Pixel(image_, 174 + 72, 174), Qt::yellow, 0));
  EXPECT_TRUE(SameColour(Pixel(image_, 174 + 72 + 12, 174), background_, 0));
}

}  // namespace
