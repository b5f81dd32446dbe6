// vornbase-cli tool-file OUT.CNC: a tool file with the built-in milling parameters.
#include <memory>

#include "app/cli/Cli.h"
#include "app/cli/CliOptions.h"
#include "cam/Cnc.h"
#include "core/FileIO.h"

namespace {

// Implements 'tool-file'. Run takes exactly one positional argument and checks that the path can
// be written. It then saves the parameters of a freshly made Cnc there with SaveCncParmAs; a true
// result is failure and is reported with div_LastWriteError. The registrar adds the command during
// static initialization.
int Run(const std::vector<std::string>& options) {
  std::vector<std::string> args;
  CliParser parser("tool-file");
  if (!parser.Parse(options, args)) return parser.Fail();
  if (args.size() != 1)
    return cli_UsageError("tool-file", "expects exactly one output file (see --help)");
  const std::string why = div_WhyNotWritable(args[0]);
  if (!why.empty()) return cli_UsageError("tool-file", "cannot write '" + args[0] + "': " + why);
  auto tool = std::make_unique<Cnc>();
  if (tool->SaveCncParmAs(args[0])) return cli_WorkFailed("tool-file", div_LastWriteError());
  return kExitOk;
}

CliRegistrar reg({"tool-file", "write a tool file (.CNC) with the built-in milling parameters",
                  "Usage: vornbase-cli tool-file OUT.CNC\n\n"
                  "Writes a tool definition file holding the built-in milling parameters\n"
                  "(ball-end mill, 25.4 mm diameter). An existing file is replaced.\n",
                  Run});

}  // namespace
