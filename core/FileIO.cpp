/*
 * Replaces files through a temporary created beside the target, renamed over it only once complete
 * and synced, singly or as a set. AtomicFile::Open resolves links, checks the target and creates
 * the temporary; Write buffers, WriteAt patches, Finish flushes, syncs and closes; div_CommitAll
 * finishes every member, locks the folders, keeps old contents, renames each temporary over its
 * target and rolls everything back on any failure. Live temporary names sit in a lock-free slot
 * list that div_RemoveTemporaries can walk from a signal handler. A mutex-guarded list holds files
 * held back at loading, and a stored cancel callback lets lock waits and commits stop.
 */
#include "core/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// ---- Live temporaries, removable from a signal handler -----------------------------------

constexpr size_t kPathMax = PATH_MAX;
// Slot index i lives in chunk i / 256 at position i % 256.
constexpr int kChunkSlots = 256;

// The path is read by a signal handler only while state is 1; state 2 keeps a half-copied path
// from being unlinked.
struct TempSlot {
  std::atomic<int> state{0};  // 0 free, 1 live, 2 being filled
  char path[kPathMax];
};
// The list grows by chunks that are never freed, so a signal handler can walk it at any
// moment without a lock.
struct TempChunk {
  TempSlot slots[kChunkSlots];
  std::atomic<TempChunk*> next{nullptr};
};
// The first chunk is static, so the list always has one chunk without allocating.
TempChunk g_firstChunk;

// Walks chunk by chunk; null when the index lies beyond the chunks added so far. Example: 300
// gives the second chunk, slot 44.
TempSlot* SlotAt(int index) {
  TempChunk* chunk = &g_firstChunk;
  for (; index >= kChunkSlots && chunk; index -= kChunkSlots) chunk = chunk->next.load();
  return chunk ? &chunk->slots[index] : nullptr;
}

// Claims the first free slot across all chunks by a compare-exchange from 0 to 2, copies the path
// with its terminator, then publishes it as 1. When every slot is taken a fresh chunk is appended;
// -1 when the path does not fit or memory runs out.
int RegisterTemp(const std::string& path) {
  if (path.size() >= kPathMax) return -1;
  int base = 0;
  for (TempChunk* chunk = &g_firstChunk; chunk; base += kChunkSlots) {
    for (int i = 0; i < kChunkSlots; ++i) {
      TempSlot& slot = chunk->slots[i];
      int expected = 0;
      if (!slot.state.compare_exchange_strong(expected, 2)) continue;
      std::memcpy(slot.path, path.c_str(), path.size() + 1);
      slot.state.store(1);
      return base + i;
    }
    TempChunk* next = chunk->next.load();
    if (!next) {
      auto* fresh = new (std::nothrow) TempChunk;
      if (!fresh) return -1;
      // Only one thread's chunk gets linked; a losing thread deletes its own and goes on with the
      // winner's, which the failed compare-exchange left in next.
      if (!chunk->next.compare_exchange_strong(next, fresh)) {
        delete fresh;  // another thread added one first; use that
      } else {
        next = fresh;
      }
    }
    chunk = next;
  }
  return -1;
}

// Freeing only marks the slot 0; the path bytes and the chunk stay.
void ReleaseSlot(int slot) {
  if (slot < 0) return;
  if (TempSlot* s = SlotAt(slot)) s->state.store(0);
}

// Number of coming backup links made to fail with EPERM; the next global is the index of the
// commit rename made to fail with EIO, -1 for none.
std::atomic<int> g_linkFailures{0};
std::atomic<int> g_renameFailure{-1};

// Each pending failure is consumed once and reports EPERM, which sends KeepOldContents on to
// copying.
int LinkForBackup(const char* from, const char* to) {
  if (g_linkFailures.load() > 0) {
    --g_linkFailures;
    errno = EPERM;
    return -1;
  }
  return ::link(from, to);
}

