/*
 * Writes a 2D point list as an ASCII DXF ENTITIES section through an AtomicFile that replaces the
 * target only at Commit. DxfOut emits each group code or value as one CR LF line. mf_2DXF splits
 * the points at CRV_SUBCRV flags into POLYLINE runs and single POINTs, and keeps the failure text
 * for mf_LastError.
 */
#include "export/Dxf.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/FileIO.h"

namespace {

std::string g_lastError;

// DXF readers expect CR LF whatever the platform; the stream is binary so we write it.
class DxfOut {
 public:
  explicit DxfOut(AtomicFile& f) : f_(f) {}
  void Line(const char* text) {
    f_.Write(text, std::strlen(text));
    f_.Write("\r\n", 2);
  }
  // The negated comparison also rejects NaN, because every comparison with NaN is false.
  void Value(double v) {
    // Beyond a kilometre (or not a number) the coordinate is no contour of a real part.
    if (!(std::fabs(v) < 1e6)) {
      f_.Fail("a coordinate is not a finite number of a real part's size");
      return;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%lf", v);
    Line(buf);
  }
  void Coordinates(const DCRV& p) {
    Line("10");
    Value(p.x);
    Line("20");
    Value(p.y);
  }
  void PolylineHeader() {
    for (const char* l : {"  0", "POLYLINE", "  8", "0", "  6", "CONTINUOUS", " 62", "  7", " 66",
                          "  1", " 70", "  8"})
      Line(l);
  }
  void Vertex(const DCRV& p) {
    for (const char* l : {"  0", "VERTEX", "  8", "0", " 70", " 32"}) Line(l);
    Coordinates(p);
  }
  void SeqEnd() {
    Line("  0");
    Line("SEQEND");
  }
  void Point(const DCRV& p) {
    for (const char* l : {"  0", "POINT", "  8", "0", "  6", "CONTINUOUS", " 62", "  7"}) Line(l);
    Coordinates(p);
  }

 private:
  AtomicFile& f_;
};

bool Flagged(const DCRV& p) { return (p.flag & CRV_SUBCRV) != 0; }

}  // namespace

bool mf_2DXF(const std::string& fileName, const Crv2& points, bool metric) {
  AtomicFile f;
  if (!f.Open(fileName)) {
    g_lastError = f.Error();
    // True reports failure here, the reverse of Open's result.
    return true;
  }
  DxfOut out(f);

  for (const char* l : {"  0", "SECTION", "  2", "ENTITIES", "0", "$INSUNITS", "  70"}) out.Line(l);
  out.Line(metric ? "  4" : "  1");

  const size_t n = points.size();
  // One point becomes a POINT whatever its flag; an empty list leaves an empty ENTITIES section.
  if (n == 1) {
    out.Point(points[0]);
  } else if (n >= 2) {
    for (size_t a = 0; a < n; ++a) {
      const DCRV& p = points[a];
      const bool last = a == n - 1;
      // A flagged point that is followed by another flagged point, or a flagged last point, is
      // written alone as a POINT. With flags S,-,S,S,-: point 0 opens a polyline, point 1 closes
      // it, point 2 is a POINT, and point 3 opens a polyline that point 4 closes.
      if ((!last && Flagged(p) && Flagged(points[a + 1])) || (last && Flagged(p))) {
        out.Point(p);
        continue;
      }
      if (a == 0 || Flagged(p)) out.PolylineHeader();
      out.Vertex(p);
      if (!last && Flagged(points[a + 1])) out.SeqEnd();
      if (last) out.SeqEnd();
    }
  }

  for (const char* l : {"  0", "ENDSEC", "  0", "EOF"}) out.Line(l);
  if (!f.Commit()) {
    g_lastError = f.Error();
    return true;
  }
  return false;
}

const std::string& mf_LastError() { return g_lastError; }
