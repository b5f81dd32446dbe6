#pragma once
// Starting the desktop program's headless modes from the command line: the setup sheet needs
// Qt's PDF writer and the GL view, which the command line does not link. The program is
// run directly with an argument list (no shell), found beside vornbase-cli.
#include <sys/types.h>

#include <string>
#include <vector>

// The desktop program beside this executable ("/usr/bin/vornbase"); VORNBASE_DESKTOP in the
// environment names another one.
std::string cli_DesktopProgram();
// Empty when the desktop program can be run, else the message for the user.
std::string cli_WhyNoDesktopProgram(const std::string& program);

// A child process with optional pipes to its stdin and from its stdout.
struct CLI_CHILD {
  pid_t pid = -1;
  int toChild = -1;    // its stdin, when asked for
  int fromChild = -1;  // its stdout, when asked for
};

// Starts program with args (args[0] is the program name it sees). stdin and stdout are pipes
// when asked for, else inherited; stderr goes to `errorFile` when given (created), else it
// is inherited. false with the reason in `error`.
bool cli_Spawn(const std::string& program, const std::vector<std::string>& args, bool pipeIn,
               bool pipeOut, const std::string& errorFile, CLI_CHILD& child, std::string& error);

// Waits for the child; its exit code, or 128 + the signal that ended it.
int cli_Wait(pid_t pid);
// The same without blocking: false while it runs.
bool cli_Reap(pid_t pid, int& exitCode);
// Waits for the child and passes a Ctrl+C or SIGTERM of this process on to it (SIGTERM), so
// it stops cleanly too.
int cli_WaitPassingCancel(pid_t pid);
