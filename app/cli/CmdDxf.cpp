// vornbase-cli dxf prebench|channel FILE.PRE -o OUT.DXF: the wire-cut contours as DXF.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/cli/Cli.h"
#include "app/cli/CliLength.h"
#include "app/cli/CliModel.h"
#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "core/Reg.h"
#include "core/RegKeys.h"
#include "core/Units.h"
#include "export/Dxf.h"
#include "export/Wire.h"

namespace {

const char* kUsage =
    "Usage: vornbase-cli dxf prebench FILE.PRE -o OUT.DXF [--clearance LEN] [options]\n"
    "       vornbase-cli dxf channel FILE.PRE -o OUT.DXF [--offset LEN] [options]\n"
    "\n"
    "Opens the project, rebuilds the model and writes a wire-cut contour as DXF polylines.\n"
    "  prebench   the side profile of the block (width = prebench diameter, height =\n"
    "             clearance + apex), or, when a channel runs from exactly 180 degrees, the\n"
    "             two section profiles of that channel (the highest such inlet)\n"
    "  channel    the plan contour of the channels at the offset from their walls: a ball\n"
    "             of that radius run over the model, its tip cut at 1 mm above the block's\n"
    "             underside, linked into one closed curve along the rim\n"
    "\n"
    "  -o, --output OUT.DXF   file to write (required)\n"
    "  --clearance LEN        clearance height (default: the project's)\n"
    "  --offset LEN           channel offset, above 0 (default: the project's)\n"
    "  --metric, --imperial   unit of LEN and of the file (default: the \"Metric\" setting);\n"
    "                         inch files hold every coordinate divided by 25.4\n"
    "  --force                overwrite OUT.DXF when it exists\n"
    "\n"
    "Ctrl+C or SIGTERM cancels the run; OUT.DXF is then left as it was.\n";

int Run(const std::vector<std::string>& args) {
  const std::string cmd = "dxf";
  std::string output, clearanceText, offsetText;
  std::vector<std::string> words;
  bool force = false;
  int unit = -1;  // -1 the setting, 0 inches, 1 millimetres
  CliParser parser(cmd);
  parser.Value({"-o", "--output"}, output, "a file name")
      .Value({"--clearance"}, clearanceText, "a length")
      .Value({"--offset"}, offsetText, "a length")
      .Choice({"--metric"}, 1, unit)
      .Choice({"--imperial"}, 0, unit)
      .Flag({"--force"}, force);
  if (!parser.Parse(args, words)) return parser.Fail();
  // The first word picks the contour and the second names the project.
  if (words.empty()) return cli_UsageError(cmd, "say 'prebench' or 'channel' (see --help)");
  const std::string kind = words[0];
  if (kind != "prebench" && kind != "channel")
    return cli_UsageError(cmd, "unknown contour '" + kind + "' (prebench or channel)");
  if (words.size() < 2) return cli_UsageError(cmd, "no project file given");
  if (words.size() > 2) return cli_UsageError(cmd, "more than one project file given");
  const std::string input = words[1];
  if (output.empty()) return cli_UsageError(cmd, "no output file given (-o OUT.DXF)");
  // Each kind accepts only its own length option.
  if (kind == "prebench" && !offsetText.empty())
    return cli_UsageError(cmd, "--offset belongs to 'dxf channel'");
  if (kind == "channel" && !clearanceText.empty())
    return cli_UsageError(cmd, "--clearance belongs to 'dxf prebench'");
  double clearance = 0, offset = 0;
  // The lengths are only parsed here; their ranges are checked once the unit is settled below.
  if (!clearanceText.empty() && !cli_ParseNumber(clearanceText, clearance))
    return cli_UsageError(cmd, "--clearance needs a length, not '" + clearanceText + "'");
  if (!offsetText.empty() && !cli_ParseNumber(offsetText, offset))
    return cli_UsageError(cmd, "--offset needs a length, not '" + offsetText + "'");
  std::string why = cli_WhyNotReadable(input);
  if (!why.empty()) return cli_UsageError(cmd, "cannot read project: " + why);
  why = cli_CheckOutputs({output}, {input}, force);
  if (!why.empty()) return cli_UsageError(cmd, why);

  if (const std::string problem = cli_LoadSettings(); !problem.empty())
    return cli_UsageError(cmd, problem);
  // Metric is set before the range checks so the lengths are read in the chosen unit: with
  // --imperial, a --clearance of 10 is 254 mm, which is inside the range.
  Metric = unit < 0 ? reg_Get(regkey::Metric, regdef::Metric) : unit == 1;
  // The same limits as the project's clearanceHeight and channelOffset.
  if (!clearanceText.empty() && !(Units_2mm(clearance) >= 0.0 && Units_2mm(clearance) <= 2000.0))
    return cli_UsageError(cmd, "--clearance needs a length from 0 to 2000 mm (78.74 inches)");
  // Only the size is bounded here, so a negative offset passes this check; making the contour
  // refuses an offset that is not above 0.
  if (!offsetText.empty() && !(std::fabs(Units_2mm(offset)) <= 500.0))
    return cli_UsageError(cmd, "--offset needs a length up to 500 mm (19.69 inches)");

  auto model = std::make_unique<CPrebenchModel>();
  std::string error;
  // A nonzero code from loading or rebuilding is reported together with that code.
  if (const int rc = cli_LoadAndRebuild(*model, input, error)) return cli_Report(cmd, error, rc);
  BASE& b = model->base;
  // A cancel during the rebuild stops the run before any contour is made.
  if (cli_CancelRequested()) return cli_Cancelled(cmd);

  Crv2 points;
  if (kind == "prebench") {
    // --clearance overrides the value only in this loaded copy; the project file is not written.
    if (!clearanceText.empty()) b.clearanceHeight = Units_2mm(clearance);
    const int channel = ch_WireChannel(b);
    // A nonzero result from ch_Wire means the section could not be drawn.
    if (ch_Wire(b, channel, points))
      return cli_WorkFailed(
          cmd, "the channel's cross-section cannot be made (draft angle of 90 degrees or more)");
  } else {
    const double mm = offsetText.empty() ? b.channelOffset : Units_2mm(offset);
    std::vector<DCRV3> contour;
    // The reason has been shown (Ctrl+C answered, offset not above 0, contour not found).
    const bool failed = ch_ChannelContour(b, cnc, mm, contour);
    // Cancel is checked before failed because a cancel also makes the contour fail, and it is
    // reported as cancelled rather than as a missing contour.
    if (cli_CancelRequested()) return cli_Cancelled(cmd);
    if (failed) return cli_WorkFailed(cmd, "no channel contour");
    // The contour's third coordinate is dropped; x, y and the flag go into the 2D curve.
    for (const DCRV3& p : contour) points.push_back(DCRV{p.x, p.y, p.flag});
  }
  // Points are computed in mm and converted once here; in inch mode each coordinate is divided by
  // 25.4, as the usage says.
  ch_WireToUnits(points, Metric);
  if (mf_2DXF(output, points, Metric)) {
    // A write that fails after a cancel is reported as cancelled; otherwise the message states
    // that OUT.DXF was left unchanged.
    if (cli_CancelRequested()) return cli_Cancelled(cmd);
    return cli_WorkFailed(cmd, mf_LastError() + "; the file was not changed");
  }
  // The report goes to stderr, so nothing is written to stdout.
  std::fprintf(stderr, "vornbase-cli: dxf: %s: %zu points in %s\n", output.c_str(), points.size(),
               Metric ? "mm" : "inches");
  return kExitOk;
}

CliRegistrar reg({"dxf", "write the prebench or channel wire-cut contour as DXF", kUsage, Run});

}  // namespace
