// vornbase-cli simulate: mills a project's main tool path into the rawstock and writes the
// simulated surface as the desktop's Export Simulation does.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "TriMesh/TriangleMesh.h"
#include "app/cli/Cli.h"
#include "app/cli/CliLength.h"
#include "app/cli/CliModel.h"
#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "cam/WorkEstimate.h"
#include "core/Reg.h"
#include "export/Stl.h"
#include "simulation/SimuRun.h"
#include "simulation/Simulation.h"

namespace {

const char* kUsage =
    "Usage: vornbase-cli simulate FILE.PRE -o OUT.STL [--resolution MM] [--jobs N] [--force]\n"
    "\n"
    "Opens the project, rebuilds the model, calculates the main tool path of the milling\n"
    "plan (the spiral over the whole top, with the scallop areas when the project removes\n"
    "scallops, compensated for the default tool), mills it into a height field of the raw\n"
    "block and writes the simulated surface, upside down in its canister beside the model,\n"
    "as binary STL (the same file as File > Export Simulation).\n"
    "\n"
    "  -o, --output OUT.STL   file to write (required)\n"
    "  --resolution MM        grid step in millimetres (default: the \"Simulation.res\"\n"
    "                         setting, 5.08); steps below 3.81 are raised to 3.81\n"
    "  --jobs N               worker jobs for the compensation and the simulation\n"
    "                         (default: the \"UseTask\" setting, at most twice the\n"
    "                         processors)\n"
    "  --force                overwrite OUT.STL when it exists\n"
    "\n"
    "Ctrl+C or SIGTERM cancels the run; OUT.STL is then left as it was.\n";

// The order is: validate the arguments, load the settings, load and rebuild the model, check size
// and grid, calculate the milling, simulate, then save. Cancellation is checked after each long
// step, so a cancel never reports as a failure.
int Run(const std::vector<std::string>& args) {
  const std::string cmd = "simulate";
  std::string output, resolutionText, jobsText;
  bool force = false;
  std::vector<std::string> words;
  CliParser parser(cmd);
  parser.Value({"-o", "--output"}, output, "a file name")
      .Value({"--resolution"}, resolutionText, "a length in mm above 0")
      .Value({"--jobs"}, jobsText, "a whole number from 1 to 64")
      .Flag({"--force"}, force);
  if (!parser.Parse(args, words)) return parser.Fail();
  if (words.empty())
    return cli_UsageError(cmd, "no project file given (see 'vornbase-cli simulate --help')");
  if (words.size() > 1) return cli_UsageError(cmd, "more than one project file given");
  const std::string input = words[0];
  if (output.empty()) return cli_UsageError(cmd, "no output file given (-o OUT.STL)");
  // A value of -1 marks "not given", since any given value must be above 0. It is replaced by the
  // setting only after the settings are loaded.
  double resolution = -1.0;
  // Above a metre a grid step gives no surface worth a file.
  if (!resolutionText.empty() && (!cli_ParseNumber(resolutionText, resolution) ||
                                  !(resolution > 0) || resolution > SIMU_MAX_RESOLUTION))
    return cli_UsageError(cmd, "--resolution needs a length in mm above 0 and at most 1000");
  // Stays 0 when --jobs is absent and is then passed on as 0 to both job counts.
  int jobs = 0;
  if (!jobsText.empty() && (!cli_ParseCount(jobsText, jobs) || jobs > 64))
    return cli_UsageError(cmd, "--jobs needs a whole number from 1 to 64");
  std::string why = cli_WhyNotReadable(input);
  if (!why.empty()) return cli_UsageError(cmd, "cannot read project: " + why);
  // The output is checked before the long calculation, so an existing file without --force costs
  // nothing.
  why = cli_CheckOutputs({output}, {input}, force);
  if (!why.empty()) return cli_UsageError(cmd, why);

  // The settings must be loaded first, because the resolution default and the tool values below
  // are read from them.
  if (const std::string problem = cli_LoadSettings(); !problem.empty())
    return cli_UsageError(cmd, problem);
  if (resolution < 0) resolution = simu_ResolutionSetting();
  Rad_SetJobCount(jobs);
  simu_SetJobRequest(jobs);

  auto model = std::make_unique<CPrebenchModel>();
  std::string error;
  // A nonzero return is already an exit code, and cli_Report passes it on with the message.
  if (const int rc = cli_LoadAndRebuild(*model, input, error)) return cli_Report(cmd, error, rc);
  BASE& b = model->base;
  if (cli_CancelRequested()) return cli_Cancelled(cmd);
  why = mill_WorkTooLarge(b, cnc);
  if (!why.empty()) return cli_WorkFailed(cmd, why);
  // A grid coarser than half the radius has too few cells across the part to make a
  // surface of: refused before the long calculation, not reported as a failed simulation.
  if (simu_Resolution(resolution) > b.radius / 2.0) {
    // For example, with radius 8 mm and simu_Resolution giving 5.08, 5.08 > 4 is refused with
    // "diameter 16 mm: use at most 4 mm".
    char text[200];
    std::snprintf(text, sizeof text,
                  "the grid step of %g mm is too coarse for this prebench (diameter %g mm): "
                  "use at most %g mm",
                  simu_Resolution(resolution), 2.0 * b.radius, b.radius / 2.0);
    return cli_UsageError(cmd, text);
  }

  // Calculate Milling with the project's "Remove Scallops"; only its main path is milled.
  CMillingResults results;
  // A failed calculation and an empty main path count as one failure. The cancel check comes
  // first, so a cancel during the calculation reports as cancelled.
  const bool pathFailed = mill_Calculate(results, b, b.scallops) || results.mainPath.empty();
  if (cli_CancelRequested()) return cli_Cancelled(cmd);
  if (pathFailed) return cli_WorkFailed(cmd, "the tool path could not be calculated");
  const std::vector<DCRV3>& mainPath = results.mainPath;
  std::fprintf(stderr, "vornbase-cli: simulate: main path of %zu points, grid step %.2f mm\n",
               mainPath.size(), simu_Resolution(resolution));

  // The mesh is owned here; a null result means no surface was made.
  std::unique_ptr<CTriangleMesh> mesh(simu_Simulate(mainPath, b, cnc, resolution, 50));
  if (cli_CancelRequested()) return cli_Cancelled(cmd);
  if (!mesh) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "the simulation gave no surface at a grid step of %g mm (a job could not run, "
                  "or the grid is too coarse: try a finer --resolution); nothing written",
                  simu_Resolution(resolution));
    return cli_WorkFailed(cmd, text);
  }
  // A true return means the save failed. A cancel during the write is reported as a cancel, and in
  // either case the existing OUT.STL stays as it was.
  if (SaveAsStlBinary(output, mesh.get())) {
    if (cli_CancelRequested()) return cli_Cancelled(cmd);
    return cli_WorkFailed(cmd, StlBinary_LastError() + "; the file was not changed");
  }
  // Only stderr is used for the result, with the facet count; stdout stays empty.
  std::fprintf(stderr, "vornbase-cli: simulate: %s: %d facets\n", output.c_str(),
               mesh->FaceCount());
  return kExitOk;
}

// Registers the command name, the one-line summary, the help text and the handler.
CliRegistrar reg({"simulate", "mill a project's main tool path virtually and write it as STL",
                  kUsage, Run});

}  // namespace
