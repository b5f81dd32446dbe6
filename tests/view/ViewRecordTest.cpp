// The view record as a file image: offsets and defaults read from the raw bytes, the load
// acceptance rules and the byte-identical round trip.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Units.h"
#include "tests/support/Packed.h"
#include "tests/support/TestSupport.h"
#include "view/View.h"

using testsupport::Val;

namespace {

// Copies the record's raw bytes, the same image View_Save writes and the round-trip test compares.
std::vector<unsigned char> Image(const VIEW& v) {
  std::vector<unsigned char> bytes(sizeof v);
  std::memcpy(bytes.data(), &v, sizeof v);
  return bytes;
}

// Reads a value at a byte offset through memcpy, which works at unaligned offsets such as 255
// where a pointer cast would not.
template <typename T>
T At(const VIEW& v, size_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&v) + offset, sizeof value);
  return value;
}

// Points the app folder at a temporary directory so the view file lands there, and saves the
// global View so that loads in one test do not leak into the next.
class ViewFile : public ::testing::Test {
 protected:
  void SetUp() override {
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
    saved_ = View;
  }
  void TearDown() override {
    View = saved_;
    div_SetAppFolder("");
    div_SetAppBaseName("");
  }
  std::string File() const { return tmp_.File("vornbase.INF"); }
  // A valid file image with a recognisable camera.
  std::vector<unsigned char> ValidImage() {
    VIEW v;
    // Filling with 0x5A before the defaults gives bytes without a default a recognisable value,
    // while eye[0] = 123 and windowWidth = 1234 tell a loaded file from the defaults.
    std::memset(&v, 0x5A, sizeof v);
    View_SetDefaults(v);
    v.eye[0] = 123.0;
    v.windowWidth = 1234;
    return Image(v);
  }
  testsupport::TempDir tmp_;
  VIEW saved_{};
};

// These offsets fix the file layout; moving any field or changing the total of 3268 bytes would
// make existing files unreadable.
TEST(ViewRecord, OffsetsOfTheNamedFields) {
  struct Field {
    size_t offset, expected;
  };
  const Field table[] = {
      {offsetof(VIEW, fileVersion), 5},
      {offsetof(VIEW, glVersion), 89},
      {offsetof(VIEW, gluVersion), 169},
      {offsetof(VIEW, pixelFormat), 249},
      {offsetof(VIEW, paintEnabled), 253},
      {offsetof(VIEW, windowState), 254},
      {offsetof(VIEW, windowWidth), 255},
      {offsetof(VIEW, windowTop), 267},
      {offsetof(VIEW, showPathPoints), 275},
      {offsetof(VIEW, windowing), 280},
      {offsetof(VIEW, showGrid), 283},
      {offsetof(VIEW, gridMajor), 284},
      {offsetof(VIEW, gridMinor), 292},
      {offsetof(VIEW, redrawPending), 304},
      {offsetof(VIEW, perspective), 307},
      {offsetof(VIEW, painting), 309},
      {offsetof(VIEW, lastAxis), 311},
      {offsetof(VIEW, mouseNow), 315},
      {offsetof(VIEW, mouseLast), 339},
      {offsetof(VIEW, viewDir), 363},
      {offsetof(VIEW, lastMouseX), 459},
      {offsetof(VIEW, lastMouseY), 463},
      {offsetof(VIEW, winBox), 467},
      {offsetof(VIEW, markerColor), 546},
      {offsetof(VIEW, pointColor), 570},
      {offsetof(VIEW, selectColor), 618},
      {offsetof(VIEW, gridColor), 842},
      {offsetof(VIEW, center), 899},
      {offsetof(VIEW, up), 923},
      {offsetof(VIEW, fovy), 947},
      {offsetof(VIEW, zNear), 955},
      {offsetof(VIEW, zFar), 963},
      {offsetof(VIEW, viewport), 971},
      {offsetof(VIEW, modelview), 987},
      {offsetof(VIEW, shortcutB), 1256},
      {offsetof(VIEW, wheelDirection), 1257},
      {offsetof(VIEW, shadeModel), 1261},
      {offsetof(VIEW, rapidColor), 1302},
      {offsetof(VIEW, feedColor), 1326},
      {offsetof(VIEW, blockColor), 1352},
      {offsetof(VIEW, reservedColor), 1386},
      {offsetof(VIEW, zoomStep), 1421},
      {offsetof(VIEW, channelColor), 1429},
      {offsetof(VIEW, reserved2229), 2229},
  };
  for (const Field& f : table) EXPECT_EQ(f.offset, f.expected);
  EXPECT_EQ(sizeof(VIEW), 3268u);
}

