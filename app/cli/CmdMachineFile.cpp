// vornbase-cli machine-file OUT.MAC: a machine file with the default header and tail.
#include <memory>

#include "app/cli/Cli.h"
#include "app/core/FileIO.h"
#include "post/Mac.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() != 1)
    return cli_Fail("machine-file: expects exactly one output file (see --help)");
  auto m = std::make_unique<MAC>();
  mac_Default(*m);
  if (div_WriteFileAtomic(args[0], m.get(), sizeof(MAC)))
    return cli_Fail("machine-file: cannot write '" + args[0] + "'");
  return 0;
}

CliRegistrar reg({"machine-file", "write a machine file (.MAC) with the default header and tail",
                  "Usage: vornbase-cli machine-file OUT.MAC\n\n"
                  "Writes a machine file holding the default G-code header and tail.\n"
                  "An existing file is replaced.\n",
                  Run});

}  // namespace
