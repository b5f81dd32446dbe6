/*
 * Test helpers for a private temporary folder, whole-file reading and writing, and running shell
 * commands with their output captured. TempDir makes a uniquely named folder under the system temp
 * path and deletes it with everything inside when destroyed. RunCommand uses a TempDir of its own
 * to hold the files that stdout and stderr are redirected to, and reads them back before that
 * folder is removed. RunCli and SourcePath build paths from the VORN_CLI_PATH and VORN_SOURCE_DIR
 * macros.
 */
#include "tests/support/TestSupport.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The process id keeps parallel test processes apart, and the random number keeps objects
    // within one process apart.
    auto p = std::filesystem::temp_directory_path() /
             ("vorn-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
    std::error_code ec;
    // create_directory returns false when the path already exists, so a taken name just leads to
    // another attempt, up to 100 in all.
    if (std::filesystem::create_directory(p, ec)) {
      path_ = p;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of a destructor.
  std::filesystem::remove_all(path_, ec);
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  // A file that cannot be opened gives a failed stream and so an empty vector.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

int RunCommand(const std::string& commandLine, std::string* out, std::string* err) {
  TempDir tmp;
  const std::string outFile = tmp.File("stdout"), errFile = tmp.File("stderr");
  // The braces group the whole command line so both redirections apply to every command in it,
  // even several joined by semicolons.
  const std::string cmd = "{ " + commandLine + "; } >'" + outFile + "' 2>'" + errFile + "'";
  const int status = std::system(cmd.c_str());
  // Both files are read before tmp goes out of scope, because its destructor deletes them.
  if (out) *out = ReadText(outFile);
  if (err) *err = ReadText(errFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunCli(const std::string& args, std::string* out, std::string* err) {
  return RunCommand(std::string("'") + VORN_CLI_PATH + "' " + args, out, err);
}

std::string SourcePath(const std::string& relative) {
  return std::string(VORN_SOURCE_DIR) + "/" + relative;
}

}  // namespace testsupport
