#pragma once
// Safe replacement of files: every writer of the program goes through AtomicFile, so a
// failed, cancelled or killed write never leaves a half-written target nor a stray temporary.
//
// - The temporary is created exclusively (never an existing file or a planted link) under a
//   short unique name in the target's folder, so the final rename stays on one file system
//   and a target name as long as the file system allows still gets its temporary.
// - A link as target is followed: the file it points to is replaced and the link stays.
// - Folders, devices, pipes and sockets are refused, never replaced by a plain file; so is
//   a read-only file.
// - Live temporaries are listed where a signal handler can remove them
//   (div_RemoveTemporaries); the list grows as needed.
// - A file held back at loading (div_HoldFile) is refused until it is released.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // an uncommitted file is abandoned
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Checks the target and creates the temporary. false = failed, Error() says why.
  bool Open(const std::string& path);
  // Appends bytes (buffered). false = failed; later writes and Commit then fail too.
  bool Write(const void* data, size_t size);
  bool Write(const std::string& text) { return Write(text.data(), text.size()); }
  // Overwrites bytes already written at `offset` (a count in a header, say).
  bool WriteAt(uint64_t offset, const void* data, size_t size);
  // Marks the file as failed with a reason of the caller's (a value that cannot be written).
  void Fail(const std::string& reason);
  // Writes out, syncs and puts the file in place. false = failed, the target is unchanged.
  bool Commit();
  // Writes out, syncs and closes the temporary, which then waits for div_CommitAll without
  // holding a descriptor (a set of a thousand layers stays within the process's limit).
  bool Close() { return Finish(); }
  // Drops the temporary; the target stays as it was.
  void Abandon();

  bool IsOpen() const { return fd_ >= 0; }
  bool Failed() const { return !error_.empty(); }
  // "cannot write 'NAME': reason" (the name as given to Open); empty while all is well.
  const std::string& Error() const { return error_; }
  const std::string& Name() const { return name_; }

 private:
  friend bool div_CommitAll(const std::vector<AtomicFile*>& files, std::string* error,
                            const std::vector<std::string>& remove);
  bool Flush();
  bool Finish();  // flush, sync and close the temporary; the file then awaits its rename
  void SetError(const std::string& reason);
  void Unregister();

  int fd_ = -1;
  int slot_ = -1;
  bool closed_ = false;  // finished, waiting for the rename
  uint32_t mode_ = 0;    // permissions to keep; 0 = a new file
  std::string name_;     // as given
  std::string target_;   // the file that is replaced (links followed)
  std::string temp_;
  std::string error_;
  std::vector<unsigned char> buf_;
};

// Puts every file in place, or none: all are written out first, then renamed one after the
// other with signals held and the folder locked against a concurrent set of the same
// names; when a rename fails the files already replaced get their old contents back. The
// old contents are kept by a hard link or, where the file system has none (FAT, exFAT), by
// a copy; when neither can be made nothing is replaced. The files named in `remove` (an
// earlier set's members beyond the new one) go in the same step and come back with the old
// set on failure.
// false = failed (with "cannot write 'NAME': reason" in *error); every temporary is gone.
bool div_CommitAll(const std::vector<AtomicFile*>& files, std::string* error,
                   const std::vector<std::string>& remove = {});

// The existing files "BASE [N]EXT" (N = 1, 2, ...) that are not in `keep`: the layers of an
// earlier run under the same name that a new set would leave behind.
std::vector<std::string> div_StaleNumberedFiles(const std::string& base, const std::string& ext,
                                                const std::vector<std::string>& keep);

// Files of the program's own found damaged, of another version or of another kind when
// they were loaded: the program goes on with defaults in memory and every writer refuses
// these names (the reason saying so) until the user agrees to replace them (div_ReleaseFile).
void div_HoldFile(const std::string& path, const std::string& reason);
void div_ReleaseFile(const std::string& path);
struct HELD_FILE {
  std::string path;
  std::string reason;
};
// The held files that still exist (one removed meanwhile has nothing left to lose).
std::vector<HELD_FILE> div_HeldFiles();
// Why the file is held, or an empty string.
std::string div_WhyHeld(const std::string& path);

// Writes size bytes as the whole new content of path. Returns true on failure (the reason
// in *error when given); the previous file is then left untouched.
bool div_WriteFileAtomic(const std::string& path, const void* data, size_t size,
                         std::string* error = nullptr);
// The reason of the last failed div_WriteFileAtomic on this thread, for callers of writers
// that only say "failed".
const std::string& div_LastWriteError();

// Why path cannot be replaced by a writer ("is a folder", "is read-only", ...), or an empty
// string when it can (it need not exist). Links are followed.
std::string div_WhyNotWritable(const std::string& path);
// Why `out` cannot be written as a command's output, checked before any work: it is one of
// the inputs, exists while `replace` is false, is a folder, device, pipe or read-only file,
// or lies in a missing folder. An empty string when it can be written.
std::string div_WhyNotOutput(const std::string& out, const std::vector<std::string>& inputs,
                             bool replace);
// True when both names lead to the same existing file (links followed).
bool div_SameFile(const std::string& a, const std::string& b);

// Takes an exclusive advisory lock (flock) on an open file, waiting while another process
// holds it. The wait polls, so Ctrl+C or SIGTERM (the cancel check) ends it: false then, as
// on any other failure, with the reason ("cancelled", or the system's) in *why.
bool div_LockExclusive(int fd, std::string* why);

// Removes every live temporary. Async-signal-safe: for a signal handler that ends the
// process.
void div_RemoveTemporaries();
// Test seams for what the operating system does not fail on demand: a nonzero count makes
// that many of the next backup links fail with EPERM (as on FAT), or the rename of the
// set's member with that index (0-based) fail with EIO. Zero returns to normal.
void div_InjectLinkFailures(int count);
void div_InjectRenameFailure(int index);
// A check the writers ask before they put a file in place (the console's "cancelled" flag);
// when it says true the commit fails with the message "cancelled".
void div_SetCancelCheck(bool (*cancelled)());
