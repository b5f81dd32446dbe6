/*
 * Reads the program's record files whole into memory through one checked path. div_ReadRecordFile
 * opens without blocking, refuses anything but a regular file no longer than the caller's limit,
 * and reads it completely. div_ReadFixedRecord builds on it for records of one exact size. The two
 * message helpers turn a refusal into the text shown to the user, and one of them also holds the
 * file back from the writers.
 */
#include "core/RecordRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/FileIO.h"

RECORD_READ div_ReadRecordFile(const std::string& path, size_t maxSize,
                               std::vector<unsigned char>& bytes, std::string& why) {
  bytes.clear();
  if (path.empty()) {
    why = "no file name";
    return RECORD_READ::Unusable;
  }
  // Non-blocking, so that a pipe planted under the name cannot stall the program.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    // Only a missing name counts as Missing; any other failure to open, a permission error for
    // one, is Unusable with the system's text.
    if (errno == ENOENT) return RECORD_READ::Missing;
    why = std::strerror(errno);
    return RECORD_READ::Unusable;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return RECORD_READ::Unusable;
  }
  if (!S_ISREG(st.st_mode)) {
    why = S_ISDIR(st.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
    ::close(fd);
    return RECORD_READ::Unusable;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxSize) {
    why = "it is longer (" + std::to_string(st.st_size) +
          " bytes) than the record it should hold (" + std::to_string(maxSize) + " bytes)";
    ::close(fd);
    return RECORD_READ::Unusable;
  }
  // Reads one byte beyond the size fstat reported. A file that grew since then yields more than
  // st_size, and when st_size equals maxSize that extra byte is what the later length check
  // catches.
  bytes.resize(static_cast<size_t>(st.st_size) + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    // A read interrupted by a signal is retried rather than taken as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = std::strerror(errno);
      ::close(fd);
      bytes.clear();
      return RECORD_READ::Unusable;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > maxSize) {
    why = "it is longer than the record it should hold (" + std::to_string(maxSize) + " bytes)";
    bytes.clear();
    return RECORD_READ::Unusable;
  }
  // A file that shrank while being read keeps only the bytes actually read.
  bytes.resize(got);
  return RECORD_READ::Read;
}

RECORD_READ div_ReadFixedRecord(const std::string& path, void* record, size_t size,
                                const std::string& what, std::string& why) {
  std::vector<unsigned char> bytes;
  const RECORD_READ got = div_ReadRecordFile(path, size, bytes, why);
  if (got != RECORD_READ::Read) return got;
  // Longer files were already refused by the read, which used size as its limit, so only shorter
  // ones arrive here, such as 500 bytes for a 512-byte record.
  if (bytes.size() != size) {
    why = "it is " + std::to_string(bytes.size()) + " bytes long; " + what + " has " +
          std::to_string(size) + " (damaged or cut short)";
    return RECORD_READ::Unusable;
  }
  std::memcpy(record, bytes.data(), size);
  return RECORD_READ::Read;
}

std::string div_NoteUnusableAppFile(const std::string& path, const std::string& why) {
  div_HoldFile(path, why);
  return div_UnusableAppFileText(path, why);
}

std::string div_UnusableAppFileText(const std::string& path, const std::string& why) {
  return "The file " + path + " cannot be used: " + why +
         ".\nThe program goes on with the built-in defaults; the file is left as it is until "
         "you choose to replace it.";
}
