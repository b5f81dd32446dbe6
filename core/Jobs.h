#pragma once
// One piece of work on several threads: job k of `jobs` runs on a thread of its own, job 0 on
// the caller's. A thread the system refuses leaves its job to the caller, so every job runs
// exactly once.
#include <system_error>
#include <thread>
#include <vector>

template <class F>
void jobs_Run(int jobs, F&& f) {
  std::vector<std::jthread> threads;  // joined on every way out
  int started = 1;
  for (; started < jobs; ++started) {
    try {
      threads.emplace_back(f, started);
    } catch (const std::system_error&) {
      break;
    }
  }
  f(0);
  for (int j = started; j < jobs; ++j) f(j);
}