struct HeldFiles {
  std::mutex lock;
  std::vector<HELD_FILE> files;
};
// Created on first use; its mutex guards every access to the list.
HeldFiles& Held() {
  static HeldFiles held;
  return held;
}

// Asked by lock waits and commits whether to stop; null means never cancelled.
std::atomic<bool (*)()> g_cancelCheck{nullptr};
// The last reason div_WriteFileAtomic failed, per thread.
thread_local std::string t_lastError;
// Keeps temporary names of one process apart.
std::atomic<unsigned> g_counter{0};

// Signals that end or cancel a command wait while files are being put in place, so a set of
// files is never half renamed.
class SignalHold {
 public:
  // Blocks the four signals for the calling thread only and restores the earlier mask on
  // destruction; a signal arriving meanwhile stays pending until then.
  SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP}) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~SignalHold() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t saved_;
};

std::string Quote(const std::string& name) { return "'" + name + "'"; }

// Examples: a/b/c gives a/b, a bare name gives '.', /x gives '/'.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A short name beside the target: only a target near the name-length limit would otherwise
// lose its temporary.
std::string TempNameIn(const std::string& folder) {
  // The process id and counter keep names of processes and calls apart; callers retry on EEXIST.
  // Being in the target's folder keeps the later rename on one file system.
  return (folder == "." ? std::string() : folder + "/") + ".vorn~" + std::to_string(::getpid()) +
         "." + std::to_string(g_counter++);
}

// Follows links to the file a write would replace. Returns an empty string on success, else
// the reason.
std::string Resolve(const std::string& path, std::string& target) {
  std::string p = path;
  // Follows at most 40 links, each relative link taken against the folder of the link itself. A
  // missing last element ends the walk there, so a new file or a dangling link's destination is
  // the target.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0) {
      if (errno == ENOENT) {
        target = p;
        return std::string();
      }
      return std::strerror(errno);
    }
    if (!S_ISLNK(st.st_mode)) {
      target = p;
      return std::string();
    }
    char buf[kPathMax];
    // readlink writes no terminator; one byte is kept free for it.
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n < 0) return std::strerror(errno);
    buf[n] = '\0';
    const std::string link(buf);
    p = (link.empty() || link[0] == '/') ? link : FolderOf(p) + "/" + link;
  }
  return std::strerror(ELOOP);
}

// Why an existing (resolved) target must not be replaced; empty when it may.
std::string WhyNotReplaceable(const std::string& target, struct stat* found) {
  // stat follows links, so a link to a folder is refused too; a missing target may be created.
  // found is filled only when the file exists.
  struct stat st;
  if (::stat(target.c_str(), &st) != 0) {
    if (errno == ENOENT) return std::string();
    return std::strerror(errno);
  }
  if (found) *found = st;
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  if (!S_ISREG(st.st_mode))
    return "it is not a regular file (a device, pipe or socket) and is not replaced";
  // Both the permission bits and access for the effective user must allow writing.
  if ((st.st_mode & 0222) == 0 || ::access(target.c_str(), W_OK) != 0)
    return "the file is read-only";
  return std::string();
}

