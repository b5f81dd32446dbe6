/*
 * Reads and writes the three record file kinds for the show and set commands. cli_ReadRecord
 * sniffs the first four bytes to choose machine, tool or project, loads the matching struct into a
 * RecordFile and attaches that kind's field table. cli_WriteRecord writes back whichever of the
 * three pointers is set. CliFileLock holds an exclusive advisory lock across a read-modify-write
 * and takes it again when the path was replaced while it waited.
 */
#include "app/cli/RecordFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cam/CncFields.h"
#include "core/FileIO.h"
#include "model/BaseFields.h"
#include "post/MacFields.h"

namespace {

// A tool file starts with its CNC mark, a machine file with the int32 2; anything else is
// taken for a project file and checked as one.
enum class Kind { Project, Tool, Machine };

// A missing file, or one shorter than four bytes, is taken for a project, so the project loader
// reports the problem. strncasecmp over four bytes also compares the terminating NUL of "CNC", so
// the file must start with those three letters, in any case, followed by a zero byte.
Kind Sniff(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Kind::Project;
  char id[4] = {};
  const bool got = std::fread(id, sizeof id, 1, f) == 1;
  std::fclose(f);
  if (!got) return Kind::Project;
  if (strncasecmp(id, "CNC", sizeof id) == 0) return Kind::Tool;
  int32_t version;
  // The same four bytes, read as an int32, are compared with MAC_VERSION.
  std::memcpy(&version, id, sizeof version);
  return version == MAC_VERSION ? Kind::Machine : Kind::Project;
}

}  // namespace

std::unique_ptr<RecordFile> cli_ReadRecord(const std::string& path, std::string* error) {
  std::error_code ec;
  // A directory or a missing path is rejected before sniffing, with the reason chosen by whether
  // the path exists.
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "cannot open '" + path +
             "': " + (std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
    return nullptr;
  }
  auto rec = std::make_unique<RecordFile>();
  const Kind kind = Sniff(path);
  if (kind == Kind::Machine) {
    rec->machine = std::make_unique<MAC>();
    // The readers return true on failure, which yields nullptr here.
    if (mac_ReadFile(path, *rec->machine, error)) return nullptr;
    rec->fields = &mac_Fields();
    return rec;
  }
  if (kind == Kind::Tool) {
    rec->tool = std::make_unique<PARM>();
    if (cnc_ReadFile(path, *rec->tool, error)) return nullptr;
    rec->fields = &cnc_Fields();
    return rec;
  }
  rec->base = std::make_unique<BASE>();
  std::string why;
  // Anything not sniffed as a tool or machine is loaded as a project; on failure the message names
  // the expected BASE size and version along with the loader's reason.
  if (ch_LoadData(*rec->base, path, &why)) {
    *error = "'" + path + "' is neither a project file (" + std::to_string(sizeof(BASE)) +
             " bytes, version " + std::to_string(BASE_VERSION) +
             ") nor a tool or machine file: " + why;
    return nullptr;
  }
  rec->fields = &base_Fields();
  return rec;
}

bool cli_WriteRecord(RecordFile& rec, const std::string& path, std::string* error) {
  bool failed = false;
  // Project records are saved through ch_SaveData; tool and machine records are written as their
  // raw struct bytes.
  if (rec.base) {
    failed = ch_SaveData(*rec.base, path);
  } else if (rec.machine) {
    failed = div_WriteFileAtomic(path, rec.machine.get(), sizeof(MAC));
  } else {
    // The tool file is written as it stands (fileName included), unlike SaveCncParmAs.
    failed = div_WriteFileAtomic(path, rec.tool.get(), sizeof(PARM));
  }
  // error may be null here, and is then left alone.
  if (failed && error) *error = div_LastWriteError();
  return failed;
}

CliFileLock::~CliFileLock() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens the path read-only, waits for the exclusive lock, then compares the device and inode of
// the locked descriptor with the file the path names now. On a mismatch the file was replaced
// while waiting, so the loop closes the old descriptor and tries again, up to 1000 times.
std::string CliFileLock::Acquire(const std::string& path) {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    // Closing the previous descriptor also drops the lock taken on the replaced file.
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return "cannot open '" + path + "': " + std::strerror(errno);
    std::string why;
    if (!div_LockExclusive(fd_, &why)) {
      // div_LockExclusive reports an interrupted wait with the text "cancelled".
      if (why == "cancelled")
        return "cancelled (Ctrl+C or SIGTERM) while waiting for '" + path +
               "'; the file is unchanged";
      return "cannot lock '" + path + "': " + why;
    }
    struct stat held, now;
    // A failing fstat or stat counts as a mismatch and leads to another attempt.
    if (::fstat(fd_, &held) == 0 && ::stat(path.c_str(), &now) == 0 && held.st_dev == now.st_dev &&
        held.st_ino == now.st_ino)
      return std::string();
  }
  return "cannot lock '" + path + "': it keeps being replaced";
}
