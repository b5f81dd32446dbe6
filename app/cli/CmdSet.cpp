// vornbase-cli set FILE NAME=VALUE...: changes fields of a project, tool or machine file.
#include <cstdio>
#include <iostream>

#include "app/cli/Cli.h"
#include "app/cli/CliModel.h"
#include "app/cli/CliOptions.h"
#include "app/cli/RecordFile.h"
#include "cam/Cnc.h"
#include "cam/CncFields.h"
#include "core/FileIO.h"

namespace {

int Run(const std::vector<std::string>& args) {
  const std::string cmd = "set";
  std::vector<std::string> words;
  CliParser parser(cmd);
  if (!parser.Parse(args, words)) return parser.Fail();
  if (words.size() < 2)
    return cli_UsageError(cmd, "expects a file and at least one NAME=VALUE (see --help)");
  const std::string& path = words[0];
  std::string why = cli_WhyNotReadable(path);
  if (!why.empty()) return cli_UsageError(cmd, why);
  why = div_WhyNotWritable(path);
  if (!why.empty()) return cli_UsageError(cmd, "cannot write '" + path + "': " + why);

  // Read, change and write under the file's lock: a second set on the same file waits and
  // then reads this one's result, so neither change is lost.
  CliFileLock lock;
  why = lock.Acquire(path);
  if (!why.empty() && cli_CancelRequested()) return cli_Cancelled(cmd);
  if (!why.empty()) return cli_UsageError(cmd, why);

  std::string error;
  const auto rec = cli_ReadRecord(path, &error);
  if (!rec) return cli_UsageError(cmd, error);

  // Every assignment must be valid before anything is written: all or nothing.
  std::vector<std::string> named;
  for (size_t i = 1; i < words.size(); ++i) {
    const size_t eq = words[i].find('=');
    if (eq == std::string::npos || eq == 0)
      return cli_UsageError(cmd, "'" + words[i] + "' is not NAME=VALUE");
    const std::string name = words[i].substr(0, eq);
    const FieldDef* f = field_Find(*rec->fields, name);
    if (!f)
      return cli_UsageError(cmd,
                            "unknown field '" + name + "' (see 'vornbase-cli show " + path + "')");
    const std::string bad = field_Set(rec->Data(), *f, words[i].substr(eq + 1));
    if (!bad.empty()) return cli_UsageError(cmd, "bad value for '" + f->name + "': " + bad);
    named.push_back(f->name);
  }

  if (rec->base) {
    // The form would clamp a block thicker than the tool reaches, with a message; a command
    // that saves without asking refuses instead of storing another value than was asked.
    if (const std::string problem = cli_LoadDefaultTool(); !problem.empty())
      return cli_UsageError(cmd, problem);
    if (rec->base->blockThickness > cnc.cuttingLength) {
      char limit[64];
      std::snprintf(limit, sizeof limit, "%g mm", cnc.cuttingLength);
      const FieldDef* thickness = field_Find(*rec->fields, "blockThickness");
      return cli_UsageError(cmd, "blockThickness = " + field_Get(rec->Data(), *thickness) +
                                     " is above the cutting length of the default tool (" + limit +
                                     "); nothing written");
    }
    // The form's input rules, once for the whole record, before it is saved.
    cli_ApplyInputRules(*rec->base, named);
  }
  // The rules derive values (the apex height from its angle, say) that must fit too.
  const std::string derived =
      rec->tool ? cnc_CheckValues(*rec->tool) : field_CheckRanges(rec->Data(), *rec->fields);
  if (!derived.empty())
    return cli_UsageError(cmd, "the values give " + derived + "; nothing written");

  if (cli_WriteRecord(*rec, path, &error))
    return cli_WorkFailed(cmd, error + "; the file is unchanged");
  return kExitOk;
}

CliRegistrar reg({"set", "change fields of a project, tool or machine file",
                  "Usage: vornbase-cli set FILE NAME=VALUE [NAME=VALUE...]\n\n"
                  "Sets the named fields (the names 'vornbase-cli show FILE' prints) and saves\n"
                  "the file. Values are checked against the field's type: numbers, flags\n"
                  "(1/0, true/false, yes/no, on/off), colours r,g,b,a, enumerations by number or\n"
                  "name, each within the range a real part, tool or machine can have (the\n"
                  "message gives the range). When any name or value is wrong nothing is\n"
                  "written. A read-only file is refused. Two set commands on one file take\n"
                  "turns, so neither change is lost.\n\n"
                  "A project then passes the input form's rules: the apex angle or height\n"
                  "that was not set follows the other, the inlet and outlet percentages are\n"
                  "clamped to 0..100 (either at 100 makes both 100). A block thickness above\n"
                  "the default tool's cutting length is refused.\n\n"
                  "Example: vornbase-cli set x.PRE radius=600 channel[0].enabled=1\n",
                  Run});

}  // namespace
