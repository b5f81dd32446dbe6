#pragma once
// A reference for arc moves, independent of the program's own arc code: reads the motion
// of a G-code text (G0 G1 G2 G3 with X Y Z I J, G20/G21), walks an arc in fine steps as a
// controller would run it (radius and Z changing evenly with the angle) and measures how far
// it strays from the lines it stands for, both ways.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace refarc {

struct P3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

inline double Dist(const P3& a, const P3& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

inline double SegmentDist(const P3& p, const P3& a, const P3& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  const double len2 = dx * dx + dy * dy + dz * dz;
  double t = len2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy + (p.z - a.z) * dz) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return Dist(p, {a.x + dx * t, a.y + dy * t, a.z + dz * t});
}

// Points along the arc from s to e around (cx, cy) no more than `step` apart, both ends
// included.
inline std::vector<P3> ArcSamples(const P3& s, const P3& e, double cx, double cy, bool ccw,
                                  double step) {
  const double pi = std::acos(-1.0);
  const double r0 = std::hypot(s.x - cx, s.y - cy), r1 = std::hypot(e.x - cx, e.y - cy);
  const double a0 = std::atan2(s.y - cy, s.x - cx);
  double sweep = std::atan2(e.y - cy, e.x - cx) - a0;
  if (ccw) {
    while (sweep <= 0.0) sweep += 2.0 * pi;
  } else {
    while (sweep >= 0.0) sweep -= 2.0 * pi;
  }
  const double length = std::hypot(std::max(r0, r1) * sweep, e.z - s.z);
  const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
  std::vector<P3> out;
  out.reserve(n + 1);
  for (int k = 0; k <= n; ++k) {
    const double u = static_cast<double>(k) / n;
    const double r = r0 + (r1 - r0) * u, a = a0 + sweep * u;
    out.push_back({cx + r * std::cos(a), cy + r * std::sin(a), s.z + (e.z - s.z) * u});
  }
  return out;
}

// Points along a polyline no more than `step` apart, its vertices included.
inline std::vector<P3> LineSamples(const std::vector<P3>& poly, double step) {
  std::vector<P3> out;
  for (size_t k = 0; k + 1 < poly.size(); ++k) {
    const int n = std::max(1, static_cast<int>(std::ceil(Dist(poly[k], poly[k + 1]) / step)));
    for (int i = 0; i < n; ++i) {
      const double u = static_cast<double>(i) / n;
      out.push_back({poly[k].x + (poly[k + 1].x - poly[k].x) * u,
                     poly[k].y + (poly[k + 1].y - poly[k].y) * u,
                     poly[k].z + (poly[k + 1].z - poly[k].z) * u});
    }
  }
  out.push_back(poly.back());
  return out;
}

// The largest distance from the points of `a` (in order) to the polyline `b`, searching the
// segments of b near the one that was nearest to the previous point: a search that misses a
// nearer segment only makes the answer larger, never smaller.
inline double Farthest(const std::vector<P3>& a, const std::vector<P3>& b) {
  if (b.size() == 1) {
    double worst = 0.0;
    for (const P3& p : a) worst = std::max(worst, Dist(p, b[0]));
    return worst;
  }
  const size_t segments = b.size() - 1;
  size_t k = 0;
  double worst = 0.0;
  for (const P3& p : a) {
    const size_t lo = k >= 2 ? k - 2 : 0, hi = std::min(segments, k + 4);
    double best = std::numeric_limits<double>::infinity();
    for (size_t s = lo; s < hi; ++s) {
      const double d = SegmentDist(p, b[s], b[s + 1]);
      if (d < best) {
        best = d;
        k = s;
      }
    }
    worst = std::max(worst, best);
  }
  return worst;
}

// How far the arc and the polyline (from the arc's start to its end) stray from each other,
// sampled every `step` mm.
inline double ArcToLines(const P3& s, const P3& e, double cx, double cy, bool ccw,
                         const std::vector<P3>& poly, double step) {
  const std::vector<P3> arc = ArcSamples(s, e, cx, cy, ccw, step);
  return std::max(Farthest(arc, poly), Farthest(LineSamples(poly, step), arc));
}

struct Move {
  int kind = 0;  // 0 rapid, 1 line, 2 clockwise, 3 counter-clockwise
  P3 from, to;
  double cx = 0.0, cy = 0.0;  // arcs: centre
  int line = 0;
};

