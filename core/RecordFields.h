#pragma once
// Named access to the fields of a packed record image, shared by the command line and the
// desktop: each field is a name, a kind and a byte offset; values go in and out as text.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

enum class FieldKind {
  Int32,   // decimal integer; with choices only those values (or their names)
  Double,  // finite number
  Float4,  // four finite numbers "r,g,b,a" (an RGBA colour)
  Vec3,    // three doubles "x,y,z"
  Flag,    // one byte: 0/1, true/false, yes/no, on/off
  Char,    // one printable character
  Text,    // NUL-terminated text in a fixed field; \n \r \t \\ escaped
};

struct FieldDef {
  std::string name;
  FieldKind kind;
  size_t offset;
  size_t size = 0;                                   // Text: width of the field including its NUL
  bool readOnly = false;                             // shown, never set (version words, caches)
  std::vector<std::pair<int, std::string>> choices;  // Int32 enumerations
  // Double, Int32 without choices, and each number of Float4: the values a real prebench,
  // tool or machine can have. Without a range any finite value goes.
  bool ranged = false;
  double lo = 0.0, hi = 0.0;
  std::string unit;  // shown with the range ("mm", "degrees")

  FieldDef(std::string name_, FieldKind kind_, size_t offset_, size_t size_ = 0,
           bool readOnly_ = false, std::vector<std::pair<int, std::string>> choices_ = {})
      : name(std::move(name_)),
        kind(kind_),
        offset(offset_),
        size(size_),
        readOnly(readOnly_),
        choices(std::move(choices_)) {}
};

// Gives the named field of a table its range; a name that is not in the table is a
// programming error and throws std::logic_error.
void field_SetRange(std::vector<FieldDef>& table, const std::string& name, double lo, double hi,
                    const std::string& unit = std::string());
// The first field of the record whose value lies outside its range (or is not a finite
// number), as "NAME = VALUE is outside LO..HI UNIT"; an empty string when all are within.
// For a record read from a file, before any work is sized by it.
std::string field_CheckRanges(const void* record, const std::vector<FieldDef>& table);

// Case-insensitive lookup; nullptr when unknown.
const FieldDef* field_Find(const std::vector<FieldDef>& table, const std::string& name);
// The field's value as text.
std::string field_Get(const void* record, const FieldDef& f);
// Parses text into the field. Returns an empty string on success, else why the value was
// refused (the record is then unchanged).
std::string field_Set(void* record, const FieldDef& f, const std::string& text);
// "name = value" lines of every field, in table order.
std::string field_Dump(const void* record, const std::vector<FieldDef>& table);

// ASCII lower case, and a text without its leading and trailing blanks and tabs: how field
// names and values are compared.
std::string field_Lower(std::string s);
std::string field_Trim(const std::string& s);
