/*
 * Entry point of vornbase-cli. Global options are taken from anywhere on the line, and the first
 * remaining word picks a registered command. That command then runs with the console front end
 * installed and the application folder applied and checked. Commands add themselves to
 * cli_Commands through CliRegistrar constructors. The front end is removed again on each return
 * after it is installed. Exceptions thrown by a command become exit code 1 with a message.
 */
#include "app/cli/Cli.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>

#include "app/cli/CliOptions.h"
#include "core/ConsoleFrontEnd.h"
#include "core/Units.h"
#include "core/UpdateVersions.h"

// A function-local static is built on first use, so registrars running during other files' static
// initialisation find it ready.
std::vector<CliCommand>& cli_Commands() {
  static std::vector<CliCommand> commands;
  return commands;
}

CliRegistrar::CliRegistrar(CliCommand command) { cli_Commands().push_back(std::move(command)); }

int cli_Fail(const std::string& text) {
  std::fprintf(stderr, "vornbase-cli: %s\n", text.c_str());
  return kExitUsage;
}

void cli_PrintUsage(const CliCommand& command) {
  std::cout << command.usage << "\n" << kCliExitCodes;
}

bool cli_WantsHelp(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; });
}

namespace {

const char* kGlobalOptions =
    "Global options (before or after the command):\n"
    "  --appdir DIR   use DIR as the application folder (settings, default tool and machine\n"
    "                 files); default: $XDG_DATA_HOME/VORN/vornbase\n"
    "  --quiet        no progress output\n"
    "  -h, --help     show help\n";

void PrintOverview() {
  std::vector<CliCommand> sorted = cli_Commands();
  std::sort(sorted.begin(), sorted.end(),
            [](const CliCommand& a, const CliCommand& b) { return a.name < b.name; });
  std::cout << "Usage: vornbase-cli COMMAND [ARGS...]\n\n"
               "VORN Base command line: builds prebench models, tool paths and exports\n"
               "without the desktop window.\n\nCommands:\n";
  for (const CliCommand& c : sorted) {
    std::string name = c.name;
    // Names are padded to 14 columns so the summaries line up; longer names keep their length.
    name.resize(std::max<size_t>(name.size(), 14), ' ');
    std::cout << "  " << name << " " << c.summary << "\n";
  }
  std::cout << "\n"
            << kGlobalOptions << "  --version      show the version\n"
            << "\nRun 'vornbase-cli COMMAND --help' for a command's usage.\n\n"
            << kCliExitCodes;
}

// The first line is what help2man and packaging tools read: "program (package) version".
void PrintVersion() {
  std::cout << "vornbase-cli (VORN Base) " << upg_VersionText(upg_RunningVersion()) << "\n";
}

}  // namespace

// Set by the --appdir option; applied through the application-folder override.
void cli_ApplyAppDir(const std::string& dir);

int cli_Main(int argc, char** argv) {
  // argv[0], the program name, is skipped.
  std::vector<std::string> words(argv + 1, argv + argc);
  std::string appDir;
  bool quiet = false;
  std::vector<std::string> rest;
  // Global options are removed wherever they stand, so "stl --quiet x" works like "--quiet stl x".
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i] == "--appdir") {
      if (i + 1 >= words.size()) return cli_Fail("--appdir needs a folder");
      appDir = words[++i];
    } else if (words[i].rfind("--appdir=", 0) == 0) {
      // 9 is the length of "--appdir=".
      appDir = words[i].substr(9);
    } else if (words[i] == "--quiet") {
      quiet = true;
    } else {
      rest.push_back(words[i]);
    }
  }
  // A bare call prints the overview and exits 2 as bad usage. An explicit help request exits 0.
  if (rest.empty() || rest[0] == "--help" || rest[0] == "-h" || rest[0] == "help") {
    PrintOverview();
    return rest.empty() ? 2 : 0;
  }
  if (rest[0] == "--version") {
    PrintVersion();
    return kExitOk;
  }
  const std::string name = rest[0];
  rest.erase(rest.begin());
  for (const CliCommand& c : cli_Commands()) {
    if (c.name != name) continue;
    if (cli_WantsHelp(rest)) {
      cli_PrintUsage(c);
      std::cout << "\n" << kGlobalOptions;
      return 0;
    }
    // The console is static so the pointer handed to fe_Install stays valid for the whole command.
    static ConsoleFrontEnd console;
    console.SetQuiet(quiet);
    console.InstallInterruptHandler();
    fe_Install(&console);
    // The folder override is applied only after the front end is installed, and only for a command
    // that will run.
    cli_ApplyAppDir(appDir);
    // Checked before anything is read: the files of another folder are not the user's own.
    if (const std::string why = div_AppFolderProblem(); !why.empty()) {
      // The front end is removed before this early return as well.
      fe_Install(nullptr);
      return cli_Fail(name + ": " + why + "; nothing was read or written");
    }
    int rc = kExitFailed;
    try {
      rc = c.run(rest);
    } catch (const std::bad_alloc&) {
      rc = cli_WorkFailed(name, "not enough memory for this calculation; nothing written");
    } catch (const std::exception& e) {
      rc =
          cli_WorkFailed(name, std::string("internal failure (") + e.what() + "); nothing written");
    }
    fe_Install(nullptr);
    return rc;
  }
  // Reached only when no registered command carries the name.
  return cli_Fail("unknown command '" + name + "' (see 'vornbase-cli --help')");
}
