/*
 * Holds the shared option parser, the exit-code text, the message helpers and the file checks.
 * Flag, Value and Choice each store an Option pointing at the caller's variable. Parse then walks
 * the arguments once, filling those variables and collecting plain words. Fail reports the first
 * error. The targets must therefore outlive Parse. The read and application-file checks return
 * empty strings when all is well, so callers can test with empty().
 */
#include "app/cli/CliOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli/CliLength.h"
#include "cam/Cnc.h"
#include "core/ConsoleFrontEnd.h"
#include "core/FileIO.h"
#include "core/Reg.h"
#include "core/Units.h"

const char* const kCliExitCodes =
    "Exit codes: 0 the work was done and every file written completely; 1 the work failed\n"
    "(calculation, writing, not enough memory, or cancelled by Ctrl+C or SIGTERM); 2 bad\n"
    "usage or an input that cannot be used (missing, unreadable or wrong file, a value out\n"
    "of range, an output that exists or whose folder is missing). Outputs are checked before\n"
    "any calculation; on failure no output is changed and no temporary file is left.\n";

// Only the address is kept; Parse writes through it later.
CliParser& CliParser::Flag(std::vector<std::string> names, bool& target) {
  Option o;
  o.names = std::move(names);
  o.flag = &target;
  options_.push_back(std::move(o));
  return *this;
}

CliParser& CliParser::Value(std::vector<std::string> names, std::string& target, std::string what) {
  Option o;
  o.names = std::move(names);
  o.value = &target;
  o.what = std::move(what);
  options_.push_back(std::move(o));
  return *this;
}

CliParser& CliParser::Choice(std::vector<std::string> names, int value, int& target) {
  Option o;
  o.names = std::move(names);
  o.choice = &target;
  o.choiceValue = value;
  options_.push_back(std::move(o));
  return *this;
}

// The search is linear and the first registered option with the name wins.
const CliParser::Option* CliParser::Find(const std::string& name) const {
  for (const Option& o : options_)
    for (const std::string& n : o.names)
      if (n == name) return &o;
  return nullptr;
}

bool CliParser::Parse(const std::vector<std::string>& args, std::vector<std::string>& words) {
  bool optionsEnd = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Anything not starting with '-', and "-" alone, is a plain word; after "--" every argument
    // is.
    if (optionsEnd || a.size() < 2 || a[0] != '-') {
      words.push_back(a);
      continue;
    }
    if (a == "--") {
      optionsEnd = true;
      continue;
    }
    // '=' splits only long options. "-o=x" is looked up whole and reported as unknown.
    const size_t eq = a.rfind("--", 0) == 0 ? a.find('=') : std::string::npos;
    const std::string name = a.substr(0, eq);
    const Option* o = Find(name);
    if (!o) {
      error_ = "unknown option '" + a + "' (see 'vornbase-cli " + command_ + " --help')";
      return false;
    }
    // The value comes after '=' or is the next argument, whatever it looks like. An empty value,
    // such as "--tool=", is refused.
    if (o->value) {
      if (eq != std::string::npos) {
        *o->value = a.substr(eq + 1);
      } else if (i + 1 < args.size()) {
        *o->value = args[++i];
      } else {
        error_ = name + " needs " + o->what;
        return false;
      }
      if (o->value->empty()) {
        error_ = name + " needs " + o->what;
        return false;
      }
      continue;
    }
    if (eq != std::string::npos) {
      error_ = "option " + name + " takes no value";
      return false;
    }
    // Repeating a flag is harmless; it just sets true again.
    if (o->flag) *o->flag = true;
    if (o->choice) {
      // Two flags of one choice contradict each other; the last one silently winning
      // would write what the user did not ask for.
      for (const auto& [target, given] : chosen_)
        if (target == o->choice && given != name) {
          error_ = given + " and " + name + " exclude each other";
          return false;
        }
      chosen_.emplace_back(o->choice, name);
      *o->choice = o->choiceValue;
    }
  }
  return true;
}

int CliParser::Fail() const { return cli_UsageError(command_, error_); }

int cli_Report(const std::string& command, const std::string& text, int code) {
  std::fprintf(stderr, "vornbase-cli: %s: %s\n", command.c_str(), text.c_str());
  return code;
}

bool cli_CancelRequested() { return ConsoleFrontEnd::InterruptPending(); }

int cli_Cancelled(const std::string& command) {
  return cli_WorkFailed(command, "cancelled (Ctrl+C or SIGTERM); no output file was changed");
}

std::string cli_ReadProblem(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes.
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
  if (!S_ISREG(st.st_mode)) return "it is not a regular file";
  // The file is really opened, and closed at once, to test the permission rather than guess it
  // from the mode bits.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return std::string();
}

std::string cli_WhyNotReadable(const std::string& path) {
  const std::string why = cli_ReadProblem(path);
  return why.empty() ? why : "cannot open '" + path + "': " + why;
}

std::string cli_CheckOutputs(const std::vector<std::string>& outputs,
                             const std::vector<std::string>& inputs, bool force) {
  for (const std::string& out : outputs) {
    // The outputs are checked in order and the first problem is returned.
    const std::string why = div_WhyNotOutput(out, inputs, force);
    if (!why.empty()) return why;
  }
  return std::string();
}

std::string cli_AppFileProblem(const std::string& path, const std::string& what,
                               const std::string& remedy) {
  const std::string why = div_WhyHeld(path);
  // An empty reason means the file is usable.
  if (why.empty()) return why;
  return "the " + what + " '" + path + "' cannot be used: " + why + "; " + remedy;
}

std::string cli_LoadSettings() {
  reg_Init();  // the commands never write the settings
  return cli_AppFileProblem(div_GetAppFolderFileName(".SETTINGS"), "settings file",
                            "repair or remove it (the desktop program asks before replacing it)");
}

std::string cli_LoadDefaultTool() {
  cnc.LoadCncParmDefaults();
  return cli_AppFileProblem(Cnc::DefaultFileName(), "default tool file",
                            "give a tool file with --tool, or repair or remove it");
}

// Both bounds are inclusive. `value` is left untouched when the text fails.
bool cli_ParseInRange(const std::string& text, double lo, double hi, double& value) {
  double v = 0.0;
  if (!cli_ParseNumber(text, v) || v < lo || v > hi) return false;
  value = v;
  return true;
}