TEST(ViewRecord, DefaultsByOffset) {
  VIEW v;
  // 0xEE marks every byte, so any byte View_SetDefaults writes stands out from the ones it leaves.
  std::memset(&v, 0xEE, sizeof v);
  View_SetDefaults(v);
  EXPECT_STREQ(v.fileId, "INFO");
  EXPECT_STREQ(v.fileVersion, VIEW_FILE_VERSION);
  const std::string line(v.fileVersion);
  EXPECT_EQ(line.front(), '\n');
  EXPECT_EQ(line.back(), '\n');
  // The version text lies in the 80 bytes from offset 5, framed by newlines and kept under 80
  // characters so its terminator fits.
  EXPECT_NE(line.find("View INFO-file Version 10.0\n"), std::string::npos);
  EXPECT_LT(line.size(), 80u);

  struct Int {
    size_t offset;
    int32_t value;
  };
  // Offsets 255–267 are the window width, height, left and top; 1257 is the wheel direction and
  // 1261 the shade model.
  for (const Int& f : {Int{85, 2}, Int{255, 800}, Int{259, 600}, Int{263, 10}, Int{267, 10},
                       Int{271, 4}, Int{1257, -1}, Int{1261, 0x1D00}})
    EXPECT_EQ(At<int32_t>(v, f.offset), f.value) << "offset " << f.offset;

  struct Byte {
    size_t offset;
    uint8_t value;
  };
  for (const Byte& f :
       {Byte{254, 0},  Byte{275, 0},  Byte{276, 0},  Byte{277, 0},  Byte{278, 0},  Byte{279, 0},
        Byte{280, 0},  Byte{281, 0},  Byte{282, 0},  Byte{283, 0},  Byte{305, 1},  Byte{307, 1},
        Byte{310, 1},  Byte{483, 1},  Byte{484, 1},  Byte{485, 0},  Byte{486, 1},  Byte{487, 1},
        Byte{488, 0},  Byte{874, 1},  Byte{1254, 1}, Byte{1255, 1}, Byte{1256, 0}, Byte{1265, 1},
        Byte{1266, 0}, Byte{1267, 0}, Byte{1268, 0}, Byte{1269, 1}, Byte{1350, 0}, Byte{1351, 1},
        Byte{1384, 1}, Byte{1418, 1}, Byte{1419, 1}, Byte{1420, 0}})
    EXPECT_EQ(At<uint8_t>(v, f.offset), f.value) << "offset " << f.offset;
  // Bytes without a default keep what they held.
  for (size_t offset : {249u, 253u, 304u, 306u, 308u, 309u, 311u, 387u, 459u, 489u, 1243u, 1252u,
                        1385u, 1421u, 2229u, 3267u})
    EXPECT_EQ(At<uint8_t>(v, offset), 0xEE) << "offset " << offset;

  EXPECT_EQ(At<float>(v, 300), 100.0f);
  struct Dbl {
    size_t offset;
    double value;
  };
  // Among these: 883 is eye y at −1000 with the rest of the eye and the centre at 0, 923–939 is up
  // (0,0,1), then fovy 5, zNear −100, zFar 100.
  std::vector<Dbl> doubles = {{284, 100.0},
                              {292, 20.0},
                              {363, 0.0},
                              {371, 1.0},
                              {379, 0.0},
                              {875, 0.0},
                              {883, -1000},
                              {891, 0.0},
                              {899, 0.0},
                              {907, 0.0},
                              {915, 0.0},
                              {923, 0.0},
                              {931, 0.0},
                              {939, 1.0},
                              {947, 5.0},
                              {955, -100.},
                              {963, 100.},
                              {490, 49 / 255.0},
                              {498, 191 / 255.0},
                              {506, 67 / 255.0},
                              {514, 1.0},
                              {546, 1.0},
                              {554, 1.0},
                              {562, 1.0},
                              {570, 0.0},
                              {578, 0.0},
                              {586, 0.0},
                              {618, 1.0},
                              {626, 0.0},
                              {634, 0.0},
                              {842, 1.0},
                              {850, 1.0},
                              {858, 1.0},
                              {866, 0.2},
                              {1302, 1.0},
                              {1310, 0.0},
                              {1318, 0.0},
                              {1326, 0.0},
                              {1334, 0.0},
                              {1342, 0.0},
                              {1352, 0.5},
                              {1360, 1.0},
                              {1368, 0.5},
                              {1376, 0.3},
                              {1386, 196 / 255.0},
                              {1394, 169 / 255.0},
                              {1402, 132 / 255.0},
                              {1410, 0.85},
                              // The reserved doubles of the two colour tables.
                              {522, 0.0},
                              {530, 0.0},
                              {538, 0.0},
                              {594, 0.9},
                              {602, 0.9},
                              {610, 0.9},
                              {642, 1.0},
                              {698, 0.5},
                              {706, 1.0},
                              {714, 0.5},
                              {722, 1.0},
                              {730, 1.0},
                              {738, 0.3},
                              {746, 1.0},
                              {754, 0.5},
                              {762, 0.5},
                              {770, 0.3},
                              {778, 1.0},
                              {786, 1.0},
                              {794, 1.0},
                              {802, 0.3},
                              {810, 1.0},
                              {818, 1.0},
                              {826, 0.5},
                              {834, 0.4},
                              {1270, 1.0},
                              {1278, 1.0},
                              {1286, 1.0},
                              {1294, 0.2}};
  // Six more doubles, at 650 through 690, are zero.
  for (size_t o = 650; o <= 690; o += 8) doubles.push_back({o, 0.0});
  // The ten channel slots start at 1429 and are 80 bytes apart, ending at 2229. In each, the first
  // four doubles are the colour: red falls from 1.0 by 0.1 per slot, with green 0.5, blue 0.25 and
  // alpha 1.
  for (int i = 0; i < 10; ++i) {
    const size_t slot = 1429 + 80 * i;
    doubles.push_back({slot, 1.0 - i / 10.0});
    doubles.push_back({slot + 8, 0.5});
    doubles.push_back({slot + 16, 0.25});
    doubles.push_back({slot + 24, 1.0});
  }
  for (const Dbl& f : doubles) EXPECT_DOUBLE_EQ(At<double>(v, f.offset), f.value) << f.offset;
  // The channel slots' own reserved bytes are not colours: untouched.
  EXPECT_EQ(At<uint8_t>(v, 1429 + 32), 0xEE);
}

