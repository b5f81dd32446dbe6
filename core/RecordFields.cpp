/*
 * Reads and writes typed fields of a packed record image as text, using a table of FieldDef
 * entries that gives each field's kind and byte offset. field_Get renders a value. field_Set
 * trims, parses and range-checks text, and stores only once every check has passed.
 * field_CheckRanges walks a whole record read from a file and reports the first value field_Set
 * would have refused. Every access goes through Load and Store, so offsets need no alignment.
 * Numbers are printed with to_chars and parsed with from_chars, which give the same text in any
 * locale.
 */
#include "core/RecordFields.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>

// Only ASCII letters change; bytes of other encodings pass through untouched, so names compare the
// same whatever the locale.
std::string field_Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Blanks are spaces and tabs only, so "  7 \t" gives "7", and a text holding nothing else gives an
// empty string.
std::string field_Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return std::string();
  const size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

namespace {

// Floats in their shortest form; doubles to 15 significant digits, so 14 x 12.7 reads 177.8.
std::string Shortest(float v) {
  // to_chars without a precision writes the fewest digits that read back as the same float, so
  // 0.1f prints "0.1" rather than its expansion as a double; 64 bytes hold anything it writes
  // here.
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string Shortest(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15);
  return std::string(buf, res.ptr);
}

template <typename T>
T Load(const void* record, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(record) + offset, sizeof v);
  return v;
}

template <typename T>
void Store(void* record, size_t offset, T v) {
  std::memcpy(static_cast<char*>(record) + offset, &v, sizeof v);
}

// The whole text must be one finite number.
bool ParseDouble(const std::string& text, double& out) {
  // from_chars takes neither leading blanks nor a '+', so both are removed first. It does accept
  // "inf" and "nan", which the finiteness test then refuses, and trailing text such as "3mm" fails
  // the end-pointer test.
  const std::string s = field_Trim(text);
  if (s.empty()) return false;
  const char* first = s.data();
  if (*first == '+') ++first;
  double v = 0;
  const auto res = std::from_chars(first, s.data() + s.size(), v);
  if (res.ec != std::errc() || res.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

bool ParseList(const std::string& text, size_t n, std::vector<double>& out) {
  out.clear();
  size_t start = 0;
  while (true) {
    // Each comma-separated piece must parse on its own, so "1,,2" or a trailing comma fails. The
    // last piece runs to the end of the text, and the count is checked only after all pieces, so
    // "1,2,3" for n = 4 fails there.
    const size_t comma = text.find(',', start);
    double v;
    if (!ParseDouble(text.substr(start, comma - start), v)) return false;
    out.push_back(v);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out.size() == n;
}

std::string Escape(const std::string& s) {
  std::string r;
  // Turns a real newline, return, tab or backslash into two characters, so a text field stays on
  // one line of field_Dump and reads back through Unescape unchanged.
  for (char c : s) {
    switch (c) {
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '\t': r += "\\t"; break;
      case '\\': r += "\\\\"; break;
      default: r += c;
    }
  }
  return r;
}

bool Unescape(const std::string& s, std::string& out) {
  out.clear();
  // A lone backslash at the end, or a backslash before anything but n, r, t or another backslash,
  // refuses the whole text; a backslash followed by x fails, for example.
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '\\': out += '\\'; break;
      default: return false;
    }
  }
  return true;
}

std::string ChoiceList(const FieldDef& f) {
  std::string r;
  for (const auto& [value, name] : f.choices) {
    if (!r.empty()) r += ", ";
    r += std::to_string(value) + " (" + name + ")";
  }
  return r;
}

bool InRange(const FieldDef& f, double v) {
  // Finiteness is required even without a range, and the bounds are inclusive: with lo = 0 and hi
  // = 10, both 0 and 10 pass.
  return std::isfinite(v) && (!f.ranged || (v >= f.lo && v <= f.hi));
}

std::string RangeText(const FieldDef& f) {
  // Reads in messages as "outside 0..10 mm"; a field without a range can only have failed for not
  // being finite.
  if (!f.ranged) return "the finite numbers";
  return Shortest(f.lo) + ".." + Shortest(f.hi) + (f.unit.empty() ? "" : " " + f.unit);
}

}  // namespace

