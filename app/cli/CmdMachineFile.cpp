// vornbase-cli machine-file OUT.MAC: a machine file with the default header and tail.
#include <memory>

#include "app/cli/Cli.h"
#include "app/cli/CliOptions.h"
#include "core/FileIO.h"
#include "post/Mac.h"

namespace {

// Takes exactly one positional argument, the output path. Any other count is a usage error, and so
// is a path that div_WhyNotWritable objects to, so nothing is built for a file that could not be
// written.
int Run(const std::vector<std::string>& options) {
  std::vector<std::string> args;
  CliParser parser("machine-file");
  if (!parser.Parse(options, args)) return parser.Fail();
  if (args.size() != 1)
    return cli_UsageError("machine-file", "expects exactly one output file (see --help)");
  const std::string why = div_WhyNotWritable(args[0]);
  if (!why.empty()) return cli_UsageError("machine-file", "cannot write '" + args[0] + "': " + why);
  auto m = std::make_unique<MAC>();
  mac_Default(*m);
  std::string error;
  // The MAC record is written as its raw sizeof(MAC) bytes in one atomic write. A true return
  // means failure, and error then holds the reason.
  if (div_WriteFileAtomic(args[0], m.get(), sizeof(MAC), &error))
    return cli_WorkFailed("machine-file", error);
  return kExitOk;
}

CliRegistrar reg({"machine-file", "write a machine file (.MAC) with the default header and tail",
                  "Usage: vornbase-cli machine-file OUT.MAC\n\n"
                  "Writes a machine file holding the default G-code header and tail.\n"
                  "An existing file is replaced.\n",
                  Run});

}  // namespace
