#include "post/GcodeReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string_view>

#include "post/DecimalText.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;

struct WORD {
  char letter;
  double value;
};

std::string LineError(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// "G1" and "G01" are the same code; "G64.1" is not G64.
bool IsCode(double value, double code) { return std::fabs(value - code) < 1e-9; }

std::string CodeText(char letter, double value) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%g", letter, value);
  return buf;
}

// Splits a line into words, dropping comments. false = a character that is no word.
bool SplitWords(std::string_view raw, std::vector<WORD>& words, std::string& bad) {
  words.clear();
  size_t i = 0;
  const size_t n = raw.size();
  while (i < n) {
    const char c = raw[i];
    if (c == '(') {
      const size_t close = raw.find(')', i);
      if (close == std::string::npos) {
        bad = "a comment without its closing ')'";
        return false;
      }
      i = close + 1;
      continue;
    }
    if (c == ';') break;
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (!std::isalpha(static_cast<unsigned char>(c))) {
      bad = std::string("'") + c + "' where a word should start";
      return false;
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ++i;
    while (i < n && (raw[i] == ' ' || raw[i] == '\t')) ++i;
    // A machine file may compute the tolerance of path control in the controller's own
    // expression language ("G64 P[...]"); it moves nothing, so its value need not be known.
    if ((letter == 'P' || letter == 'Q') && i < n && raw[i] == '[') {
      int depth = 0;
      size_t e = i;
      for (; e < n; ++e) {
        if (raw[e] == '[') ++depth;
        if (raw[e] == ']' && --depth == 0) break;
      }
      if (e >= n) {
        bad = std::string("'") + letter + "' with an expression without its closing ']'";
        return false;
      }
      words.push_back({letter, kNaN});
      i = e + 1;
      continue;
    }
    // A plain decimal: sign, digits and one point (no exponent, hex or "inf").
    size_t e = i;
    if (e < n && (raw[e] == '+' || raw[e] == '-')) ++e;
    bool digits = false, point = false;
    while (e < n &&
           (std::isdigit(static_cast<unsigned char>(raw[e])) || (raw[e] == '.' && !point))) {
      if (raw[e] == '.')
        point = true;
      else
        digits = true;
      ++e;
    }
    if (!digits) {
      bad = std::string("'") + letter + "' without a number";
      return false;
    }
    const double value = gc_Decimal(raw.data() + i, raw.data() + e);
    words.push_back({letter, value});
    i = e;
  }
  return true;
}

struct STATE {
  double x = kNaN, y = kNaN, z = kNaN;
  double scale = 1.0;  // mm per program unit
  int motion = -1;     // 0..3, -1 before any
  double feed = 0.0;   // mm/min
};

}  // namespace

