// vornbase-cli sheet: the printable setup sheet of a project, made by the desktop program's
// headless sheet mode (the PDF writer and the view's drawing are Qt's).
#include <string>
#include <vector>

#include "app/cli/Cli.h"
#include "app/cli/CliOptions.h"
#include "app/cli/CliSpawn.h"
#include "core/Units.h"

namespace {

const char* kUsage =
    "Usage: vornbase-cli sheet FILE.PRE -o SHEET.pdf [--tool FILE.CNC] [--machine FILE.MAC]\n"
    "                          [--gcode FILE.NC]... [--metric|--imperial] [--force]\n"
    "                          [--no-check]\n"
    "\n"
    "Writes the setup sheet of a prebench project as one A4 page (PDF) for the machine\n"
    "operator: the part with its tool paths and the junction sketch; the project name, date and\n"
    "program version; the prebench in numbers (type, diameter, heights, outlet and each\n"
    "inlet); the block thickness and the layers; the tool and the milling values; the machine\n"
    "file; each G-code file with its line count and estimated machining time; and the program\n"
    "check of each file, as 'verify' makes it (rapids through material, deepest cut and\n"
    "plunge, cuts into the part, stock left).\n"
    "\n"
    "  -o, --output SHEET.pdf  the sheet\n"
    "  --tool FILE.CNC         milling parameters (default: the default tool file)\n"
    "  --machine FILE.MAC      machine header and tail (default: the machine file)\n"
    "  --gcode FILE.NC         a G-code file to list (repeat for each layer file, in order);\n"
    "                          without it the sheet lists the files 'mill' would write\n"
    "  --metric, --imperial    units of the sheet (default: the Metric setting)\n"
    "  --force                 replace an existing sheet\n"
    "  --no-check              leave out the program check (it takes about as long as the\n"
    "                          milling)\n"
    "\n"
    "The sheet is made by the desktop program 'vornbase' installed beside vornbase-cli (it\n"
    "needs no display). Progress goes to stderr; the sheet is written whole or not at all.\n"
    "Ctrl+C or SIGTERM cancels the run.\n";

// All checks run here before anything is spawned: arguments, readable inputs, the output and the
// desktop program. The real work is done by the desktop program in its sheet mode, and this
// process only waits for it and maps its exit code.
int Run(const std::vector<std::string>& args) {
  const std::string cmd = "sheet";
  std::string output, tool, machine, gcodeText;
  // Set by the --metric and --imperial choices: 1 metric, 0 imperial, -1 when neither is given, in
  // which case no units option is passed on.
  int units = -1;
  bool force = false, noCheck = false;
  std::vector<std::string> words;
  // --gcode may repeat: the parser keeps the last, so the repeats are taken from args here.
  std::vector<std::string> gcode;
  // The scan stops at "--", after which every word is positional. Both the "--gcode F" and
  // "--gcode=F" forms are kept in order, because the order lists the layer files: for {"--gcode",
  // "a.NC", "--gcode=b.NC"} the list becomes {"a.NC", "b.NC"}.
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") break;
    if (args[i] == "--gcode" && i + 1 < args.size()) gcode.push_back(args[++i]);
    if (args[i].rfind("--gcode=", 0) == 0) gcode.push_back(args[i].substr(8));
  }
  CliParser parser(cmd);
  parser.Value({"-o", "--output"}, output, "a file name")
      .Value({"--tool"}, tool, "a tool file")
      .Value({"--machine"}, machine, "a machine file")
      .Value({"--gcode"}, gcodeText, "a G-code file")
      .Choice({"--metric"}, 1, units)
      .Choice({"--imperial"}, 0, units)
      .Flag({"--force"}, force)
      .Flag({"--no-check"}, noCheck);
  if (!parser.Parse(args, words)) return parser.Fail();
  if (words.empty())
    return cli_UsageError(cmd, "no project file given (see 'vornbase-cli sheet --help')");
  if (words.size() > 1) return cli_UsageError(cmd, "more than one project file given");
  if (output.empty()) return cli_UsageError(cmd, "no output file given (-o SHEET.pdf)");
  const std::string& project = words[0];
  // The inputs include every --gcode file, so each must be readable. The same list goes to
  // cli_CheckOutputs with the sheet path.
  std::vector<std::string> inputs = {project, tool, machine};
  inputs.insert(inputs.end(), gcode.begin(), gcode.end());
  for (const std::string& in : inputs) {
    if (in.empty()) continue;
    const std::string why = cli_WhyNotReadable(in);
    if (!why.empty()) return cli_UsageError(cmd, why);
  }
  std::string why = cli_CheckOutputs({output}, inputs, force);
  if (!why.empty()) return cli_UsageError(cmd, why);
  // A missing or unusable desktop program is a work failure, not a usage error, because the
  // arguments themselves were fine.
  const std::string program = cli_DesktopProgram();
  why = cli_WhyNoDesktopProgram(program);
  if (!why.empty()) return cli_WorkFailed(cmd, why);

  // The program path comes first as the child's own name, followed by the sheet mode, the project,
  // the output and this program's app folder. Optional values are appended only when given.
  std::vector<std::string> sheetArgs = {program, "--sheet",  project,           "-o",
                                        output,  "--appdir", div_GetAppFolder()};
  if (!tool.empty()) sheetArgs.insert(sheetArgs.end(), {"--tool", tool});
  if (!machine.empty()) sheetArgs.insert(sheetArgs.end(), {"--machine", machine});
  for (const std::string& g : gcode) sheetArgs.insert(sheetArgs.end(), {"--gcode", g});
  if (units >= 0) sheetArgs.push_back(units ? "--metric" : "--imperial");
  if (force) sheetArgs.push_back("--force");
  if (noCheck) sheetArgs.push_back("--no-check");

  CLI_CHILD child;
  std::string error;
  if (!cli_Spawn(program, sheetArgs, false, false, std::string(), child, error))
    return cli_WorkFailed(cmd, error);
  // Cancellation is checked after the wait, so a cancelled run reports as cancelled whatever code
  // the child returned.
  const int rc = cli_WaitPassingCancel(child.pid);
  if (cli_CancelRequested()) return cli_Cancelled(cmd);
  // Success and usage codes pass through unchanged, and so does kExitFailed. Any other code gets
  // its own message naming it: a child ending with 139 gives "ended abnormally (exit 139)".
  if (rc == kExitOk || rc == kExitUsage) return rc;
  if (rc != kExitFailed)
    return cli_WorkFailed(cmd, "the sheet maker '" + program + "' ended abnormally (exit " +
                                   std::to_string(rc) + "); nothing written");
  return kExitFailed;
}

CliRegistrar reg({"sheet", "write the printable setup sheet (PDF) of a project", kUsage, Run});

}  // namespace
