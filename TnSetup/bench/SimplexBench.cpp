// What one evaluation of a minimisation costs around the client's function: the search step,
// the parameters array and the late-bound RecalculateScore event.
#include <benchmark/benchmark.h>

#include "ScoreSink.h"
#include "SetupServer.h"
#include "testing/TempMachineRoot.h"

namespace setup_test {
namespace {

void BM_MinimizePerEvaluation(benchmark::State& state) {
  testing::TempMachineRoot root;
  // The reference itself is unused: the call loads the library so that its ProgID can be found by
  // createObject on the next line.
  [[maybe_unused]] const auto& loaded = setup::serverModule();
  auto optimizer = com::createObject<IDispatch>("TarnexSetup.SimplexOptimizer");
  auto sink = ScoreSink::make(bowl(10));
  Connection connection(optimizer.get(), sink.get());
  com::putProperty(optimizer.get(), "Tolerance", com::Variant(0.0));
  const com::Variant points = vertices(startPoints());
  const com::Variant scores = reals(scoresOf(sink->function, startPoints()));
  for (auto _ : state) {
    // Minimize moves the search on, so the start simplex is set again in each pass and its small
    // cost is counted in.
    com::callMethod(optimizer.get(), "SetVertices", {points, scores});
    com::Variant score, iterations(1000);
    com::callMethod(optimizer.get(), "Minimize", {com::Variant::byRef(&score), com::Variant::byRef(&iterations)});
  }
  // Rate and invert together give elapsed seconds per evaluation: 400,000 evaluations in 2 s show
  // as 5 us.
  state.counters["evaluation"] = benchmark::Counter(static_cast<double>(sink->evaluations),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetLabel("goal <= 5 us per evaluation");
}
BENCHMARK(BM_MinimizePerEvaluation)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace setup_test