void field_SetRange(std::vector<FieldDef>& table, const std::string& name, double lo, double hi,
                    const std::string& unit) {
  // The name must match exactly, case included; the first such field takes the range, replacing
  // any range it had before.
  for (FieldDef& f : table) {
    if (f.name != name) continue;
    f.ranged = true;
    f.lo = lo;
    f.hi = hi;
    f.unit = unit;
    return;
  }
  throw std::logic_error("no field " + name);
}

// "one of 0 (BT_DeadEnd), 1 (BT_Junction), ..." for a field with choices.
static std::string ChoicesText(const FieldDef& f) {
  std::string text = "one of ";
  for (size_t i = 0; i < f.choices.size(); ++i) {
    if (i) text += ", ";
    text += std::to_string(f.choices[i].first) + " (" + f.choices[i].second + ")";
  }
  return text;
}

std::string field_CheckRanges(const void* record, const std::vector<FieldDef>& table) {
  // Read-only fields are skipped, and Vec3, Flag, Char and Text have no check here. An Int32 with
  // choices must first hold one of them: 7 in a field with choices 0 and 1 is reported with the
  // list of choices before any range is tried.
  for (const FieldDef& f : table) {
    if (f.readOnly) continue;
    bool ok = true;
    switch (f.kind) {
      case FieldKind::Double: ok = InRange(f, Load<double>(record, f.offset)); break;
      case FieldKind::Int32: {
        const int32_t v = Load<int32_t>(record, f.offset);
        if (!f.choices.empty()) {
          bool listed = false;
          for (const auto& [value, label] : f.choices) listed = listed || value == v;
          if (!listed) return f.name + " = " + std::to_string(v) + " is not " + ChoicesText(f);
        }
        ok = !f.ranged || InRange(f, static_cast<double>(v));
        break;
      }
      case FieldKind::Float4:
        // All four numbers must be in range; once one fails, ok stays false.
        for (int i = 0; i < 4; ++i)
          ok = ok && InRange(f, Load<float>(record, f.offset + i * sizeof(float)));
        break;
      default: break;
    }
    // The value is shown as field_Get prints it, so a float that fails appears in its shortest
    // form.
    if (!ok) return f.name + " = " + field_Get(record, f) + " is outside " + RangeText(f);
  }
  return std::string();
}

const FieldDef* field_Find(const std::vector<FieldDef>& table, const std::string& name) {
  // Only the asked name is trimmed, both sides are lowercased, and the first match in table order
  // wins.
  const std::string key = field_Lower(field_Trim(name));
  for (const FieldDef& f : table)
    if (field_Lower(f.name) == key) return &f;
  return nullptr;
}

std::string field_Get(const void* record, const FieldDef& f) {
  switch (f.kind) {
    case FieldKind::Int32: return std::to_string(Load<int32_t>(record, f.offset));
    case FieldKind::Double: return Shortest(Load<double>(record, f.offset));
    case FieldKind::Float4: {
      std::string r;
      for (size_t i = 0; i < 4; ++i) {
        if (i) r += ',';
        r += Shortest(Load<float>(record, f.offset + i * sizeof(float)));
      }
      return r;
    }
    case FieldKind::Vec3: {
      std::string r;
      for (size_t i = 0; i < 3; ++i) {
        if (i) r += ',';
        r += Shortest(Load<double>(record, f.offset + i * sizeof(double)));
      }
      return r;
    }
    case FieldKind::Flag: return Load<uint8_t>(record, f.offset) ? "1" : "0";
    case FieldKind::Char: return std::string(1, Load<char>(record, f.offset));
    case FieldKind::Text: {
      const char* p = static_cast<const char*>(record) + f.offset;
      // strnlen stops at f.size, so a field without a NUL still yields at most f.size characters
      // and the read never goes past the field.
      return Escape(std::string(p, strnlen(p, f.size)));
    }
  }
  return std::string();
}

