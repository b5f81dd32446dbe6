/*
 * Keeps the program's tool and machine settings in the global cnc, whose PARM base is stored as
 * one fixed-size binary image. Default fills the fields, and SaveCncParmAs writes the whole image.
 * Both loaders read into a separate buffer, check the CNC mark and version text through ReadTool,
 * and only then copy the image in and force the flag bytes to 0 or 1; a failed read puts the
 * defaults back. Loading this code also installs ActiveTool, so prebench defaults follow cnc's
 * cutting length and tool radius.
 */
#include "cam/Cnc.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/RecordRead.h"
#include "core/Units.h"
#include "model/Base.h"

// Written whole into fileVersion by Default and compared with it on every read; the assert makes
// any change of its length fail to compile.
const char* const CNC_FILE_VERSION = "\nVORN Base tool  CNC-file Version 13.0\n";
static_assert(std::char_traits<char>::length("\nVORN Base tool  CNC-file Version 13.0\n") == 39);

Cnc cnc;
Cnc cncBackup;

namespace {

// The prebench defaults take the block thickness and scallop sizes from the tool in use.
BASE_TOOLDIMS ActiveTool() { return BASE_TOOLDIMS{cnc.cuttingLength, cnc.toolRadius}; }

// Runs during static initialization, before main; the stored bool only carries the call.
const bool g_toolSourceInstalled = [] {
  b_SetToolSource(&ActiveTool);
  return true;
}();

// Zero-fills the field first and copies at most N - 1 characters, so the field always ends in a
// NUL and the bytes after the text are zero in the saved image.
template <size_t N>
void SetText(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  std::strncpy(field, text, N - 1);
}

// Most doubles of the record are misaligned: store them bytewise, never through a double*.
void SetDoubles(PARM& p, size_t offset, std::initializer_list<double> values) {
  // Values are written back to back from the offset, eight bytes each, so three values fill 24
  // bytes.
  unsigned char* at = reinterpret_cast<unsigned char*>(&p) + offset;
  for (double v : values) {
    std::memcpy(at, &v, sizeof v);
    at += sizeof v;
  }
}

template <size_t N>
void SetBytes(uint8_t (&field)[N], std::initializer_list<int> values) {
  // The list must be no longer than N; bytes past its end keep their value.
  size_t i = 0;
  for (int v : values) field[i++] = static_cast<uint8_t>(v);
}

// Folds only ASCII capitals; equal NULs end the compare as a match, so a field holding "cnc" and a
// NUL matches "CNC", and maxLen equal characters without a NUL also match.
bool SameTextNoCase(const char* a, const char* b, size_t maxLen) {
  for (size_t i = 0; i < maxLen; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
    if (x == '\0') return true;
  }
  return true;
}

// Paths longer than the field are cut; the field always ends in a NUL.
void SetFileName(PARM& p, const std::string& path) { SetText(p.fileName, path.c_str()); }

// Flag bytes read from a file may hold any value; they are forced to 0 or 1 through the raw bytes
// before any of them is read as a bool.
void NormalizeFlags(PARM& p) {
  unsigned char* image = reinterpret_cast<unsigned char*>(&p);
  for (size_t off :
       {offsetof(PARM, dataReduction), offsetof(PARM, gouge), offsetof(PARM, rawstockBox)})
    image[off] = image[off] != 0;
}

}  // namespace

Cnc::Cnc() : PARM{} { Default(); }

void Cnc::Default() {
  std::memcpy(cncId, "CNC", 4);
  SetText(fileVersion, CNC_FILE_VERSION);
  SetText(fileName, CNC_DEFAULT_FILENAME);
  u340 = 0;
  SetDoubles(*this, offsetof(PARM, u344), {1.0e10, 1.0e10, 1.0e10});
  SetDoubles(*this, offsetof(PARM, u368), {-1.0e10, -1.0e10, -1.0e10});
  SetDoubles(*this, offsetof(PARM, u440), {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1});
  toolType = 'R';
  u537 = 'y';
  toolRadius = 12.7;
  toolTopRadius = 3.0;
  u554 = 1.0;
  u562 = 5.0;
  taperHeight = 20.0;
  u578 = 0.0;
  u586 = 5.0;
  u594 = 30.0;
  u602 = 10.0;
  materialLeft = 0.0;
  SetDoubles(*this, offsetof(PARM, u618), {2.0, 0.0, 5.0});
  stepAlong = 1.0;
  stepOver = 8.382;
  SetDoubles(*this, offsetof(PARM, u658), {0.0, 1.0, 1.0, 1.0, 1.0, 2.0});
  dataReduction = true;
  kappaMaxAngle = 0.1;
  kappaMaxLength = 2.0;
  kappaFitLength = 2.0;
  SetDoubles(*this, offsetof(PARM, u735), {1000.0, 500.0});
  plungeFeed = 1270.0;
  SetDoubles(*this, offsetof(PARM, u759), {1000.0, 500.0, 100.0, 1000.0, 500.0, 100.0, 2540.0});
  maxFeed = 10160.0;
  minFeed = 2540.0;
  u831 = 50.0;
  spindleSpeed = 6000.0;
  u847 = 1;
  u864[0] = 'X';
  u864[1] = 'Y';
  u864[2] = 'Z';
  u864[3] = 'W';
  u864[9] = 'U';
  u864[11] = 'V';
  addToRadius = 0.0;
  u884 = 5.08;
  u892 = 1;
  u893 = 10.0;
  safetyHeight = 25.4;
  SetBytes(u909, {1, 0});
  SetDoubles(*this, offsetof(PARM, u911), {25.4, 100.0});
  SetBytes(u927, {0, 0});
  u929 = 25.4;
  offsetSide = 1;
  gouge = false;
  u942 = 25.0;
  gougeHeight = 300.0;
  gougeHalfX = 50.0;
  gougeHalfY = 50.0;
  u974 = 0.0;
  SetBytes(u984, {0, 0});
  SetText(headerText, "(Type your Post processor header information here)");
  SetText(tailText, "(Type your Post processor tail information here)");
  SetText(rotateText, "(Type your Post processor rotate information here)");
  SetDoubles(*this, offsetof(PARM, u52986),
             {0, 1000, -500, 500, 0, 500, 0, 360, 0, 1000, 50, 500, 200, 180});
  toolLength = 279.4;
  cuttingLength = 254.0;
  u53114 = 0.1;
  SetBytes(u53122, {1, 0, 1, 0, 1, 0, 0});
  u53129 = 10000.0;
  SetBytes(u53137, {0, 1});
  u53140 = 1;
  rawstockBox = true;
  u53142 = 5.0;
  SetDoubles(*this, offsetof(PARM, u53150), {0, 0, 0, 0, 0, 0});
  stepAlongBase = 0.5;
  u53206 = 1;
  addToX = 0.0;
  addToY = 0.0;
  SetBytes(u53223, {1, 1});
  u53225 = 100.0;
  u53233 = 1;
  u53234 = 100.0;
  u53242 = 1;
  u53243 = 100.0;
  u53251 = 0;
  u53252 = 1080;
  stepDown = 25.4;
  u53264 = 1;
  u53265 = 25.4;
}

