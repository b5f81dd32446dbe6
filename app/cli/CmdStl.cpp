// vornbase-cli stl: rebuilds a project's model and writes what Export Prebench writes.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/cli/Cli.h"
#include "app/cli/CliModel.h"
#include "app/cli/CliOptions.h"
#include "export/ExportPrebench.h"
#include "export/Stl.h"

namespace {

// Implements the 'stl' subcommand. Run parses -o and --force and checks that exactly one readable
// project and a usable output were given. It then loads the project and rebuilds its model through
// cli_LoadAndRebuild, and hands the model's base to ExportPrebench. On success it reports the
// facet count on stderr. The registrar at file scope adds the command to the CLI table during
// static initialization. Cancellation is checked after the rebuild and again after a failed write,
// so an interrupted write is reported as cancelled rather than as a write failure.
const char* kUsage =
    "Usage: vornbase-cli stl FILE.PRE -o OUT.STL [--force]\n"
    "\n"
    "Opens the project, rebuilds the prebench model as the desktop program does (input\n"
    "rules, size guard, placement with the block bottom at z = 0) and writes the model as\n"
    "a binary STL file: the top surface, the side wall with the bottom, then the channel\n"
    "surfaces 0..9 - the same file as File > Export Prebench.\n"
    "\n"
    "  -o, --output OUT.STL   file to write (required)\n"
    "  --force                overwrite OUT.STL when it exists\n"
    "\n"
    "Ctrl+C or SIGTERM cancels the run; OUT.STL is then left as it was.\n";

int Run(const std::vector<std::string>& args) {
  const std::string cmd = "stl";
  std::string output;
  bool force = false;
  std::vector<std::string> words;
  CliParser parser(cmd);
  parser.Value({"-o", "--output"}, output, "a file name").Flag({"--force"}, force);
  if (!parser.Parse(args, words)) return parser.Fail();
  if (words.empty())
    return cli_UsageError(cmd, "no project file given (see 'vornbase-cli stl --help')");
  if (words.size() > 1) return cli_UsageError(cmd, "more than one project file given");
  const std::string input = words[0];
  if (output.empty()) return cli_UsageError(cmd, "no output file given (-o OUT.STL)");
  std::string why = cli_WhyNotReadable(input);
  if (!why.empty()) return cli_UsageError(cmd, "cannot read project: " + why);
  // The project is passed next to the output so the check sees both paths; only --force lets an
  // existing OUT.STL be replaced.
  why = cli_CheckOutputs({output}, {input}, force);
  if (!why.empty()) return cli_UsageError(cmd, why);

  auto model = std::make_unique<CPrebenchModel>();
  std::string error;
  // A nonzero code from cli_LoadAndRebuild becomes the exit code, reported with its message.
  if (const int rc = cli_LoadAndRebuild(*model, input, error)) return cli_Report(cmd, error, rc);
  if (cli_CancelRequested()) return cli_Cancelled(cmd);

  // The writer puts the file in place only once it is complete.
  if (ExportPrebench(model->base, output)) {
    // A true result from ExportPrebench means failure; a cancel during the write is reported
    // before the write error.
    if (cli_CancelRequested()) return cli_Cancelled(cmd);
    // When the STL writer left no reason, a generic message naming the output is used instead.
    const std::string& reason = StlBinary_LastError();
    return cli_WorkFailed(cmd, (reason.empty() ? "cannot write '" + output + "'" : reason) +
                                   "; the file was not changed");
  }
  // The facet count is computed again from the base, after the file is written.
  std::fprintf(stderr, "vornbase-cli: stl: %s: %llu facets\n", output.c_str(),
               static_cast<unsigned long long>(ExportPrebench_FacetCount(model->base)));
  return kExitOk;
}

CliRegistrar reg({"stl", "rebuild a project's model and write it as binary STL", kUsage, Run});

}  // namespace
