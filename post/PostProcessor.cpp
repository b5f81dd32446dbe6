#include "post/PostProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/Base.h"
#include "post/Mac.h"

namespace {

constexpr double kUnwritten = 99999.0;
constexpr double kNoFeed = 123456789.0;
constexpr double kSame = 0.00001;

struct Writer {
  std::unique_ptr<AtomicFile> file;  // written under a temporary name, put in place at the end
  double lastX = kUnwritten, lastY = kUnwritten, lastZ = kUnwritten;
  bool lastRapid = false;
  double feed = 0.0;
  double lastFeed = kNoFeed;
  double plungeFeed = 0.0;
  PATHTYPE type = PT_Spiral;
  double zBottom = 0.0, zTop = 0.0;
} w;

// Lines end with CR LF whatever the platform's text mode does.
void PutLine(const std::string& text) {
  if (!w.file) return;
  w.file->Write(text);
  w.file->Write("\r\n", 2);
}

// A number a machine control can read: finite and with at most ten digits before the point.
// Anything else fails the file rather than sending the machine a cut or infinite value.
constexpr double kLargestNumber = 1e10;

// "-0.00" is the same position as "0.00"; write it without the sign.
std::string Number(const char* format, double value) {
  if (!(std::fabs(value) < kLargestNumber)) {
    if (w.file) w.file->Fail("a value is not a finite number of at most ten digits");
    return "0";
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  std::string s(buf);
  if (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
  return s;
}

std::string Axis(char letter, double mm) {
  return std::string(1, letter) + (Metric ? Number("%.2f", mm) : Number("%.4f", mm / 25.4));
}

void Retire() { w.file.reset(); }

std::string g_lastError;

}  // namespace

bool pp_Init(const std::string& path, const std::string& title) {
  Retire();
  w.plungeFeed = cnc.plungeFeed;
  w.file = std::make_unique<AtomicFile>();
  if (!w.file->Open(path)) {
    g_lastError = w.file->Error();
    Retire();
    return true;
  }
  PutLine("(" + title + ")");
  PutLine("S" + Number("%.0f", cnc.spindleSpeed));
  PutLine(Metric ? "G21 (METRIC)" : "G20 (IMPERIAL)");
  PutLine("(HEADER)");
  pp_WriteText(std::string(mac.macHeader, strnlen(mac.macHeader, sizeof mac.macHeader)));
  PutLine("(END HEADER)");
  return false;
}

void pp_WriteText(const std::string& text) {
  if (!w.file) return;
  auto put = [](char c) {
    if (c == '\n') return w.file->Write("\r\n", 2);
    return w.file->Write(&c, 1);
  };
  for (char c : text) {
    if (c == '\r') continue;
    if (!put(c)) {
      eah_Message("Can't write to post processor file");
      return;
    }
  }
  if (!text.empty() && text.back() != '\n' && !put('\n')) {
    eah_Message("Can't write to post processor file");
  }
}

void pp_Move(bool rapid, double x, double y, double z) {
  if (!w.file) return;
  if (std::fabs(x - w.lastX) <= kSame && std::fabs(y - w.lastY) <= kSame &&
      std::fabs(z - w.lastZ) <= kSame) {
    return;
  }
  std::string line;
  if (rapid) {
    line = "G0";
    w.lastRapid = true;
  } else if (w.lastRapid) {
    line = "G1";
    w.lastRapid = false;
  }
  if (std::fabs(x - w.lastX) > kSame) line += Axis('X', x);
  if (std::fabs(y - w.lastY) > kSame) line += Axis('Y', y);
  if (std::fabs(z - w.lastZ) > kSame) line += Axis('Z', z);

  if (x == w.lastX && y == w.lastY && z < w.lastZ) {
    w.feed = w.plungeFeed;
  } else if (w.type == PT_Perimeter || w.zTop == w.zBottom) {
    w.feed = cnc.maxFeed;
  } else {
    w.feed = cnc.maxFeed + (cnc.minFeed - cnc.maxFeed) * (w.zTop - z) / (w.zTop - w.zBottom);
    // Beyond the part's Z range the line would run faster than the maximum or slower than
    // the minimum feed: hold it inside the range the user set.
    w.feed =
        std::clamp(w.feed, std::min(cnc.minFeed, cnc.maxFeed), std::max(cnc.minFeed, cnc.maxFeed));
  }
  if (!rapid && std::fabs(w.feed - w.lastFeed) >= 10.0) {
    char buf[64];
    if (!(std::fabs(w.feed) < kLargestNumber)) {
      w.file->Fail("a feed is not a finite number of at most ten digits");
      buf[0] = '\0';
    } else if (Metric) {
      std::snprintf(buf, sizeof buf, "F%lld", static_cast<long long>(w.feed));
    } else {
      std::snprintf(buf, sizeof buf, "F%.1f", w.feed / 25.4);
    }
    line += buf;
    w.lastFeed = w.feed;
  }
  PutLine(line);
  w.lastX = x;
  w.lastY = y;
  w.lastZ = z;
}

int pp_Path(PATHTYPE type, double zBottom, double zTop, const std::vector<DCRV3>& path) {
  if (!w.file) return 0;
  w.lastX = w.lastY = w.lastZ = kUnwritten;
  w.lastRapid = false;
  w.lastFeed = kNoFeed;
  w.type = type;
  w.zBottom = zBottom;
  w.zTop = zTop;
  const char* comment = type == PT_Perimeter ? "PERIMETER MILLING"
                        : type == PT_Spiral  ? "SPIRAL MILLING"
                                             : "CHANNEL MILLING";
  PutLine(std::string("(") + comment + ")");
  const double safeZ = zTop + cnc.safetyHeight;
  bool first = true;
  for (size_t i = 0; i < path.size(); ++i) {
    const DCRV3& p = path[i];
    // A sub-curve starts at every CRV_SUBCRV point; the path's first point always starts one.
    if (i == 0 || (p.flag & CRV_SUBCRV)) {
      if (first) {
        pp_Move(true, p.x, p.y, w.lastZ);
        first = false;
      } else {
        pp_Move(true, w.lastX, w.lastY, safeZ);
      }
      pp_Move(true, p.x, p.y, safeZ);
    }
    pp_Move(false, p.x, p.y, p.z);
  }
  pp_Move(true, w.lastX, w.lastY, safeZ);
  return 0;
}

namespace {

// Writes the tail and hands the finished file over, not yet in place; nullptr when no file
// is open.
std::unique_ptr<AtomicFile> WriteTail() {
  if (!w.file) return nullptr;
  PutLine("(TAIL)");
  pp_WriteText(std::string(mac.macTail, strnlen(mac.macTail, sizeof mac.macTail)));
  PutLine("(END TAIL)");
  return std::move(w.file);
}

}  // namespace

bool pp_Term() {
  std::unique_ptr<AtomicFile> file = WriteTail();
  if (!file) return true;
  if (file->Commit()) return false;
  g_lastError = file->Error();
  return true;
}

const std::string& pp_LastError() { return g_lastError; }

void pp_Abandon() { Retire(); }

std::string pp_BaseName(const std::string& chosenFile) {
  // Only a dot in the file's own name starts an extension, not one in a folder name.
  const size_t slash = chosenFile.find_last_of("/\\");
  const size_t dot = chosenFile.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return chosenFile;
  return chosenFile.substr(0, dot);
}

std::string pp_StoreChoice(const std::string& chosenFile) {
  reg_Set(regkey::PpExt, "NC");
  reg_Set(regkey::PpDir, std::filesystem::path(chosenFile).parent_path().string());
  return pp_BaseName(chosenFile);
}

std::vector<std::string> pp_OutputFiles(const CMillingResults& results,
                                        const std::string& baseName) {
  std::vector<std::string> files;
  if (results.layerPaths.empty()) {
    if (!results.mainPath.empty()) files.push_back(baseName + ".NC");
    return files;
  }
  for (size_t i = 0; i < results.layerPaths.size(); ++i) {
    files.push_back(baseName + " [" + std::to_string(i + 1) + "].NC");
  }
  return files;
}

namespace {

std::string UnitText() { return Metric ? " mm" : "\""; }

// Writes one file up to its tail and keeps it back for div_CommitAll; tells the user when it
// cannot be created or written.
template <class WriteBody>
std::unique_ptr<AtomicFile> WriteFile(PP_OUTCOME& out, const std::string& file,
                                      const std::string& title, WriteBody body) {
  if (pp_Init(file, title)) {
    eah_Message("Can't create post processor file:\n" + file + "\n" + g_lastError);
    out.error = g_lastError;
    ++out.failed;
    return nullptr;
  }
  body();
  std::unique_ptr<AtomicFile> done = WriteTail();
  // Closed now, not at the commit: a thousand layers must not hold a thousand descriptors.
  if (!done->Close()) {
    eah_Message("Can't complete post processor file:\n" + file + "\n" + done->Error());
    out.error = done->Error();
    ++out.failed;
    return nullptr;
  }
  return done;
}

// Puts every written file in place, or none of them.
void CommitAll(PP_OUTCOME& out, std::vector<std::unique_ptr<AtomicFile>>& done,
               const std::vector<std::string>& files, const std::vector<std::string>& stale) {
  if (out.failed != 0) return;  // the others are dropped with `done`
  std::vector<AtomicFile*> all;
  for (auto& f : done) all.push_back(f.get());
  std::string error;
  if (!div_CommitAll(all, &error, stale)) {
    eah_Message("Can't complete post processor file:\n" + error);
    out.error = error;
    out.failed = static_cast<int>(files.size());
    return;
  }
  out.written = files;
}

}  // namespace

PP_OUTCOME pp_PostProcess(const CMillingResults& r, const BASE& b, const std::string& baseName,
                          bool overwrite, const std::vector<std::string>& stale) {
  PP_OUTCOME out;
  if (r.calculating || !r.HasPaths()) return out;
  const std::vector<std::string> files = pp_OutputFiles(r, baseName);
  if (r.layerPaths.empty()) {
    const std::string& file = files.front();
    if (!overwrite && std::filesystem::exists(file) &&
        eah_Ask("The file already exist.\nDo you want to replace it?", "Confirm overwrite",
                MsgButtons::OkCancel, MsgIcon::Warning, MsgResult::Cancel) != MsgResult::Ok) {
      out.cancelled = true;
      return out;
    }
    const double zBottom = b.min.z, zTop = b.max.z;
    std::vector<std::unique_ptr<AtomicFile>> done;
    done.push_back(
        WriteFile(out, file, "BLOCK THICKNESS: " + Units_curr(b.blockThickness) + UnitText(), [&] {
          if (b.millPerimeter && !r.perimeterPath.empty()) {
            pp_Path(PT_Perimeter, zBottom, zTop, r.perimeterPath);
          }
          if (!r.mainPath.empty()) pp_Path(PT_Spiral, zBottom, zTop, r.mainPath);
          if (b.millPerimeter && !r.perimeterLastPath.empty()) {
            pp_Path(PT_Perimeter, zBottom, zTop, r.perimeterLastPath);
          }
        }));
    CommitAll(out, done, files, stale);
    return out;
  }
  pbarStatus_Init("Writing post processor files...", static_cast<int>(files.size()));
  std::vector<std::unique_ptr<AtomicFile>> done;
  for (size_t i = 0; i < r.layerPaths.size() && out.failed == 0; ++i) {
    pbarStatus_Position(static_cast<int>(i));
    const double thickness = i < r.layerThickness.size() ? r.layerThickness[i] : 0.0;
    const double zBottom = i < r.layerBases.size() ? r.layerBases[i].min.z : 0.0;
    const double zTop = i < r.layerBases.size() ? r.layerBases[i].max.z : thickness;
    done.push_back(
        WriteFile(out, files[i], "BLOCK THICKNESS " + Units_curr(thickness) + UnitText(), [&] {
          if (b.millPerimeter && i < r.perimeterLayerPaths.size() &&
              !r.perimeterLayerPaths[i].empty()) {
            pp_Path(PT_Perimeter, zBottom, zTop, r.perimeterLayerPaths[i]);
          }
          pp_Path(PT_Spiral, zBottom, zTop, r.layerPaths[i]);
          if (b.millPerimeter && i < r.perimeterLastLayerPaths.size() &&
              !r.perimeterLastLayerPaths[i].empty()) {
            pp_Path(PT_Perimeter, zBottom, zTop, r.perimeterLastLayerPaths[i]);
          }
        }));
  }
  CommitAll(out, done, files, stale);
  pbarStatus_Term();
  return out;
}