// 0x33 everywhere else lets the test show that View_DefaultColors writes only the colour tables,
// blockColor and the first 32 bytes of each channel slot.
TEST(ViewRecord, DefaultColorsTouchOnlyTheColours) {
  VIEW v;
  std::memset(&v, 0x33, sizeof v);
  View_DefaultColors(v);
  const auto bytes = Image(v);
  // Colour table A, table B, blockColor and the four doubles of each channel slot.
  auto isColour = [](size_t o) {
    if (o >= 490 && o < 874) return true;
    if (o >= 1270 && o < 1350) return true;
    if (o >= 1352 && o < 1384) return true;
    if (o >= 1429 && o < 2229) return (o - 1429) % 80 < 32;
    return false;
  };
  for (size_t o = 0; o < bytes.size(); ++o) {
    if (!isColour(o)) {
      ASSERT_EQ(bytes[o], 0x33) << "offset " << o;
    }
  }
}

TEST(ViewRecord, GlobalStartsWithDefaultsAndHoldsTheChannelColours) {
  EXPECT_EQ(Val(View.windowWidth), 800);
  EXPECT_EQ(theme_ChannelColors(), View.channelColor);
  EXPECT_DOUBLE_EQ(theme_ChannelColors()[3].r, 0.7);
  CHANNEL_COLOR own[THEME_CHANNEL_SLOTS];
  theme_SetChannelColorSlots(own);
  EXPECT_EQ(theme_ChannelColors(), own);
  theme_SetChannelColorSlots(nullptr);
  EXPECT_EQ(theme_ChannelColors(), View.channelColor);
}

// View_Load returns true when it had to fall back to defaults; a missing file does so, while
// pixelFormat, which has no default, keeps its 7.
TEST_F(ViewFile, NameAndMissingFileGiveDefaults) {
  EXPECT_EQ(View_FileName(), File());
  std::memset(&View, 0, sizeof View);
  View.pixelFormat = 7;
  EXPECT_TRUE(View_Load(File()));
  EXPECT_EQ(Val(View.windowWidth), 800);
  EXPECT_EQ(Val(View.windowHeight), 600);
  EXPECT_EQ(Val(View.windowLeft), 10);
  EXPECT_EQ(Val(View.windowTop), 10);
  EXPECT_DOUBLE_EQ(Val(View.backgroundColor[1]), 191 / 255.0);
  EXPECT_EQ(Val(View.showGrid), 0);
  EXPECT_EQ(Val(View.renderMode), 4);
  EXPECT_EQ(Val(View.wheelDirection), -1);
  EXPECT_EQ(Val(View.shortcutB), 0);
  EXPECT_EQ(Val(View.pixelFormat), 7);  // no default: kept
}

// Both load and save return false on success, and saving the loaded record gives back exactly the
// bytes that were read.
TEST_F(ViewFile, RoundTripIsByteIdentical) {
  const auto image = ValidImage();
  testsupport::WriteBytes(File(), image);
  ASSERT_FALSE(View_Load(File()));
  EXPECT_DOUBLE_EQ(Val(View.eye[0]), 123.0);
  EXPECT_EQ(Val(View.windowWidth), 1234);
  const std::string copy = tmp_.File("copy.THEME");
  ASSERT_FALSE(View_Save(copy));
  EXPECT_EQ(testsupport::ReadBytes(copy), image);
}

