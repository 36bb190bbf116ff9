// Member points at scale: the upload worker's whole cycle over the "vipintegral" table, as the
// engine runs it, against the test driver database and the lean stand-in, pauses costing nothing.
//
//   cycle:0  the first cycle: the cache is empty, every member is sent (the cache emptied and
//            its file removed before each iteration, untimed);
//   cycle:1  an unchanged cycle: the cache holds every member's points, nothing is sent.
//
// Timed: the cycle's wall time (manual time) and the process's CPU time over it less the
// stand-in's (cpu_s): the agent's and the in-process test driver's, whose calls' wall time is
// rig_s. An unchanged cycle's time ends with its last page's log line, before the checkpoint.
#include "PointsBench.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <string>

#include "OdbcRig.h"
#include "UploadBenchWorld.h"
#include "engine/AppUtil.h"
#include "engine/AppVarUtil.h"

namespace tessaly::bench {
namespace {

[[nodiscard]] double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_MemberPoints(benchmark::State& state) {
  const int members = static_cast<int>(state.range(0));
  const bool unchanged = state.range(1) == 1;
  constexpr int kPage = 20;  // the settings' default
  auto& world = TUploadBenchWorld::Get();
  const std::string table = world.PreparePoints(members, kPage);
  // A start stops as soon as it runs, perhaps in the middle of the members; then one whole
  // cycle fills the cache, untimed.
  bool primed = world.StartWorker(table, members);
  world.ClearPointsCache();
  primed = primed && world.StartAndAwaitCycle() && world.Stop() && world.Failures() == 0;
  if (!primed) {
    state.SkipWithError(("the worker did not start: " + world.FirstFailure()).c_str());
    world.DropWorker();
    return;
  }
  double cpu = 0;
  double driver = 0;
  double wall = 0;
  for (auto _ : state) {
    if (!unchanged) world.ClearPointsCache();
    const TReceived before = world.Received();
    const double standIn = world.StandInSeconds();
    const double driverBefore = DriverCallSeconds() + CommitTime().Seconds;
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool ended = world.StartAndAwaitCycle();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += ProcessCpuSeconds() - cpuBefore - (world.StandInSeconds() - standIn);
    driver += DriverCallSeconds() + CommitTime().Seconds - driverBefore;
    wall += seconds;
    state.SetIterationTime(seconds);
    const bool stopped = world.Stop();
    const TReceived after = world.Received();
    const std::size_t rows = after.Rows - before.Rows;
    const std::size_t expected = unchanged ? 0 : static_cast<std::size_t>(members);
    if (!ended || !stopped || world.Failures() > 0 || after.Rejected > before.Rejected || rows != expected) {
      const std::string why = "the cycle sent " + std::to_string(rows) + " members, not " + std::to_string(expected) +
                              ": " + world.FirstFailure() + after.FirstRejection;
      state.SkipWithError(why.c_str());
      break;
    }
  }
  world.DropWorker();
  const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["cpu_s"] = cpu / n;
  state.counters["cpu_us_per_member"] = cpu / n * 1e6 / members;
  state.counters["rig_s"] = driver / n;
  state.counters["wall_s"] = wall / n;
}

}  // namespace

void RegisterPointsBenchmarks() {
  auto* b = benchmark::RegisterBenchmark("BM_MemberPoints", &BM_MemberPoints);
  b->ArgNames({"members", "cycle"});
  for (const int members : {10000, 100000})
    for (const int cycle : {0, 1}) b->Args({members, cycle});
  b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
}

}  // namespace tessaly::bench