bool gc_ReadProgram(const std::string& text, GC_PROGRAM& program, std::string& error) {
  program = GC_PROGRAM{};
  program.blockThickness = kNaN;
  STATE s;
  std::vector<WORD> words;
  // About a move a line: one allocation instead of a copy of every move at each doubling.
  program.moves.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  int line = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string_view raw = std::string_view(text).substr(pos, end - pos);
    pos = end + 1;
    ++line;
    // The title of this program's files: "(BLOCK THICKNESS: 120 mm)", layers without colon.
    if (raw.rfind("(BLOCK THICKNESS", 0) == 0 && std::isnan(program.blockThickness)) {
      const size_t digit = raw.find_first_of("0123456789.");
      if (digit != std::string::npos) {
        const double v = std::strtod(std::string(raw.substr(digit)).c_str(), nullptr);
        program.blockThickness = raw.find("mm") != std::string_view::npos ? v : v * 25.4;
      }
    }
    std::string bad;
    const size_t first = raw.find_first_not_of(" \t\r");
    if (first != std::string::npos && raw[first] == '%') continue;
    if (!SplitWords(raw, words, bad)) {
      error = LineError(line, bad);
      return false;
    }
    if (words.empty()) continue;

    bool machineCoords = false;
    int motion = s.motion;
    bool motionWord = false;
    double nx = kNaN, ny = kNaN, nz = kNaN, ci = kNaN, cj = kNaN;
    bool hasAxis = false;
    for (const WORD& w : words) {
      const double v = w.value;
      switch (w.letter) {
        case 'G': {
          if (IsCode(v, 0) || IsCode(v, 1) || IsCode(v, 2) || IsCode(v, 3)) {
            motion = static_cast<int>(std::lround(v));
            motionWord = true;
          } else if (IsCode(v, 20)) {
            s.scale = 25.4;
          } else if (IsCode(v, 21)) {
            s.scale = 1.0;
          } else if (IsCode(v, 53)) {
            machineCoords = true;
          } else if (IsCode(v, 90) || IsCode(v, 17) || IsCode(v, 94) || IsCode(v, 40) ||
                     IsCode(v, 49) || IsCode(v, 43) || IsCode(v, 80) || IsCode(v, 61) ||
                     IsCode(v, 64) || IsCode(v, 4) || IsCode(v, 91.1) ||
                     (v >= 54 - 1e-9 && v <= 59.3 + 1e-9)) {
            // Absolute coordinates, XY plane, feed per minute, offsets, path control, dwell:
            // nothing that moves the tool differently.
          } else {
            error = LineError(line, CodeText('G', v) +
                                        " cannot be followed (only G0 G1 G2 G3 "
                                        "G17 G20 G21 G53 G90 and offsets)");
            return false;
          }
          break;
        }
        case 'X':
          nx = v;
          hasAxis = true;
          break;
        case 'Y':
          ny = v;
          hasAxis = true;
          break;
        case 'Z':
          nz = v;
          hasAxis = true;
          break;
        case 'I': ci = v; break;
        case 'J': cj = v; break;
        case 'F': s.feed = v * s.scale; break;
        case 'M':
        case 'S':
        case 'T':
        case 'N':
        case 'H':
        case 'D':
        case 'P':
        case 'Q':
        case 'O': break;
        default:
          error = LineError(line, CodeText(w.letter, v) + " cannot be followed");
          return false;
      }
    }
    if (motionWord) s.motion = motion;
    if (!hasAxis) {
      if (!std::isnan(ci) || !std::isnan(cj)) {
        error = LineError(line, "arc centre without an end point");
        return false;
      }
      continue;
    }
    // Before any motion word the move is taken as a rapid: controllers start that way, and a
    // rapid is what the check judges most strictly ("G53 Z0" in a header, say).
    if (motion < 0) motion = 0;
    GC_MOVE m;
    m.line = line;
    m.feed = s.feed;
    m.from = CVec3(s.x, s.y, s.z);
    if (machineCoords) {
      // Machine coordinates have no known place in the part's: X or Y makes the position
      // unknown; Z at or above machine zero is the top of the travel.
      if (motion > 1) {
        error = LineError(line, "an arc in machine coordinates (G53) cannot be followed");
        return false;
      }
      if (!std::isnan(nz) && nz * s.scale < 0.0) {
        error = LineError(line, "G53 below the machine's Z zero cannot be followed");
        return false;
      }
      if (!std::isnan(nx)) s.x = kNaN;
      if (!std::isnan(ny)) s.y = kNaN;
      if (!std::isnan(nz)) s.z = std::numeric_limits<double>::infinity();
      m.kind = motion == 0 ? GC_MOVE::Rapid : GC_MOVE::Feed;
      m.to = CVec3(s.x, s.y, s.z);
      program.moves.push_back(m);
      continue;
    }
    if (!std::isnan(nx)) s.x = nx * s.scale;
    if (!std::isnan(ny)) s.y = ny * s.scale;
    if (!std::isnan(nz)) s.z = nz * s.scale;
    m.to = CVec3(s.x, s.y, s.z);
    m.kind = motion == 0   ? GC_MOVE::Rapid
             : motion == 1 ? GC_MOVE::Feed
             : motion == 2 ? GC_MOVE::ArcCW
                           : GC_MOVE::ArcCCW;
    if (motion >= 2) {
      if (std::isnan(ci) && std::isnan(cj)) {
        error = LineError(line, "arc without I or J (the radius form R is not read)");
        return false;
      }
      if (std::isnan(m.from.x) || std::isnan(m.from.y) || std::isnan(m.from.z)) {
        error = LineError(line, "arc from an unknown position");
        return false;
      }
      m.centre = CVec3(m.from.x + (std::isnan(ci) ? 0.0 : ci * s.scale),
                       m.from.y + (std::isnan(cj) ? 0.0 : cj * s.scale), m.from.z);
      const double r0 = std::hypot(m.from.x - m.centre.x, m.from.y - m.centre.y);
      const double r1 = std::hypot(m.to.x - m.centre.x, m.to.y - m.centre.y);
      if (std::fabs(r0 - r1) > 0.002 + 1e-4 * r0 || !(r0 > 0.0)) {
        error = LineError(line, "arc end not on its circle");
        return false;
      }
    }
    program.moves.push_back(m);
  }
  program.lines = line;
  return true;
}

void gc_ArcPoints(const GC_MOVE& arc, double tolerance, std::vector<CVec3>& points) {
  points.clear();
  const double r = std::hypot(arc.from.x - arc.centre.x, arc.from.y - arc.centre.y);
  const double a0 = std::atan2(arc.from.y - arc.centre.y, arc.from.x - arc.centre.x);
  const double a1 = std::atan2(arc.to.y - arc.centre.y, arc.to.x - arc.centre.x);
  double sweep = a1 - a0;
  if (arc.kind == GC_MOVE::ArcCCW) {
    while (sweep <= 1e-12) sweep += 2.0 * kPi;
  } else {
    while (sweep >= -1e-12) sweep -= 2.0 * kPi;
  }
  const double t = std::clamp(tolerance, 1e-6, r);
  const double step = 2.0 * std::acos(1.0 - t / r);
  // Enough chords for the tolerance, within reason for a huge arc typed by hand.
  const int n = static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) / step), 1.0, 100000.0));
  for (int k = 1; k <= n; ++k) {
    const double u = static_cast<double>(k) / n;
    if (k == n) {
      points.push_back(arc.to);
      break;
    }
    const double a = a0 + sweep * u;
    points.emplace_back(arc.centre.x + r * std::cos(a), arc.centre.y + r * std::sin(a),
                        arc.from.z + (arc.to.z - arc.from.z) * u);
  }
}
