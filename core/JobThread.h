#pragma once
// A worker thread that starts on a processor chosen by its place among its creator's workers:
// place k starts on the k-th processor after the creator's, in turn over the processors the
// creator may use (k = 1 the next one; with two processors k = 2 the creator's own, for a
// creator that waits while its workers run). Left to itself, Linux queues a new thread behind
// its creator on the creator's processor while the others idle, and a piece of work of a few
// milliseconds then often runs after the creator's share instead of beside it. Once started,
// the thread may run anywhere the creator may. Otherwise as std::jthread without a stop
// token: joined when destroyed.
#include <pthread.h>
#include <functional>
#include <memory>
#include <utility>

class JobThread {
 public:
  JobThread() noexcept = default;
  // Throws std::system_error when the system refuses the thread.
  template <class F>
  explicit JobThread(F&& f, int place = 1) {
    Start(std::make_unique<std::function<void()>>(std::forward<F>(f)), place);
  }
  JobThread(JobThread&& other) noexcept
      : id_(other.id_), running_(std::exchange(other.running_, false)) {}
  JobThread& operator=(JobThread&& other) noexcept;
  JobThread(const JobThread&) = delete;
  JobThread& operator=(const JobThread&) = delete;
  ~JobThread();

  bool joinable() const noexcept { return running_; }
  // Throws std::system_error when the thread cannot be waited for.
  void join();
  void detach();

 private:
  void Start(std::unique_ptr<std::function<void()>> body, int place);
  pthread_t id_{};
  bool running_ = false;
};
