// vornbase-cli mill: "Calculate Milling" followed by "Post process ..." on a project file.
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <utility>

#include "app/cli/Cli.h"
#include "app/cli/CliLength.h"
#include "app/cli/CliMilling.h"
#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "cam/MillingPlan.h"
#include "cam/MillingResults.h"
#include "cam/RadJobs.h"
#include "cam/WorkEstimate.h"
#include "core/FileIO.h"
#include "core/JobThread.h"
#include "core/RecordFields.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "model/Base.h"
#include "model/BaseFields.h"
#include "model/PrebenchModel.h"
#include "post/Mac.h"
#include "post/PostProcessor.h"
#include "post/TimeEstimate.h"
#include "verify/Verify.h"

namespace {

const char* kUsage =
    "Usage: vornbase-cli mill FILE.PRE -o OUT.NC [--tool FILE.CNC] [--machine FILE.MAC]\n"
    "                         [--jobs N] [--metric|--imperial] [--arcs MM] [--force]\n"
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
    "  --arcs MM            write runs of cutting moves that lie within MM millimetres of an\n"
    "                       arc as G2/G3 arcs with I J (0.001 to 0.01; 0 = lines only;\n"
    "                       default: the Machine.ArcTolerance setting, 0 when unset)\n"
    "  --force              replace existing G-code files\n"
    "\n"
    "Progress goes to stderr. stdout lists the written files, one a line, each followed by a tab\n"
    "and its estimated machining time (settings Machine.RapidRate in mm/min and\n"
    "Machine.Acceleration in mm/s\xc2\xb2 give the machine's speed). The files of a run are put\n"
    "in place all together or none of them; layer files 'OUT [N].NC' of an earlier run beyond\n"
    "the new set are removed in the same step (with --force; without it the run is refused).\n"
    "Ctrl+C or SIGTERM cancels the run.\n";

// The files the run will write, known once the model is built: one per block layer for a
// part taller than one block or a plain channel, else one.
std::vector<std::string> PlannedFiles(const BASE& b, const std::string& baseName) {
  const double T = std::min(b.blockThickness, cnc.cuttingLength);
  std::vector<std::string> files;
  if (!(b.max.z - T > 0.0) && b.type != BT_Channel) {
    files.push_back(baseName + ".NC");
    return files;
  }
  const size_t layers = mill_LayerSpans(b.max.z, T).size();
  for (size_t i = 0; i < layers; ++i)
    files.push_back(baseName + " [" + std::to_string(i + 1) + "].NC");
  return files;
}

// Layer files of an earlier run under the same name beyond the new set would be left beside
// it, and an operator could load one of them: they go with --force (removed in the same step
// the new files are put in place), else the run is refused naming them.
std::string StaleLayersProblem(const std::string& baseName, const std::vector<std::string>& files,
                               bool force) {
  const std::vector<std::string> stale = div_StaleNumberedFiles(baseName, ".NC", files);
  for (const std::string& f : stale) {
    const std::string why = div_WhyNotWritable(f);
    if (!why.empty())
      return "'" + f + "', a layer of an earlier run under this name, cannot be removed: " + why;
  }
  if (stale.empty() || force) return std::string();
  std::string names;
  for (size_t i = 0; i < stale.size() && i < 3; ++i) names += (i ? ", '" : "'") + stale[i] + "'";
  if (stale.size() > 3) names += " and " + std::to_string(stale.size() - 3) + " more";
  return names + (stale.size() == 1 ? " is a layer" : " are layers") +
         " of an earlier run under this name; use --force to replace the whole set (they are "
         "removed)";
}

int Run(const std::vector<std::string>& args) {
  const std::string cmd = "mill";
  std::string output, tool, machine, jobsText, arcsText;
  int units = -1;  // -1 setting, 0 imperial, 1 metric
  bool force = false;
  std::vector<std::string> words;
  CliParser parser(cmd);
  parser.Value({"-o", "--output"}, output, "a file name")
      .Value({"--tool"}, tool, "a tool file")
      .Value({"--machine"}, machine, "a machine file")
      .Value({"--jobs"}, jobsText, "a whole number from 1 to 64")
      .Value({"--arcs"}, arcsText, "a tolerance in mm")
      .Choice({"--metric"}, 1, units)
      .Choice({"--imperial"}, 0, units)
      .Flag({"--force"}, force);
  if (!parser.Parse(args, words)) return parser.Fail();
  if (words.empty())
    return cli_UsageError(cmd, "no project file given (see 'vornbase-cli mill --help')");
  if (words.size() > 1) return cli_UsageError(cmd, "more than one project file given");
  const std::string project = words[0];
  if (output.empty()) return cli_UsageError(cmd, "no output file given (-o OUT.NC)");
  int jobs = 0;
  if (!jobsText.empty() && (!cli_ParseCount(jobsText, jobs) || jobs > 64))
    return cli_UsageError(cmd, "--jobs needs a whole number from 1 to 64");
  double arcs = 0.0;
  if (!arcsText.empty() &&
      (!cli_ParseNumber(arcsText, arcs) ||
       (arcs != 0.0 && !(arcs >= kMinArcTolerance && arcs <= kMaxArcTolerance))))
    return cli_UsageError(cmd, "--arcs needs a tolerance from 0.001 to 0.01 mm, or 0");

  const std::string baseName = pp_BaseName(output);
  const std::string stem = std::filesystem::path(baseName).filename().string();
  if (output.back() == '/' || stem.empty() || stem == "." || stem == "..")
    return cli_UsageError(cmd, "-o needs a file name, not a folder ('" + output + "')");
  const std::filesystem::path folder = std::filesystem::path(baseName).parent_path();
  std::error_code ec;
  if (!folder.empty() && !std::filesystem::is_directory(folder, ec))
    return cli_UsageError(cmd, "output folder '" + folder.string() + "' does not exist");
  const std::pair<const std::string*, const char*> inputs[] = {
      {&tool, "cannot load tool file '"},
      {&machine, "cannot load machine file '"},
      {&project, "cannot open project file '"}};
  for (const auto& [in, what] : inputs) {
    if (in->empty()) continue;
    const std::string why = cli_ReadProblem(*in);
    if (!why.empty()) return cli_UsageError(cmd, what + *in + "': " + why);
  }

  if (jobs > 0) Rad_SetJobCount(jobs);
  if (!arcsText.empty()) pp_SetArcTolerance(arcs);
  CPrebenchModel model;
  if (const int rc = cli_PrepareMilling(cmd, {project, tool, machine}, units, model)) return rc;
  if (cli_CancelRequested()) return cli_Cancelled(cmd);

  // Every file the run will write is checked before the long calculation.
  std::vector<std::string> files = PlannedFiles(model.base, baseName);
  std::string why = cli_CheckOutputs(files, {project, tool, machine}, force);
  if (!why.empty()) return cli_UsageError(cmd, why);
  why = StaleLayersProblem(baseName, files, force);
  if (!why.empty()) return cli_UsageError(cmd, why);
  why = mill_WorkTooLarge(model.base, cnc);
  if (!why.empty()) return cli_WorkFailed(cmd, why);

  CMillingResults results;
  const bool failed = mill_Calculate(results, model.base, model.base.scallops);
  if (cli_CancelRequested()) return cli_Cancelled(cmd);
  if (failed || !results.HasPaths())
    return cli_WorkFailed(cmd, "the tool path calculation failed; nothing written");

  const std::vector<std::string> written = pp_OutputFiles(results, baseName);
  if (written != files) {
    why = cli_CheckOutputs(written, {project, tool, machine}, force);
    if (why.empty()) why = StaleLayersProblem(baseName, written, force);
    if (!why.empty()) return cli_UsageError(cmd, why);
    files = written;
  }
  // A program that would drive the tool through the block at rapid speed is never written.
  const std::vector<std::string> stale = div_StaleNumberedFiles(baseName, ".NC", files);
  // Each program's run time is estimated while the check reads it: both only read the text.
  const MACHINE_MOTION motion = te_MachineMotion();
  std::vector<TIME_ESTIMATE> estimates;
  const PP_CHECK safe = verify_PostCheck(model.base);
  const PP_CHECK checkAndEstimate = [&](const PP_PROGRAM& p) {
    TIME_ESTIMATE e;
    std::string why;
    {
      const JobThread estimate([&] { e = te_Estimate(p.text, motion); });
      why = safe(p);
    }
    estimates.push_back(e);
    return why;
  };
  // From the moment the files go in place the run has succeeded: a signal then, or during the
  // estimates, which only report on them, must not turn it into a failure. One that came
  // before has ended the process, or cancels the run with nothing changed.
  const auto commitNow = [] {
    sigset_t late;
    sigemptyset(&late);
    for (int sig : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaddset(&late, sig);
    pthread_sigmask(SIG_BLOCK, &late, nullptr);
    return !cli_CancelRequested();
  };
  const PP_OUTCOME out =
      pp_PostProcess(results, model.base, baseName, true, checkAndEstimate, stale, commitNow);
  if (cli_CancelRequested() && out.written.empty()) return cli_Cancelled(cmd);
  if (out.failed != 0 || out.written.size() != files.size()) {
    return cli_WorkFailed(
        cmd, (out.error.empty() ? std::string("the G-code could not be written") : out.error) +
                 "; no G-code file was changed");
  }
  for (const std::string& f : stale)
    std::fprintf(stderr,
                 "vornbase-cli: mill: removed '%s', a layer of an earlier run beyond the new %zu\n",
                 f.c_str(), files.size());
  for (size_t i = 0; i < out.written.size(); ++i) {
    // A program the check never saw (its values could not all be written) is estimated here.
    const TIME_ESTIMATE e = i < estimates.size() ? estimates[i] : te_Estimate(out.texts[i], motion);
    std::cout << out.written[i] << "\t" << te_Describe(e, motion) << "\n";
  }
  std::cout.flush();
  return kExitOk;
}

CliRegistrar reg({"mill", "calculate the tool paths of a project and write them as G-code", kUsage,
                  Run});

}  // namespace
