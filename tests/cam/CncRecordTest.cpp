/*
 * Checks the packed tool parameter record byte by byte: the static asserts pin its layout by
 * offset and size, and ExpectDefaults compares every default that a fresh record or Default()
 * holds, including unnamed carried bytes read by raw offset. The ToolFile fixture points the app
 * folder at a temporary directory, so saves, loads and the default tool file all stay there, and
 * its recorder front end captures any message box shown. Load tests start from a record filled
 * with 0x77, so any byte a load leaves untouched shows up. Every failed load must leave exactly
 * the defaults. The last test reads and writes the record through the name-indexed field table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "core/RecorderFrontEnd.h"
#include "core/Units.h"
#include "model/Base.h"
#include "tests/support/FileLimit.h"
#include "tests/support/Packed.h"
#include "tests/support/TestSupport.h"

namespace {

// The tool file format: every field this program uses and a sample of the carried ones.
static_assert(offsetof(PARM, cncId) == 0);
static_assert(offsetof(PARM, fileVersion) == 4);
static_assert(offsetof(PARM, fileName) == 84);
static_assert(offsetof(PARM, u340) == 340);
static_assert(offsetof(PARM, u440) == 440);
static_assert(offsetof(PARM, toolType) == 536);
static_assert(offsetof(PARM, u537) == 537);
static_assert(offsetof(PARM, toolRadius) == 538);
static_assert(offsetof(PARM, toolTopRadius) == 546);
static_assert(offsetof(PARM, taperHeight) == 570);
static_assert(offsetof(PARM, materialLeft) == 610);
static_assert(offsetof(PARM, stepAlong) == 642);
static_assert(offsetof(PARM, stepOver) == 650);
static_assert(offsetof(PARM, dataReduction) == 706);
static_assert(offsetof(PARM, kappaMaxAngle) == 707);
static_assert(offsetof(PARM, kappaMaxLength) == 715);
static_assert(offsetof(PARM, kappaFitLength) == 723);
static_assert(offsetof(PARM, plungeFeed) == 751);
static_assert(offsetof(PARM, maxFeed) == 815);
static_assert(offsetof(PARM, minFeed) == 823);
static_assert(offsetof(PARM, spindleSpeed) == 839);
static_assert(offsetof(PARM, u864) == 864);
static_assert(offsetof(PARM, addToRadius) == 876);
static_assert(offsetof(PARM, safetyHeight) == 901);
static_assert(offsetof(PARM, offsetSide) == 937);
static_assert(offsetof(PARM, gouge) == 941);
static_assert(offsetof(PARM, gougeHeight) == 950);
static_assert(offsetof(PARM, gougeHalfX) == 958);
static_assert(offsetof(PARM, gougeHalfY) == 966);
// The three post processor texts are fixed zero-filled buffers: the header spans 32000 bytes (986
// to 32986), and the tail and rotate texts take 10000 bytes each.
static_assert(offsetof(PARM, headerText) == 986);
static_assert(offsetof(PARM, tailText) == 32986);
static_assert(offsetof(PARM, rotateText) == 42986);
static_assert(offsetof(PARM, u52986) == 52986);
static_assert(offsetof(PARM, toolLength) == 53098);
static_assert(offsetof(PARM, cuttingLength) == 53106);
static_assert(offsetof(PARM, u53122) == 53122);
static_assert(offsetof(PARM, rawstockBox) == 53141);
static_assert(offsetof(PARM, stepAlongBase) == 53198);
static_assert(offsetof(PARM, addToX) == 53207);
static_assert(offsetof(PARM, addToY) == 53215);
static_assert(offsetof(PARM, u53252) == 53252);
static_assert(offsetof(PARM, stepDown) == 53256);
static_assert(offsetof(PARM, u53265) == 53265);
static_assert(offsetof(PARM, tail) == 53273);
// Cnc having the same size as PARM means it adds no data of its own, so a whole Cnc is the byte
// image of a tool file, and such a file is exactly 63273 bytes.
static_assert(sizeof(PARM) == 63273 && sizeof(Cnc) == 63273);

// Gives a byte view of the record so raw offsets can be read and compared.
const unsigned char* Bytes(const PARM& p) { return reinterpret_cast<const unsigned char*>(&p); }

template <typename T>
T At(const PARM& p, size_t off) {
  T v;
  std::memcpy(&v, Bytes(p) + off, sizeof v);
  return v;
}

// Compares the whole 63273-byte image, so unnamed carried bytes and the tail count as much as
// named fields.
bool SameBytes(const PARM& a, const PARM& b) { return std::memcmp(&a, &b, sizeof(PARM)) == 0; }

// Every byte Default writes, checked against a record full of junk so nothing is missed.
void ExpectDefaults(const PARM& c) {
  // Comparing 4 bytes includes the zero that ends "CNC".
  EXPECT_EQ(std::memcmp(c.cncId, "CNC", 4), 0);
  EXPECT_EQ(std::string(c.fileVersion), CNC_FILE_VERSION);
  EXPECT_STREQ(c.fileName, "Default values - Not Saved");
  EXPECT_EQ(testsupport::Val(c.toolType), 'R');
  EXPECT_EQ(testsupport::Val(c.toolRadius), 12.7);
  EXPECT_EQ(testsupport::Val(c.toolTopRadius), 3.0);
  EXPECT_EQ(testsupport::Val(c.taperHeight), 20.0);
  EXPECT_EQ(testsupport::Val(c.materialLeft), 0.0);
  EXPECT_EQ(testsupport::Val(c.stepAlong), 1.0);
  EXPECT_EQ(testsupport::Val(c.stepOver), 8.382);
  EXPECT_TRUE(c.dataReduction);
  EXPECT_EQ(testsupport::Val(c.kappaMaxAngle), 0.1);
  EXPECT_EQ(testsupport::Val(c.kappaMaxLength), 2.0);
  EXPECT_EQ(testsupport::Val(c.kappaFitLength), 2.0);
  EXPECT_EQ(testsupport::Val(c.plungeFeed), 1270.0);
  EXPECT_EQ(testsupport::Val(c.maxFeed), 10160.0);
  EXPECT_EQ(testsupport::Val(c.minFeed), 2540.0);
  EXPECT_EQ(testsupport::Val(c.spindleSpeed), 6000.0);
  EXPECT_EQ(testsupport::Val(c.addToRadius), 0.0);
  EXPECT_EQ(testsupport::Val(c.safetyHeight), 25.4);
  EXPECT_EQ(testsupport::Val(c.offsetSide), 1);
  EXPECT_FALSE(c.gouge);
  EXPECT_EQ(testsupport::Val(c.gougeHeight), 300.0);
  EXPECT_EQ(testsupport::Val(c.gougeHalfX), 50.0);
  EXPECT_EQ(testsupport::Val(c.gougeHalfY), 50.0);
  EXPECT_EQ(testsupport::Val(c.toolLength), 279.4);
  EXPECT_EQ(testsupport::Val(c.cuttingLength), 254.0);
  EXPECT_TRUE(c.rawstockBox);
  EXPECT_EQ(testsupport::Val(c.stepAlongBase), 0.5);
  EXPECT_EQ(testsupport::Val(c.addToX), 0.0);
  EXPECT_EQ(testsupport::Val(c.addToY), 0.0);
  EXPECT_EQ(testsupport::Val(c.stepDown), 25.4);
  // The carried fields, by raw offset.
  EXPECT_EQ(At<int32_t>(c, 340), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(At<double>(c, 344 + 8 * i), 1.0e10);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(At<double>(c, 368 + 8 * i), -1.0e10);
  const double ident[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(At<double>(c, 440 + 8 * i), ident[i]);
  EXPECT_EQ(At<char>(c, 537), 'y');
  const std::pair<size_t, double> doubles[] = {
      {554, 1.0},     {562, 5.0},     {578, 0.0},    {586, 5.0},     {594, 30.0},  {602, 10.0},
      {618, 2.0},     {626, 0.0},     {634, 5.0},    {658, 0.0},     {666, 1.0},   {674, 1.0},
      {682, 1.0},     {690, 1.0},     {698, 2.0},    {735, 1000.0},  {743, 500.0}, {759, 1000.0},
      {767, 500.0},   {775, 100.0},   {783, 1000.0}, {791, 500.0},   {799, 100.0}, {807, 2540.0},
      {831, 50.0},    {884, 5.08},    {893, 10.0},   {911, 25.4},    {919, 100.0}, {929, 25.4},
      {942, 25.0},    {974, 0.0},     {53114, 0.1},  {53129, 10000}, {53142, 5.0}, {53225, 100.0},
      {53234, 100.0}, {53243, 100.0}, {53265, 25.4},
  };
  // Streaming the offset names the failing entry, since one loop holds many expectations.
  for (const auto& [off, v] : doubles) EXPECT_EQ(At<double>(c, off), v) << off;
  const double fourteen[14] = {0, 1000, -500, 500, 0, 500, 0, 360, 0, 1000, 50, 500, 200, 180};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(At<double>(c, 52986 + 8 * i), fourteen[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(At<double>(c, 53150 + 8 * i), 0.0);
  const std::pair<size_t, int> bytes[] = {
      {892, 1},   {909, 1},   {910, 0},   {927, 0},   {928, 0},   {984, 0},
      {985, 0},   {53122, 1}, {53123, 0}, {53124, 1}, {53125, 0}, {53126, 1},
      {53127, 0}, {53128, 0}, {53137, 0}, {53138, 1}, {53140, 1}, {53206, 1},
      {53223, 1}, {53224, 1}, {53233, 1}, {53242, 1}, {53251, 0}, {53264, 1},
  };
  for (const auto& [off, v] : bytes) EXPECT_EQ(Bytes(c)[off], v) << off;
  EXPECT_EQ(At<int32_t>(c, 847), 1);
  EXPECT_EQ(At<int32_t>(c, 53252), 1080);
  const std::pair<size_t, char> letters[] = {{864, 'X'}, {865, 'Y'}, {866, 'Z'},
                                             {867, 'W'}, {873, 'U'}, {875, 'V'}};
  // Single axis letters stored as chars at fixed offsets; bytes between them are checked
  // separately as zero in a fresh record.
  for (const auto& [off, v] : letters) EXPECT_EQ(At<char>(c, off), v) << off;
  EXPECT_STREQ(c.headerText, "(Type your Post processor header information here)");
  EXPECT_STREQ(c.tailText, "(Type your Post processor tail information here)");
  EXPECT_STREQ(c.rotateText, "(Type your Post processor rotate information here)");
}

class ToolFile : public ::testing::Test {
 protected:
  // Both settings feed the default tool file path, so SaveCncParmAsDefault writes into the
  // temporary directory, as DefaultToolFileInTheAppFolder checks.
  void SetUp() override {
    div_SetAppBaseName("vornbase");
    div_SetAppFolder(tmp_.path().string());
  }
  // Both are reset so no later test resolves paths into this fixture's temporary directory.
  void TearDown() override {
    div_SetAppFolder("");
    div_SetAppBaseName("");
  }
  // Fills every byte with 0x77, so any expected default or loaded value that was not actually
  // written fails its comparison.
  std::unique_ptr<Cnc> Junk() {
    auto c = std::make_unique<Cnc>();
    std::memset(static_cast<PARM*>(c.get()), 0x77, sizeof(PARM));
    return c;
  }
  testsupport::TempDir tmp_;
  // Collects the message boxes shown while the fixture lives; most tests expect none.
  RecorderFrontEnd rec_;
};

TEST(CncDefaults, FreshRecordHoldsEveryDefault) {
  auto c = std::make_unique<Cnc>();
  ExpectDefaults(*c);
  // The version string is 39 characters: a leading newline, 16 characters of tool name, then the
  // 22-character "CNC-file Version 13.0\n" from index 17.
  EXPECT_EQ(std::strlen(CNC_FILE_VERSION), 39u);
  EXPECT_EQ(CNC_FILE_VERSION[0], '\n');
  EXPECT_EQ(std::string(CNC_FILE_VERSION).substr(17), "CNC-file Version 13.0\n");
  // The rest of the version field and the unset bytes are zero in a fresh record.
  for (size_t i = 4 + 40; i < 84; ++i) EXPECT_EQ(Bytes(*c)[i], 0) << i;
  for (size_t off : {392, 430, 731, 851, 863, 868, 872, 874, 982, 983, 53139})
    EXPECT_EQ(Bytes(*c)[off], 0) << off;
  // ASSERT stops at the first bad byte of the 10000-byte tail instead of reporting thousands.
  for (size_t i = 53273; i < 63273; ++i) ASSERT_EQ(Bytes(*c)[i], 0) << i;
  // The 50-character default header leaves index 51 in the zero fill, and 31999 is the last byte
  // of the 32000-byte buffer.
  EXPECT_EQ(testsupport::Val(c->headerText[51]), '\0');
  EXPECT_EQ(testsupport::Val(c->headerText[31999]), '\0');
}

TEST(CncDefaults, DefaultWritesEveryFieldAndLeavesUnsetBytes) {
  auto c = std::make_unique<Cnc>();
  std::memset(static_cast<PARM*>(c.get()), 0x77, sizeof(PARM));
  c->Default();
  ExpectDefaults(*c);
  // These bytes keep the junk value, so Default leaves them alone; 53273 and 63272 are the first
  // and last tail bytes.
  for (size_t off : {392, 731, 851, 868, 982, 53139, 53273, 63272})
    EXPECT_EQ(Bytes(*c)[off], 0x77) << off;
  EXPECT_EQ(testsupport::Val(c->headerText[100]), '\0');  // texts are written with their zero fill
}

// Works on the shared globals cnc and cncBackup, which must start identical and at the defaults.
TEST(CncDefaults, GlobalsStartAtDefaultsAndDriveThePrebenchDefaults) {
  ExpectDefaults(cnc);
  EXPECT_TRUE(SameBytes(cnc, cncBackup));
  cnc.cuttingLength = 150.0;
  cnc.toolRadius = 6.35;
  auto b = std::make_unique<BASE>();
  ch_Default(*b);
  // Restores the global before the checks, so a failing expectation cannot leave it altered for
  // later tests.
  cnc.Default();
  EXPECT_EQ(testsupport::Val(b->blockThickness), 150.0);
  // The expected scallops are 14 and 7 times the 6.35 radius set above (88.9 and 44.45), while
  // blockThickness copies the 150 cutting length.
  EXPECT_DOUBLE_EQ(testsupport::Val(b->scallopU), 88.9);
  EXPECT_DOUBLE_EQ(testsupport::Val(b->scallopV), 44.45);
}

// SaveCncParmAs and LoadCncParm return false on success.
TEST_F(ToolFile, SaveAndLoadKeepEveryByte) {
  auto c = std::make_unique<Cnc>();
  c->toolRadius = 3.175;
  c->u53265 = 1.5;
  // The tail and u392 bytes are set to show that unnamed bytes survive a save and load unchanged.
  c->tail[9999] = 0xAB;
  c->u392[7] = 0xCD;
  std::strcpy(c->rotateText, "rotate");
  const std::string path = tmp_.File("tool.CNC");
  ASSERT_FALSE(c->SaveCncParmAs(path));
  EXPECT_STREQ(c->fileName, path.c_str());
  EXPECT_EQ(std::filesystem::file_size(path), 63273u);
  auto d = Junk();
  ASSERT_FALSE(d->LoadCncParm(path));
  // Loading into junk and matching every byte proves the load overwrites the whole record,
  // fileName included.
  EXPECT_TRUE(SameBytes(*c, *d));
  EXPECT_TRUE(rec_.boxes.empty());
}

TEST_F(ToolFile, MagicAndVersionIgnoreCaseAndFileNameIsThePathGiven) {
  auto c = std::make_unique<Cnc>();
  const std::string path = tmp_.File("case.CNC");
  // Saving under another name puts that path into the stored fileName. After the rename, the
  // loaded fileName can only match path if load takes it from its argument.
  ASSERT_FALSE(c->SaveCncParmAs(tmp_.File("elsewhere.CNC")));
  std::memcpy(c->cncId, "cnc", 4);
  // Uppercasing the version and lowering the magic show that both compare without regard to case.
  for (char* p = c->fileVersion; *p; ++p) *p = static_cast<char>(std::toupper(*p));
  c->stepOver = 4.0;
  ASSERT_FALSE(c->SaveCncParmAs(tmp_.File("elsewhere.CNC")));
  std::filesystem::rename(tmp_.File("elsewhere.CNC"), path);
  auto d = Junk();
  ASSERT_FALSE(d->LoadCncParm(path));
  EXPECT_EQ(testsupport::Val(d->stepOver), 4.0);
  EXPECT_STREQ(d->fileName, path.c_str());
  EXPECT_TRUE(rec_.boxes.empty());
}

TEST_F(ToolFile, LongerShorterOrForeignFileFallsBackSilently) {
  auto c = std::make_unique<Cnc>();
  c->toolRadius = 2.0;
  const std::string path = tmp_.File("t.CNC");
  ASSERT_FALSE(c->SaveCncParmAs(path));
  auto bytes = testsupport::ReadBytes(path);

  // A longer file is of another kind (or damaged): refused, not read as its first bytes.
  auto longer = bytes;
  longer.resize(bytes.size() + 10, 1);
  testsupport::WriteBytes(path, longer);
  auto d = Junk();
  std::string why;
  // A failed load returns true and, when given a string, writes the reason into it.
  EXPECT_TRUE(d->LoadCncParm(path, &why));
  EXPECT_NE(why.find("longer"), std::string::npos) << why;
  ExpectDefaults(*d);

  // One byte short of a full record.
  testsupport::WriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end() - 1));
  d = Junk();
  EXPECT_TRUE(d->LoadCncParm(path));
  ExpectDefaults(*d);

  auto foreign = bytes;
  // Breaking the first byte of the magic makes the file foreign.
  foreign[0] = 'X';
  testsupport::WriteBytes(path, foreign);
  d = Junk();
  EXPECT_TRUE(d->LoadCncParm(path));
  ExpectDefaults(*d);

  d = Junk();
  EXPECT_TRUE(d->LoadCncParm(tmp_.File("missing.CNC")));
  ExpectDefaults(*d);
  // None of these failures shows a box, unlike the version mismatch below.
  EXPECT_TRUE(rec_.boxes.empty());
}

TEST_F(ToolFile, OtherVersionShowsTheBoxThenDefaults) {
  auto c = std::make_unique<Cnc>();
  // Clearing the whole field first leaves zero fill behind the replacement string, as a saved
  // version field has.
  std::memset(c->fileVersion, 0, sizeof c->fileVersion);
  std::strcpy(c->fileVersion, "\nSome Other Tool CNC-file Version 12.0\n");
  const std::string path = tmp_.File("old.CNC");
  ASSERT_FALSE(c->SaveCncParmAs(path));
  auto d = Junk();
  EXPECT_TRUE(d->LoadCncParm(path));
  ExpectDefaults(*d);
  // A version mismatch shows exactly one OK box, quoting the found and the expected version, and
  // still falls back to the defaults.
  ASSERT_EQ(rec_.boxes.size(), 1u);
  EXPECT_EQ(testsupport::Val(rec_.boxes[0].caption), "Not compatible tool definition file");
  EXPECT_EQ(testsupport::Val(rec_.boxes[0].buttons), MsgButtons::Ok);
  EXPECT_EQ(testsupport::Val(rec_.boxes[0].text),
            "Sorry the tool definition file has not the correct version:\n"
            "\nSome Other Tool CNC-file Version 12.0\n"
            "\n"
            "Should have been:\n"
            "\nVORN Base tool  CNC-file Version 13.0\n"
            "\n"
            "Please delete old files of type *.CNC to avoid this message again\n"
            "You can also press the button \"Set as default\" in Tool setup to\n"
            "overwrite old default file");
}

TEST_F(ToolFile, DefaultToolFileInTheAppFolder) {
  auto c = std::make_unique<Cnc>();
  c->toolRadius = 7.0;
  c->LoadCncParmDefaults();  // no file yet: defaults
  ExpectDefaults(*c);
  c->stepDown = 12.0;
  ASSERT_FALSE(c->SaveCncParmAsDefault());
  // The default file is named after the app base name with .CNC, inside the app folder.
  EXPECT_STREQ(c->fileName, tmp_.File("vornbase.CNC").c_str());
  auto d = Junk();
  d->LoadCncParmDefaults();
  EXPECT_EQ(testsupport::Val(d->stepDown), 12.0);
}

TEST_F(ToolFile, FailedSaveKeepsThePreviousFile) {
  auto c = std::make_unique<Cnc>();
  const std::string path = tmp_.File("keep.CNC");
  ASSERT_FALSE(c->SaveCncParmAs(path));
  const auto before = testsupport::ReadBytes(path);
  c->toolRadius = 1.0;
  bool failed;
  {
    // A 30000-byte limit is below the 63273 bytes needed, so the write fails; the limit ends with
    // this scope, before the later checks.
    testsupport::FileSizeLimit limit(30000);
    failed = c->SaveCncParmAs(path);
  }
  EXPECT_TRUE(failed);
  // The earlier file must survive a failed overwrite byte for byte.
  EXPECT_TRUE(testsupport::ReadBytes(path) == before);
  // A save into a directory that does not exist also reports failure.
  EXPECT_TRUE(c->SaveCncParmAs(tmp_.File("none/x.CNC")));
}

TEST_F(ToolFile, LongPathIsCutToTheField) {
  auto c = std::make_unique<Cnc>();
  const std::string dir = tmp_.File(std::string(120, 'd')) + "/" + std::string(120, 'e');
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/tool.CNC";
  ASSERT_GT(path.size(), 255u);
  ASSERT_FALSE(c->SaveCncParmAs(path));
  // fileName spans 256 bytes (84 to 339), so it keeps the first 255 characters and a terminating
  // zero.
  EXPECT_EQ(std::strlen(c->fileName), 255u);
  EXPECT_EQ(std::string(c->fileName), path.substr(0, 255));
}

TEST(CncFields, TableReadsTheRecord) {
  auto c = std::make_unique<Cnc>();
  const auto& t = cnc_Fields();
  EXPECT_EQ(field_Get(c.get(), *field_Find(t, "toolRadius")), "12.7");
  EXPECT_EQ(field_Get(c.get(), *field_Find(t, "toolType")), "R");
  // Text fields are shown with newlines escaped as \n.
  EXPECT_EQ(field_Get(c.get(), *field_Find(t, "fileVersion")),
            "\\nVORN Base tool  CNC-file Version 13.0\\n");
  // field_Set returns an empty string on success and an error text otherwise, as for the cncId
  // value below.
  EXPECT_EQ(field_Set(c.get(), *field_Find(t, "stepDown"), "10"), "");
  EXPECT_EQ(testsupport::Val(c->stepDown), 10.0);
  EXPECT_NE(field_Set(c.get(), *field_Find(t, "cncId"), "XYZ"), "");
  // Every table entry must point inside the 63273-byte record.
  for (const FieldDef& f : t) EXPECT_LT(testsupport::Val(f.offset), sizeof(PARM)) << f.name;
}

}  // namespace
