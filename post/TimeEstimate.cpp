#include "post/TimeEstimate.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "core/Reg.h"
#include "geometry/Vec.h"
#include "post/DecimalText.h"

namespace {

constexpr double kInch = 25.4;

constexpr double kPi = 3.14159265358979323846;

struct Move {
  CVec3 startDir, endDir;  // unit tangents where the move starts and ends
  double length = 0.0;     // mm
  double speed = 0.0;      // mm/s, the move's cruise speed
  bool rapid = false;
};

// One word of a block: a letter and its number.
struct Word {
  char letter;
  double value;
};

// Splits a block into words, dropping "( ... )" comments, ";" comments, blanks, a block
// delete "/" and the "%" tape marks. A word whose number cannot be read is skipped.
void Words(std::string_view line, std::string& clean, std::vector<Word>& words) {
  words.clear();
  // Written through a pointer: a character at a time through push_back costs more than the
  // words themselves on a program's hundred thousand lines.
  clean.resize(line.size());
  char* kept = clean.data();
  int depth = 0;
  for (char c : line) {
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0) {
      if (c == ';') break;
      if (c != ' ' && c != '\t' && c != '\r' && c != '%' && c != '/') *kept++ = c;
    }
  }
  clean.resize(static_cast<size_t>(kept - clean.data()));
  size_t i = 0;
  while (i < clean.size()) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(clean[i])));
    ++i;
    if (!std::isalpha(static_cast<unsigned char>(letter))) continue;
    // Only a plain decimal number: strtod would also read "0X0" as hexadecimal.
    const size_t start = i;
    if (i < clean.size() && (clean[i] == '+' || clean[i] == '-')) ++i;
    bool digits = false;
    while (i < clean.size() &&
           (std::isdigit(static_cast<unsigned char>(clean[i])) || clean[i] == '.')) {
      digits = digits || clean[i] != '.';
      ++i;
    }
    if (!digits) continue;
    words.push_back({letter, gc_Decimal(clean.data() + start, clean.data() + i)});
  }
}

bool IsCode(double value, int code) { return std::fabs(value - code) < 1e-6; }

// Time of one move from entry speed v0 to exit speed v1 with cruise speed v, acceleration a.
// The planner has made both end speeds reachable within the move.
double MoveTime(double length, double v0, double v1, double v, double a) {
  const double up = (v * v - v0 * v0) / (2.0 * a);
  const double down = (v * v - v1 * v1) / (2.0 * a);
  if (up + down <= length) return (v - v0) / a + (v - v1) / a + (length - up - down) / v;
  const double peak = std::sqrt((2.0 * a * length + v0 * v0 + v1 * v1) / 2.0);
  return std::max(0.0, (peak - v0) / a) + std::max(0.0, (peak - v1) / a);
}

// The highest speed through the point between two moves.
double CornerSpeed(const Move& in, const Move& out) {
  const double cosine =
      in.endDir.x * out.startDir.x + in.endDir.y * out.startDir.y + in.endDir.z * out.startDir.z;
  return std::min(in.speed, out.speed) * std::clamp(cosine, 0.0, 1.0);
}

struct PlanTime {
  double seconds = 0.0;
  double starved = 0.0;
  int starvedMoves = 0;
};

// `period`: the shortest time a move can take (one block period), 0 for none.
PlanTime Plan(const std::vector<Move>& moves, double a, double period) {
  PlanTime out;
  const size_t n = moves.size();
  if (n == 0) return out;
  // Speed at each point between moves; at rest before the first and after the last.
  std::vector<double> v(n + 1, 0.0);
  for (size_t j = 1; j < n; ++j) v[j] = CornerSpeed(moves[j - 1], moves[j]);
  // Each point must be reachable by braking within the move after it, and by speeding up
  // within the move before it.
  for (size_t j = n; j-- > 0;) {
    v[j] = std::min(v[j], std::sqrt(v[j + 1] * v[j + 1] + 2.0 * a * moves[j].length));
  }
  for (size_t j = 0; j < n; ++j) {
    v[j + 1] = std::min(v[j + 1], std::sqrt(v[j] * v[j] + 2.0 * a * moves[j].length));
  }
  for (size_t j = 0; j < n; ++j) {
    double t = MoveTime(moves[j].length, v[j], v[j + 1], moves[j].speed, a);
    if (t < period) {
      out.starved += period - t;
      ++out.starvedMoves;
      t = period;
    }
    out.seconds += t;
  }
  return out;
}

CVec3 Unit(const CVec3& v) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 0.0 ? v / l : CVec3();
}

