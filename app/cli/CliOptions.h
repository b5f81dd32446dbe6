#pragma once
// The one option parser and the one set of exit codes and message forms of every command,
// so the commands cannot drift apart.
#include <string>
#include <utility>
#include <vector>

// Exit codes, the same fault giving the same code in every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the work was tried and failed, ran out or was cancelled
inline constexpr int kExitUsage = 2;   // bad command line or an input that cannot be used

// The paragraph every command's --help ends with.
extern const char* const kCliExitCodes;

class CliParser {
 public:
  explicit CliParser(std::string command) : command_(std::move(command)) {}

  // "--force"; several names for one option ("-o", "--output").
  CliParser& Flag(std::vector<std::string> names, bool& target);
  // "--tool FILE" or "--tool=FILE"; `what` names the value in messages ("a file name").
  CliParser& Value(std::vector<std::string> names, std::string& target, std::string what);
  // Two flags setting one choice ("--metric" 1, "--imperial" 0).
  CliParser& Choice(std::vector<std::string> names, int value, int& target);

  // Splits args into options and the remaining words (in order; "--" ends the options).
  // false = bad usage; Error() says why.
  bool Parse(const std::vector<std::string>& args, std::vector<std::string>& words);
  const std::string& Error() const { return error_; }
  // Prints the error as a usage error and returns kExitUsage.
  int Fail() const;

 private:
  struct Option {
    std::vector<std::string> names;
    bool* flag = nullptr;
    std::string* value = nullptr;
    int* choice = nullptr;
    int choiceValue = 0;
    std::string what;
  };
  const Option* Find(const std::string& name) const;

  std::string command_;
  std::vector<Option> options_;
  std::vector<std::pair<int*, std::string>> chosen_;  // choices given, with the flag used
  std::string error_;
};

// "vornbase-cli: COMMAND: text" on stderr; returns the code.
int cli_Report(const std::string& command, const std::string& text, int code);
inline int cli_UsageError(const std::string& command, const std::string& text) {
  return cli_Report(command, text, kExitUsage);
}
inline int cli_WorkFailed(const std::string& command, const std::string& text) {
  return cli_Report(command, text, kExitFailed);
}

// True once Ctrl+C or SIGTERM arrived; the command then ends with cli_Cancelled.
bool cli_CancelRequested();
int cli_Cancelled(const std::string& command);

// Why an input file cannot be read ("cannot open 'X': No such file or directory", "'X' is a
// folder"), or an empty string.
std::string cli_WhyNotReadable(const std::string& path);
// The same without the file name: the system's reason, "it is a folder, not a file", ...
std::string cli_ReadProblem(const std::string& path);

// Checks the outputs before any work: none may be one of the inputs, exist without --force,
// be a folder, device or read-only file, or lie in a missing folder. Returns the first
// problem, or an empty string.
std::string cli_CheckOutputs(const std::vector<std::string>& outputs,
                             const std::vector<std::string>& inputs, bool force);

// Why a file of the application folder that the command has loaded cannot be used (it was
// found damaged, of another version or of another kind, and is left as it is), as "the
// WHAT 'PATH' cannot be used: reason; REMEDY", or an empty string. The command then refuses:
// the built-in defaults in its place would silently change the output.
std::string cli_AppFileProblem(const std::string& path, const std::string& what,
                               const std::string& remedy);
// Reads the settings file; the problem as above, or an empty string.
std::string cli_LoadSettings();
// Loads the default tool file into the active milling parameters; the problem as above.
std::string cli_LoadDefaultTool();

// A whole text as a number within [lo, hi]; false when it is none.
bool cli_ParseInRange(const std::string& text, double lo, double hi, double& value);
