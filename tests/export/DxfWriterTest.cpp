/*
 * Checks the DXF text that mf_2DXF writes for a list of 2-D points. Each file is split on CR LF
 * and compared line by line with a list that Expect builds from the format's group codes, so a
 * wrong code, value or line ending shows up as a differing line. The cases cover the empty list,
 * single points, how flags split points into POLYLINE runs and lone POINTs, replacing an existing
 * file, and failures that must leave no file. A last case reads the file back through ezdxf and is
 * skipped when Python lacks that module.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "export/Dxf.h"
#include "tests/support/FileLimit.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Splits on CR LF and appends <no CR LF> to a last piece that lacks one, so a missing line ending
// shows in the comparison. For example, a\r\nb gives a and b<no CR LF>, and empty text gives no
// lines.
Lines SplitCrLf(const std::string& text) {
  Lines lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start) + "<no CR LF>");
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Expected text built piece by piece from the format, independent of the writer's helpers.
struct Expect {
  // Every file opens with the ENTITIES section header and the $INSUNITS group, whose value the
  // metric flag picks in the constructor.
  Lines l{"  0", "SECTION", "  2", "ENTITIES", "0", "$INSUNITS", "  70"};
  explicit Expect(bool metric) { l.push_back(metric ? "  4" : "  1"); }
  void Xy(const std::string& x, const std::string& y) { l.insert(l.end(), {"10", x, "20", y}); }
  Expect& Polyline() {
    l.insert(l.end(), {"  0", "POLYLINE", "  8", "0", "  6", "CONTINUOUS", " 62", "  7", " 66",
                       "  1", " 70", "  8"});
    return *this;
  }
  Expect& Vertex(const std::string& x, const std::string& y) {
    l.insert(l.end(), {"  0", "VERTEX", "  8", "0", " 70", " 32"});
    Xy(x, y);
    return *this;
  }
  Expect& SeqEnd() {
    l.insert(l.end(), {"  0", "SEQEND"});
    return *this;
  }
  Expect& Point(const std::string& x, const std::string& y) {
    l.insert(l.end(), {"  0", "POINT", "  8", "0", "  6", "CONTINUOUS", " 62", "  7"});
    Xy(x, y);
    return *this;
  }
  // Returns a copy with ENDSEC and EOF added, leaving l unchanged.
  Lines End() {
    Lines r = l;
    r.insert(r.end(), {"  0", "ENDSEC", "  0", "EOF"});
    return r;
  }
};

DCRV P(double x, double y, uint8_t flag = 0) { return DCRV{x, y, flag}; }

// Every call writes the same out.dxf, so each result replaces the last; mf_2DXF returns false on
// success.
Lines Write(const testsupport::TempDir& dir, const Crv2& pts, bool metric = true) {
  const std::string file = dir.File("out.dxf");
  EXPECT_FALSE(mf_2DXF(file, pts, metric));
  return SplitCrLf(testsupport::ReadText(file));
}

TEST(DxfWriter, EmptyListHasSectionUnitsAndEndOnly) {
  testsupport::TempDir dir;
  // With no points, only the header, the units group and the end remain, for either unit.
  EXPECT_EQ(Write(dir, {}), Expect(true).End());
  EXPECT_EQ(Write(dir, {}, false), Expect(false).End());
}

TEST(DxfWriter, SinglePointIsAPoint) {
  testsupport::TempDir dir;
  // A single point becomes a POINT whether or not it is flagged.
  EXPECT_EQ(Write(dir, {P(12.5, -3)}), Expect(true).Point("12.500000", "-3.000000").End());
  // A flagged single point too.
  EXPECT_EQ(Write(dir, {P(1, 2, CRV_SUBCRV)}), Expect(true).Point("1.000000", "2.000000").End());
}

TEST(DxfWriter, TwoUnflaggedPointsOnePolyline) {
  testsupport::TempDir dir;
  EXPECT_EQ(Write(dir, {P(0, 0), P(1.25, 2)}, false), Expect(false)
                                                          .Polyline()
                                                          .Vertex("0.000000", "0.000000")
                                                          .Vertex("1.250000", "2.000000")
                                                          .SeqEnd()
                                                          .End());
}

// A flagged point starts a run; when the point after it also starts a run, it is written alone as
// a POINT. So p0 and p4 become points, while p1 to p3 and p5 to p6 become polylines.
TEST(DxfWriter, RunsAndIsolatedPoints) {
  testsupport::TempDir dir;
  // flagged, flagged -> POINT; then a run of three; a run of one vertex; a flagged last point.
  const Crv2 pts{P(1, 1, 1), P(2, 2, 1), P(3, 3), P(4, 4), P(5, 5, 1), P(6, 6, 9), P(7, 7, 8)};
  // p5 (flag 9) starts a run together with its unflagged successor p6 (flag 8 is no start).
  EXPECT_EQ(Write(dir, pts), Expect(true)
                                 .Point("1.000000", "1.000000")
                                 .Polyline()
                                 .Vertex("2.000000", "2.000000")
                                 .Vertex("3.000000", "3.000000")
                                 .Vertex("4.000000", "4.000000")
                                 .SeqEnd()
                                 .Point("5.000000", "5.000000")
                                 .Polyline()
                                 .Vertex("6.000000", "6.000000")
                                 .Vertex("7.000000", "7.000000")
                                 .SeqEnd()
                                 .End());
}

// A flagged last point has no successor and so becomes a POINT; an unflagged first point still
// opens a polyline, which the flagged p1 ends after one vertex.
TEST(DxfWriter, FlaggedFirstStartsPolylineAndFlaggedLastIsPoint) {
  testsupport::TempDir dir;
  EXPECT_EQ(Write(dir, {P(0, 0, 1), P(1, 0), P(2, 0, 1)}), Expect(true)
                                                               .Polyline()
                                                               .Vertex("0.000000", "0.000000")
                                                               .Vertex("1.000000", "0.000000")
                                                               .SeqEnd()
                                                               .Point("2.000000", "0.000000")
                                                               .End());
  // p0 unflagged and p1 flagged: a polyline of one vertex.
  EXPECT_EQ(Write(dir, {P(0, 0), P(1, 0, 1), P(2, 0)}), Expect(true)
                                                            .Polyline()
                                                            .Vertex("0.000000", "0.000000")
                                                            .SeqEnd()
                                                            .Polyline()
                                                            .Vertex("1.000000", "0.000000")
                                                            .Vertex("2.000000", "0.000000")
                                                            .SeqEnd()
                                                            .End());
}

TEST(DxfWriter, ReplacesExistingFileAndLeavesNoTemporary) {
  testsupport::TempDir dir;
  const std::string file = dir.File("a.dxf");
  testsupport::WriteText(file, "old content that is longer than nothing at all");
  EXPECT_FALSE(mf_2DXF(file, {}, true));
  EXPECT_EQ(SplitCrLf(testsupport::ReadText(file)), Expect(true).End());
  // Exactly one entry in the folder means the old file was replaced and no temporary was left
  // beside it.
  int entries = 0;
  for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1);
}

TEST(DxfWriter, UncreatableFileWritesNothing) {
  testsupport::TempDir dir;
  const std::string file = dir.File("missing/sub/a.dxf");
  // Writing into a folder that does not exist returns true, and the file is never created.
  EXPECT_TRUE(mf_2DXF(file, {P(1, 2)}, true));
  EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(DxfWriter, FailedWriteLeavesNoFile) {
  testsupport::TempDir dir;
  const std::string file = dir.File("full.dxf");
  // A link planted at a temporary name is never written through.
  std::filesystem::create_symlink("/dev/full", file + ".part~");
  // 5000 points run past the 4096-byte limit, so the write must fail.
  Crv2 many(5000, P(1, 2));
  {
    testsupport::FileSizeLimit full(4096);  // as on a full disk
    EXPECT_TRUE(mf_2DXF(file, many, true));
  }
  // After the failure no file stands at the target, the last error names it, and the planted link
  // is still a link.
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_NE(mf_LastError().find("full.dxf"), std::string::npos) << mf_LastError();
  EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::symlink_status(file + ".part~")));
}

// Reads the file back with ezdxf (Debian's python3-ezdxf) and prints one line per entity.
std::string ReadBackWithEzdxf(const testsupport::TempDir& dir, const std::string& dxf,
                              bool* available) {
  // The script prints one line per entity: POLYLINE with 1 for a 3-D polyline followed by its
  // vertices, POINT with its location, and OTHER for any other type.
  const char* script =
      "import sys\n"
      "import ezdxf\n"
      "doc = ezdxf.readfile(sys.argv[1])\n"
      "out = []\n"
      "for e in doc.modelspace():\n"
      "    t = e.dxftype()\n"
      "    if t == 'POLYLINE':\n"
      "        out.append('POLYLINE%d ' % (1 if e.is_3d_polyline else 0) + ' '.join(\n"
      "            '%g,%g' % (v.dxf.location[0], v.dxf.location[1]) for v in e.vertices))\n"
      "    elif t == 'POINT':\n"
      "        out.append('POINT %g,%g' % (e.dxf.location[0], e.dxf.location[1]))\n"
      "    elif not t.startswith('$'):\n"
      "        out.append('OTHER ' + t)\n"
      "open(sys.argv[2], 'w').write('\\n'.join(out))\n";
  const std::string py = dir.File("read.py");
  const std::string result = dir.File("result.txt");
  testsupport::WriteText(py, script);
  *available = false;
  // Each interpreter is first probed for the ezdxf module; available stays false if none has it,
  // and the test is then skipped.
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    const std::string probe = std::string(python) + " -c 'import ezdxf' >/dev/null 2>&1";
    if (std::system(probe.c_str()) != 0) continue;
    *available = true;
    // Paths are wrapped in single quotes for the shell; a failed run returns ezdxf failed, which
    // cannot match the expected text.
    const std::string cmd = std::string(python) + " '" + py + "' '" + dxf + "' '" + result + "'";
    if (std::system(cmd.c_str()) != 0) return "ezdxf failed";
    return testsupport::ReadText(result);
  }
  return {};
}

TEST(DxfWriter, EzdxfReadsPolylinesAndPoints) {
  testsupport::TempDir dir;
  const std::string file = dir.File("read.dxf");
  // The flags split these points into a four-vertex polyline that returns to 0,0, a lone POINT and
  // a two-vertex polyline.
  const Crv2 pts{P(0, 0, 1), P(10, 0), P(10, 5.5), P(0, 0), P(-4, 2, 1), P(7, 8, 1), P(1, 1)};
  ASSERT_FALSE(mf_2DXF(file, pts, false));
  bool available = false;
  const std::string got = ReadBackWithEzdxf(dir, file, &available);
  if (!available) GTEST_SKIP() << "python3-ezdxf not available";
  // ezdxf reads both polylines as 3-D, hence POLYLINE1.
  EXPECT_EQ(got,
            "POLYLINE1 0,0 10,0 10,5.5 0,0\n"
            "POINT -4,2\n"
            "POLYLINE1 7,8 1,1");
}

}  // namespace