// Repeats after short writes and EINTR; a write of zero bytes is taken as a full disk. err
// receives the cause on failure.
bool WriteAll(int fd, const void* data, size_t size, int& err) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      return false;
    }
    if (n == 0) {
      err = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Syncs the folder so the renames recorded in it reach the disk; errors are ignored.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// AtomicFile buffers up to 64 KiB; a backup copy moves 1 MiB per read.
constexpr size_t kBuffer = 1 << 16;
constexpr size_t kCopyBuffer = 1 << 20;

// Keeps the old contents of `target` under a fresh name in `folder` for the time a set is
// put in place: a hard link where the file system has them, else a copy. Returns the name,
// or an empty string with the reason in `why`.
std::string KeepOldContents(const std::string& target, const std::string& folder,
                            std::string& why) {
  int linkErr = 0;
  // Up to 100 fresh names are tried, retrying only on EEXIST; any other link error falls through
  // to a copy.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = TempNameIn(folder);
    if (LinkForBackup(target.c_str(), name.c_str()) == 0) return name;
    linkErr = errno;
    if (linkErr != EEXIST) break;
  }
  const int in = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (in < 0) {
    why = std::strerror(errno);
    return std::string();
  }
  struct stat st;
  std::string name;
  int out = -1;
  if (::fstat(in, &st) == 0) {
    for (int attempt = 0; attempt < 100 && out < 0; ++attempt) {
      name = TempNameIn(folder);
      // The copy is created exclusively, with the old file's permission bits.
      out = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   st.st_mode & 07777);
      if (out < 0 && errno != EEXIST) break;
    }
  }
  if (out < 0) {
    why = std::strerror(errno);
    ::close(in);
    return std::string();
  }
  // Registered so a signal during the copy removes it, and released before returning, so a kept
  // backup is no longer unlinked by div_RemoveTemporaries.
  const int slot = RegisterTemp(name);
  std::vector<char> buf(kCopyBuffer);
  bool ok = true;
  int err = 0;
  for (;;) {
    const ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      err = errno;
      ok = false;
      break;
    }
    if (n == 0) break;
    if (!WriteAll(out, buf.data(), static_cast<size_t>(n), err)) {
      ok = false;
      break;
    }
  }
  // The copy counts as kept only after fsync and a clean close; otherwise it is unlinked.
  if (ok && ::fsync(out) != 0) {
    err = errno;
    ok = false;
  }
  ::close(in);
  if (::close(out) != 0 && ok) {
    err = errno;
    ok = false;
  }
  ReleaseSlot(slot);
  if (ok) return name;
  ::unlink(name.c_str());
  why = std::strerror(err);
  return std::string();
}

}  // namespace

// A file held back at loading is refused under its own name and under any link to it.
static std::string WhyHeldAt(const std::string& name, const std::string& target) {
  struct stat st;
  // The name as given and the resolved target are both looked up; div_WhyHeld also matches by
  // device and inode.
  if (::lstat(target.c_str(), &st) != 0) return std::string();  // gone: nothing to lose
  std::string held = div_WhyHeld(name);
  if (held.empty() && target != name) held = div_WhyHeld(target);
  if (held.empty()) return held;
  return "it could not be used when it was loaded (" + held +
         ") and is kept as it is until you choose to replace it";
}

// ---- AtomicFile --------------------------------------------------------------------------

AtomicFile::~AtomicFile() { Abandon(); }

// Only the first reason is kept.
void AtomicFile::SetError(const std::string& reason) {
  if (error_.empty()) error_ = "cannot write " + Quote(name_) + ": " + reason;
}

void AtomicFile::Fail(const std::string& reason) { SetError(reason); }

void AtomicFile::Unregister() {
  ReleaseSlot(slot_);
  slot_ = -1;
}

// Drops any earlier temporary first. mode_ stays 0 for a new target, so the temporary keeps 0666
// less the umask.
bool AtomicFile::Open(const std::string& path) {
  Abandon();
  name_ = path;
  error_.clear();
  buf_.clear();
  mode_ = 0;
  if (path.empty()) {
    error_ = "cannot write: no file name";
    return false;
  }
  std::string why = Resolve(path, target_);
  struct stat st {};
  st.st_mode = 0;
  if (why.empty()) why = WhyHeldAt(path, target_);
  if (why.empty()) why = WhyNotReplaceable(target_, &st);
  if (!why.empty()) {
    SetError(why);
    return false;
  }
  // Only an existing regular target passes its permission bits on.
  if (S_ISREG(st.st_mode)) mode_ = st.st_mode & 07777;
  const std::string folder = FolderOf(target_);
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_ = TempNameIn(folder);
    int err = 0;
    {
      // Registered before it exists and created with signals held: a signal can neither
      // leave it behind nor remove somebody else's file of that name.
      SignalHold hold;
      slot_ = RegisterTemp(temp_);
      fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd_ < 0) {
        err = errno;
        Unregister();
      }
    }
    if (fd_ >= 0) break;
    // A name in use is skipped; any other error ends Open without a temporary.
    if (err == EEXIST) continue;
    temp_.clear();
    SetError(err == ENOENT ? "the folder " + Quote(folder) + " does not exist"
                           : std::strerror(err));
    return false;
  }
  // All 100 names were taken.
  if (fd_ < 0) {
    temp_.clear();
    SetError("no temporary file name is free in its folder");
    return false;
  }
  // fchown is tried only when owner or group differ; when it fails the set-id bits are cleared
  // before fchmod.
  if (mode_ != 0) {
    // The replacement keeps the owner and the permissions of the file it replaces.
    // A set-id bit is not carried over to a file of another owner.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(fd_, st.st_uid, st.st_gid) != 0)
      mode_ &= ~06000u;
    ::fchmod(fd_, mode_);
  }
  closed_ = false;
  buf_.reserve(kBuffer);
  return true;
}

