// A short piece of work split over two threads right after the program did something on one:
// the pattern of the milling's set-up phases (part faces, grid, layer cuts). The second
// thread is started the standard way and as the engine starts it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "core/JobThread.h"

namespace {

using Clock = std::chrono::steady_clock;

void Spin(std::chrono::microseconds d) {
  const auto end = Clock::now() + d;
  while (Clock::now() < end) benchmark::ClobberMemory();
}

template <class THREAD>
void ShortPair(benchmark::State& state) {
  const std::chrono::microseconds piece(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));  // the other processor idles
    Spin(std::chrono::microseconds(500));                       // a serial phase before
    state.ResumeTiming();
    THREAD other([piece] { Spin(piece); });
    Spin(piece);
    other.join();
  }
}

void BM_ShortPairStdThread(benchmark::State& state) { ShortPair<std::thread>(state); }
void BM_ShortPairJobThread(benchmark::State& state) { ShortPair<JobThread>(state); }

// Two workers while their creator only waits, as the compensation and the simulation run.
template <class MAKE>
void WaitingCreator(benchmark::State& state, MAKE make) {
  const std::chrono::microseconds piece(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    Spin(std::chrono::microseconds(500));
    state.ResumeTiming();
    auto a = make([piece] { Spin(piece); }, 1);
    auto b = make([piece] { Spin(piece); }, 2);
    a.join();
    b.join();
  }
}

void BM_WaitingCreatorStdThread(benchmark::State& state) {
  WaitingCreator(state, [](auto f, int) { return std::thread(f); });
}
void BM_WaitingCreatorJobThread(benchmark::State& state) {
  WaitingCreator(state, [](auto f, int place) { return JobThread(f, place); });
}

// Ideal: the piece's length (both halves side by side); twice that when run one after the other.
BENCHMARK(BM_ShortPairStdThread)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ShortPairJobThread)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Ideal: the piece's length.
BENCHMARK(BM_WaitingCreatorStdThread)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WaitingCreatorJobThread)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