TEST_F(ViewFile, AcceptanceRules) {
  struct Case {
    const char* what;
    void (*edit)(std::vector<unsigned char>&);
    bool accepted;
  };
  // Each case edits a valid image; a rejected file must leave the defaults (eye[0] 0, width 800),
  // and an accepted one must leave the file's values (123, 1234).
  const Case cases[] = {
      {"valid", [](std::vector<unsigned char>&) {}, true},
      {"identification in other case",
       [](std::vector<unsigned char>& b) {
         std::memcpy(b.data(), "iNfO", 4);
         // Upper-cases the version text up to its terminator, showing that both the id and the
         // version line are compared without regard to case.
         for (size_t i = 5; i < 85 && b[i]; ++i)
           b[i] = static_cast<unsigned char>(std::toupper(b[i]));
       },
       true},
      {"3267 bytes", [](std::vector<unsigned char>& b) { b.pop_back(); }, false},
      {"empty", [](std::vector<unsigned char>& b) { b.clear(); }, false},
      {"other id", [](std::vector<unsigned char>& b) { b[0] = 'X'; }, false},
      {"longer id", [](std::vector<unsigned char>& b) { b[4] = 'S'; }, false},
      {"other version line", [](std::vector<unsigned char>& b) { b[10] = '#'; }, false},
      {"NaN eye",
       [](std::vector<unsigned char>& b) {
         const double nan = std::numeric_limits<double>::quiet_NaN();
         // Offset 875 + 16 is eye[2]; a NaN in the eye or in up rejects the file, while a NaN fovy
         // gets through.
         std::memcpy(b.data() + 875 + 16, &nan, 8);
       },
       false},
      {"NaN up",
       [](std::vector<unsigned char>& b) {
         const double nan = std::numeric_limits<double>::quiet_NaN();
         std::memcpy(b.data() + 923, &nan, 8);
       },
       false},
      {"NaN fovy is not checked",
       [](std::vector<unsigned char>& b) {
         const double nan = std::numeric_limits<double>::quiet_NaN();
         std::memcpy(b.data() + 947, &nan, 8);
       },
       true},
  };
  for (const Case& c : cases) {
    auto bytes = ValidImage();
    c.edit(bytes);
    testsupport::WriteBytes(File(), bytes);
    const bool defaults = View_Load(File());
    EXPECT_EQ(!defaults, c.accepted) << c.what;
    EXPECT_DOUBLE_EQ(Val(View.eye[0]), c.accepted ? 123.0 : 0.0) << c.what;
    EXPECT_EQ(Val(View.windowWidth), c.accepted ? 1234 : 800) << c.what;
  }
}

// Bytes 276 and 279 are the rotating and wheelZooming flags: a valid file keeps them as saved, but
// falling back to defaults clears them.
TEST_F(ViewFile, ValidLoadKeepsDragFlagsDefaultsResetThem) {
  auto bytes = ValidImage();
  bytes[276] = 1;  // rotating
  bytes[279] = 1;  // wheelZooming
  testsupport::WriteBytes(File(), bytes);
  ASSERT_FALSE(View_Load(File()));
  EXPECT_EQ(Val(View.rotating), 1);
  EXPECT_EQ(Val(View.wheelZooming), 1);
  bytes[0] = 'X';
  testsupport::WriteBytes(File(), bytes);
  ASSERT_TRUE(View_Load(File()));
  EXPECT_EQ(Val(View.rotating), 0);
  EXPECT_EQ(Val(View.wheelZooming), 0);
}

TEST_F(ViewFile, StartStateFixesTheWheelDirection) {
  // Only −1 survives as a wheel direction; every other stored value, including 0, becomes 1.
  for (const auto& [stored, expected] :
       std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {5, 1}, {-7, 1}, {-1, -1}, {1, 1}}) {
    View.wheelDirection = stored;
    View.paintEnabled = 1;
    View_StartState(View);
    EXPECT_EQ(Val(View.wheelDirection), expected) << stored;
    // Besides fixing the wheel direction, the start state clears paintEnabled, sets byte 484 and
    // clears byte 1385.
    EXPECT_EQ(Val(View.paintEnabled), 0);
    EXPECT_EQ(At<uint8_t>(View, 484), 1);
    EXPECT_EQ(At<uint8_t>(View, 1385), 0);
  }
}

// A save into a missing folder and a save to an empty path both report failure (true) and leave
// the existing file unchanged.
TEST_F(ViewFile, SaveFailureLeavesTheOldFile) {
  const auto image = ValidImage();
  testsupport::WriteBytes(File(), image);
  EXPECT_TRUE(View_Save(tmp_.File("no-such-folder/x.INF")));
  EXPECT_TRUE(View_Save(""));
  EXPECT_EQ(testsupport::ReadBytes(File()), image);
}

}  // namespace