// An arc from `from` to `to` around `centre` (XY), helical when Z changes; false when it is
// no arc (a centre on the start or end).
bool ArcMove(const CVec3& from, const CVec3& to, double cx, double cy, bool ccw, Move& m) {
  const double r0 = std::hypot(from.x - cx, from.y - cy);
  const double r1 = std::hypot(to.x - cx, to.y - cy);
  if (!(r0 > 0.0) || !(r1 > 0.0)) return false;
  const double a0 = std::atan2(from.y - cy, from.x - cx);
  double sweep = std::atan2(to.y - cy, to.x - cx) - a0;
  // Controllers run a full circle when the end meets the start.
  if (ccw) {
    while (sweep <= 1e-12) sweep += 2.0 * kPi;
  } else {
    while (sweep >= -1e-12) sweep -= 2.0 * kPi;
  }
  const double plan = std::fabs(sweep) * (r0 + r1) / 2.0;  // length in XY
  const double dz = to.z - from.z;
  m.length = std::hypot(plan, dz);
  const double turn = ccw ? 1.0 : -1.0;
  auto tangent = [&](const CVec3& p, double r) {
    const CVec3 along(-(p.y - cy) / r * turn, (p.x - cx) / r * turn, 0.0);
    return Unit(along * plan + CVec3(0.0, 0.0, dz));
  };
  m.startDir = tangent(from, r0);
  m.endDir = tangent(to, r1);
  return true;
}

constexpr double kRapidLo = kRapidRateMin, kRapidHi = kRapidRateMax;
constexpr double kAccelLo = kAccelerationMin, kAccelHi = kAccelerationMax;
constexpr double kBlockLo = kBlockRateMin, kBlockHi = kBlockRateMax;

bool InRange(double value, double lo, double hi) {
  return std::isfinite(value) && value >= lo && value <= hi;
}

double Valid(double value, double fallback, double lo, double hi) {
  return InRange(value, lo, hi) ? value : fallback;
}

}  // namespace

MACHINE_MOTION te_MachineMotion() {
  const MACHINE_MOTION d;
  MACHINE_MOTION m;
  m.rapidRate = Valid(reg_Get(kRegRapidRate, d.rapidRate), d.rapidRate, kRapidLo, kRapidHi);
  m.acceleration =
      Valid(reg_Get(kRegAcceleration, d.acceleration), d.acceleration, kAccelLo, kAccelHi);
  m.maxBlockRate = Valid(reg_Get(kRegMaxBlockRate, 0.0), 0.0, kBlockLo, kBlockHi);
  return m;
}

std::string te_SettingsProblem() {
  const MACHINE_MOTION d;
  char text[200] = "";
  const double rapid = reg_Get(kRegRapidRate, d.rapidRate);
  const double accel = reg_Get(kRegAcceleration, d.acceleration);
  if (!InRange(rapid, kRapidLo, kRapidHi))
    std::snprintf(text, sizeof text, "setting %s = %g is outside %g..%g mm/min", kRegRapidRate,
                  rapid, kRapidLo, kRapidHi);
  else if (!InRange(accel, kAccelLo, kAccelHi))
    std::snprintf(text, sizeof text, "setting %s = %g is outside %g..%g mm/s\xc2\xb2",
                  kRegAcceleration, accel, kAccelLo, kAccelHi);
  else if (const double blocks = reg_Get(kRegMaxBlockRate, 0.0);
           blocks != 0.0 && !InRange(blocks, kBlockLo, kBlockHi))
    std::snprintf(text, sizeof text,
                  "setting %s = %g is outside %g..%g blocks a second (0: no limit)",
                  kRegMaxBlockRate, blocks, kBlockLo, kBlockHi);
  return text;
}

