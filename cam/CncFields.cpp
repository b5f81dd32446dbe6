/*
 * Describes the tool record's used fields by name, kind and byte offset, attaches their allowed
 * ranges, and uses the table to check and to read records. cnc_Fields builds the table once.
 * cnc_CheckValues runs the table's range checks, then compares stepOver with the tool diameter.
 * cnc_ReadFile reads a whole record image into a scratch buffer and copies it into the caller's
 * record only after the size, mark and version checks pass, so a failed read leaves out as it was.
 */
#include "cam/CncFields.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include <strings.h>

#include "core/RecordRead.h"

namespace {

// What a real ball-end or tapered mill on a real machine can have. A step below these would
// sample the surface finer than any machine moves and make the tool path outgrow memory.
void SetRanges(std::vector<FieldDef>& t) {
  const char* mm = "mm";
  const char* feed = "mm/min";
  field_SetRange(t, "toolRadius", 0.5, 100.0, mm);
  field_SetRange(t, "toolTopRadius", 0.0, 200.0, mm);
  field_SetRange(t, "taperHeight", 0.0, 500.0, mm);
  field_SetRange(t, "materialLeft", -10.0, 10.0, mm);
  // stepAlong and stepAlongBase share the 0.01 floor of the derived rule max(stepAlongBase,
  // materialLeft * 0.5, 0.01), so the derived value never falls below its own range.
  field_SetRange(t, "stepAlong", 0.01, 100.0, mm);
  field_SetRange(t, "stepOver", 0.1, 200.0, mm);
  field_SetRange(t, "kappaMaxAngle", 0.0, 1000.0);
  field_SetRange(t, "kappaMaxLength", 0.0, 1000.0, mm);
  field_SetRange(t, "kappaFitLength", 0.0, 1000.0, mm);
  field_SetRange(t, "plungeFeed", 1.0, 100000.0, feed);
  field_SetRange(t, "maxFeed", 1.0, 100000.0, feed);
  field_SetRange(t, "minFeed", 1.0, 100000.0, feed);
  field_SetRange(t, "spindleSpeed", 0.0, 100000.0, "rpm");
  field_SetRange(t, "addToRadius", -100.0, 100.0, mm);
  field_SetRange(t, "safetyHeight", 0.0, 1000.0, mm);
  field_SetRange(t, "gougeHeight", 0.0, 1000.0, mm);
  field_SetRange(t, "gougeHalfX", 0.0, 1000.0, mm);
  field_SetRange(t, "gougeHalfY", 0.0, 1000.0, mm);
  field_SetRange(t, "toolLength", 1.0, 1000.0, mm);
  field_SetRange(t, "cuttingLength", 1.0, 1000.0, mm);
  field_SetRange(t, "stepAlongBase", 0.01, 100.0, mm);
  field_SetRange(t, "addToX", -1000.0, 1000.0, mm);
  field_SetRange(t, "addToY", -1000.0, 1000.0, mm);
  field_SetRange(t, "stepDown", 0.1, 1000.0, mm);
}

std::vector<FieldDef> Build() {
  std::vector<FieldDef> t;
  using K = FieldKind;
  // Entries made by add carry only name, kind and offset; the texts, which need their byte size,
  // and offsetSide, which needs its choices, are pushed whole.
  const auto add = [&t](const char* name, FieldKind kind, size_t offset) {
    t.push_back(FieldDef{name, kind, offset});
  };
  // Magic and version decide whether a file is accepted at all.
  t.push_back(FieldDef{"cncId", K::Text, offsetof(PARM, cncId), sizeof(PARM::cncId), true});
  t.push_back(FieldDef{"fileVersion", K::Text, offsetof(PARM, fileVersion),
                       sizeof(PARM::fileVersion), true});
  t.push_back(FieldDef{"fileName", K::Text, offsetof(PARM, fileName), sizeof(PARM::fileName)});
  add("toolType", K::Char, offsetof(PARM, toolType));
  add("toolRadius", K::Double, offsetof(PARM, toolRadius));
  add("toolTopRadius", K::Double, offsetof(PARM, toolTopRadius));
  add("taperHeight", K::Double, offsetof(PARM, taperHeight));
  add("materialLeft", K::Double, offsetof(PARM, materialLeft));
  add("stepAlong", K::Double, offsetof(PARM, stepAlong));
  add("stepOver", K::Double, offsetof(PARM, stepOver));
  add("dataReduction", K::Flag, offsetof(PARM, dataReduction));
  add("kappaMaxAngle", K::Double, offsetof(PARM, kappaMaxAngle));
  add("kappaMaxLength", K::Double, offsetof(PARM, kappaMaxLength));
  add("kappaFitLength", K::Double, offsetof(PARM, kappaFitLength));
  add("plungeFeed", K::Double, offsetof(PARM, plungeFeed));
  add("maxFeed", K::Double, offsetof(PARM, maxFeed));
  add("minFeed", K::Double, offsetof(PARM, minFeed));
  add("spindleSpeed", K::Double, offsetof(PARM, spindleSpeed));
  add("addToRadius", K::Double, offsetof(PARM, addToRadius));
  add("safetyHeight", K::Double, offsetof(PARM, safetyHeight));
  // The choices are the three values offsetSide takes, so any other stored number fails the check.
  t.push_back(FieldDef{"offsetSide",
                       K::Int32,
                       offsetof(PARM, offsetSide),
                       0,
                       false,
                       {{0, "inside"}, {1, "on"}, {2, "outside"}}});
  add("gouge", K::Flag, offsetof(PARM, gouge));
  add("gougeHeight", K::Double, offsetof(PARM, gougeHeight));
  add("gougeHalfX", K::Double, offsetof(PARM, gougeHalfX));
  add("gougeHalfY", K::Double, offsetof(PARM, gougeHalfY));
  add("toolLength", K::Double, offsetof(PARM, toolLength));
  add("cuttingLength", K::Double, offsetof(PARM, cuttingLength));
  add("rawstockBox", K::Flag, offsetof(PARM, rawstockBox));
  add("stepAlongBase", K::Double, offsetof(PARM, stepAlongBase));
  add("addToX", K::Double, offsetof(PARM, addToX));
  add("addToY", K::Double, offsetof(PARM, addToY));
  add("stepDown", K::Double, offsetof(PARM, stepDown));
  // Ranges are attached by field name, so this runs only after every entry is in t.
  SetRanges(t);
  return t;
}

// strncasecmp stops at the first terminator within n bytes, so bytes after a NUL are never
// compared.
bool SameNoCase(const char* a, const char* b, size_t n) { return strncasecmp(a, b, n) == 0; }

}  // namespace