// A failed or unopened file discards its buffer, so data after an error is dropped rather than
// written.
bool AtomicFile::Flush() {
  if (fd_ < 0 || Failed()) {
    buf_.clear();
    return false;
  }
  int err = 0;
  const bool ok = buf_.empty() || WriteAll(fd_, buf_.data(), buf_.size(), err);
  buf_.clear();
  if (!ok) SetError(std::strerror(err));
  return ok;
}

// Appends while the buffer stays within 64 KiB; otherwise flushes and either writes a piece of 64
// KiB or more straight through or buffers it anew. Example: with 60 KiB buffered, 10 KiB flushes
// 60 and buffers 10; 100 KiB flushes 60 and writes 100 directly.
bool AtomicFile::Write(const void* data, size_t size) {
  if (fd_ < 0 || Failed()) return false;
  if (buf_.size() + size > kBuffer) {
    if (!Flush()) return false;
    if (size >= kBuffer) {
      int err = 0;
      if (!WriteAll(fd_, data, size, err)) {
        SetError(std::strerror(err));
        return false;
      }
      return true;
    }
  }
  const unsigned char* p = static_cast<const unsigned char*>(data);
  buf_.insert(buf_.end(), p, p + size);
  return true;
}

// Flushes first so earlier bytes are in the file before being patched; pwrite leaves the file
// offset alone, so later Write calls continue at the end.
bool AtomicFile::WriteAt(uint64_t offset, const void* data, size_t size) {
  if (!Flush()) return false;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, p, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      SetError(std::strerror(n < 0 ? errno : ENOSPC));
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
  return true;
}

// Once closed, a further call only reports the earlier outcome. The descriptor is closed even
// after a failed flush or fsync, and the temporary stays for a commit or Abandon.
bool AtomicFile::Finish() {
  if (closed_) return !Failed();
  if (fd_ < 0) {
    if (!Failed()) SetError("the file was not opened");
    return false;
  }
  bool ok = Flush();
  if (ok && ::fsync(fd_) != 0) {
    SetError(std::strerror(errno));
    ok = false;
  }
  if (::close(fd_) != 0 && ok) {
    SetError(std::strerror(errno));
    ok = false;
  }
  fd_ = -1;
  closed_ = true;
  return ok;
}

// A set of one file.
bool AtomicFile::Commit() {
  std::string error;
  return div_CommitAll({this}, &error);
}

// Can be called again: every step checks or resets its state. The temporary is unlinked unless a
// commit cleared temp_ after renaming it, and the buffer's memory is freed.
void AtomicFile::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  Unregister();
  temp_.clear();
  closed_ = false;
  buf_.clear();
  buf_.shrink_to_fit();
}

// ---- Sets of files ------------------------------------------------------------------------

