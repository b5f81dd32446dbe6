/*
 * Pins the BASE project record: its packed byte layout, the values that ch_Default and b_NewBase
 * fill in, channel colours taken from the theme, and saving and loading whole records as files of
 * exactly sizeof(BASE) bytes. Save and load return false on success and true on failure, and a
 * failed load leaves the target record byte for byte as it was. The twelve mesh pointer slots are
 * written as zero bytes and read back as null, whatever the file holds. The ProjectFile fixture
 * sets the app folder and base name to a temporary directory for the file tests and clears them
 * afterwards. base_Fields maps field names to offsets for text get and set.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "core/Units.h"
#include "model/Base.h"
#include "model/BaseFields.h"
#include "tests/support/FileLimit.h"
#include "tests/support/Packed.h"
#include "tests/support/TestSupport.h"
#include "view/ThemeColors.h"

namespace {

// The file format, field by field.
static_assert(offsetof(BASE, version) == 0);
// The offsets leave no padding: an 8-byte field at 26 right after the byte at 25, for example. So
// the file layout is the record's raw memory.
static_assert(offsetof(BASE, type) == 4);
static_assert(offsetof(BASE, inletPct) == 8);
static_assert(offsetof(BASE, outletPct) == 16);
static_assert(offsetof(BASE, straightPipe) == 24);
static_assert(offsetof(BASE, constDiameter) == 25);
static_assert(offsetof(BASE, outletDiameter) == 26);
static_assert(offsetof(BASE, blend) == 34);
static_assert(offsetof(BASE, millPerimeter) == 35);
static_assert(offsetof(BASE, reserved1) == 36);
static_assert(offsetof(BASE, deadEndDiameter) == 44);
static_assert(offsetof(BASE, channelOffset) == 52);
static_assert(offsetof(BASE, radius) == 60);
static_assert(offsetof(BASE, apexByAngle) == 68);
static_assert(offsetof(BASE, apexAngle) == 69);
static_assert(offsetof(BASE, apexHeight) == 77);
static_assert(offsetof(BASE, reserved2) == 85);
static_assert(offsetof(BASE, apexPosition) == 93);
static_assert(offsetof(BASE, channelType) == 101);
static_assert(offsetof(BASE, baseShape) == 105);
static_assert(offsetof(BASE, channelHeight) == 109);
static_assert(offsetof(BASE, sectionWidth) == 117);
static_assert(offsetof(BASE, draftAngle) == 125);
static_assert(offsetof(BASE, height) == 133);
static_assert(offsetof(BASE, blockThickness) == 141);
static_assert(offsetof(BASE, clearanceHeight) == 149);
static_assert(offsetof(BASE, surface) == 157);
static_assert(offsetof(BASE, cylinder) == 165);
static_assert(offsetof(BASE, color) == 173);
// Ten CHANNEL blocks of 10049 bytes start here: 189 + 10*10049 = 100679, where min begins.
static_assert(offsetof(BASE, channel) == 189);
static_assert(offsetof(BASE, min) == 100679);
static_assert(offsetof(BASE, max) == 100703);
static_assert(offsetof(BASE, scallops) == 100727);
static_assert(offsetof(BASE, customScallops) == 100728);
static_assert(offsetof(BASE, scallopU) == 100729);
static_assert(offsetof(BASE, scallopV) == 100737);
// The trailing reserved area runs to the end: 110727 - 100745 = 9982 bytes, so reserved[9981] is
// its last byte.
static_assert(offsetof(BASE, reserved) == 100745);
static_assert(sizeof(BASE) == 110727);
static_assert(offsetof(CHANNEL, diameter) == 0);
static_assert(offsetof(CHANNEL, angle) == 8);
static_assert(offsetof(CHANNEL, drop) == 16);
static_assert(offsetof(CHANNEL, enabled) == 24);
static_assert(offsetof(CHANNEL, color) == 25);
static_assert(offsetof(CHANNEL, mesh) == 41);
// CHANNEL's reserved area is 10049 - 49 = 10000 bytes, ending at reserved[9999].
static_assert(offsetof(CHANNEL, reserved) == 49);
static_assert(sizeof(CHANNEL) == 10049);

// Byte offsets of the twelve pointer slots in the file.
std::vector<size_t> PointerSlots() {
  // surface and cylinder, then each channel's mesh field at channel base + 41. That makes 2 + 10 =
  // 12 slots, each 8 bytes wide.
  std::vector<size_t> slots = {157, 165};
  for (int i = 0; i < BASE_CHANNELS; ++i) slots.push_back(189 + 10049 * i + 41);
  return slots;
}

std::vector<unsigned char> Image(const BASE& b) {
  // A raw byte copy, so records can be compared byte for byte, reserved areas included.
  std::vector<unsigned char> v(sizeof b);
  std::memcpy(v.data(), &b, sizeof b);
  return v;
}

std::unique_ptr<BASE> NewRecord() { return std::make_unique<BASE>(); }

class ProjectFile : public ::testing::Test {
 protected:
  // Points the app folder at the temporary directory so that default files land there; TearDown
  // clears both settings so later tests do not inherit them.
  void SetUp() override {
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
  }
  void TearDown() override {
    div_SetAppFolder("");
    div_SetAppBaseName("");
  }
  testsupport::TempDir tmp_;
};

TEST(BaseDefaults, BuiltInToolAndTheme) {
  auto b = NewRecord();
  ch_Default(*b);
  // The version written into new records; a load accepts only 207.
  EXPECT_EQ(testsupport::Val(b->version), 207);
  EXPECT_EQ(testsupport::Val(b->type), BT_Junction);
  EXPECT_EQ(testsupport::Val(b->inletPct), 15.0);
  EXPECT_EQ(testsupport::Val(b->outletPct), 15.0);
  EXPECT_FALSE(b->straightPipe);
  EXPECT_FALSE(b->constDiameter);
  EXPECT_EQ(testsupport::Val(b->outletDiameter), 254.0);
  EXPECT_TRUE(b->blend);
  EXPECT_TRUE(b->millPerimeter);
  EXPECT_EQ(testsupport::Val(b->deadEndDiameter), 254.0);
  EXPECT_EQ(testsupport::Val(b->channelOffset), 5.08);
  EXPECT_EQ(testsupport::Val(b->radius), 508.0);
  EXPECT_FALSE(b->apexByAngle);
  EXPECT_EQ(testsupport::Val(b->apexAngle), 11.3);
  EXPECT_EQ(testsupport::Val(b->apexHeight), 101.6);
  EXPECT_EQ(testsupport::Val(b->reserved2), 1016.0);
  EXPECT_EQ(testsupport::Val(b->apexPosition), 0.0);
  EXPECT_EQ(testsupport::Val(b->channelType), CT_Full);
  EXPECT_EQ(testsupport::Val(b->baseShape), BS_Cone);
  EXPECT_EQ(testsupport::Val(b->draftAngle), 5.0);
  EXPECT_EQ(testsupport::Val(b->height), 25.4);
  EXPECT_EQ(testsupport::Val(b->blockThickness), 254.0);
  EXPECT_EQ(testsupport::Val(b->clearanceHeight), 25.4);
  // The scallop defaults are 0.7 and 0.35 of the default block thickness of 254. The tool-source
  // test below keeps the same ratios: 100 gives 70 and 35.
  EXPECT_DOUBLE_EQ(testsupport::Val(b->scallopU), 177.8);
  EXPECT_DOUBLE_EQ(testsupport::Val(b->scallopV), 88.9);
  EXPECT_TRUE(b->scallops);
  EXPECT_FALSE(b->customScallops);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(testsupport::Val(b->color[k]), 1.0f);
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    const CHANNEL& ch = b->channel[i];
    // Channel angles step by 30 from 90, so channel 9 sits at 360.
    EXPECT_EQ(testsupport::Val(ch.angle), 90.0 + 30.0 * i);
    EXPECT_EQ(testsupport::Val(ch.diameter), 101.6);
    EXPECT_EQ(testsupport::Val(ch.drop), 50.8);
    EXPECT_FALSE(ch.enabled);
    // Channel i's red component is 1 - i/10, for example 0.9 for channel 1, which field_Get shows
    // below.
    EXPECT_FLOAT_EQ(testsupport::Val(ch.color[0]), 1.0f - i / 10.0f) << i;
    EXPECT_FLOAT_EQ(testsupport::Val(ch.color[1]), 0.5f);
    EXPECT_FLOAT_EQ(testsupport::Val(ch.color[2]), 0.25f);
    EXPECT_FLOAT_EQ(testsupport::Val(ch.color[3]), 1.0f);
    EXPECT_EQ(testsupport::Val(ch.mesh), nullptr);
  }
  EXPECT_EQ(testsupport::Val(b->channel[9].angle), 360.0);
}

TEST(BaseDefaults, LeavesCacheAndReservedAreas) {
  auto b = NewRecord();
  // b_NewBase must leave the bounding-box cache and every reserved byte as they were.
  b->min = CVec3(1, 2, 3);
  b->max = CVec3(4, 5, 6);
  b->reserved[0] = 7;
  b->channel[3].reserved[9999] = 8;
  b_NewBase(*b);
  EXPECT_EQ(testsupport::Val(b->min.y), 2.0);
  EXPECT_EQ(testsupport::Val(b->max.z), 6.0);
  EXPECT_EQ(testsupport::Val(b->reserved[0]), 7);
  EXPECT_EQ(testsupport::Val(b->channel[3].reserved[9999]), 8);
}

TEST(BaseDefaults, FollowTheActiveToolAndTheme) {
  // The tool source supplies the block thickness, and the scallop sizes follow from it. It is
  // reset right after ch_Default, and the edited theme slot is restored, so later tests see the
  // built-in values.
  b_SetToolSource([] { return BASE_TOOLDIMS{100.0, 5.0}; });
  // The theme table is edited through this pointer, so the old slot 4 is saved first.
  CHANNEL_COLOR* theme = theme_ChannelColors();
  const CHANNEL_COLOR saved = theme[4];
  theme[4].r = 0.0;
  theme[4].a = 0.5;
  auto b = NewRecord();
  ch_Default(*b);
  b_SetToolSource(nullptr);
  theme[4] = saved;
  EXPECT_EQ(testsupport::Val(b->blockThickness), 100.0);
  EXPECT_EQ(testsupport::Val(b->scallopU), 70.0);
  EXPECT_EQ(testsupport::Val(b->scallopV), 35.0);
  EXPECT_EQ(testsupport::Val(b->channel[4].color[0]), 0.0f);
  EXPECT_EQ(testsupport::Val(b->channel[4].color[3]), 0.5f);
}

TEST(BaseColors, SetColorsCopiesRgbAndKeepsAlpha) {
  CHANNEL_COLOR own[THEME_CHANNEL_SLOTS] = {};
  // The theme alpha here is 0, which must not reach the channels.
  for (int i = 0; i < THEME_CHANNEL_SLOTS; ++i) own[i] = {0.1 * i, 0.2, 0.3, 0.0, {}};
  auto b = NewRecord();
  ch_Default(*b);
  b->channel[2].color[3] = 0.75f;
  theme_SetChannelColorSlots(own);
  // Only r, g and b are copied: channel 2 keeps its alpha of 0.75, and channel 0 keeps its default
  // alpha of 1.
  ch_SetColors(*b);
  theme_SetChannelColorSlots(nullptr);
  for (int i = 0; i < BASE_CHANNELS; ++i) {
    EXPECT_FLOAT_EQ(testsupport::Val(b->channel[i].color[0]), static_cast<float>(0.1 * i));
    EXPECT_FLOAT_EQ(testsupport::Val(b->channel[i].color[1]), 0.2f);
    EXPECT_FLOAT_EQ(testsupport::Val(b->channel[i].color[2]), 0.3f);
  }
  EXPECT_EQ(testsupport::Val(b->channel[2].color[3]), 0.75f);
  EXPECT_EQ(testsupport::Val(b->channel[0].color[3]), 1.0f);
}

TEST(BaseColors, PackingTruncatesEachComponent) {
  // Each component is scaled by 255 and truncated: 0.5 gives 127.5, which becomes 0x7F, and 0.25
  // gives 63.75, which becomes 0x3F. Red goes in the low byte and blue in the high byte.
  EXPECT_EQ(ch_PackColor(0.5f, 0.25f, 1.0f), 0xFF3F7Fu);
  EXPECT_EQ(ch_PackColor(1.0f, 1.0f, 1.0f), 0xFFFFFFu);
  // 0.999 * 255 = 254.745, which truncates to 0xFE.
  EXPECT_EQ(ch_PackColor(0.0f, 0.999f, 0.0f), 0x00FE00u);
  auto b = NewRecord();
  ch_Default(*b);
  // Channel 0's default colour (1, 0.5, 0.25) packs as 0xFF, 0x7F and 0x3F, from low byte to high.
  EXPECT_EQ(ch_PackColor(b->channel[0]), 0x3F7FFFu);
}

TEST(BaseColors, PickerCancelStillTakesTheThemeColour) {
  CHANNEL_COLOR own[THEME_CHANNEL_SLOTS] = {};
  theme_DefaultChannelColors(own);
  theme_SetChannelColorSlots(own);
  own[1] = {0.5, 0.25, 1.0, 1.0, {}};
  auto b = NewRecord();
  ch_Default(*b);
  b->channel[1].color[0] = 0.0f;  // as if loaded from a project file
  // The picker returns false, yet ch_Color still copies theme slot 1 (0.5, 0.25, 1.0) into the
  // channel and returns it packed.
  EXPECT_EQ(ch_Color(1, *b, [](double&, double&, double&) { return false; }), 0xFF3F7Fu);
  EXPECT_EQ(testsupport::Val(b->channel[1].color[0]), 0.5f);
  // An accepted pick writes the chosen colour both into the theme slot and into the channel.
  const uint32_t packed = ch_Color(1, *b, [](double& r, double& g, double& bl) {
    r = 1.0;
    g = 0.0;
    bl = 0.0;
    return true;
  });
  theme_SetChannelColorSlots(nullptr);
  EXPECT_EQ(packed, 0x0000FFu);
  EXPECT_EQ(testsupport::Val(own[1].r), 1.0);  // the theme entry was edited in place
  EXPECT_EQ(testsupport::Val(b->channel[1].color[2]), 0.0f);
}

TEST_F(ProjectFile, RoundTripIsByteIdenticalExceptPointerSlots) {
  auto b = NewRecord();
  ch_Default(*b);
  b->radius = 600.25;
  b->channel[9].enabled = true;
  b->min = CVec3(-1, -2, 0);
  b->reserved[9981] = 0x5A;
  b->channel[5].reserved[17] = 0xA5;
  // The nonzero pointers show that saving writes zero bytes in their slots rather than the pointer
  // values.
  b->surface = reinterpret_cast<CTriangleMesh*>(0x1234);
  b->channel[7].mesh = reinterpret_cast<CTriangleMesh*>(0x5678);
  const std::string path = tmp_.File("a.PRE");
  ASSERT_FALSE(ch_SaveData(*b, path));
  const auto file = testsupport::ReadBytes(path);
  ASSERT_EQ(file.size(), sizeof(BASE));
  for (size_t off : PointerSlots())
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(file[off + k], 0) << off;

  auto c = NewRecord();
  // A nonzero pointer in the target must also end up null after the load.
  c->cylinder = reinterpret_cast<CTriangleMesh*>(0x99);
  ASSERT_FALSE(ch_LoadData(*c, path));
  EXPECT_EQ(testsupport::Val(c->surface), nullptr);
  EXPECT_EQ(testsupport::Val(c->cylinder), nullptr);
  for (const CHANNEL& ch : c->channel) EXPECT_EQ(testsupport::Val(ch.mesh), nullptr);
  auto expected = Image(*b);
  for (size_t off : PointerSlots()) std::memset(&expected[off], 0, 8);
  // Apart from the pointer slots, every byte survives the round trip, reserved bytes and the
  // edited cache included.
  EXPECT_TRUE(Image(*c) == expected);
  EXPECT_TRUE(file == expected);
}

TEST_F(ProjectFile, PointerBytesInTheFileAreIgnored) {
  auto b = NewRecord();
  ch_Default(*b);
  const std::string path = tmp_.File("p.PRE");
  ASSERT_FALSE(ch_SaveData(*b, path));
  auto bytes = testsupport::ReadBytes(path);
  // Each pointer slot is filled with 0xEE bytes before loading.
  for (size_t off : PointerSlots()) std::memset(&bytes[off], 0xEE, 8);
  testsupport::WriteBytes(path, bytes);
  auto c = NewRecord();
  ASSERT_FALSE(b_OpenBase(*c, path));
  EXPECT_EQ(testsupport::Val(c->surface), nullptr);
  EXPECT_EQ(testsupport::Val(c->channel[9].mesh), nullptr);
}

TEST_F(ProjectFile, WrongVersionOrLengthIsRejectedAndRecordUnchanged) {
  auto b = NewRecord();
  ch_Default(*b);
  const std::string path = tmp_.File("v.PRE");
  ASSERT_FALSE(ch_SaveData(*b, path));
  const auto good = testsupport::ReadBytes(path);

  auto target = NewRecord();
  ch_Default(*target);
  target->radius = 1.0;
  const auto before = Image(*target);
  // Only 207 is accepted. -207 checks that the sign is compared too.
  for (int32_t version : {206, 208, 0, -207}) {
    auto bytes = good;
    std::memcpy(bytes.data(), &version, 4);
    testsupport::WriteBytes(path, bytes);
    EXPECT_TRUE(ch_LoadData(*target, path)) << version;
    EXPECT_TRUE(Image(*target) == before) << version;
  }
  // An empty file, one holding only the version, and a file one byte short all fail.
  for (size_t size : {size_t{0}, size_t{4}, sizeof(BASE) - 1}) {
    testsupport::WriteBytes(path, std::vector<unsigned char>(good.begin(), good.begin() + size));
    EXPECT_TRUE(ch_LoadData(*target, path)) << size;
    EXPECT_TRUE(Image(*target) == before) << size;
  }
  EXPECT_TRUE(ch_LoadData(*target, tmp_.File("missing.PRE")));
  EXPECT_TRUE(Image(*target) == before);

  // Trailing bytes are no part of any record: a longer file is of another kind (or damaged)
  // and refused with its reason, never read as its first 110,727 bytes.
  auto longer = good;
  longer.resize(good.size() + 100, 0x33);
  testsupport::WriteBytes(path, longer);
  std::string why;
  // The optional third argument receives the reason for a refusal.
  EXPECT_TRUE(ch_LoadData(*target, path, &why));
  EXPECT_NE(why.find("longer"), std::string::npos) << why;
  EXPECT_TRUE(Image(*target) == before);
}

TEST_F(ProjectFile, FlagBytesReadAsTrueOrFalse) {
  auto b = NewRecord();
  ch_Default(*b);
  const std::string path = tmp_.File("f.PRE");
  ASSERT_FALSE(ch_SaveData(*b, path));
  auto bytes = testsupport::ReadBytes(path);
  bytes[offsetof(BASE, straightPipe)] = 2;
  // Offset 189 + 10049*3 + 24 is channel[3].enabled.
  bytes[189 + 10049 * 3 + 24] = 0xFF;
  testsupport::WriteBytes(path, bytes);
  ASSERT_FALSE(ch_LoadData(*b, path));
  EXPECT_TRUE(b->straightPipe);
  EXPECT_TRUE(b->channel[3].enabled);
  // Any nonzero flag byte loads as true and is held as 1.
  EXPECT_EQ(Image(*b)[offsetof(BASE, straightPipe)], 1);
}

TEST_F(ProjectFile, FailedWriteKeepsThePreviousFile) {
  auto b = NewRecord();
  ch_Default(*b);
  const std::string path = tmp_.File("keep.PRE");
  ASSERT_FALSE(ch_SaveData(*b, path));
  const auto before = testsupport::ReadBytes(path);
  b->radius = 999;
  bool failed;
  {
    // The 50000-byte limit is below the 110727-byte record, so the write stops partway.
    testsupport::FileSizeLimit limit(50000);  // the disk fills up half way
    failed = ch_SaveData(*b, path);
  }
  EXPECT_TRUE(failed);
  // The earlier file must be intact after the failed save.
  EXPECT_TRUE(testsupport::ReadBytes(path) == before);
  EXPECT_TRUE(ch_SaveData(*b, tmp_.File("no/such/folder/x.PRE")));
  // Only keep.PRE remains: neither save left another file in the directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp_.path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ProjectFile, DefaultFileLivesInTheAppFolder) {
  // The default file is named from the base name plus ".DEFAULT", inside the app folder.
  EXPECT_EQ(ch_DefaultFileName(), tmp_.File("vornbase.DEFAULT"));
  auto b = NewRecord();
  // Returns true (failure) while no default file exists yet.
  EXPECT_TRUE(ch_LoadDefaults(*b));  // first run: no default file yet
  ch_Default(*b);
  b->height = 50.8;
  ASSERT_FALSE(ch_SaveAsDefault(*b));
  auto c = NewRecord();
  ASSERT_FALSE(ch_LoadDefaults(*c));
  EXPECT_EQ(testsupport::Val(c->height), 50.8);
  EXPECT_EQ(std::filesystem::file_size(tmp_.File("vornbase.DEFAULT")), sizeof(BASE));
}

TEST(BaseFields, NamesCoverTheRecordAndMatchItsOffsets) {
  const auto& t = base_Fields();
  auto b = NewRecord();
  ch_Default(*b);
  EXPECT_EQ(field_Get(b.get(), *field_Find(t, "radius")), "508");
  EXPECT_EQ(field_Get(b.get(), *field_Find(t, "scallopU")), "177.8");
  EXPECT_EQ(field_Get(b.get(), *field_Find(t, "channel[9].angle")), "360");
  // A colour is read as its four components joined by commas.
  EXPECT_EQ(field_Get(b.get(), *field_Find(t, "channel[1].color")), "0.9,0.5,0.25,1");
  EXPECT_EQ(field_Set(b.get(), *field_Find(t, "channel[4].drop"), "12.5"), "");
  EXPECT_EQ(testsupport::Val(b->channel[4].drop), 12.5);
  // Enum fields are set by name.
  EXPECT_EQ(field_Set(b.get(), *field_Find(t, "type"), "BT_DeadEnd"), "");
  EXPECT_EQ(testsupport::Val(b->type), BT_DeadEnd);
  // An unknown channel type number is refused with a non-empty message.
  EXPECT_NE(field_Set(b.get(), *field_Find(t, "channelType"), "4"), "");
  // Version is refused as well.
  EXPECT_NE(field_Set(b.get(), *field_Find(t, "version"), "206"), "");
  EXPECT_EQ(field_Find(t, "surface"), nullptr);  // pointers are not fields
  EXPECT_EQ(field_Find(t, "channel[10].angle"), nullptr);
  // Every field lies inside the record.
  for (const FieldDef& f : t) EXPECT_LT(testsupport::Val(f.offset), sizeof(BASE)) << f.name;
}

}  // namespace
