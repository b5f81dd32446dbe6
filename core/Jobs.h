#pragma once
// One piece of work on several threads: job k of `jobs` runs on a thread of its own, job 0 on
// the caller's. A thread the system refuses leaves its job to the caller, so every job runs
// exactly once.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

#include "core/JobThread.h"

// The items [first, last) of run r when n items in order are cut into `runs` consecutive runs
// of nearly equal length.
inline std::pair<size_t, size_t> jobs_Span(size_t n, int r, int runs) {
  const size_t k = static_cast<size_t>(r), m = static_cast<size_t>(std::max(1, runs));
  return {n * k / m, n * (k + 1) / m};
}

template <class F>
void jobs_Run(int jobs, F&& f) {
  std::vector<JobThread> threads;  // joined on every way out
  threads.reserve(static_cast<size_t>(std::max(0, jobs - 1)));
  int started = 1;
  for (; started < jobs; ++started) {
    try {
      threads.emplace_back([&f, started] { f(started); }, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  f(0);
  for (int j = started; j < jobs; ++j) f(j);
}

// Runs work(0) .. work(tasks - 1) on up to `jobs` threads, in any order; the first exception
// stops the tasks not yet begun and is thrown here once every job has ended.
template <class F>
void jobs_RunTasks(int jobs, size_t tasks, const F& work) {
  std::atomic<size_t> next{0};
  std::mutex failing;
  std::exception_ptr failure;
  jobs_Run(static_cast<int>(std::clamp<size_t>(tasks, 1, static_cast<size_t>(std::max(1, jobs)))),
           [&](int) {
             for (size_t t; (t = next.fetch_add(1)) < tasks;) {
               try {
                 work(t);
               } catch (...) {
                 const std::lock_guard<std::mutex> lock(failing);
                 if (!failure) failure = std::current_exception();
                 next.store(tasks);
               }
             }
           });
  if (failure) std::rethrow_exception(failure);
}

// Lists the items 0 .. n-1 in `buckets` buckets by `runs` jobs: cells(k, visit) calls
// visit(bucket) for every bucket of item k, and the bucket then holds value(k). Each run of
// consecutive items is counted and filled with counts of its own, a bucket listing the first
// run's items, then the second's: every bucket holds its items in ascending order, as one
// thread would put them. start receives the buckets' offsets into items (buckets + 1).
template <class Offset, class Items, class Cells, class Value>
void jobs_FillBuckets(int runs, size_t n, size_t buckets, const Cells& cells, const Value& value,
                      std::vector<Offset>& start, Items& items) {
  runs = std::max(1, runs);
  auto span = [&](int r) { return jobs_Span(n, r, runs); };
  std::vector<std::vector<Offset>> slots(static_cast<size_t>(runs),
                                         std::vector<Offset>(buckets, 0));
  jobs_Run(runs, [&](int r) {
    std::vector<Offset>& count = slots[static_cast<size_t>(r)];
    const auto [first, last] = span(r);
    for (size_t k = first; k < last; ++k) cells(k, [&](size_t c) { ++count[c]; });
  });
  // The counts become each run's first slot in each bucket.
  start.assign(buckets + 1, 0);
  for (size_t c = 0; c < buckets; ++c) {
    Offset at = start[c];
    for (std::vector<Offset>& part : slots) {
      const Offset m = part[c];
      part[c] = at;
      at += m;
    }
    start[c + 1] = at;
  }
  items.resize(static_cast<size_t>(start[buckets]));
  jobs_Run(runs, [&](int r) {
    std::vector<Offset>& fill = slots[static_cast<size_t>(r)];
    const auto [first, last] = span(r);
    for (size_t k = first; k < last; ++k) {
      const auto v = value(k);
      cells(k, [&](size_t c) { items[static_cast<size_t>(fill[c]++)] = v; });
    }
  });
}
