// vornbase-cli dxf prebench|channel FILE.PRE -o OUT.DXF: the wire-cut contours as DXF.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/cli/Cli.h"
#include "app/cli/CliLength.h"
#include "app/cli/CliModel.h"
#include "app/core/Reg.h"
#include "app/core/RegKeys.h"
#include "app/core/Units.h"
#include "cam/Cnc.h"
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
    "Exit status: 0 when the file was written completely, 1 when the model or the contour\n"
    "could not be made or the file not written, 2 for bad usage.\n";

int Fail(const std::string& text) {
  std::fprintf(stderr, "vornbase-cli: dxf: %s\n", text.c_str());
  return 1;
}

int Run(const std::vector<std::string>& args) {
  std::string output, clearanceText, offsetText;
  std::vector<std::string> words;
  bool force = false;
  int unit = -1;  // -1 the setting, 0 inches, 1 millimetres
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "-o" || a == "--output") {
      if (!hasValue) return cli_Fail("dxf: " + a + " needs a file name");
      output = args[++i];
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
    } else if (a == "--clearance") {
      if (!hasValue) return cli_Fail("dxf: --clearance needs a length");
      clearanceText = args[++i];
    } else if (a == "--offset") {
      if (!hasValue) return cli_Fail("dxf: --offset needs a length");
      offsetText = args[++i];
    } else if (a == "--metric") {
      unit = 1;
    } else if (a == "--imperial") {
      unit = 0;
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      return cli_Fail("dxf: unknown option '" + a + "' (see 'vornbase-cli dxf --help')");
    } else {
      words.push_back(a);
    }
  }
  if (words.empty()) return cli_Fail("dxf: say 'prebench' or 'channel' (see --help)");
  const std::string kind = words[0];
  if (kind != "prebench" && kind != "channel")
    return cli_Fail("dxf: unknown contour '" + kind + "' (prebench or channel)");
  if (words.size() < 2) return cli_Fail("dxf: no project file given");
  if (words.size() > 2) return cli_Fail("dxf: more than one project file given");
  const std::string input = words[1];
  if (output.empty()) return cli_Fail("dxf: no output file given (-o OUT.DXF)");
  if (kind == "prebench" && !offsetText.empty())
    return cli_Fail("dxf: --offset belongs to 'dxf channel'");
  if (kind == "channel" && !clearanceText.empty())
    return cli_Fail("dxf: --clearance belongs to 'dxf prebench'");
  double clearance = 0, offset = 0;
  if (!clearanceText.empty() && !cli_ParseNumber(clearanceText, clearance))
    return cli_Fail("dxf: --clearance needs a length, not '" + clearanceText + "'");
  if (!offsetText.empty() && !cli_ParseNumber(offsetText, offset))
    return cli_Fail("dxf: --offset needs a length, not '" + offsetText + "'");
  std::error_code ec;
  if (!force && std::filesystem::exists(output, ec))
    return cli_Fail("dxf: " + output + " exists; use --force to overwrite it");

  reg_Init();  // "Metric"; the command never writes the settings
  Metric = unit < 0 ? reg_Get(regkey::Metric, regdef::Metric) : unit == 1;

  auto model = std::make_unique<CPrebenchModel>();
  std::string error;
  if (cli_LoadAndRebuild(*model, input, error)) return Fail(error);
  BASE& b = model->base;

  Crv2 points;
  if (kind == "prebench") {
    if (!clearanceText.empty()) b.clearanceHeight = Units_2mm(clearance);
    const int channel = ch_WireChannel(b);
    if (ch_Wire(b, channel, points))
      return Fail("the channel's cross-section cannot be made (draft angle of 90 degrees or more)");
  } else {
    const double mm = offsetText.empty() ? b.channelOffset : Units_2mm(offset);
    std::vector<DCRV3> contour;
    // The reason has been shown (Ctrl+C answered, offset not above 0, contour not found).
    if (ch_ChannelContour(b, cnc, mm, contour)) return Fail("no channel contour");
    for (const DCRV3& p : contour) points.push_back(DCRV{p.x, p.y, p.flag});
  }
  ch_WireToUnits(points, Metric);
  if (mf_2DXF(output, points, Metric)) return Fail("cannot write " + output);
  std::fprintf(stderr, "vornbase-cli: dxf: %s: %zu points in %s\n", output.c_str(), points.size(),
               Metric ? "mm" : "inches");
  return 0;
}

CliRegistrar reg({"dxf", "write the prebench or channel wire-cut contour as DXF", kUsage, Run});

}  // namespace