std::string field_Set(void* record, const FieldDef& f, const std::string& text) {
  // Every refusal returns before any Store, which is what leaves the record unchanged; messages
  // quote the text as given, untrimmed.
  if (f.readOnly) return "'" + f.name + "' is read-only";
  const std::string v = field_Trim(text);
  switch (f.kind) {
    case FieldKind::Int32: {
      // A choice name is tried first, without regard to case, so "bt_junction" stores that
      // choice's value. Only after that must the text be a whole number that is listed among the
      // choices.
      for (const auto& [value, name] : f.choices) {
        if (field_Lower(name) == field_Lower(v)) {
          Store<int32_t>(record, f.offset, value);
          return std::string();
        }
      }
      // Parsed as long long so that values beyond int32 fail the explicit bounds check;
      // 3000000000, for example, is refused as not a whole number.
      long long n = 0;
      const char* first = v.data();
      if (!v.empty() && *first == '+') ++first;
      const auto res = std::from_chars(first, v.data() + v.size(), n);
      if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() || n < INT32_MIN ||
          n > INT32_MAX)
        return "'" + text + "' is not a whole number";
      if (!f.choices.empty()) {
        bool known = false;
        for (const auto& c : f.choices) known = known || c.first == n;
        if (!known) return "'" + text + "' is not one of " + ChoiceList(f);
      }
      if (!InRange(f, static_cast<double>(n))) return "'" + text + "' is outside " + RangeText(f);
      Store<int32_t>(record, f.offset, static_cast<int32_t>(n));
      return std::string();
    }
    case FieldKind::Double: {
      double d;
      if (!ParseDouble(v, d)) return "'" + text + "' is not a number";
      if (!InRange(f, d)) return "'" + text + "' is outside " + RangeText(f);
      Store<double>(record, f.offset, d);
      return std::string();
    }
    case FieldKind::Float4:
    case FieldKind::Vec3: {
      const size_t n = f.kind == FieldKind::Float4 ? 4 : 3;
      std::vector<double> values;
      // Every number is parsed and checked before the first is stored, so a bad fourth number
      // leaves the first three untouched. Float4 values are narrowed to float only when stored.
      if (!ParseList(v, n, values))
        return "'" + text + "' is not " + std::to_string(n) + " numbers separated by commas";
      for (double d : values)
        if (!InRange(f, d)) return "'" + text + "' has a number outside " + RangeText(f);
      for (size_t i = 0; i < n; ++i) {
        if (f.kind == FieldKind::Float4)
          Store<float>(record, f.offset + i * sizeof(float), static_cast<float>(values[i]));
        else
          Store<double>(record, f.offset + i * sizeof(double), values[i]);
      }
      return std::string();
    }
    case FieldKind::Flag: {
      const std::string l = field_Lower(v);
      if (l == "1" || l == "true" || l == "yes" || l == "on") {
        Store<uint8_t>(record, f.offset, 1);
      } else if (l == "0" || l == "false" || l == "no" || l == "off") {
        Store<uint8_t>(record, f.offset, 0);
      } else {
        return "'" + text + "' is not a flag (use 1/0, true/false, yes/no or on/off)";
      }
      return std::string();
    }
    case FieldKind::Char: {
      // Only printable ASCII other than the space is taken, that is, bytes 0x21 to 0x7E.
      if (v.size() != 1 || v[0] < 0x21 || v[0] > 0x7E)
        return "'" + text + "' is not a single character";
      Store<char>(record, f.offset, v[0]);
      return std::string();
    }
    case FieldKind::Text: {
      std::string raw;
      // Texts keep their blanks: only the escapes are decoded.
      if (!Unescape(text, raw)) return "'" + text + "' has a bad escape (use \\n \\r \\t \\\\)";
      // The field keeps its terminating NUL, so at most f.size - 1 characters fit, 31 in a 32-byte
      // field. A NUL inside the text is refused because field_Get would stop at it.
      if (raw.size() >= f.size || raw.find('\0') != std::string::npos)
        return "text too long for '" + f.name + "' (at most " + std::to_string(f.size - 1) +
               " characters)";
      char* p = static_cast<char*>(record) + f.offset;
      // Zeroing the whole field first leaves no bytes of a longer earlier text after the new
      // terminator.
      std::memset(p, 0, f.size);
      std::memcpy(p, raw.data(), raw.size());
      return std::string();
    }
  }
  // Reached only with a kind value outside the enumeration, since every listed kind returns above.
  return "unknown field kind";
}

std::string field_Dump(const void* record, const std::vector<FieldDef>& table) {
  std::string r;
  for (const FieldDef& f : table) r += f.name + " = " + field_Get(record, f) + "\n";
  return r;
}
