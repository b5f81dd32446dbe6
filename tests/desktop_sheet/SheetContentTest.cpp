// What the setup sheet says, checked against the record it was made from.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/desktop/sheet/SheetContent.h"
#include "cam/Cnc.h"
#include "core/Units.h"
#include "model/Base.h"
#include "tests/support/TestSupport.h"

namespace {

// Throws when no section has the title, so the test fails naming the section instead of reading
// past the end.
const SHEET_SECTION& Find(const SHEET_CONTENT& c, const std::string& title) {
  const auto it = std::find_if(c.sections.begin(), c.sections.end(),
                               [&](const SHEET_SECTION& s) { return s.title == title; });
  if (it == c.sections.end()) throw std::runtime_error("no section " + title);
  return *it;
}

// Returns the second cell of the first row with that label. It gives an empty string when that row
// holds only the label, and a marker when there is no such row, so a failed comparison shows which
// label was missing.
std::string Value(const SHEET_SECTION& s, const std::string& label) {
  for (const auto& row : s.cells)
    if (!row.empty() && row[0] == label) return row.size() > 1 ? row[1] : std::string();
  return "(no row " + label + ")";
}

struct SheetFixture : ::testing::Test {
  void SetUp() override {
    // Metric is a global switch: it is set here for each test and put back to false in TearDown,
    // so later tests are not affected.
    Metric = true;
    tool = std::make_unique<Cnc>();
    base = std::make_unique<BASE>();
    // ch_Default fills the record before each test changes it.
    ch_Default(*base);
  }
  void TearDown() override { Metric = false; }
  std::unique_ptr<Cnc> tool;
  std::unique_ptr<BASE> base;
  // The first three fields become the sheet's title, the date in its subtitle and the machine
  // file. The layer thicknesses are set in one test below.
  SHEET_JOB job{"Elm Street 12", "2026-12-13", "/usr/share/vornbase/machines/linuxcnc.MAC", {}, {}};
};

TEST_F(SheetFixture, ListsTheOutletAndEachEnabledInletWithItsNumbers) {
  // Enables inlets 1, 4 and 8, with angles 45, 180 and 360, drops 10, 13 and 17, and diameters
  // 100, 130 and 170.
  const int enabled[] = {0, 3, 7};
  for (int i : enabled) {
    base->channel[i].enabled = 1;
    base->channel[i].angle = 45.0 * (i + 1);
    base->channel[i].drop = 10.0 + i;
    base->channel[i].diameter = 100.0 + 10 * i;
  }
  base->outletDiameter = 315.0;
  const SHEET_CONTENT c = sheet_Content(job, *base, *tool, {});
  const SHEET_SECTION& ch = Find(c, "Outlet and inlets");
  // One outlet row plus one row per enabled inlet, listed in channel order.
  ASSERT_EQ(ch.cells.size(), 4u);
  EXPECT_EQ(ch.cells[0][0], "Outlet");
  EXPECT_EQ(ch.cells[0][3], "315 mm");
  for (size_t k = 0; k < 3; ++k) {
    const int i = enabled[k];
    const auto& row = ch.cells[k + 1];
    EXPECT_EQ(row[0], "Inlet " + std::to_string(i + 1));
    // Angles are written with one decimal and a unit mark, so inlet 4 reads "180.0" followed by
    // it.
    EXPECT_EQ(row[1], std::to_string(45 * (i + 1)) + ".0\xc2\xb0");
    // Lengths are expected as Units_curr formats them, with the unit name appended.
    EXPECT_EQ(row[2], Units_curr(10.0 + i) + " mm");
    EXPECT_EQ(row[3], Units_curr(100.0 + 10 * i) + " mm");
  }
  EXPECT_EQ(c.title, "Elm Street 12");
  EXPECT_NE(c.subtitle.find("2026-12-13"), std::string::npos);
  EXPECT_EQ(Value(Find(c, "Machine"), "Machine file"), job.machineFile);
}

TEST_F(SheetFixture, DeadEndShowsItsOwnOutletDiameterAndNoInlets) {
  base->type = BT_DeadEnd;
  base->deadEndDiameter = 200.0;
  base->channel[0].enabled = 1;  // a dead end has no inlets, whatever the record holds
  const SHEET_CONTENT c = sheet_Content(job, *base, *tool, {});
  const SHEET_SECTION& ch = Find(c, "Outlet and inlets");
  // Only the outlet row remains, showing the dead end's own diameter.
  ASSERT_EQ(ch.cells.size(), 1u);
  EXPECT_EQ(ch.cells[0][3], "200 mm");
}

TEST_F(SheetFixture, LengthsFollowTheUnitsAndLayersAreListedInOrder) {
  base->radius = 500.0;
  job.layerThickness = {26.0, 254.0};
  // Metric is switched off after SetUp, so lengths are labelled in inches. The expected values go
  // through the same Units_curr, so this checks labels and order, not the conversion.
  Metric = false;
  const SHEET_CONTENT c = sheet_Content(job, *base, *tool, {});
  // The diameter is twice the radius: 500 gives 1000.
  EXPECT_EQ(Value(Find(c, "Prebench"), "Prebench diameter"), Units_curr(1000.0) + " in");
  const SHEET_SECTION& block = Find(c, "Block");
  // Two thicknesses give two layer rows, numbered in the order they were given.
  EXPECT_EQ(Value(block, "Layers"), "2");
  EXPECT_EQ(Value(block, "Layer 1"), Units_curr(26.0) + " in");
  EXPECT_EQ(Value(block, "Layer 2"), Units_curr(254.0) + " in");
  const SHEET_SECTION& t = Find(c, "Tool and milling");
  // The 6000 rpm comes from the default Cnc made in SetUp.
  EXPECT_EQ(Value(t, "Spindle speed"), "6000 rpm");
  EXPECT_NE(Value(t, "Tool").find("Ball End Mill"), std::string::npos);
}

TEST_F(SheetFixture, ProgramsAreCountedFromTheirFilesAndTotalled) {
  testsupport::TempDir tmp;
  // Two programs of known length: 3 lines with CR LF, and 2 lines without a final line end.
  testsupport::WriteText(tmp.File("a [1].NC"), "G0 X0 Y0 Z10\r\nG1 X100 F600\r\nM30\r\n");
  testsupport::WriteText(tmp.File("a [2].NC"), "G0 X0\nG1 X60 F600");
  // A file that cannot be read still gets an entry, marked unreadable, so all three paths come
  // back in order.
  const auto programs =
      sheet_ReadPrograms({tmp.File("a [1].NC"), tmp.File("a [2].NC"), tmp.File("missing.NC")});
  ASSERT_EQ(programs.size(), 3u);
  EXPECT_EQ(programs[0].lines, 3);
  // A last line without a line end still counts, giving two lines.
  EXPECT_EQ(programs[1].lines, 2);
  EXPECT_TRUE(programs[0].readable && programs[1].readable);
  EXPECT_FALSE(programs[2].readable);
  // 100 mm at 600 mm/min is at least 10 s; 60 mm at least 6 s.
  EXPECT_GE(programs[0].seconds, 10.0);
  EXPECT_GE(programs[1].seconds, 6.0);

  // Only the two readable programs go onto the sheet: their two rows plus a Total row make three.
  const SHEET_CONTENT c = sheet_Content(job, *base, *tool, {programs[0], programs[1]});
  const SHEET_SECTION& g = Find(c, "G-code");
  ASSERT_EQ(g.cells.size(), 3u);
  EXPECT_EQ(g.cells[0][0], "a [1].NC");
  EXPECT_EQ(g.cells[0][1], "3");
  EXPECT_EQ(g.cells[2][0], "Total");
}

}  // namespace
