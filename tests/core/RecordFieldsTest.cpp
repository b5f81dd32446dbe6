/*
 * Checks table-driven access to the fields of a packed record. Each FieldDef gives a field's name,
 * kind and byte offset, and for some kinds a size, a flag or named values. field_Find looks a
 * definition up by name. field_Set parses text into the record and returns an error message, or an
 * empty string on success. field_Get and field_Dump render fields as text, and ranges added with
 * field_SetRange are enforced by both field_Set and field_CheckRanges.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "core/RecordFields.h"
#include "tests/support/Packed.h"

namespace {

#pragma pack(push, 1)
// Packed to one-byte alignment, so length sits at byte 4 directly after kind, and most fields are
// unaligned. The offsets in the table come from offsetof and follow this packing.
struct Rec {
  int32_t kind;
  double length;
  uint8_t flag;
  float color[4];
  double box[3];
  char letter;
  char text[8];
};
#pragma pack(pop)

// Built once on first use. kind accepts only 0 and 3, also under the names Zero and Three. box
// carries true in its flag slot, and writing "1,2,3" to it is refused. text gets its 8-byte size,
// so a value must fit together with its terminator.
const std::vector<FieldDef>& Table() {
  static const std::vector<FieldDef> t = {
      {"kind", FieldKind::Int32, offsetof(Rec, kind), 0, false, {{0, "Zero"}, {3, "Three"}}},
      {"length", FieldKind::Double, offsetof(Rec, length)},
      {"flag", FieldKind::Flag, offsetof(Rec, flag)},
      {"color", FieldKind::Float4, offsetof(Rec, color)},
      {"box", FieldKind::Vec3, offsetof(Rec, box), 0, true},
      {"letter", FieldKind::Char, offsetof(Rec, letter)},
      {"text", FieldKind::Text, offsetof(Rec, text), sizeof(Rec::text)},
  };
  return t;
}

TEST(RecordFields, ValuesGoInAndOutAsText) {
  Rec r{};
  const auto& t = Table();
  // Text values use backslash escapes. "a\\nb" in the source is the four characters a, backslash,
  // n, b; it is stored as a, line break, b, and field_Get writes it back escaped.
  const std::pair<const char*, const char*> good[] = {
      {"kind", "3"},   {"length", "177.8"}, {"flag", "1"}, {"color", "1,0.5,0.25,1"},
      {"letter", "R"}, {"text", "a\\nb"},
  };
  for (const auto& [name, value] : good) {
    const FieldDef* f = field_Find(t, name);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(field_Set(&r, *f, value), "") << name;
    EXPECT_EQ(field_Get(&r, *f), value) << name;
  }
  EXPECT_EQ(testsupport::Val(r.kind), 3);
  EXPECT_EQ(testsupport::Val(r.length), 177.8);
  EXPECT_STREQ(r.text, "a\nb");
  EXPECT_EQ(field_Set(&r, *field_Find(t, "KIND"), "zero"), "");  // names and keys ignore case
  EXPECT_EQ(testsupport::Val(r.kind), 0);
  EXPECT_EQ(field_Set(&r, *field_Find(t, "flag"), "off"), "");
  EXPECT_EQ(testsupport::Val(r.flag), 0);
  EXPECT_EQ(field_Get(&r, *field_Find(t, "length")), "177.8");
  // field_Get still shows 177.8 here, so the output is rounded rather than printed at full double
  // precision.
  r.length = 14 * 12.7;  // not exactly 177.8
  EXPECT_EQ(field_Get(&r, *field_Find(t, "length")), "177.8");
}

TEST(RecordFields, BadValuesAreRefusedAndLeaveTheRecord) {
  Rec r{};
  r.length = 5;
  r.kind = 3;
  const auto before = r;
  const auto& t = Table();
  // The refusals cover: integers without a name, trailing units, empty text, nan, overflow, wrong
  // component counts, box, letters that are not one visible character, 8 characters of text (no
  // room for the terminator) and an unknown escape.
  const std::pair<const char*, const char*> bad[] = {
      {"kind", "1"},      {"kind", "2.5"},    {"kind", "x"},          {"length", "abc"},
      {"length", "12mm"}, {"length", ""},     {"length", "nan"},      {"length", "1e999"},
      {"flag", "2"},      {"color", "1,2,3"}, {"color", "1,2,3,4,5"}, {"color", "1,,2,3"},
      {"box", "1,2,3"},   {"letter", "RR"},   {"letter", " "},        {"text", "12345678"},
      {"text", "bad\\q"},
  };
  for (const auto& [name, value] : bad) {
    EXPECT_NE(field_Set(&r, *field_Find(t, name), value), "") << name << "=" << value;
    // The whole record is compared byte by byte; packing leaves no padding, so any partial write
    // made before a refusal would show up.
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << name << "=" << value;
  }
  EXPECT_EQ(field_Find(t, "nothing"), nullptr);
}

TEST(RecordFields, DumpListsEveryFieldInOrder) {
  Rec r{};
  r.box[2] = -1.5;
  r.letter = 'Q';
  std::strcpy(r.text, "t\\x");
  // The dump has one "name = value" line per field in table order. The backslash in text is
  // written doubled, so t\x dumps as t\\x.
  EXPECT_EQ(field_Dump(&r, Table()),
            "kind = 0\nlength = 0\nflag = 0\ncolor = 0,0,0,0\nbox = 0,0,-1.5\nletter = Q\n"
            "text = t\\\\x\n");
}

}  // namespace

namespace {

// A value outside its field's range is refused with the range in the message and leaves the
// record as it was; a record read from a file is checked the same way.
TEST(RecordFields, RangesRefuseValuesAndNameTheRange) {
  // Works on a copy, so the ranges set here do not reach the shared table used by the other tests.
  std::vector<FieldDef> t = Table();
  field_SetRange(t, "length", 1.0, 2000.0, "mm");
  field_SetRange(t, "color", 0.0, 1.0);
  EXPECT_THROW(field_SetRange(t, "nosuch", 0.0, 1.0), std::logic_error);
  Rec r{};
  const FieldDef& length = *field_Find(t, "length");
  const FieldDef& color = *field_Find(t, "color");
  EXPECT_EQ(field_Set(&r, length, "2000"), "");
  // Each value is refused and length keeps the 2000 accepted just before. 1e300 parses as a number
  // but fails the range check.
  for (const char* bad : {"-5", "0.5", "2000.001", "1e300"}) {
    EXPECT_EQ(field_Set(&r, length, bad), std::string("'") + bad + "' is outside 1..2000 mm");
    EXPECT_EQ(testsupport::Val(r.length), 2000.0);
  }
  EXPECT_NE(field_Set(&r, color, "0,0,2,1").find("outside 0..1"), std::string::npos);
  EXPECT_EQ(field_CheckRanges(&r, t), "");
  double huge = 20000;
  // Writes straight to the raw offset, bypassing field_Set, the way a record loaded from a file
  // arrives unchecked.
  std::memcpy(reinterpret_cast<char*>(&r) + offsetof(Rec, length), &huge, sizeof huge);
  EXPECT_EQ(field_CheckRanges(&r, t), "length = 20000 is outside 1..2000 mm");
}

}  // namespace
