/*
 * Starts a child program directly with posix_spawn, without a shell, and turns its end into an
 * exit code. cli_DesktopProgram and cli_WhyNoDesktopProgram find the program to run. cli_Spawn
 * starts it with optional pipes on its stdin and stdout, and leaves the parent's pipe ends in
 * CLI_CHILD for the caller to close. The pid is then reaped by cli_Wait, cli_Reap or
 * cli_WaitPassingCancel.
 */
#include "app/cli/CliSpawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "app/cli/CliOptions.h"

extern char** environ;

std::string cli_DesktopProgram() {
  if (const char* env = std::getenv("VORNBASE_DESKTOP"); env && *env) return env;
  char self[PATH_MAX];
  // readlink does not end the text with a null, so the string is built from the n bytes it
  // returns.
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "vornbase";
  std::string path(self, static_cast<size_t>(n));
  // The folder of this executable with its slash, plus the name: /usr/bin/vornbase-cli gives
  // /usr/bin/vornbase. With no slash, npos + 1 wraps to 0 and the bare name is left.
  return path.substr(0, path.find_last_of('/') + 1) + "vornbase";
}

std::string cli_WhyNoDesktopProgram(const std::string& program) {
  if (::access(program.c_str(), X_OK) == 0) return std::string();
  return "the setup sheet is made by the desktop program '" + program +
         "', which is not installed (" + std::strerror(errno) +
         "); install the vornbase package with its desktop program";
}

bool cli_Spawn(const std::string& program, const std::vector<std::string>& args, bool pipeIn,
               bool pipeOut, const std::string& errorFile, CLI_CHILD& child, std::string& error) {
  int in[2] = {-1, -1}, out[2] = {-1, -1};
  auto closeAll = [&] {
    for (int fd : {in[0], in[1], out[0], out[1]})
      if (fd >= 0) ::close(fd);
  };
  // O_CLOEXEC keeps the parent's ends out of the child; the dup2 actions below give the child its
  // own copies on 0 and 1, which do not carry the flag.
  if ((pipeIn && ::pipe2(in, O_CLOEXEC) != 0) || (pipeOut && ::pipe2(out, O_CLOEXEC) != 0)) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    closeAll();
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipeIn) posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  if (pipeOut) posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (!errorFile.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);

  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, hence strerror(rc).
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = "cannot start '" + program + "': " + std::strerror(rc);
    closeAll();
    return false;
  }
  // The child's ends are closed here, so a read on fromChild sees end of file once the child has
  // exited.
  if (pipeIn) ::close(in[0]);
  if (pipeOut) ::close(out[1]);
  child.pid = pid;
  child.toChild = pipeIn ? in[1] : -1;
  child.fromChild = pipeOut ? out[0] : -1;
  return true;
}

namespace {

int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A child ended by SIGTERM (15) gives 143.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

}  // namespace

int cli_Wait(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 1;
  return ExitCode(status);
}

bool cli_Reap(pid_t pid, int& exitCode) {
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid, &status, WNOHANG)) < 0)
    if (errno != EINTR) {
      exitCode = 1;
      return true;
    }
  if (got == 0) return false;
  exitCode = ExitCode(status);
  return true;
}

int cli_WaitPassingCancel(pid_t pid) {
  bool passed = false;
  int code = 0;
  while (!cli_Reap(pid, code)) {
    // SIGTERM is sent once; the loop then keeps reaping every 20 ms until the child has really
    // ended.
    if (!passed && cli_CancelRequested()) {
      ::kill(pid, SIGTERM);
      passed = true;
    }
    ::usleep(20000);
  }
  return code;
}
