/*
 * Starts a pthread that runs a heap-held function, placed at first on one processor chosen from
 * the caller's affinity set. Start hands the START record to the new thread only once
 * pthread_create has succeeded. running_ marks a thread that is still neither joined nor detached;
 * join, detach, move assignment and the destructor check it and clear it.
 */
#include "core/JobThread.h"

#include <sched.h>

#include <cerrno>
#include <exception>
#include <system_error>

namespace {

struct START {
  std::unique_ptr<std::function<void()>> body;
  cpu_set_t allowed;
  bool free;  // widen the thread's processors to `allowed` first
};

void* Run(void* arg) noexcept {
  const std::unique_ptr<START> start(static_cast<START*>(arg));
  // `free` is true only when the single-processor attribute was set, so only then is the running
  // thread widened back to the whole set.
  if (start->free) sched_setaffinity(0, sizeof start->allowed, &start->allowed);
  (*start->body)();  // an exception ends the program, as from a std::thread
  return nullptr;
}

// The place-th processor after the one the caller runs on, in turn over `allowed`; -1 when
// there is no choice to make.
int PlaceProcessor(const cpu_set_t& allowed, int place) {
  const int here = sched_getcpu();
  const int count = CPU_COUNT(&allowed);
  // No placement when the current processor is unknown, fewer than two are allowed, place is
  // negative, or the caller runs outside the set.
  if (here < 0 || count < 2 || place < 0 || !CPU_ISSET(here, &allowed)) return -1;
  // Allowed {0,1,2,3}, here = 2, place = 5: skip = 1, so 2 is passed and 3 is returned; place 0
  // returns the current processor.
  int skip = place % count;
  for (int step = 0; step < CPU_SETSIZE; ++step) {
    const int cpu = (here + step) % CPU_SETSIZE;
    if (CPU_ISSET(cpu, &allowed) && skip-- == 0) return cpu;
  }
  return -1;
}

}  // namespace

void JobThread::Start(std::unique_ptr<std::function<void()>> body, int place) {
  auto start = std::make_unique<START>();
  start->body = std::move(body);
  start->free = false;
  pthread_attr_t attr;
  if (const int e = pthread_attr_init(&attr))
    throw std::system_error(e, std::generic_category(), "pthread_attr_init");
  CPU_ZERO(&start->allowed);
  // If the mask cannot be read the attribute stays default and the thread starts without
  // placement.
  if (sched_getaffinity(0, sizeof start->allowed, &start->allowed) == 0) {
    const int cpu = PlaceProcessor(start->allowed, place);
    if (cpu >= 0) {
      cpu_set_t there;
      CPU_ZERO(&there);
      CPU_SET(cpu, &there);
      start->free = pthread_attr_setaffinity_np(&attr, sizeof there, &there) == 0;
    }
  }
  const int e = pthread_create(&id_, &attr, Run, start.get());
  pthread_attr_destroy(&attr);
  if (e) throw std::system_error(e, std::generic_category(), "pthread_create");
  // On any earlier throw the unique_ptr still owns START and frees it.
  start.release();  // the thread owns it now
  running_ = true;
}

JobThread& JobThread::operator=(JobThread&& other) noexcept {
  if (this != &other) {
    // Blocks until the thread being replaced ends, so it is neither leaked nor left running.
    if (running_) pthread_join(id_, nullptr);
    id_ = other.id_;
    running_ = std::exchange(other.running_, false);
  }
  return *this;
}

JobThread::~JobThread() {
  if (running_) pthread_join(id_, nullptr);
}

void JobThread::join() {
  if (!running_) throw std::system_error(EINVAL, std::generic_category(), "join");
  if (const int e = pthread_join(id_, nullptr))
    throw std::system_error(e, std::generic_category(), "pthread_join");
  running_ = false;
}

void JobThread::detach() {
  if (!running_) throw std::system_error(EINVAL, std::generic_category(), "detach");
  if (const int e = pthread_detach(id_))
    throw std::system_error(e, std::generic_category(), "pthread_detach");
  running_ = false;
}
