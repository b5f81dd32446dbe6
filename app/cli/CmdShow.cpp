// vornbase-cli show FILE: every field of a project, tool or machine file, one "name = value" a
// line.
#include <iostream>

#include "app/cli/Cli.h"
#include "app/cli/CliOptions.h"
#include "app/cli/RecordFile.h"

namespace {

// Readability is checked first, so an unreadable path gives cli_WhyNotReadable's message rather
// than a read error. The file is then read through cli_ReadRecord, which handles a project, tool
// or machine file alike.
int Run(const std::vector<std::string>& options) {
  std::vector<std::string> args;
  CliParser parser("show");
  if (!parser.Parse(options, args)) return parser.Fail();
  if (args.size() != 1) return cli_UsageError("show", "expects exactly one file (see --help)");
  std::string error = cli_WhyNotReadable(args[0]);
  if (!error.empty()) return cli_UsageError("show", error);
  const auto rec = cli_ReadRecord(args[0], &error);
  if (!rec) return cli_UsageError("show", error);
  // field_Dump formats the record's data using its field table, and only this dump goes to stdout.
  std::cout << field_Dump(rec->Data(), *rec->fields);
  return 0;
}

CliRegistrar reg({"show", "print the fields of a project, tool or machine file",
                  "Usage: vornbase-cli show FILE\n\n"
                  "Prints every field of a project file (.PRE, .DEFAULT), a tool file (.CNC)\n"
                  "or a machine file (.MAC), one 'name = value' per line. Channel fields are\n"
                  "named channel[i].field (i = 0..9; entries 0..7 are inlets 1..8). Lengths\n"
                  "are millimetres, angles degrees; colours are r,g,b,a; texts escape \\n \\r\n"
                  "\\t and \\\\.\n",
                  Run});

}  // namespace