bool div_CommitAll(const std::vector<AtomicFile*>& files, std::string* error,
                   const std::vector<std::string>& remove) {
  std::string why;
  // The first reason wins; later ones are dropped.
  auto fail = [&](const std::string& text) {
    if (why.empty()) why = text;
  };
  // Every member is finished even after a failure, so all descriptors are closed; then all
  // temporaries are abandoned and nothing is renamed.
  for (AtomicFile* f : files)
    if (!f->Finish()) fail(f->Error());
  if (!why.empty()) {
    for (AtomicFile* f : files) f->Abandon();
    if (error) *error = why;
    return false;
  }

  // Two commands writing the same set of names take turns here, so neither leaves a set
  // mixed from both runs.
  std::vector<std::string> folders;
  for (AtomicFile* f : files) folders.push_back(FolderOf(f->target_));
  for (const std::string& r : remove) folders.push_back(FolderOf(r));
  // Sorted and without duplicates, so each folder is locked once and every process locks in the
  // same order.
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  std::vector<int> locks;
  for (const std::string& folder : folders) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    locks.push_back(fd);
    std::string reason;
    // A lock that fails for any reason other than a cancel does not stop the commit.
    if (!div_LockExclusive(fd, &reason) && reason == "cancelled") fail("cancelled");
  }

  {
    SignalHold hold;
    bool (*cancelled)() = g_cancelCheck.load();
    if (cancelled && cancelled()) fail("cancelled");
    // The targets are looked at again: one may have become a folder or a device meanwhile.
    for (AtomicFile* f : files) {
      if (!why.empty()) break;
      const std::string reason = WhyNotReplaceable(f->target_, nullptr);
      if (!reason.empty()) fail("cannot write " + Quote(f->name_) + ": " + reason);
    }
    // Every file the set replaces keeps its old contents until the whole set is in place;
    // one that cannot keep them stops the set before anything changed.
    std::vector<std::string> backups(files.size());
    // Backups are made only for a change of more than one file; a single file is replaced by one
    // rename, which leaves either the old or the new file.
    const bool several = files.size() + remove.size() > 1;
    for (size_t i = 0; why.empty() && several && i < files.size(); ++i) {
      struct stat st;
      // A target that does not exist yet needs no backup; on rollback its new file is unlinked.
      if (::lstat(files[i]->target_.c_str(), &st) != 0) continue;
      std::string reason;
      backups[i] = KeepOldContents(files[i]->target_, FolderOf(files[i]->target_), reason);
      if (backups[i].empty())
        fail("cannot write " + Quote(files[i]->name_) +
             ": its old contents cannot be kept while the set is replaced (" + reason +
             "); no file was changed");
    }
    // The earlier set's members beyond the new one step aside under temporary names.
    std::vector<std::string> asideFrom, asideTo;
    // A missing earlier member is skipped; one that cannot be moved stops the set before any
    // temporary is renamed.
    for (size_t i = 0; why.empty() && i < remove.size(); ++i) {
      const std::string to = TempNameIn(FolderOf(remove[i]));
      if (::rename(remove[i].c_str(), to.c_str()) != 0) {
        if (errno == ENOENT) continue;
        fail("cannot remove " + Quote(remove[i]) + ": " + std::strerror(errno));
        break;
      }
      asideFrom.push_back(remove[i]);
      asideTo.push_back(to);
    }
    size_t renamed = 0;
    if (why.empty()) {
      // At that index the rename is not tried and fails with EIO.
      const int failAt = g_renameFailure.load();
      for (; renamed < files.size(); ++renamed) {
        AtomicFile* f = files[renamed];
        const bool injected = static_cast<int>(renamed) == failAt;
        if (injected) errno = EIO;
        if (injected || ::rename(f->temp_.c_str(), f->target_.c_str()) != 0) {
          fail("cannot write " + Quote(f->name_) + ": " + std::strerror(errno));
          break;
        }
      }
    }
    // Members before `renamed` are in place and get their backup back, or are removed when they
    // were new; the rest drop their unused backup, and moved-aside files return to their names.
    // Example: three files and the rename of index 1 fails: file 0 gets its backup back, while the
    // backups of files 1 and 2 are unlinked.
    if (!why.empty()) {
      for (size_t j = 0; j < files.size(); ++j) {
        if (j >= renamed) {
          // Never replaced: its backup is not needed.
          if (!backups[j].empty()) ::unlink(backups[j].c_str());
          backups[j].clear();
        } else if (!backups[j].empty()) {
          if (::rename(backups[j].c_str(), files[j]->target_.c_str()) == 0) backups[j].clear();
        } else {
          ::unlink(files[j]->target_.c_str());  // it did not exist before the set
        }
      }
      for (size_t j = 0; j < asideFrom.size(); ++j)
        if (::rename(asideTo[j].c_str(), asideFrom[j].c_str()) == 0) asideTo[j].clear();
      // What could not be put back stays where it is and is named, never deleted.
      for (const std::string& b : backups)
        if (!b.empty()) why += "; the old contents are kept in " + Quote(b);
      for (const std::string& a : asideTo)
        if (!a.empty()) why += "; an earlier file is kept as " + Quote(a);
    } else {
      // Success: backups and moved-aside files are removed.
      for (const std::string& b : backups)
        if (!b.empty()) ::unlink(b.c_str());
      for (const std::string& a : asideTo) ::unlink(a.c_str());
    }
    for (size_t i = 0; i < files.size(); ++i) {
      AtomicFile* f = files[i];
      // Once renamed, the temporary name no longer names this file; clearing temp_ keeps Abandon
      // from unlinking by it. Abandon also closes and unregisters every member.
      if (i < renamed && why.empty()) f->temp_.clear();
      f->Abandon();
    }
  }
  // Folders are synced after signals are unblocked, and the locks are released last.
  for (const std::string& folder : folders) SyncFolder(folder);
  for (int fd : locks) ::close(fd);
  if (!why.empty()) {
    if (error) *error = why;
    // A single file also carries the reason, so its Error() reports it after Commit.
    if (files.size() == 1 && files[0]->error_.empty()) files[0]->error_ = why;
    return false;
  }
  return true;
}

