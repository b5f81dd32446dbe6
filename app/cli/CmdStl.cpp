// vornbase-cli stl: rebuilds a project's model and writes what Export Prebench writes.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/cli/Cli.h"
#include "app/cli/CliModel.h"
#include "export/ExportPrebench.h"

namespace {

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
    "Exit status: 0 when the file was written completely, 1 when the model could not be\n"
    "built or the file not written, 2 for bad usage.\n";

int Run(const std::vector<std::string>& args) {
  std::string input, output;
  bool force = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output") {
      if (i + 1 >= args.size()) return cli_Fail("stl: " + a + " needs a file name");
      output = args[++i];
    } else if (a.rfind("--output=", 0) == 0) {
      output = a.substr(9);
    } else if (a == "--force") {
      force = true;
    } else if (!a.empty() && a[0] == '-') {
      return cli_Fail("stl: unknown option '" + a + "' (see 'vornbase-cli stl --help')");
    } else if (input.empty()) {
      input = a;
    } else {
      return cli_Fail("stl: more than one project file given");
    }
  }
  if (input.empty()) return cli_Fail("stl: no project file given (see 'vornbase-cli stl --help')");
  if (output.empty()) return cli_Fail("stl: no output file given (-o OUT.STL)");
  std::error_code ec;
  if (std::filesystem::equivalent(input, output, ec))
    return cli_Fail("stl: the output file is the project file itself");
  if (!force && std::filesystem::exists(output, ec)) {
    return cli_Fail("stl: " + output + " exists; use --force to overwrite it");
  }

  auto model = std::make_unique<CPrebenchModel>();
  std::string error;
  if (cli_LoadAndRebuild(*model, input, error)) {
    std::fprintf(stderr, "vornbase-cli: stl: %s\n", error.c_str());
    return 1;
  }

  // The writer puts the file in place only once it is complete.
  if (ExportPrebench(model->base, output)) {
    std::fprintf(stderr, "vornbase-cli: stl: cannot write %s\n", output.c_str());
    return 1;
  }
  std::fprintf(stderr, "vornbase-cli: stl: %s: %llu facets\n", output.c_str(),
               static_cast<unsigned long long>(ExportPrebench_FacetCount(model->base)));
  return 0;
}

CliRegistrar reg({"stl", "rebuild a project's model and write it as binary STL", kUsage, Run});

}  // namespace