TIME_ESTIMATE te_Estimate(const std::string& gcode, const MACHINE_MOTION& machine) {
  const MACHINE_MOTION d;
  const double rapid = Valid(machine.rapidRate, d.rapidRate, kRapidLo, kRapidHi) / 60.0;  // mm/s
  const double accel = Valid(machine.acceleration, d.acceleration, kAccelLo, kAccelHi);

  TIME_ESTIMATE e;
  e.ok = true;
  double pos[3] = {0.0, 0.0, 0.0};
  bool known[3] = {false, false, false};
  double scale = 1.0;     // mm per program unit
  double feed = -1.0;     // mm/s; negative: none programmed yet (runs at the rapid rate)
  int motion = 0;         // 0 rapid, 1 line, 2 clockwise arc, 3 counter-clockwise arc
  bool relative = false;  // G91
  double dwell = 0.0;
  std::vector<Move> moves;
  moves.reserve(static_cast<size_t>(std::count(gcode.begin(), gcode.end(), '\n')) + 1);

  std::string clean;
  std::vector<Word> words;
  for (size_t at = 0; at < gcode.size();) {
    size_t end = gcode.find('\n', at);
    if (end == std::string::npos) end = gcode.size();
    Words(std::string_view(gcode).substr(at, end - at), clean, words);
    at = end + 1;
    bool machineCoordinates = false, programEnd = false, isDwell = false;
    double target[3] = {0.0, 0.0, 0.0};
    bool given[3] = {false, false, false};
    double p = 0.0;
    double centre[2] = {0.0, 0.0};  // I J: the arc's centre less its start
    bool hasCentre = false;
    for (const Word& w : words) {
      switch (w.letter) {
        case 'G':
          if (IsCode(w.value, 0)) motion = 0;
          if (IsCode(w.value, 1)) motion = 1;
          if (IsCode(w.value, 2)) motion = 2;
          if (IsCode(w.value, 3)) motion = 3;
          if (IsCode(w.value, 4)) isDwell = true;
          if (IsCode(w.value, 20)) scale = kInch;
          if (IsCode(w.value, 21)) scale = 1.0;
          if (IsCode(w.value, 28) || IsCode(w.value, 30) || IsCode(w.value, 53)) {
            machineCoordinates = true;
          }
          if (IsCode(w.value, 90)) relative = false;
          if (IsCode(w.value, 91)) relative = true;
          break;
        case 'M':
          if (IsCode(w.value, 2) || IsCode(w.value, 30)) programEnd = true;
          break;
        case 'F': break;  // read below, once the block's unit is known
        case 'P': p = w.value; break;
        case 'I':
        case 'J':
          centre[w.letter - 'I'] = w.value;
          hasCentre = true;
          break;
        case 'X':
        case 'Y':
        case 'Z': {
          const int axis = w.letter - 'X';
          target[axis] = w.value;
          given[axis] = true;
          break;
        }
        default: break;
      }
    }
    for (const Word& w : words) {
      if (w.letter == 'F' && w.value > 0.0) feed = w.value * scale / 60.0;
    }
    if (isDwell) {
      dwell += std::max(0.0, p);
      continue;
    }
    if (machineCoordinates) {
      // Where a move in machine coordinates ends in program coordinates is not known here.
      for (int a = 0; a < 3; ++a) {
        if (given[a]) known[a] = false;
      }
      if (programEnd) break;
      continue;
    }
    const CVec3 from(pos[0], pos[1], pos[2]);
    const bool knewXY = known[0] && known[1];
    double delta[3] = {0.0, 0.0, 0.0};
    for (int a = 0; a < 3; ++a) {
      if (!given[a]) continue;
      if (relative) {
        delta[a] = target[a] * scale;
        pos[a] += delta[a];
        continue;
      }
      const double to = target[a] * scale;
      if (known[a]) delta[a] = to - pos[a];
      pos[a] = to;
      known[a] = true;
    }
    if (!given[0] && !given[1] && !given[2]) {
      if (programEnd) break;
      continue;
    }
    Move m;
    m.rapid = motion == 0;
    const bool arc =
        motion >= 2 && hasCentre && knewXY &&
        ArcMove(from, from + CVec3(delta[0], delta[1], delta[2]), from.x + centre[0] * scale,
                from.y + centre[1] * scale, motion == 3, m);
    if (!arc) {
      m.length = std::sqrt(delta[0] * delta[0] + delta[1] * delta[1] + delta[2] * delta[2]);
      m.startDir = m.endDir = Unit(CVec3(delta[0], delta[1], delta[2]));
    }
    if (m.length > 0.0) {
      m.speed = m.rapid || feed <= 0.0 ? rapid : std::min(feed, rapid);
      if (arc) ++e.arcs;
      moves.push_back(m);
      (m.rapid ? e.rapidLength : e.feedLength) += m.length;
      e.plainSeconds += m.length / m.speed;
    }
    if (programEnd) break;
  }
  e.moves = static_cast<int>(moves.size());
  const double blockRate = Valid(machine.maxBlockRate, 0.0, kBlockLo, kBlockHi);
  const PlanTime planned = Plan(moves, accel, blockRate > 0.0 ? 1.0 / blockRate : 0.0);
  e.seconds = planned.seconds + dwell;
  e.starvedSeconds = planned.starved;
  e.starvedMoves = planned.starvedMoves;
  e.plainSeconds += dwell;
  return e;
}

TIME_ESTIMATE te_EstimateFile(const std::string& path, const MACHINE_MOTION& machine) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return {};
  std::ostringstream text;
  text << f.rdbuf();
  if (f.bad()) return {};
  return te_Estimate(text.str(), machine);
}

std::string te_FormatDuration(double seconds) {
  const long long total = std::llround(std::max(0.0, seconds));
  char buf[64];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
  return buf;
}

std::string te_Describe(const TIME_ESTIMATE& estimate, const MACHINE_MOTION& machine) {
  if (!estimate.ok) return "machining time not estimated: cannot read the file";
  char buf[256];
  std::snprintf(
      buf, sizeof buf, "estimated machining time %s (rapid %g mm/min, acceleration %g mm/s\xc2\xb2",
      te_FormatDuration(estimate.seconds).c_str(), machine.rapidRate, machine.acceleration);
  std::string text = buf;
  if (machine.maxBlockRate > 0.0) {
    std::snprintf(buf, sizeof buf, ", at most %g blocks/s", machine.maxBlockRate);
    text += buf;
  }
  text += ")";
  if (estimate.starvedSeconds > 0.0 && estimate.seconds > 0.0) {
    std::snprintf(buf, sizeof buf,
                  "; more blocks than the machine takes: starving %.0f%% of the time",
                  100.0 * estimate.starvedSeconds / estimate.seconds);
    text += buf;
  }
  return text;
}
