#include "core/JobThread.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "core/Jobs.h"

namespace {

bool SameSet(const cpu_set_t& a, const cpu_set_t& b) { return CPU_EQUAL(&a, &b) != 0; }

// The thread may start on a processor of its own, but it must not stay tied to it: a worker
// pinned to one processor would wait there while another idles.
TEST(JobThread, RunsOnceAndIsFreeToRunOnEveryProcessorOfTheCaller) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  for (int round = 0; round < 20; ++round) {
    std::atomic<int> runs{0};
    cpu_set_t theirs;
    CPU_ZERO(&theirs);
    {
      JobThread t([&] {
        ++runs;
        sched_getaffinity(0, sizeof theirs, &theirs);
      });
      EXPECT_TRUE(t.joinable());
    }  // joined here
    EXPECT_EQ(runs.load(), 1);
    EXPECT_TRUE(SameSet(mine, theirs)) << "round " << round;
  }
}

TEST(JobThread, JoinsMovesAndDetachesLikeAStandardThread) {
  std::atomic<int> runs{0};
  JobThread a([&] { ++runs; });
  JobThread b(std::move(a));
  EXPECT_FALSE(a.joinable());
  ASSERT_TRUE(b.joinable());
  b.join();
  EXPECT_FALSE(b.joinable());
  EXPECT_EQ(runs.load(), 1);
  EXPECT_THROW(b.join(), std::system_error);

  std::vector<JobThread> several;
  for (int i = 0; i < 6; ++i) several.emplace_back([&] { ++runs; });
  several.clear();
  EXPECT_EQ(runs.load(), 7);

  JobThread assigned;
  assigned = JobThread([&] { ++runs; });
  assigned = JobThread([&] { ++runs; });  // the first is joined before it is replaced
  assigned.join();
  EXPECT_EQ(runs.load(), 9);

  static std::atomic<bool> go{false};  // outlives the test for the loose thread
  JobThread loose([] {
    while (!go.load()) sched_yield();
  });
  loose.detach();
  EXPECT_FALSE(loose.joinable());
  go.store(true);
}

TEST(JobThread, JobsRunEveryJobExactlyOnceOnItsOwnThread) {
  for (int jobs : {1, 2, 5}) {
    std::vector<std::atomic<int>> ran(static_cast<size_t>(jobs));
    jobs_Run(jobs, [&](int k) { ++ran[static_cast<size_t>(k)]; });
    for (int k = 0; k < jobs; ++k) EXPECT_EQ(ran[static_cast<size_t>(k)].load(), 1) << jobs;
  }
}

}  // namespace
