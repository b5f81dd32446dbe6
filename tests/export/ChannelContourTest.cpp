#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "cam/Cnc.h"
#include "core/RecorderFrontEnd.h"
#include "export/Wire.h"
#include "model/PrebenchModel.h"

namespace {

// A small plain-channel prebench with one channel from 180 degrees to the outlet: its
// channel floor reaches the block's underside, so the level z = 1 crosses the channels.
std::unique_ptr<CPrebenchModel> ChannelModel(int32_t type = BT_Channel) {
  auto model = std::make_unique<CPrebenchModel>();
  b_NewBase(model->base);
  model->base.type = type;
  model->base.baseShape = BS_RoofTop;
  model->base.radius = 200;
  model->base.outletDiameter = 150;
  model->base.channel[3].enabled = true;
  PREBENCH_INPUT in = model->SetData(true);
  EXPECT_EQ(model->InputChanged(&in), MODEL_REBUILD::Rebuilt);
  return model;
}

bool SameParms(const Cnc& a, const Cnc& b) { return std::memcmp(&a, &b, sizeof(PARM)) == 0; }

TEST(ChannelContourJobs, ClosedContourAtLevelOneAndParametersRestored) {
  RecorderFrontEnd rec;
  auto model = ChannelModel();
  const auto before = std::make_unique<Cnc>(cnc);
  std::vector<DCRV3> contour;
  ASSERT_FALSE(ch_ChannelContour(model->base, cnc, 10.0, contour));
  EXPECT_TRUE(SameParms(cnc, *before));
  EXPECT_EQ(model->base.channelOffset, 10.0);
  EXPECT_TRUE(rec.boxes.empty());
  ASSERT_GT(contour.size(), 20u);
  EXPECT_EQ(contour.front().flag, CRV_SUBCRV);
  const double firstX = contour.front().x, firstY = contour.front().y;
  const double lastX = contour.back().x, lastY = contour.back().y;
  EXPECT_EQ(firstX, lastX);
  EXPECT_EQ(firstY, lastY);
  const double R = model->base.radius;
  int onRim = 0;
  for (size_t i = 0; i < contour.size(); ++i) {
    const DCRV3& p = contour[i];
    EXPECT_EQ(p.z, 1.0);
    if (i > 0) {
      EXPECT_EQ(p.flag, 0);
    }
    const double rho = std::hypot(p.x, p.y);
    EXPECT_LE(rho, R + 1e-6);
    onRim += std::fabs(rho - R) < 1e-6;
  }
  // Bridges along the rim join the two sides of the channel at both ends.
  EXPECT_GE(onRim, 4);
  // The two sides run along the channel: the contour passes the centre on both sides of
  // the axis, one offset plus the channel's half width away from it.
  double above = HUGE_VAL, below = HUGE_VAL;
  for (const DCRV3& p : contour) {
    if (std::fabs(p.x) > 10) continue;
    if (p.y > 0) above = std::min(above, p.y);
    if (p.y < 0) below = std::min(below, -p.y);
  }
  EXPECT_LT(above, 100.0);
  EXPECT_LT(below, 100.0);
  EXPECT_NEAR(above, below, 1.0);
}

TEST(ChannelContourJobs, OffsetMustBePositive) {
  RecorderFrontEnd rec;
  auto model = ChannelModel();
  model->base.channelOffset = 7.5;
  const auto before = std::make_unique<Cnc>(cnc);
  std::vector<DCRV3> contour{DCRV3{1, 2, 3, 0}};
  for (double offset : {0.0, -3.0}) {
    EXPECT_TRUE(ch_ChannelContour(model->base, cnc, offset, contour));
  }
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].text, "Channel offset must be bigger than 0");
  EXPECT_EQ(rec.boxes[0].buttons, MsgButtons::Ok);
  EXPECT_NE(rec.boxes[0].caption, "Error Message");  // a plain message
  EXPECT_EQ(model->base.channelOffset, 7.5);
  ASSERT_EQ(contour.size(), 1u);
  EXPECT_TRUE(SameParms(cnc, *before));
}

// A junction's channel floors stay well above z = 1 (and a channel prebench's ground lies at
// z = 0 beside its channels, so there every offset reaches the level): whatever the offset,
// the path never crosses the level, no point is left and the count check fails.
TEST(ChannelContourJobs, LevelNeverCrossedIsAnError) {
  RecorderFrontEnd rec;
  auto model = ChannelModel(BT_Junction);
  const auto before = std::make_unique<Cnc>(cnc);
  std::vector<DCRV3> contour{DCRV3{1, 2, 3, 0}};
  EXPECT_TRUE(ch_ChannelContour(model->base, cnc, 10.0, contour));
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].text, "Error calculating channel contour");
  EXPECT_EQ(rec.boxes[0].caption, "Error Message");
  ASSERT_EQ(contour.size(), 1u);  // the previous contour stays
  EXPECT_TRUE(SameParms(cnc, *before));
}

}  // namespace
