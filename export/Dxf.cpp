#include "export/Dxf.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace {

// DXF readers expect CR LF whatever the platform; the stream is binary so we write it.
class DxfOut {
 public:
  explicit DxfOut(std::FILE* f) : f_(f) {}
  void Line(const char* text) {
    std::fputs(text, f_);
    std::fputs("\r\n", f_);
  }
  void Value(double v) {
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
  std::FILE* f_;
};

bool Flagged(const DCRV& p) { return (p.flag & CRV_SUBCRV) != 0; }

}  // namespace

bool mf_2DXF(const std::string& fileName, const Crv2& points, bool metric) {
  const std::string temp = fileName + ".part~";
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return true;
  DxfOut out(f);

  for (const char* l : {"  0", "SECTION", "  2", "ENTITIES", "0", "$INSUNITS", "  70"}) out.Line(l);
  out.Line(metric ? "  4" : "  1");

  const size_t n = points.size();
  if (n == 1) {
    out.Point(points[0]);
  } else if (n >= 2) {
    for (size_t a = 0; a < n; ++a) {
      const DCRV& p = points[a];
      const bool last = a == n - 1;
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
  const bool failed = std::ferror(f) != 0;
  const bool closeFailed = std::fclose(f) != 0;
  std::error_code ec;
  if (failed || closeFailed) {
    std::filesystem::remove(temp, ec);
    return true;
  }
  std::filesystem::rename(temp, fileName, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return true;
  }
  return false;
}
