/*
 * Turns a job's model, tool and G-code files into the titled sections of the setup sheet as
 * ready-made strings. sheet_ReadPrograms counts the lines of each file and estimates its time;
 * sheet_Content puts the sections in page order and marks which ones belong in the machining
 * column. Lengths go through Units_curr and the global Metric, so Metric must be set before these
 * calls.
 */
#include "app/desktop/sheet/SheetContent.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "cam/Cnc.h"
#include "core/Units.h"
#include "core/UpdateVersions.h"
#include "model/Base.h"
#include "post/TimeEstimate.h"

namespace {

// Writes into a 64-byte buffer; snprintf cuts longer text short.
std::string Number(double v, const char* format = "%.1f") {
  char text[64];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

// A length with its unit, as the input form shows it.
std::string Length(double mm) { return Units_curr(mm) + (Metric ? " mm" : " in"); }
std::string Feed(double mmPerMin) { return Length(mmPerMin) + "/min"; }
std::string Angle(double degrees) { return Number(degrees) + "\xc2\xb0"; }

// Unknown values give "unknown" rather than failing.
const char* TypeName(int type) {
  switch (type) {
    case BT_DeadEnd: return "Dead End";
    case BT_Junction: return "Junction";
    case BT_Channel: return "Channel";
    case BT_WireExport: return "Wire Export";
  }
  return "unknown";
}

const char* ChannelName(int type) {
  switch (type) {
    case CT_Full: return "full";
    case CT_Half: return "half";
    case CT_ThreeQuarter: return "three quarter";
    case CT_Height: return "custom height";
  }
  return "unknown";
}

// An unknown tool type is shown with its letter.
std::string ToolKind(char type) {
  switch (type) {
    case 'R': return "Ball End Mill";
    case 'E': return "Flat End Mill";
    case 'K': return "Tapered Flat End Mill";
    case 'V': return "Tapered Ball End Mill";
  }
  return std::string("tool type '") + type + "'";
}

std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // Only '/' separates folders; a path without one is shown whole.
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

SHEET_SECTION Rows(std::string title, const std::vector<SHEET_ROW>& rows) {
  // A section of label/value rows: no column heads, two cells a row.
  SHEET_SECTION s{std::move(title), {}, {}};
  for (const SHEET_ROW& r : rows) s.cells.push_back({r.label, r.value});
  return s;
}

SHEET_SECTION Prebench(const BASE& b) {
  std::vector<SHEET_ROW> rows = {
      {"Type", TypeName(b.type)},
      {"Top", b.baseShape == BS_RoofTop ? "roof top" : "cone"},
      {"Prebench diameter", Length(2.0 * b.radius)},
      {"Prebench height", Length(b.height)},
      {"Apex height", Length(b.apexHeight) + " (" + Angle(b.apexAngle) + ")"},
      {"Channel", std::string(ChannelName(b.channelType)) + ", draft " + Angle(b.draftAngle)},
  };
  // The channel height is listed only for the custom-height channel type.
  if (b.channelType == CT_Height) rows.push_back({"Channel height", Length(b.channelHeight)});
  return Rows("Prebench", rows);
}

SHEET_SECTION Channels(const BASE& b) {
  SHEET_SECTION s{"Outlet and inlets", {"", "Angle", "Drop", "Diameter"}, {}};
  // A dead end takes its own diameter for the outlet; the outlet row is always at angle 0 and drop
  // 0.
  const double outlet = b.type == BT_DeadEnd ? b.deadEndDiameter : b.outletDiameter;
  s.cells.push_back({"Outlet", Angle(0.0), Length(0.0), Length(outlet)});
  // Inlets only for junction and wire export, and only enabled ones, numbered by slot: slots 1 and
  // 3 enabled give Inlet 1 and Inlet 3.
  if (b.type == BT_Junction || b.type == BT_WireExport) {
    for (int i = 0; i < BASE_CHANNELS; ++i) {
      const CHANNEL& c = b.channel[i];
      if (!c.enabled) continue;
      s.cells.push_back(
          {"Inlet " + std::to_string(i + 1), Angle(c.angle), Length(c.drop), Length(c.diameter)});
    }
  }
  return s;
}

SHEET_SECTION Block(const BASE& b, const std::vector<double>& layers) {
  SHEET_SECTION s{"Block", {}, {}};
  s.cells.push_back({"Block thickness", Length(b.blockThickness)});
  if (layers.empty()) {
    s.cells.push_back({"Layers", "one block"});
  } else {
    // The layers are milled bottom first, as the G-code files are numbered.
    s.cells.push_back({"Layers", std::to_string(layers.size())});
    for (size_t i = 0; i < layers.size(); ++i)
      s.cells.push_back({"Layer " + std::to_string(i + 1), Length(layers[i])});
  }
  return s;
}

SHEET_SECTION Tool(const PARM& t) {
  return Rows("Tool and milling",
              {{"Tool", ToolKind(t.toolType) + ", radius " + Length(t.toolRadius)},
               {"Cutting length", Length(t.cuttingLength)},
               {"Step over", Length(t.stepOver)},
               {"Step along", Length(t.stepAlong)},
               {"Feed", Feed(t.minFeed) + " to " + Feed(t.maxFeed)},
               {"Plunge feed", Feed(t.plungeFeed)},
               {"Spindle speed", Number(t.spindleSpeed, "%.0f") + " rpm"},
               {"Material left", Length(t.materialLeft)}});
}

SHEET_SECTION Programs(const std::vector<SHEET_PROGRAM>& programs) {
  SHEET_SECTION s{"G-code", {"File", "Lines", "Est. time"}, {}};
  double total = 0.0;
  for (const SHEET_PROGRAM& p : programs) {
    total += p.seconds;
    s.cells.push_back({FileName(p.file), p.readable ? std::to_string(p.lines) : "unreadable",
                       p.readable ? te_FormatDuration(p.seconds) : "-"});
  }
  // A total row only with two or more files.
  if (programs.size() > 1) s.cells.push_back({"Total", "", te_FormatDuration(total)});
  return s;
}

}  // namespace

std::vector<SHEET_PROGRAM> sheet_ReadPrograms(const std::vector<std::string>& files) {
  const MACHINE_MOTION motion = te_MachineMotion();
  std::vector<SHEET_PROGRAM> out;
  for (const std::string& f : files) {
    SHEET_PROGRAM p;
    p.file = f;
    std::ifstream in(f, std::ios::binary);
    if (in.is_open()) {
      const std::string text((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
      // readable is true only when the file opened and reading hit no stream error; a file that
      // did not open keeps zero lines and seconds.
      p.readable = !in.bad();
      p.lines = static_cast<long>(std::count(text.begin(), text.end(), '\n'));
      // A last line without a newline still counts: "G0\nG1" gives 2 lines.
      if (!text.empty() && text.back() != '\n') ++p.lines;
      p.seconds = te_Estimate(text, motion).seconds;
    }
    out.push_back(p);
  }
  return out;
}

SHEET_CONTENT sheet_Content(const SHEET_JOB& job, const BASE& b, const PARM& tool,
                            const std::vector<SHEET_PROGRAM>& programs) {
  SHEET_CONTENT c;
  c.title = job.projectName;
  c.subtitle = job.date + "    VORN Base " + upg_VersionText(upg_RunningVersion());
  c.sections.push_back(Prebench(b));
  c.sections.push_back(Channels(b));
  c.sections.push_back(Block(b, job.layerThickness));
  // The sections so far describe the part and go in the page's left column; every one added after
  // this point is marked machining for the right column.
  const size_t partSections = c.sections.size();
  c.sections.push_back(Tool(tool));
  c.sections.push_back(Rows("Machine", {{"Machine file", job.machineFile}}));
  c.sections.push_back(Programs(programs));
  c.sections.push_back(
      Rows("Program check", job.programCheck.empty()
                                ? std::vector<SHEET_ROW>{{"Program check", "not made (--no-check)"}}
                                : job.programCheck));
  for (size_t i = partSections; i < c.sections.size(); ++i) c.sections[i].machining = true;
  return c;
}
