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
#include "app/core/Reg.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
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
    "Ctrl+C asks to abort. Exit status: 0 when the file was written completely, 1 when\n"
    "the model, the tool path or the simulation failed or was aborted or the file could not\n"
    "be written, 2 for bad usage.\n";

int Fail(const std::string& text) {
  std::fprintf(stderr, "vornbase-cli: simulate: %s\n", text.c_str());
  return 1;
}

int Run(const std::vector<std::string>& args) {
  std::string input, output;
  bool force = false;
  double resolution = -1.0;
  int jobs = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-o" || a == "--output") {
      if (!hasValue) return cli_Fail("simulate: " + a + " needs a file name");
      output = args[++i];
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
    } else if (a == "--resolution") {
      if (!hasValue || !cli_ParseNumber(args[i + 1], resolution) || !(resolution > 0))
        return cli_Fail("simulate: --resolution needs a length in mm above 0");
      ++i;
    } else if (a == "--jobs") {
      if (!hasValue || !cli_ParseCount(args[i + 1], jobs) || jobs > 64)
        return cli_Fail("simulate: --jobs needs a whole number from 1 to 64");
      ++i;
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      return cli_Fail("simulate: unknown option '" + a + "' (see 'vornbase-cli simulate --help')");
    } else if (input.empty()) {
      input = a;
    } else {
      return cli_Fail("simulate: more than one project file given");
    }
  }
  if (input.empty())
    return cli_Fail("simulate: no project file given (see 'vornbase-cli simulate --help')");
  if (output.empty()) return cli_Fail("simulate: no output file given (-o OUT.STL)");
  std::error_code ec;
  if (!force && std::filesystem::exists(output, ec))
    return cli_Fail("simulate: " + output + " exists; use --force to overwrite it");

  reg_Init();  // "Simulation.res" and "UseTask"; the command never writes the settings
  if (resolution < 0) resolution = simu_ResolutionSetting();
  Rad_SetJobCount(jobs);
  simu_SetJobRequest(jobs);

  auto model = std::make_unique<CPrebenchModel>();
  std::string error;
  if (cli_LoadAndRebuild(*model, input, error)) return Fail(error);
  BASE& b = model->base;

  // Calculate Milling with the project's "Remove Scallops"; only its main path is milled.
  CMillingResults results;
  if (mill_Calculate(results, b, b.scallops) || results.mainPath.empty())
    return Fail("the tool path could not be calculated (or was aborted)");
  const std::vector<DCRV3>& mainPath = results.mainPath;
  std::fprintf(stderr, "vornbase-cli: simulate: main path of %zu points, grid step %.2f mm\n",
               mainPath.size(), simu_Resolution(resolution));

  std::unique_ptr<CTriangleMesh> mesh(simu_Simulate(mainPath, b, cnc, resolution, 50));
  if (!mesh) return Fail("the simulation was aborted");
  if (SaveAsStlBinary(output, mesh.get())) return Fail("cannot write " + output);
  std::fprintf(stderr, "vornbase-cli: simulate: %s: %d facets\n", output.c_str(),
               mesh->FaceCount());
  return 0;
}

CliRegistrar reg({"simulate", "mill a project's main tool path virtually and write it as STL",
                  kUsage, Run});

}  // namespace
