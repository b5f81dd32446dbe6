#include "post/PostProcessor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>

#include "cam/Cnc.h"
#include "cam/MillingResults.h"
#include "core/FileIO.h"
#include "core/FrontEnd.h"
#include "core/JobThread.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/Base.h"
#include "post/ArcFit.h"
#include "post/DecimalText.h"
#include "post/Mac.h"

namespace {

constexpr double kUnwritten = 99999.0;
constexpr double kNoFeed = 123456789.0;
constexpr double kSame = 0.00001;

struct Writer {
  // The text of the file being written; it goes to `file` (a temporary put in place at the
  // end) when the file is complete, or stays in memory for a program that is only checked.
  std::string text;
  bool active = false;
  std::unique_ptr<AtomicFile> file;
  std::string failure;  // a value that could not be written
  double lastX = kUnwritten, lastY = kUnwritten, lastZ = kUnwritten;
  // The modal motion word in force: 0 rapid, 1 line, 2 and 3 arcs.
  int lastMotion = 1;
  double feed = 0.0;
  double lastFeed = kNoFeed;
  double plungeFeed = 0.0;
  PATHTYPE type = PT_Spiral;
  double zBottom = 0.0, zTop = 0.0;
  // Top of the raw block the file mills: rapids stay above it as well as above the part.
  double stockTop = -1e300;
  double arcTolerance = 0.0;  // mm; 0 writes every cutting move as a line
} w;

// NaN: the setting decides.
double g_arcOverride = std::numeric_limits<double>::quiet_NaN();

// Lines end with CR LF whatever the platform's text mode does.
void PutLine(const std::string& text) {
  if (!w.active) return;
  w.text += text;
  w.text += "\r\n";
}

// A number a machine control can read: finite and with at most ten digits before the point.
// Anything else fails the file rather than sending the machine a cut or infinite value.
constexpr double kLargestNumber = 1e10;

// Appends the value with `decimals` digits after the point, as printf's "%.Nf" writes it;
// "-0.00" is the same position as "0.00" and is written without the sign.
void AppendNumber(std::string& out, int decimals, double value) {
  if (!(std::fabs(value) < kLargestNumber)) {
    if (w.active) w.failure = "a value is not a finite number of at most ten digits";
    out += '0';
    return;
  }
  char buf[64];
  char* end = gc_FixedText(buf, buf + sizeof buf, value, decimals);
  const char* first = buf;
  if (buf[0] == '-' && std::all_of(buf + 1, end, [](char c) { return c == '0' || c == '.'; }))
    ++first;
  out.append(first, static_cast<size_t>(end - first));
}

std::string Number(int decimals, double value) {
  std::string s;
  AppendNumber(s, decimals, value);
  return s;
}

void AppendAxis(std::string& out, char letter, double mm) {
  out += letter;
  if (Metric)
    AppendNumber(out, 2, mm);
  else
    AppendNumber(out, 4, mm / 25.4);
}

void Retire() {
  w.file.reset();
  w.active = false;
  w.text.clear();
  w.failure.clear();
}

// Starts a file's text: title, spindle speed, units and the machine header.
void Begin(const std::string& title) {
  w.active = true;
  w.plungeFeed = cnc.plungeFeed;
  w.stockTop = -1e300;
  w.arcTolerance = pp_ArcTolerance();
  PutLine("(" + title + ")");
  PutLine("S" + Number(0, cnc.spindleSpeed));
  PutLine(Metric ? "G21 (METRIC)" : "G20 (IMPERIAL)");
  PutLine("(HEADER)");
  pp_WriteText(std::string(mac.macHeader, strnlen(mac.macHeader, sizeof mac.macHeader)));
  PutLine("(END HEADER)");
}

void End() {
  PutLine("(TAIL)");
  pp_WriteText(std::string(mac.macTail, strnlen(mac.macTail, sizeof mac.macTail)));
  PutLine("(END TAIL)");
}

std::string g_lastError;

}  // namespace

bool pp_Init(const std::string& path, const std::string& title) {
  Retire();
  w.file = std::make_unique<AtomicFile>();
  if (!w.file->Open(path)) {
    g_lastError = w.file->Error();
    Retire();
    return true;
  }
  Begin(title);
  return false;
}

void pp_WriteText(const std::string& text) {
  if (!w.active) return;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n')
      w.text += "\r\n";
    else
      w.text.push_back(c);
  }
  if (!text.empty() && text.back() != '\n') w.text += "\r\n";
}

