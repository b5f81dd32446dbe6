#include "core/Units.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <sstream>
#include <system_error>

#include "core/FrontEnd.h"

bool Metric = false;

namespace {

constexpr double kMmPerInch = 25.4;

std::string g_startPath;  // argv[0]
std::string g_baseName;   // names the program's own files
bool g_baseNameSet = false;
std::string g_folderOverride;  // set by div_SetAppFolder

// Half away from zero; the + 0.0 keeps a rounded -0 from showing as "-0".
double RoundHalfAway(double v) { return (v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)) + 0.0; }

std::string BaseNameOf(const std::string& path) {
  std::string file = std::filesystem::path(path).filename().string();
  const size_t dot = file.rfind('.');
  // Executables here carry no extension: keep a name without a dot (or a hidden name) whole
  // rather than naming every file by its extension alone.
  if (dot == std::string::npos || dot == 0) return file;
  return file.substr(0, dot);
}

std::string DefaultBaseName() {
  if (!g_startPath.empty()) return BaseNameOf(g_startPath);
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string("vornbase") : BaseNameOf(exe.string());
}

// Why dir cannot serve as the application folder (created when missing), or "".
std::string FolderProblem(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && !std::filesystem::is_directory(dir, ec))
    ec = std::make_error_code(std::errc::not_a_directory);
  if (!ec) return std::string();
  return "cannot use '" + dir.string() + "' as the application folder: " + ec.message();
}

// The home of the application folder, or "" with the reason in `why`.
std::filesystem::path AppFolderPath(std::string& why) {
  if (!g_folderOverride.empty()) return g_folderOverride;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return std::filesystem::path(xdg) / "VORN" / div_GetAppBaseName();
  if (const char* h = std::getenv("HOME"); h && *h)
    return std::filesystem::path(h) / ".local" / "share" / "VORN" / div_GetAppBaseName();
  why = "no home folder";
  return {};
}

}  // namespace

double Units_2mm(double value) { return Metric ? value : value * kMmPerInch; }

double Units_2mm(const std::string& text) { return Units_2mm(div_StrToFloat(text)); }

std::string Units_curr(double mm) {
  double v, d;
  if (Metric) {
    v = mm * 100.0;
    d = 100.0;
  } else {
    v = mm / kMmPerInch * 10000.0;
    d = 10000.0;
  }
  const double r = RoundHalfAway(v) / d + 0.0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15g", r);
  std::string s(buf);
  for (char& c : s)
    if (c == ',') c = '.';
  return s;
}

double Units_currHiRes(double mm) {
  if (Metric) return RoundHalfAway(mm * 1000.0) / 1000.0;
  return RoundHalfAway(mm / kMmPerInch * 100000.0) / 100000.0;
}

std::string Units_Suffix() { return Metric ? " [mm]" : " [\"]"; }

double div_StrToFloat(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == ',') c = '.';
  size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Only a digit or a '.' followed by a digit starts a decimal number (no "inf", no hex).
  if (i >= s.size()) return 0.0;
  const bool startsNumber = (s[i] >= '0' && s[i] <= '9') ||
                            (s[i] == '.' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9');
  if (!startsNumber) return 0.0;
  double value = 0.0;
  const char* first = s.data() + i;
  const char* last = s.data() + s.size();
  const auto res = std::from_chars(first, last, value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Keep atof's answer for huge or tiny numbers: infinity or (signed) zero.
    std::istringstream in(std::string(first, res.ptr));
    in.imbue(std::locale::classic());
    long double ld = 0;
    in >> ld;
    value = ld > 1 ? HUGE_VAL : 0.0;
  } else if (res.ec != std::errc()) {
    return 0.0;
  }
  return negative ? -value : value;
}

double div_RoundToDigits(double x, int n) {
  const double p = std::pow(10.0, std::abs(n));
  return RoundHalfAway(x * p) / p;
}

double div_Clamp(double v, double lo, double hi) {
  if (v < lo) return lo;
  return v < hi ? v : hi;
}

std::string div_AppFolderProblem() {
  std::string why;
  const std::filesystem::path dir = AppFolderPath(why);
  return why.empty() ? FolderProblem(dir) : why;
}

std::string div_GetAppFolder() {
  std::string why;
  const std::filesystem::path dir = AppFolderPath(why);
  if (why.empty()) why = FolderProblem(dir);
  if (why.empty()) return dir.string();
  // One box per distinct problem, not one per file the program looks for.
  static std::string shown;
  if (why != shown) {
    shown = why;
    eah_Message("AppFolder Error: " + why +
                "\nThe settings, the default prebench, the default tool and the machine file are "
                "neither read nor written anywhere else.");
  }
  return std::string();
}

std::string div_GetAppFolderFileName(const std::string& ext) {
  const std::string folder = div_GetAppFolder();
  // Never the current folder instead: a file found there is not the user's own.
  return folder.empty() ? std::string() : folder + "/" + div_GetAppBaseName() + ext;
}

std::string div_GetStartAppFilePath() {
  const size_t slash = g_startPath.rfind('/');
  return slash == std::string::npos ? std::string() : g_startPath.substr(0, slash + 1);
}

void div_SetStartAppFilePath(const std::string& argv0) {
  g_startPath = argv0;
  if (!g_baseNameSet) g_baseName = BaseNameOf(argv0);
}

void div_SetAppBaseName(const std::string& baseName) {
  g_baseNameSet = !baseName.empty();
  g_baseName = g_baseNameSet ? baseName : BaseNameOf(g_startPath);
}

std::string div_GetAppBaseName() {
  if (g_baseNameSet || !g_startPath.empty()) return g_baseName;
  return DefaultBaseName();
}

void div_SetAppFolder(const std::string& dir) { g_folderOverride = dir; }