// The name is set before writing so the saved image carries the path it was saved under; it stays
// changed whatever the write returns.
bool Cnc::SaveCncParmAs(const std::string& path) {
  SetFileName(*this, path);
  return div_WriteFileAtomic(path, static_cast<const PARM*>(this), sizeof(PARM));
}

namespace {

// The checks of every tool file read. The version box is left to the caller.
RECORD_READ ReadTool(const std::string& path, std::vector<char>& image, std::string& why,
                     bool& otherVersion) {
  otherVersion = false;
  const RECORD_READ got = div_ReadFixedRecord(path, image.data(), sizeof(PARM), "a tool file", why);
  if (got != RECORD_READ::Read) return got;
  const PARM* file = reinterpret_cast<const PARM*>(image.data());
  // The mark is checked before the version, so a file without it is never reported as another
  // version.
  if (!SameTextNoCase(file->cncId, "CNC", sizeof file->cncId)) {
    why = "it is not a tool file (no CNC mark)";
    return RECORD_READ::Unusable;
  }
  if (!SameTextNoCase(file->fileVersion, CNC_FILE_VERSION, sizeof file->fileVersion)) {
    otherVersion = true;
    why = "it is a tool file of another version";
    return RECORD_READ::Unusable;
  }
  return RECORD_READ::Read;
}

}  // namespace

// Returns true on failure, after falling back to the defaults, and false once the file is in use;
// the record is untouched until the image has passed every check.
bool Cnc::LoadCncParm(const std::string& path, std::string* why) {
  std::vector<char> image(sizeof(PARM));
  std::string reason;
  bool otherVersion = false;
  const RECORD_READ got = ReadTool(path, image, reason, otherVersion);
  if (got != RECORD_READ::Read) {
    if (got == RECORD_READ::Missing) reason = "no such file";
    if (why) *why = reason;
    // Only a wrong version asks the user; other failures are reported through why alone.
    if (otherVersion) {
      const PARM* file = reinterpret_cast<const PARM*>(image.data());
      // The text found may lack its NUL; show no more than the field holds.
      const std::string found(file->fileVersion,
                              strnlen(file->fileVersion, sizeof file->fileVersion));
      eah_Ask(std::string("Sorry the tool definition file has not the correct version:\n") + found +
                  "\n" + "Should have been:\n" + CNC_FILE_VERSION + "\n" +
                  "Please delete old files of type *.CNC to avoid this message again\n"
                  "You can also press the button \"Set as default\" in Tool setup to\n"
                  "overwrite old default file",
              "Not compatible tool definition file", MsgButtons::Ok, MsgIcon::Warning,
              MsgResult::Ok);
    }
    // Default also resets fileName, so after a failure the record does not name the path that was
    // tried.
    Default();
    return true;
  }
  std::memcpy(static_cast<PARM*>(this), image.data(), sizeof(PARM));
  NormalizeFlags(*this);
  // The record names the file it was read from, not the name stored inside it.
  SetFileName(*this, path);
  return false;
}

std::string Cnc::DefaultFileName() { return div_GetAppFolderFileName(".CNC"); }

bool Cnc::SaveCncParmAsDefault() { return SaveCncParmAs(DefaultFileName()); }

// Unlike LoadCncParm, this shows no dialog: it returns an empty string when the default file is
// used or absent, and div_NoteUnusableAppFile's text otherwise, with the defaults in place.
std::string Cnc::LoadCncParmDefaults() {
  const std::string path = DefaultFileName();
  std::vector<char> image(sizeof(PARM));
  std::string why;
  bool otherVersion = false;
  const RECORD_READ got = ReadTool(path, image, why, otherVersion);
  if (got == RECORD_READ::Read) {
    std::memcpy(static_cast<PARM*>(this), image.data(), sizeof(PARM));
    NormalizeFlags(*this);
    SetFileName(*this, path);
    return std::string();
  }
  Default();
  return got == RECORD_READ::Missing ? std::string() : div_NoteUnusableAppFile(path, why);
}
