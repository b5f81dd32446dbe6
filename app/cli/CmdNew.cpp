// vornbase-cli new OUT.PRE: a project file with the built-in defaults.
#include <iostream>
#include <memory>

#include "app/cli/Cli.h"
#include "app/cli/CliOptions.h"
#include "core/FileIO.h"
#include "model/Base.h"

namespace {

int Run(const std::vector<std::string>& options) {
  std::vector<std::string> args;
  CliParser parser("new");
  if (!parser.Parse(options, args)) return parser.Fail();
  if (args.size() != 1)
    return cli_UsageError("new", "expects exactly one output file (see --help)");
  const std::string why = div_WhyNotWritable(args[0]);
  if (!why.empty()) return cli_UsageError("new", "cannot write '" + args[0] + "': " + why);
  // The built-in defaults: the built-in tool and colour theme, not the user's default files.
  auto base = std::make_unique<BASE>();
  b_NewBase(*base);
  if (b_SaveBase(*base, args[0])) return cli_WorkFailed("new", div_LastWriteError());
  return kExitOk;
}

CliRegistrar reg({"new", "write a project file with the built-in defaults",
                  "Usage: vornbase-cli new OUT.PRE\n\n"
                  "Writes a prebench project file holding the built-in defaults (the built-in\n"
                  "tool and colour theme). An existing file is replaced.\n",
                  Run});

}  // namespace
