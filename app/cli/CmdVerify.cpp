// vornbase-cli verify: the program check, on a project's milling or on a G-code file.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "app/cli/Cli.h"
#include "app/cli/CliLength.h"
#include "app/cli/CliMilling.h"
#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "cam/WorkEstimate.h"
#include "core/Units.h"
#include "post/PostProcessor.h"
#include "verify/DeviationMap.h"
#include "verify/Verify.h"

namespace {

// Implements 'verify'. Run either mills the project in memory, one program per output file, or
// reads one G-code file against a project. It then runs verify_Program on each program with its
// slice of the part and its block top. For each program it prints a safe or NOT SAFE verdict and
// the describing lines to stdout and, with --map, writes a PNG. Both branches fill three parallel
// vectors (programs, parts, tops) that share one index, which the checking loop walks together.
// All option parsing and readability checks come before any milling or G-code parsing. Map outputs
// are checked before the first program is checked.
const char* kUsage =
    "Usage: vornbase-cli verify PROJECT.PRE [options]\n"
    "       vornbase-cli verify FILE.NC --project PROJECT.PRE [--layer K] [options]\n"
    "\n"
    "Checks a milling program before the machine runs it. The program is milled with the\n"
    "ball end and its shank into the raw block (each layer file into its own block), in\n"
    "program order, and the check reports: rapids that touch material (there must be none),\n"
    "the deepest cut and the deepest plunge into the stock, how deep any cutting move goes\n"
    "into the part along its normal (largest and 99th percentile of the moves near it) and\n"
    "the stock left on the part's top (largest and 99th percentile, measured vertically).\n"
    "\n"
    "With a project alone, the project is milled in memory as 'mill' would write it and\n"
    "every file is checked. With a G-code file (written by 'mill', or changed by hand: G0 G1\n"
    "G2 G3 with I J, G20 G21 G90 G53, offsets, comments), the project gives the part and\n"
    "the block; a line the check cannot follow is an error naming the line.\n"
    "\n"
    "  --project FILE.PRE    the project of a G-code file\n"
    "  --layer K             which block layer a G-code file mills (default: the [K] in its\n"
    "                        name); only for a project milled in layers\n"
    "  --tool FILE.CNC       milling parameters (default: the default tool file)\n"
    "  --machine FILE.MAC    machine header and tail (default: the machine file)\n"
    "  --metric, --imperial  units of the report and of a program written in memory\n"
    "                        (default: the Metric setting)\n"
    "  --tolerance MM        how deep a cutting move may go into the part (default 0.01)\n"
    "  --resolution MM       stock grid step, 0.2 to 10 (default 2)\n"
    "  --jobs N              worker threads (default: the processor count)\n"
    "  --map OUT.PNG         also write a top-view deviation map (a layered project: one\n"
    "                        map per layer, 'OUT [1].PNG', ...)\n"
    "  --force               replace existing map files\n"
    "\n"
    "Exit codes: 0 the program is safe, 1 a rapid touches material or a cutting move goes\n"
    "deeper into the part than the tolerance (or the work failed), 2 bad usage or an\n"
    "unusable input.\n";

struct CHECKED {
  std::string name;
  VERIFY_REPORT report;
};

// With a single program the map name is used as given; otherwise the 1-based index goes before the
// extension, e.g. 'out/dev.png' at index 0 of 3 gives 'out/dev [1].png'. An empty name stays
// empty.
std::string MapName(const std::string& map, size_t index, size_t count) {
  if (map.empty() || count == 1) return map;
  const std::filesystem::path p(map);
  const std::string stem = (p.parent_path() / p.stem()).string();
  return stem + " [" + std::to_string(index + 1) + "]" + p.extension().string();
}

// Reads K from a stem ending in ' [K]', e.g. 'part [2].nc' gives 2. It returns 0 when there is no
// such suffix or K does not parse, and the caller treats 0 as no layer named.
int LayerFromName(const std::string& file) {
  const std::string stem = std::filesystem::path(file).stem().string();
  const size_t open = stem.rfind(" ["), close = stem.rfind(']');
  if (open == std::string::npos || close != stem.size() - 1) return 0;
  int k = 0;
  return cli_ParseCount(stem.substr(open + 2, close - open - 2), k) ? k : 0;
}

int Run(const std::vector<std::string>& args) {
  const std::string cmd = "verify";
  std::string project, tool, machine, jobsText, map, layerText, tolText, resText;
  int units = -1;
  bool force = false;
  std::vector<std::string> words;
  CliParser parser(cmd);
  parser.Value({"--project"}, project, "a project file")
      .Value({"--layer"}, layerText, "a layer number")
      .Value({"--tool"}, tool, "a tool file")
      .Value({"--machine"}, machine, "a machine file")
      .Value({"--jobs"}, jobsText, "a whole number from 1 to 64")
      .Value({"--map"}, map, "a PNG file name")
      .Value({"--tolerance"}, tolText, "a length in mm")
      .Value({"--resolution"}, resText, "a length in mm")
      .Choice({"--metric"}, 1, units)
      .Choice({"--imperial"}, 0, units)
      .Flag({"--force"}, force);
  if (!parser.Parse(args, words)) return parser.Fail();
  if (words.empty())
    return cli_UsageError(cmd, "nothing to check (see 'vornbase-cli verify --help')");
  if (words.size() > 1) return cli_UsageError(cmd, "more than one file given");
  // Giving --project turns the positional word into the G-code file; without it the word is the
  // project itself.
  const bool fromFile = !project.empty();
  const std::string gcode = fromFile ? words[0] : "";
  if (!fromFile) project = words[0];
  if (!layerText.empty() && !fromFile)
    return cli_UsageError(cmd, "--layer goes with a G-code file and --project");
  // hardware_concurrency may return 0, so the default is at least one thread.
  int jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // An explicit --jobs must parse as a count and must not exceed 64.
  if (!jobsText.empty() && (!cli_ParseCount(jobsText, jobs) || jobs > 64))
    return cli_UsageError(cmd, "--jobs needs a whole number from 1 to 64");
  double tolerance = 0.01, resolution = 2.0;
  if (!tolText.empty() && !cli_ParseInRange(tolText, 0.0, 10.0, tolerance))
    return cli_UsageError(cmd, "--tolerance needs a length from 0 to 10 mm");
  if (!resText.empty() && !cli_ParseInRange(resText, 0.2, 10.0, resolution))
    return cli_UsageError(cmd, "--resolution needs a length from 0.2 to 10 mm");
  int layer = 0;
  // layer stays 0 when --layer is not given, and 0 later means the layer is taken from the file
  // name.
  if (!layerText.empty() && (!cli_ParseCount(layerText, layer) || layer < 1))
    return cli_UsageError(cmd, "--layer needs a whole number from 1");
  // Empty entries (tool and machine when left to their defaults, gcode when milling the project)
  // are skipped, so only the paths that were named are checked here.
  for (const std::string* in :
       std::initializer_list<const std::string*>{&project, &tool, &machine, &gcode}) {
    if (in->empty()) continue;
    const std::string why = cli_ReadProblem(*in);
    if (!why.empty()) return cli_UsageError(cmd, "cannot read '" + *in + "': " + why);
  }

  std::string gcodeText;
  if (fromFile) {
    // The whole G-code file is read into memory before any milling starts, so a read failure ends
    // the run as a usage error.
    std::ifstream in(gcode, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in) return cli_UsageError(cmd, "cannot read '" + gcode + "'");
    gcodeText = text.str();
  }

  // The worker count is set before cli_PrepareMilling and any milling work.
  Rad_SetJobCount(jobs);
  CPrebenchModel model;
  if (const int rc = cli_PrepareMilling(cmd, {project, tool, machine}, units, model)) return rc;
  if (cli_CancelRequested()) return cli_Cancelled(cmd);

  // T is the slab thickness that one block can mill: the block thickness, capped by the tool's
  // cutting length.
  const double T = std::min(model.base.blockThickness, cnc.cuttingLength);
  // The project is milled in layers when the part is taller than one slab, or always for a
  // BT_Channel base; e.g. max.z 300 with T 250 is layered.
  const bool layered = model.base.max.z - T > 0.0 || model.base.type == BT_Channel;
  // spans holds one z range (first to second) per layer; it is computed even for a project milled
  // from one block.
  const auto spans = mill_LayerSpans(model.base.max.z, T);
  std::vector<std::pair<std::string, GC_PROGRAM>> programs;  // name and program
  std::vector<std::vector<VERIFY_TRI>> parts;
  std::vector<double> tops;
  // whole holds the part's triangles; a layered G-code check keeps only the slab of its chosen
  // layer.
  const std::vector<VERIFY_TRI> whole = verify_PartTriangles(model.base);

  if (fromFile) {
    if (layered) {
      // Without --layer, the layer comes from the ' [K]' suffix of the file's name.
      if (layer == 0) layer = LayerFromName(gcode);
      if (layer == 0)
        return cli_UsageError(cmd, "the project is milled in " + std::to_string(spans.size()) +
                                       " layers: name the file's layer with --layer K");
      if (static_cast<size_t>(layer) > spans.size())
        return cli_UsageError(cmd, "the project has " + std::to_string(spans.size()) +
                                       " layers, not " + std::to_string(layer));
    } else if (layer > 1) {
      return cli_UsageError(
          cmd, "the project is milled from one block: there is no layer " + std::to_string(layer));
    }
    GC_PROGRAM program;
    std::string error;
    // A line the reader cannot follow fails here, and gc_ReadProgram's message is reported as a
    // usage error.
    if (!gc_ReadProgram(gcodeText, program, error))
      return cli_UsageError(cmd, "'" + gcode + "': " + error);
    // The block top defaults to the layer's height (second minus first) or to T for one block; a
    // block thickness recorded in the program replaces it when it is not NaN.
    double top = layered ? spans[layer - 1].second - spans[layer - 1].first : T;
    if (!std::isnan(program.blockThickness)) top = program.blockThickness;
    parts.push_back(
        layered ? verify_SlabTriangles(whole, spans[layer - 1].first, spans[layer - 1].second)
                : whole);
    tops.push_back(top);
    programs.emplace_back(gcode, std::move(program));
  } else {
    // A work that is too large is refused before the tool path calculation.
    const std::string why = mill_WorkTooLarge(model.base, cnc);
    if (!why.empty()) return cli_WorkFailed(cmd, why);
    CMillingResults results;
    // mill_Calculate returns true on failure; a cancel during it is reported before that result is
    // looked at.
    const bool failed = mill_Calculate(results, model.base, model.base.scallops);
    if (cli_CancelRequested()) return cli_Cancelled(cmd);
    // A calculation that produced no paths also ends the run.
    if (failed || !results.HasPaths())
      return cli_WorkFailed(cmd, "the tool path calculation failed; nothing to check");
    // The project's stem is the base name of the files milled in memory.
    const std::string base = std::filesystem::path(project).stem().string();
    std::vector<VERIFY_FILE> milled;
    std::string error;
    if (!verify_MilledFiles(results, model.base, base, milled, error))
      return cli_WorkFailed(cmd, error);
    // Each milled file contributes its own part slice, block top and program, moved into the three
    // parallel vectors at the same index.
    for (VERIFY_FILE& f : milled) {
      parts.push_back(std::move(f.part));
      tops.push_back(f.blockTop);
      programs.emplace_back(f.file, std::move(f.program));
    }
  }

  std::vector<std::string> maps;
  // Map names are built only with --map, one per program.
  for (size_t i = 0; i < programs.size(); ++i)
    if (!map.empty()) maps.push_back(MapName(map, i, programs.size()));
  if (!maps.empty()) {
    // Map files are checked against every input, and --force decides about existing ones, before
    // any program is checked.
    const std::string why = cli_CheckOutputs(maps, {project, tool, machine, gcode}, force);
    if (!why.empty()) return cli_UsageError(cmd, why);
  }

  // safe accumulates over all programs; the loop does not stop at the first unsafe one.
  bool safe = true;
  for (size_t i = 0; i < programs.size(); ++i) {
    if (cli_CancelRequested()) return cli_Cancelled(cmd);
    std::fprintf(stderr, "vornbase-cli: verify: checking %s...\n", programs[i].first.c_str());
    // Each program gets a setup built from the base and its own block top; the command line's
    // tolerance, resolution and job count then replace the setup's values.
    VERIFY_SETUP setup = verify_Setup(model.base, tops[i]);
    setup.tolerance = tolerance;
    setup.resolution = resolution;
    setup.jobs = jobs;
    const VERIFY_REPORT rep = verify_Program(programs[i].second, parts[i], setup);
    safe = safe && rep.Safe(tolerance);
    std::cout << programs[i].first << ": " << (rep.Safe(tolerance) ? "safe" : "NOT SAFE") << "\n";
    // Metric is the units setting; the --metric or --imperial choice reached cli_PrepareMilling
    // through units.
    for (const std::string& line : verify_Describe(rep, tolerance, Metric))
      std::cout << "  " << line << "\n";
    if (!maps.empty()) {
      std::string error;
      // A failed PNG write ends the run at once, after the reports of the earlier programs were
      // already printed.
      if (!png_Write(maps[i], verify_DeviationMap(rep, tolerance, Metric), error))
        return cli_WorkFailed(cmd, error);
      std::cout << "  map: " << maps[i] << "\n";
    }
  }
  std::cout.flush();
  // The exit code is 0 only when every program was safe.
  return safe ? kExitOk : kExitFailed;
}

CliRegistrar reg({"verify", "check a milling program: rapids, cuts into the part, stock left",
                  kUsage, Run});

}  // namespace
