#pragma once
// Helpers shared by the tests: a private temporary folder (tests never touch the real home)
// and file utilities.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder below the system temp folder, removed with the object.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

std::vector<unsigned char> ReadBytes(const std::string& path);
std::string ReadText(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes);
void WriteText(const std::string& path, const std::string& text);

// Runs a shell command line; returns the exit code (-1 when killed by a signal), stdout and
// stderr go to the given strings.
int RunCommand(const std::string& commandLine, std::string* out = nullptr,
               std::string* err = nullptr);

// Runs the command line front end with the given arguments (shell-quoted here);
// returns the exit code, stdout and stderr go to the given strings.
int RunCli(const std::string& args, std::string* out = nullptr, std::string* err = nullptr);

std::string SourcePath(const std::string& relative);

}  // namespace testsupport
