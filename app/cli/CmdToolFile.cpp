// vornbase-cli tool-file OUT.CNC: a tool file with the built-in milling parameters.
#include <memory>

#include "app/cli/Cli.h"
#include "cam/Cnc.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() != 1) return cli_Fail("tool-file: expects exactly one output file (see --help)");
  auto tool = std::make_unique<Cnc>();
  if (tool->SaveCncParmAs(args[0])) return cli_Fail("tool-file: cannot write '" + args[0] + "'");
  return 0;
}

CliRegistrar reg({"tool-file", "write a tool file (.CNC) with the built-in milling parameters",
                  "Usage: vornbase-cli tool-file OUT.CNC\n\n"
                  "Writes a tool definition file holding the built-in milling parameters\n"
                  "(ball-end mill, 25.4 mm diameter). An existing file is replaced.\n",
                  Run});

}  // namespace