// The function-local static is built on the first call, once even with concurrent callers, and
// every later call returns the same vector.
const std::vector<FieldDef>& cnc_Fields() {
  static const std::vector<FieldDef> table = Build();
  return table;
}

std::string cnc_CheckValues(const PARM& tool) {
  std::string why = field_CheckRanges(&tool, cnc_Fields());
  // Checked only when every range passed, so why holds at most one problem. Example: toolRadius 3
  // gives a limit of 6; stepOver 6 passes and stepOver 6.5 is reported.
  if (why.empty() && tool.stepOver > 2.0 * tool.toolRadius) {
    // snprintf cuts a message longer than 160 bytes short instead of overrunning the buffer.
    char text[160];
    std::snprintf(text, sizeof text,
                  "stepOver = %g is larger than the tool diameter (%g mm): the passes would "
                  "leave uncut ridges",
                  tool.stepOver, 2.0 * tool.toolRadius);
    why = text;
  }
  return why;
}

bool cnc_ReadFile(const std::string& path, PARM& out, std::string* error) {
  // Every failure returns through fail, which yields true and, when error is given, puts the
  // quoted path before the reason.
  const auto fail = [error, &path](const std::string& why) {
    if (error) *error = "'" + path + "' cannot be used as a tool file: " + why;
    return true;
  };
  // The 63,273-byte image goes on the heap, not the stack, and is read apart from out, so out
  // changes only after every check has passed.
  auto image = std::make_unique<PARM>();
  std::string why;
  const RECORD_READ got = div_ReadFixedRecord(path, image.get(), sizeof(PARM), "a tool file", why);
  // A missing file gets its own short reason; any result other than Read passes on the reader's
  // why.
  if (got == RECORD_READ::Missing) return fail("no such file");
  if (got != RECORD_READ::Read) return fail(why);
  // With n = 4 the mark must be C, N, C in any case followed by a NUL: "cnc" passes, "CNCX" does
  // not.
  if (!SameNoCase(image->cncId, "CNC", sizeof image->cncId)) return fail("no CNC mark");
  // The stored text must equal CNC_FILE_VERSION, ignoring case, and end where it ends; bytes after
  // its terminator within the 80 are ignored.
  if (!SameNoCase(image->fileVersion, CNC_FILE_VERSION, sizeof image->fileVersion))
    return fail("it is a tool file of another version");
  std::memcpy(&out, image.get(), sizeof(PARM));
  return false;
}
