#pragma once
// Command registry of vornbase-cli. Each command lives in its own file and registers itself
// with a static CliRegistrar, so adding a command touches no shared table.
#include <functional>
#include <string>
#include <vector>

struct CliCommand {
  std::string name;     // first word on the command line ("stl", "mill", ...)
  std::string summary;  // one line for the overview
  std::string usage;    // full usage text printed by "vornbase-cli NAME --help"
  // Receives the words after the command name (global options already removed).
  // Returns the process exit code.
  std::function<int(const std::vector<std::string>& args)> run;
};

std::vector<CliCommand>& cli_Commands();

struct CliRegistrar {
  explicit CliRegistrar(CliCommand command);
};

// Prints "vornbase-cli: <text>" on stderr and returns 2 (bad usage) for `return cli_Fail(...)`.
int cli_Fail(const std::string& text);
// Prints the command's usage on stdout.
void cli_PrintUsage(const CliCommand& command);
// True when args hold --help or -h.
bool cli_WantsHelp(const std::vector<std::string>& args);

int cli_Main(int argc, char** argv);