// Lists files in the folder of base named stem [N]ext, with N a positive decimal of at most nine
// digits and no leading zero, leaving out those in keep. Paths are built the way base is spelled,
// bare when it has no slash, so keep must match that spelling. Sorted by length, then text, so x
// [9] comes before x [10].
std::vector<std::string> div_StaleNumberedFiles(const std::string& base, const std::string& ext,
                                                const std::vector<std::string>& keep) {
  std::vector<std::string> stale;
  const std::string folder = FolderOf(base);
  const std::string stem =
      base.substr(base.rfind('/') == std::string::npos ? 0 : base.rfind('/') + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return stale;
  const std::string prefix = stem + " [";
  const std::string suffix = "]" + ext;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.size() <= prefix.size() + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string number =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (number.empty() || number[0] == '0' || number.size() > 9 ||
        number.find_first_not_of("0123456789") != std::string::npos)
      continue;
    const std::string path =
        (base.find('/') == std::string::npos ? std::string() : folder + "/") + name;
    if (std::find(keep.begin(), keep.end(), path) == keep.end()) stale.push_back(path);
  }
  ::closedir(dir);
  std::sort(stale.begin(), stale.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  return stale;
}

// One entry per path; holding it again replaces the reason.
void div_HoldFile(const std::string& path, const std::string& reason) {
  if (path.empty()) return;
  HeldFiles& h = Held();
  std::lock_guard<std::mutex> guard(h.lock);
  for (HELD_FILE& f : h.files)
    if (f.path == path) {
      f.reason = reason;
      return;
    }
  h.files.push_back({path, reason});
}

void div_ReleaseFile(const std::string& path) {
  HeldFiles& h = Held();
  std::lock_guard<std::mutex> guard(h.lock);
  h.files.erase(std::remove_if(h.files.begin(), h.files.end(),
                               [&](const HELD_FILE& f) { return f.path == path; }),
                h.files.end());
}

// Only held files still present are returned; the list itself is not pruned.
std::vector<HELD_FILE> div_HeldFiles() {
  HeldFiles& h = Held();
  std::lock_guard<std::mutex> guard(h.lock);
  std::vector<HELD_FILE> present;
  struct stat st;
  for (const HELD_FILE& f : h.files)
    if (::lstat(f.path.c_str(), &st) == 0) present.push_back(f);
  return present;
}

// Matches by name or by device and inode, so a link or another spelling of the path is found too.
std::string div_WhyHeld(const std::string& path) {
  HeldFiles& h = Held();
  std::lock_guard<std::mutex> guard(h.lock);
  for (const HELD_FILE& f : h.files)
    if (f.path == path || div_SameFile(f.path, path)) return f.reason;
  return std::string();
}

void div_InjectLinkFailures(int count) { g_linkFailures.store(count); }
void div_InjectRenameFailure(int index) { g_renameFailure.store(index); }

bool div_WriteFileAtomic(const std::string& path, const void* data, size_t size,
                         std::string* error) {
  // On any failure the reason is also stored for div_LastWriteError in this thread.
  AtomicFile f;
  if (f.Open(path) && f.Write(data, size) && f.Commit()) return false;
  t_lastError = f.Error();
  if (error) *error = f.Error();
  return true;
}

const std::string& div_LastWriteError() { return t_lastError; }

// Creates nothing: the path must resolve, the target be replaceable, and its folder exist and
// allow creating files (write and search).
std::string div_WhyNotWritable(const std::string& path) {
  std::string target;
  std::string why = Resolve(path, target);
  if (why.empty()) why = WhyNotReplaceable(target, nullptr);
  if (why.empty()) {
    struct stat st;
    const std::string folder = FolderOf(target);
    if (::stat(folder.c_str(), &st) != 0)
      why = "the folder " + Quote(folder) + " does not exist";
    else if (!S_ISDIR(st.st_mode))
      why = Quote(folder) + " is not a folder";
    else if (::access(folder.c_str(), W_OK | X_OK) != 0)
      why = "the folder " + Quote(folder) + " is not writable (" + std::strerror(errno) + ")";
  }
  return why;
}

std::string div_WhyNotOutput(const std::string& out, const std::vector<std::string>& inputs,
                             bool replace) {
  // Inputs are compared by device and inode; one that does not exist never matches.
  for (const std::string& in : inputs)
    if (!in.empty() && div_SameFile(in, out))
      return "the output '" + out + "' is the input file '" + in + "'; choose another name";
  const std::string why = div_WhyNotWritable(out);
  if (!why.empty()) return "cannot write '" + out + "': " + why;
  struct stat st;
  if (!replace && ::stat(out.c_str(), &st) == 0)
    return "'" + out + "' exists; use --force to replace it";
  return std::string();
}

// false when either path cannot be looked up.
bool div_SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Retries a non-blocking flock every 5 ms for 20 rounds, then every 50 ms, asking the cancel
// callback between tries; any other error returns false with its reason.
bool div_LockExclusive(int fd, std::string* why) {
  // Signal handlers restart system calls, so a blocking flock would outlast a Ctrl+C.
  for (int round = 0;; ++round) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) {
      if (why) *why = std::strerror(errno);
      return false;
    }
    bool (*cancelled)() = g_cancelCheck.load();
    if (cancelled && cancelled()) {
      if (why) *why = "cancelled";
      return false;
    }
    ::usleep(round < 20 ? 5000 : 50000);
  }
}

// Walks the chunks without a lock; only slots in state 1 are unlinked, so a path still being
// copied in is never used.
void div_RemoveTemporaries() {
  for (TempChunk* chunk = &g_firstChunk; chunk; chunk = chunk->next.load())
    for (TempSlot& s : chunk->slots)
      if (s.state.load() == 1) ::unlink(s.path);
}

void div_SetCancelCheck(bool (*cancelled)()) { g_cancelCheck.store(cancelled); }
