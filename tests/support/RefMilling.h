#pragma once
// Test references for written programs, sharing nothing with the program's own code: a
// plain G-code reader (G0 G1 X Y Z, G20 G21), a binary STL reader, and a stock of columns
// milled by sampling a ball along every move.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "geometry/Vec.h"
#include "tests/support/RefDistance.h"

namespace testref {

struct Motion {
  bool rapid = true;
  CVec3 from, to;  // NaN where unknown
  int line = 0;
  bool perimeter = false;  // within "(PERIMETER MILLING)"
};

struct Program {
  double blockThickness = NAN;  // mm, from the title
  std::vector<Motion> motions;
  std::vector<std::string> lines;
};

inline Program ReadProgram(const std::string& text) {
  Program p;
  double x = NAN, y = NAN, z = NAN, scale = 1.0;
  bool rapid = true, inText = false, perimeter = false;
  size_t start = 0;
  int line = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string l = text.substr(start, end - start);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    start = end + 1;
    ++line;
    p.lines.push_back(l);
    if (l == "(HEADER)" || l == "(TAIL)") inText = true;
    if (l == "(END HEADER)" || l == "(END TAIL)") {
      inText = false;
      continue;
    }
    if (l.rfind("(BLOCK THICKNESS", 0) == 0) {
      p.blockThickness = std::atof(l.substr(l.find_first_of("0123456789")).c_str());
      if (l.find("mm") == std::string::npos) p.blockThickness *= 25.4;
      continue;
    }
    if (l == "G20 (IMPERIAL)") scale = 25.4;
    if (l == "G21 (METRIC)") scale = 1.0;
    if (inText || l.empty()) continue;
    if (l[0] == '(') {
      perimeter = l == "(PERIMETER MILLING)";
      continue;
    }
    const CVec3 from(x, y, z);
    bool moved = false;
    for (size_t i = 0; i < l.size();) {
      const char c = l[i++];
      size_t e = i;
      while (e < l.size() &&
             (std::isdigit(static_cast<unsigned char>(l[e])) || l[e] == '.' || l[e] == '-'))
        ++e;
      const double v = std::atof(l.substr(i, e - i).c_str());
      i = e;
      if (c == 'G' && (v == 0 || v == 1)) rapid = v == 0;
      if (c == 'X') x = v * scale, moved = true;
      if (c == 'Y') y = v * scale, moved = true;
      if (c == 'Z') z = v * scale, moved = true;
    }
    if (moved) p.motions.push_back({rapid, from, CVec3(x, y, z), line, perimeter});
  }
  return p;
}

// The triangles of a binary STL file.
inline std::vector<Tri> ReadStl(const std::vector<unsigned char>& bytes) {
  std::vector<Tri> tris;
  if (bytes.size() < 84) return tris;
  uint32_t n = 0;
  std::memcpy(&n, bytes.data() + 80, 4);
  for (uint32_t k = 0; k < n && 84 + 50 * (k + 1) <= bytes.size(); ++k) {
    const unsigned char* f = bytes.data() + 84 + 50 * k + 12;
    Tri t;
    for (int v = 0; v < 3; ++v) {
      float c[3];
      std::memcpy(c, f + 12 * v, 12);
      t[v] = CVec3(c[0], c[1], c[2]);
    }
    tris.push_back(t);
  }
  return tris;
}

// A raw block of columns, milled by a ball whose centre is sampled densely along each move.
class ColumnStock {
 public:
  ColumnStock(double halfWidth, double top, double cell)
      : half_(halfWidth),
        cell_(cell),
        n_(static_cast<int>(2 * halfWidth / cell) + 1),
        h_(static_cast<size_t>(n_) * n_, top) {}

  // How far the ball (tip positions) goes into the columns along the move; lowers them when
  // `cut`.
  double Sweep(const CVec3& a, const CVec3& b, double r, bool cut) {
    const double len = (b - a).Length();
    const int steps = std::max(1, static_cast<int>(std::ceil(len / (0.25 * cell_))));
    double deepest = 0.0;
    for (int s = 0; s <= steps; ++s) {
      const CVec3 c = a + (b - a) * (static_cast<double>(s) / steps) + CVec3(0, 0, r);
      const int i0 = Index(c.x - r), i1 = Index(c.x + r), j0 = Index(c.y - r), j1 = Index(c.y + r);
      for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
          const double dx = X(i) - c.x, dy = X(j) - c.y, d2 = dx * dx + dy * dy;
          if (d2 > r * r) continue;
          const double low = c.z - std::sqrt(r * r - d2);
          double& h = h_[static_cast<size_t>(j) * n_ + i];
          deepest = std::max(deepest, h - low);
          if (cut && low < h) h = low;
        }
    }
    return deepest;
  }

 private:
  double X(int i) const { return -half_ + i * cell_; }
  int Index(double v) const {
    return std::clamp(static_cast<int>(std::lround((v + half_) / cell_)), 0, n_ - 1);
  }
  double half_, cell_;
  int n_;
  std::vector<double> h_;
};

}  // namespace testref