// The moves of a program in mm. Lines with G53 (machine coordinates) and anything before
// every axis is known are left out.
inline std::vector<Move> ReadMoves(const std::string& text) {
  std::vector<Move> moves;
  std::istringstream in(text);
  std::string raw;
  double scale = 1.0;
  int motion = 0, number = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  P3 pos{nan, nan, nan};
  while (std::getline(in, raw)) {
    ++number;
    std::string bare;
    int depth = 0;
    for (char c : raw) {
      if (c == '(') ++depth;
      if (depth == 0 && !std::isspace(static_cast<unsigned char>(c))) bare += c;
      if (c == ')' && depth > 0) --depth;
    }
    double v[26] = {};
    bool has[26] = {};
    bool g53 = false;
    for (size_t i = 0; i < bare.size();) {
      const char letter = bare[i];
      size_t end = i + 1;
      while (end < bare.size() && (std::isdigit(static_cast<unsigned char>(bare[end])) ||
                                   bare[end] == '-' || bare[end] == '.'))
        ++end;
      const double value = std::stod(bare.substr(i + 1, end - i - 1));
      i = end;
      if (letter == 'G') {
        const int g = static_cast<int>(std::lround(value));
        if (g <= 3) motion = g;
        if (g == 20) scale = 25.4;
        if (g == 21) scale = 1.0;
        if (g == 53) g53 = true;
        continue;
      }
      if (letter >= 'A' && letter <= 'Z') {
        v[letter - 'A'] = value * scale;
        has[letter - 'A'] = true;
      }
    }
    const bool axes = has['X' - 'A'] || has['Y' - 'A'] || has['Z' - 'A'];
    if (!axes) continue;
    if (g53) {
      pos = {nan, nan, nan};
      continue;
    }
    Move m;
    m.kind = motion;
    m.from = pos;
    m.line = number;
    if (has['X' - 'A']) pos.x = v['X' - 'A'];
    if (has['Y' - 'A']) pos.y = v['Y' - 'A'];
    if (has['Z' - 'A']) pos.z = v['Z' - 'A'];
    m.to = pos;
    if (motion >= 2) {
      m.cx = m.from.x + (has['I' - 'A'] ? v['I' - 'A'] : 0.0);
      m.cy = m.from.y + (has['J' - 'A'] ? v['J' - 'A'] : 0.0);
    }
    if (std::isnan(m.from.x) || std::isnan(m.from.y) || std::isnan(m.from.z)) continue;
    moves.push_back(m);
  }
  return moves;
}

inline bool Same(const P3& a, const P3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

struct Comparison {
  bool matched = true;   // every move of the arc program stands for moves of the line program
  std::string mismatch;  // where it did not
  size_t arcs = 0;
  double worst = 0.0;  // the largest distance between an arc and its lines, mm
  int worstLine = 0;
};

// Compares a program written with arcs against the same program written with lines only:
// every line and rapid must be one of the line program's, every arc must end where one of
// its lines ends, and the arc is measured against the lines it replaces.
inline Comparison CompareWithLines(const std::string& arcText, const std::string& lineText,
                                   double step) {
  Comparison c;
  const std::vector<Move> arcs = ReadMoves(arcText), lines = ReadMoves(lineText);
  size_t j = 0;
  for (const Move& m : arcs) {
    if (m.kind < 2) {
      if (j >= lines.size() || lines[j].kind != m.kind || !Same(lines[j].to, m.to)) {
        c.matched = false;
        c.mismatch = "line " + std::to_string(m.line) + " is not in the line program";
        return c;
      }
      ++j;
      continue;
    }
    std::vector<P3> poly{m.from};
    size_t k = j;
    while (k < lines.size() && lines[k].kind == 1) {
      poly.push_back(lines[k].to);
      if (Same(lines[k].to, m.to)) break;
      ++k;
    }
    if (k >= lines.size() || lines[k].kind != 1 || poly.size() < 3) {
      c.matched = false;
      c.mismatch = "arc of line " + std::to_string(m.line) + " replaces no run of lines";
      return c;
    }
    j = k + 1;
    ++c.arcs;
    const double d = ArcToLines(m.from, m.to, m.cx, m.cy, m.kind == 3, poly, step);
    if (d > c.worst) {
      c.worst = d;
      c.worstLine = m.line;
    }
  }
  if (j != lines.size()) {
    c.matched = false;
    c.mismatch = "the line program has moves the arc program lacks";
  }
  return c;
}

}  // namespace refarc
