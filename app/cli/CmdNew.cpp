// vornbase-cli new OUT.PRE: a project file with the built-in defaults.
#include <iostream>
#include <memory>

#include "app/cli/Cli.h"
#include "model/Base.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() != 1) return cli_Fail("new: expects exactly one output file (see --help)");
  // The built-in defaults: the built-in tool and colour theme, not the user's default files.
  auto base = std::make_unique<BASE>();
  b_NewBase(*base);
  if (b_SaveBase(*base, args[0])) return cli_Fail("new: cannot write '" + args[0] + "'");
  return 0;
}

CliRegistrar reg({"new", "write a project file with the built-in defaults",
                  "Usage: vornbase-cli new OUT.PRE\n\n"
                  "Writes a prebench project file holding the built-in defaults (the built-in\n"
                  "tool and colour theme). An existing file is replaced.\n",
                  Run});

}  // namespace
