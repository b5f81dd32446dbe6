// vornbase-cli mill: "Calculate Milling" followed by "Post process ..." on a project file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "app/cli/Cli.h"
#include "app/core/Reg.h"
#include "app/core/RegKeys.h"
#include "app/core/Units.h"
#include "cam/Cnc.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "model/Base.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"
#include "post/PostProcessor.h"
#include "post/TimeEstimate.h"

namespace {

const char* kUsage =
    "Usage: vornbase-cli mill FILE.PRE -o OUT.NC [--tool FILE.CNC] [--machine FILE.MAC]\n"
    "                         [--jobs N] [--metric|--imperial] [--force]\n"
    "\n"
    "Calculates the milling of a prebench project (spiral, scallop areas, perimeter passes and\n"
    "block layers) and writes it as G-code, as Calculate Milling followed by Post Process do.\n"
    "A part that fits one block gives OUT.NC; a taller part or a plain channel gives one file\n"
    "per block layer, named 'OUT [1].NC', 'OUT [2].NC', ... (the extension is always NC).\n"
    "\n"
    "  -o, --output OUT.NC  the G-code file (its extension is replaced by NC)\n"
    "  --tool FILE.CNC      milling parameters (default: the default tool file)\n"
    "  --machine FILE.MAC   machine header and tail (default: the machine file)\n"
    "  --jobs N             number of parallel compensation jobs (default: the UseTask\n"
    "                       setting, else twice the processor count)\n"
    "  --metric, --imperial G-code units (default: the Metric setting)\n"
    "  --force              replace existing G-code files\n"
    "\n"
    "Progress goes to stderr. stdout lists the written files, one a line, each followed by a tab\n"
    "and its estimated machining time (settings Machine.RapidRate in mm/min and\n"
    "Machine.Acceleration in mm/s\xc2\xb2 give the machine's speed). Exit code 0 only when\n"
    "every file was written completely, 1 when the calculation or the writing failed, 2 on\n"
    "bad usage.\n";

// Reads a machine file given on the command line; the record keeps its defaults otherwise.
bool LoadMachineFile(const std::string& path, std::string& error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    error = "cannot open machine file '" + path + "': " + std::strerror(errno);
    return false;
  }
  MAC m{};
  const size_t got = std::fread(&m, 1, sizeof m, f);
  std::fclose(f);
  if (got != sizeof m || m.macVersion != MAC_VERSION) {
    error = "'" + path + "' is not a machine file (52079 bytes, version 2)";
    return false;
  }
  // A text without its terminating NUL would run past the field.
  m.macHeader[sizeof m.macHeader - 1] = '\0';
  m.macTail[sizeof m.macTail - 1] = '\0';
  mac = m;
  return true;
}

int Run(const std::vector<std::string>& args) {
  std::string project, output, tool, machine;
  int jobs = 0;
  int units = -1;  // -1 setting, 0 imperial, 1 metric
  bool force = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](const char* what) -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      (void)what;
      return &args[++i];
    };
    if (a == "-o" || a == "--output" || a == "--tool" || a == "--machine" || a == "--jobs") {
      const std::string* v = value(a.c_str());
      if (!v) return cli_Fail(a + " needs a value");
      if (a == "--tool") {
        tool = *v;
      } else if (a == "--machine") {
        machine = *v;
      } else if (a == "--jobs") {
        char* end = nullptr;
        const long n = std::strtol(v->c_str(), &end, 10);
        if (v->empty() || *end != '\0' || n < 1 || n > 64) {
          return cli_Fail("--jobs needs a whole number from 1 to 64");
        }
        jobs = static_cast<int>(n);
      } else {
        output = *v;
      }
    } else if (a == "--metric") {
      units = 1;
    } else if (a == "--imperial") {
      units = 0;
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      return cli_Fail("unknown option '" + a + "' (see 'vornbase-cli mill --help')");
    } else if (project.empty()) {
      project = a;
    } else {
      return cli_Fail("more than one project file given");
    }
  }
  if (project.empty()) return cli_Fail("no project file given (see 'vornbase-cli mill --help')");
  if (output.empty()) return cli_Fail("no output file given (-o OUT.NC)");

  const std::string baseName = pp_BaseName(output);
  const std::filesystem::path folder = std::filesystem::path(baseName).parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder)) {
    return cli_Fail("output folder '" + folder.string() + "' does not exist");
  }

  reg_Init();
  Metric = units < 0 ? reg_Get(regkey::Metric, regdef::Metric) : units == 1;
  if (jobs > 0) Rad_SetJobCount(jobs);

  if (!tool.empty()) {
    if (cnc.LoadCncParm(tool)) return cli_Fail("cannot load tool file '" + tool + "'");
  } else {
    cnc.LoadCncParmDefaults();
  }
  if (!machine.empty()) {
    std::string error;
    if (!LoadMachineFile(machine, error)) return cli_Fail(error);
  } else {
    mac_Load();
  }

  CPrebenchModel model;
  if (b_OpenBase(model.base, project)) {
    return cli_Fail("cannot open project file '" + project + "' (not a prebench project)");
  }
  model.milling.stepOver = cnc.stepOver;
  model.milling.toolRadius = cnc.toolRadius;
  model.milling.cuttingLength = cnc.cuttingLength;
  // The desktop keeps the block within the tool's reach on input; a file may not.
  if (model.base.blockThickness > cnc.cuttingLength) {
    std::fprintf(stderr, "Block thickness <= Cutting Length of tool: using %s\n",
                 Units_curr(cnc.cuttingLength).c_str());
    model.base.blockThickness = cnc.cuttingLength;
  }
  if (model.InputChanged(nullptr) != MODEL_REBUILD::Rebuilt) {
    return cli_Fail("cannot build the prebench model of '" + project +
                    "' (prebench diameter below 300 mm or invalid values)");
  }

  CMillingResults results;
  const bool failed = mill_Calculate(results, model.base, model.base.scallops);
  if (failed || !results.HasPaths()) {
    std::fprintf(stderr, "vornbase-cli: the tool path calculation failed; nothing written\n");
    return 1;
  }

  const std::vector<std::string> files = pp_OutputFiles(results, baseName);
  if (!force) {
    for (const std::string& f : files) {
      if (std::filesystem::exists(f)) {
        std::fprintf(stderr, "vornbase-cli: '%s' exists; use --force to replace it\n", f.c_str());
        return 1;
      }
    }
  }
  const PP_OUTCOME out = pp_PostProcess(results, model.base, baseName, true);
  const MACHINE_MOTION motion = te_MachineMotion();
  for (const std::string& f : out.written) {
    std::cout << f << "\t" << te_Describe(te_EstimateFile(f, motion), motion) << "\n";
  }
  if (out.failed != 0 || out.written.size() != files.size()) {
    std::fprintf(stderr, "vornbase-cli: %d of %zu G-code files could not be written\n",
                 static_cast<int>(files.size() - out.written.size()), files.size());
    return 1;
  }
  return 0;
}

CliRegistrar reg({"mill", "calculate the tool paths of a project and write them as G-code", kUsage,
                  Run});

}  // namespace
