// vornbase-cli set FILE NAME=VALUE...: changes fields of a project, tool or machine file.
#include <iostream>

#include "app/cli/Cli.h"
#include "app/cli/CliModel.h"
#include "app/cli/RecordFile.h"

namespace {

int Run(const std::vector<std::string>& args) {
  if (args.size() < 2)
    return cli_Fail("set: expects a file and at least one NAME=VALUE (see --help)");
  const std::string& path = args[0];
  std::string error;
  const auto rec = cli_ReadRecord(path, &error);
  if (!rec) return cli_Fail("set: " + error);

  // Every assignment must be valid before anything is written: all or nothing.
  std::vector<std::string> named;
  for (size_t i = 1; i < args.size(); ++i) {
    const size_t eq = args[i].find('=');
    if (eq == std::string::npos || eq == 0)
      return cli_Fail("set: '" + args[i] + "' is not NAME=VALUE");
    const std::string name = args[i].substr(0, eq);
    const FieldDef* f = field_Find(*rec->fields, name);
    if (!f)
      return cli_Fail("set: unknown field '" + name + "' (see 'vornbase-cli show " + path + "')");
    const std::string why = field_Set(rec->Data(), *f, args[i].substr(eq + 1));
    if (!why.empty()) return cli_Fail("set: bad value for '" + f->name + "': " + why);
    named.push_back(f->name);
  }

  // The form's input rules, once for the whole record, before it is saved.
  if (rec->base) cli_ApplyInputRules(*rec->base, named);

  if (cli_WriteRecord(*rec, path)) {
    std::fprintf(stderr, "vornbase-cli: set: cannot write '%s'; the file is unchanged\n",
                 path.c_str());
    return 1;
  }
  return 0;
}

CliRegistrar reg({"set", "change fields of a project, tool or machine file",
                  "Usage: vornbase-cli set FILE NAME=VALUE [NAME=VALUE...]\n\n"
                  "Sets the named fields (the names 'vornbase-cli show FILE' prints) and saves\n"
                  "the file. Values are checked against the field's type: numbers, flags\n"
                  "(1/0, true/false, yes/no, on/off), colours r,g,b,a, enumerations by number or\n"
                  "name. When any name or value is wrong nothing is written.\n\n"
                  "A project then passes the input form's rules: the apex angle or height\n"
                  "that was not set follows the other, the inlet and outlet percentages are\n"
                  "clamped to 0..100 (either at 100 makes both 100), and a block thickness\n"
                  "above the tool's cutting length is clamped with the form's message.\n\n"
                  "Example: vornbase-cli set x.PRE radius=600 channel[0].enabled=1\n",
                  Run});

}  // namespace