namespace {

// The feed of a cutting move ending at z, or of a plunge; its word is appended to `out` when
// it is to be written.
void AppendFeedWord(std::string& out, bool rapid, bool plunge, double z) {
  if (plunge) {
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
  if (rapid || std::fabs(w.feed - w.lastFeed) < 10.0) return;
  char buf[64];
  char* end = buf;
  if (!(std::fabs(w.feed) < kLargestNumber)) {
    w.failure = "a feed is not a finite number of at most ten digits";
  } else if (Metric) {
    buf[0] = 'F';
    end = std::to_chars(buf + 1, buf + sizeof buf, static_cast<long long>(w.feed)).ptr;
  } else {
    buf[0] = 'F';
    end = gc_FixedText(buf + 1, buf + sizeof buf, w.feed / 25.4, 1);
  }
  w.lastFeed = w.feed;
  out.append(buf, end);
}

// The axes that change, as a motion line writes them.
void AppendAxisWords(std::string& out, double x, double y, double z) {
  if (std::fabs(x - w.lastX) > kSame) AppendAxis(out, 'X', x);
  if (std::fabs(y - w.lastY) > kSame) AppendAxis(out, 'Y', y);
  if (std::fabs(z - w.lastZ) > kSame) AppendAxis(out, 'Z', z);
}

// Ends a line written straight into the text, as PutLine does.
void EndLine() { w.text += "\r\n"; }

}  // namespace

void pp_Move(bool rapid, double x, double y, double z) {
  if (!w.active) return;
  if (std::fabs(x - w.lastX) <= kSame && std::fabs(y - w.lastY) <= kSame &&
      std::fabs(z - w.lastZ) <= kSame) {
    return;
  }
  // The line is written straight into the program's text: a file has a line for each of
  // hundreds of thousands of points.
  std::string& line = w.text;
  if (rapid) {
    line += "G0";
    w.lastMotion = 0;
  } else if (w.lastMotion != 1) {
    line += "G1";
    w.lastMotion = 1;
  }
  AppendAxisWords(line, x, y, z);
  AppendFeedWord(line, rapid, x == w.lastX && y == w.lastY && z < w.lastZ, z);
  EndLine();
  w.lastX = x;
  w.lastY = y;
  w.lastZ = z;
}

double pp_ArcTolerance() {
  const double t = std::isnan(g_arcOverride) ? reg_Get(regkey::ArcTolerance, 0.0) : g_arcOverride;
  if (!std::isfinite(t) || t <= 0.0) return 0.0;
  return std::min(t, kMaxArcTolerance);
}

void pp_SetArcTolerance(double mm) { g_arcOverride = mm; }

namespace {

// A coordinate as the controller reads it back from the file, in mm.
double Written(double mm) {
  const double unit = Metric ? 1.0 : 25.4;
  const std::string text = Number(Metric ? 2 : 4, mm / unit);
  double v = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v * unit;
}

// An arc from where the tool stands to p, around the start plus (i, j).
void ArcMove(const DCRV3& p, const ARC_PIECE& arc) {
  const int code = arc.ccw ? 3 : 2;
  std::string& line = w.text;
  if (w.lastMotion != code) line += code == 3 ? "G3" : "G2";
  w.lastMotion = code;
  AppendAxisWords(line, p.x, p.y, p.z);
  const double unit = Metric ? 1.0 : 25.4;
  const int decimals = Metric ? 4 : 5;
  line += 'I';
  AppendNumber(line, decimals, arc.i / unit);
  line += 'J';
  AppendNumber(line, decimals, arc.j / unit);
  AppendFeedWord(line, false, false, p.z);
  EndLine();
  w.lastX = p.x;
  w.lastY = p.y;
  w.lastZ = p.z;
}

// The cutting moves of a sub-curve after the plunge to its first point: lines, or lines and
// arcs when arcs are fitted.
void CuttingMoves(const std::vector<DCRV3>& path, size_t first, size_t end) {
  if (w.arcTolerance <= 0.0 || end - first < 3) {
    for (size_t k = first + 1; k < end; ++k) pp_Move(false, path[k].x, path[k].y, path[k].z);
    return;
  }
  // Arcs are fitted to the lines as they would be written, so they keep the tolerance to
  // what the line program would cut, rounding included. Points the lines would pass over (no
  // axis moves) are left out, so every arc starts where the controller stands.
  std::vector<size_t> kept{first};
  std::vector<CVec3> written;
  written.reserve(end - first);
  written.emplace_back(Written(path[first].x), Written(path[first].y), Written(path[first].z));
  for (size_t k = first + 1; k < end; ++k) {
    const DCRV3& a = path[kept.back()];
    const DCRV3& b = path[k];
    if (std::fabs(a.x - b.x) <= kSame && std::fabs(a.y - b.y) <= kSame &&
        std::fabs(a.z - b.z) <= kSame)
      continue;
    kept.push_back(k);
    written.emplace_back(Written(b.x), Written(b.y), Written(b.z));
  }
  ARC_RULES rules;
  rules.tolerance = w.arcTolerance;
  rules.unit = Metric ? 1.0 : 25.4;
  rules.centreDecimals = Metric ? 4 : 5;
  for (const ARC_PIECE& piece : arc_Fit(written, rules)) {
    const DCRV3& p = path[kept[piece.end]];
    if (piece.arc) {
      ArcMove(p, piece);
    } else {
      pp_Move(false, p.x, p.y, p.z);
    }
  }
}

}  // namespace

int pp_Path(PATHTYPE type, double zBottom, double zTop, const std::vector<DCRV3>& path) {
  if (!w.active) return 0;
  w.lastX = w.lastY = w.lastZ = kUnwritten;
  w.lastMotion = 1;
  w.lastFeed = kNoFeed;
  w.type = type;
  w.zBottom = zBottom;
  w.zTop = zTop;
  const char* comment = type == PT_Perimeter ? "PERIMETER MILLING"
                        : type == PT_Spiral  ? "SPIRAL MILLING"
                                             : "CHANNEL MILLING";
  PutLine(std::string("(") + comment + ")");
  const double safeZ = std::max(zTop, w.stockTop) + cnc.safetyHeight;
  for (size_t i = 0; i < path.size();) {
    // A sub-curve starts at every CRV_SUBCRV point; the path's first point always starts one.
    // The tool climbs where it is before it moves over: the header may leave it anywhere.
    size_t end = i + 1;
    while (end < path.size() && !(path[end].flag & CRV_SUBCRV)) ++end;
    const DCRV3& p = path[i];
    pp_Move(true, w.lastX, w.lastY, safeZ);
    pp_Move(true, p.x, p.y, safeZ);
    pp_Move(false, p.x, p.y, p.z);
    CuttingMoves(path, i, end);
    i = end;
  }
  pp_Move(true, w.lastX, w.lastY, safeZ);
  return 0;
}

namespace {

// Writes the tail and hands the finished file over, not yet in place; nullptr when no file
// is open.
std::unique_ptr<AtomicFile> WriteTail() {
  if (!w.active || !w.file) return nullptr;
  End();
  std::unique_ptr<AtomicFile> file = std::move(w.file);
  file->Write(w.text);
  if (!w.failure.empty()) file->Fail(w.failure);
  Retire();
  return file;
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

void pp_SetStockTop(double z) { w.stockTop = z; }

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

// One G-code file of the results: its title, the Z range that sets the feeds, the top of
// its raw block and its paths in writing order.
struct FILE_PLAN {
  std::string name, title;
  double zBottom = 0.0, zTop = 0.0, stockTop = 0.0;
  std::vector<std::pair<PATHTYPE, const std::vector<DCRV3>*>> paths;
};

std::vector<FILE_PLAN> PlanFiles(const CMillingResults& r, const BASE& b,
                                 const std::string& baseName) {
  std::vector<FILE_PLAN> plans;
  const std::vector<std::string> files = pp_OutputFiles(r, baseName);
  if (files.empty()) return plans;
  if (r.layerPaths.empty()) {
    FILE_PLAN f{files.front(),    "BLOCK THICKNESS: " + Units_curr(b.blockThickness) + UnitText(),
                b.min.z,          b.max.z,
                b.blockThickness, {}};
    if (b.millPerimeter && !r.perimeterPath.empty())
      f.paths.emplace_back(PT_Perimeter, &r.perimeterPath);
    if (!r.mainPath.empty()) f.paths.emplace_back(PT_Spiral, &r.mainPath);
    if (b.millPerimeter && !r.perimeterLastPath.empty())
      f.paths.emplace_back(PT_Perimeter, &r.perimeterLastPath);
    plans.push_back(std::move(f));
    return plans;
  }
  for (size_t i = 0; i < r.layerPaths.size(); ++i) {
    const double thickness = i < r.layerThickness.size() ? r.layerThickness[i] : 0.0;
    FILE_PLAN f{files[i],
                "BLOCK THICKNESS " + Units_curr(thickness) + UnitText(),
                i < r.layerBases.size() ? r.layerBases[i].min.z : 0.0,
                i < r.layerBases.size() ? r.layerBases[i].max.z : thickness,
                thickness,
                {}};
    if (b.millPerimeter && i < r.perimeterLayerPaths.size() && !r.perimeterLayerPaths[i].empty())
      f.paths.emplace_back(PT_Perimeter, &r.perimeterLayerPaths[i]);
    f.paths.emplace_back(PT_Spiral, &r.layerPaths[i]);
    if (b.millPerimeter && i < r.perimeterLastLayerPaths.size() &&
        !r.perimeterLastLayerPaths[i].empty())
      f.paths.emplace_back(PT_Perimeter, &r.perimeterLastLayerPaths[i]);
    plans.push_back(std::move(f));
  }
  return plans;
}

// The complete text of a planned file; `failure` says why a value could not be written.
std::string ProgramText(const FILE_PLAN& f, std::string& failure) {
  Retire();
  Begin(f.title);
  pp_SetStockTop(f.stockTop);
  for (const auto& [type, path] : f.paths) pp_Path(type, f.zBottom, f.zTop, *path);
  End();
  std::string text = std::move(w.text);
  failure = w.failure;
  Retire();
  return text;
}

}  // namespace

std::vector<PP_PROGRAM> pp_Programs(const CMillingResults& r, const BASE& b,
                                    const std::string& baseName) {
  std::vector<PP_PROGRAM> programs;
  if (r.calculating || !r.HasPaths()) return programs;
  for (const FILE_PLAN& f : PlanFiles(r, b, baseName)) {
    std::string failure;
    std::string text = ProgramText(f, failure);
    programs.push_back({f.name, std::move(text), f.stockTop, std::move(failure)});
  }
  return programs;
}

PP_OUTCOME pp_PostProcess(const CMillingResults& r, const BASE& b, const std::string& baseName,
                          bool overwrite, const PP_CHECK& check,
                          const std::vector<std::string>& stale,
                          const std::function<bool()>& beforeCommit) {
  PP_OUTCOME out;
  if (r.calculating || !r.HasPaths()) return out;
  const std::vector<FILE_PLAN> plans = PlanFiles(r, b, baseName);
  std::vector<std::string> files;
  for (const FILE_PLAN& f : plans) files.push_back(f.name);
  const bool layered = !r.layerPaths.empty();
  if (!layered && !overwrite && std::filesystem::exists(files.front()) &&
      eah_Ask("The file already exist.\nDo you want to replace it?", "Confirm overwrite",
              MsgButtons::OkCancel, MsgIcon::Warning, MsgResult::Cancel) != MsgResult::Ok) {
    out.cancelled = true;
    return out;
  }
  if (layered) pbarStatus_Init("Writing post processor files...", static_cast<int>(files.size()));
  std::vector<std::unique_ptr<AtomicFile>> done;
  for (size_t i = 0; i < plans.size() && out.failed == 0; ++i) {
    if (layered) pbarStatus_Position(static_cast<int>(i));
    const FILE_PLAN& f = plans[i];
    std::string failure;
    PP_PROGRAM program{f.name, ProgramText(f, failure), f.stockTop, ""};
    // The check reads the program while it is written out under its temporary name (both
    // only read the text); a refused program's temporary is dropped and nothing is put in
    // place.
    std::string why;
    std::exception_ptr checkError;
    JobThread checking;  // joined on every way out
    if (check && failure.empty()) {
      checking = JobThread([&] {
        try {
          why = check(program);
        } catch (...) {
          checkError = std::current_exception();
        }
      });
    }
    auto file = std::make_unique<AtomicFile>();
    const bool opened = file->Open(f.name);
    if (opened) {
      file->Write(program.text);
      if (!failure.empty()) file->Fail(failure);
    }
    // Closed now, not at the commit: a thousand layers must not hold a thousand descriptors.
    const bool closed = opened && file->Close();
    if (checking.joinable()) checking.join();
    if (checkError) std::rethrow_exception(checkError);
    if (!why.empty()) {
      eah_Message("Post processor file not written:\n" + f.name + "\n" + why);
      out.error = why;
      out.refused = true;
      ++out.failed;
      break;
    }
    if (!opened) {
      eah_Message("Can't create post processor file:\n" + f.name + "\n" + file->Error());
      g_lastError = out.error = file->Error();
      ++out.failed;
      break;
    }
    if (!closed) {
      eah_Message("Can't complete post processor file:\n" + f.name + "\n" + file->Error());
      out.error = file->Error();
      ++out.failed;
      break;
    }
    done.push_back(std::move(file));
    out.texts.push_back(std::move(program.text));
  }
  if (out.failed == 0 && beforeCommit && !beforeCommit()) {
    out.cancelled = true;
    out.texts.clear();
    if (layered) pbarStatus_Term();
    return out;  // the temporaries are dropped with `done`
  }
  // Every file in place, or none of them.
  if (out.failed == 0) {
    std::vector<AtomicFile*> all;
    for (auto& f : done) all.push_back(f.get());
    std::string error;
    if (!div_CommitAll(all, &error, stale)) {
      eah_Message("Can't complete post processor file:\n" + error);
      out.error = error;
      out.failed = static_cast<int>(files.size());
    } else {
      out.written = files;
    }
  }
  if (out.written.empty()) out.texts.clear();
  if (layered) pbarStatus_Term();
  return out;
}
