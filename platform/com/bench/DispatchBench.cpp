// A call through the interface, late-bound by a cached dispatch identifier, and late-bound by
// name. The call by name must stay within twice the call by identifier; run all three in this
// order so that the by-name figure is set against the identifier's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "comtesting/TestObject.h"

namespace {

double byIdentifierNs = 0;

// Runs the body for each iteration and answers the mean time of one, in nanoseconds.
template <class Body>
double timedLoop(benchmark::State& state, Body body) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) body();
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
  return state.iterations() ? ns / static_cast<double>(state.iterations()) : 0;
}

void throughTheInterface(benchmark::State& state) {
  auto test = comtest::newTestObject<ITest>();
  LONG sum = 0;
  timedLoop(state, [&] {
    test->Add(2, 3, &sum);
    benchmark::DoNotOptimize(sum);
  });
  state.SetLabel("goal <= 5 ns");
}
BENCHMARK(throughTheInterface);

void byCachedDispid(benchmark::State& state) {
  auto test = comtest::newTestObject<ITest>();
  char name[] = "Add";
  OLECHAR* names[] = {name};
  DISPID id = DISPID_UNKNOWN;
  COM_CHECK(test->GetIDsOfNames(GUID_NULL, names, 1, 0, &id));
  com::Variant args[2] = {com::Variant(3), com::Variant(2)};  // reverse order
  DISPPARAMS params;
  params.rgvarg = args;
  params.cArgs = 2;
  byIdentifierNs = timedLoop(state, [&] {
    com::Variant result;
    test->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.lVal);
  });
  state.SetLabel("goal <= 200 ns");
}
BENCHMARK(byCachedDispid);

void byNameEachTime(benchmark::State& state) {
  auto test = comtest::newTestObject<ITest>();
  const double ns = timedLoop(state, [&] { benchmark::DoNotOptimize(com::callMethod(test, "Add", {2, 3})); });
  if (byIdentifierNs > 0) {
    state.counters["x_by_id"] = ns / byIdentifierNs;
    state.SetLabel("goal x_by_id <= 2");
  } else {
    state.SetLabel("goal <= 2x byCachedDispid (run it too)");
  }
}
BENCHMARK(byNameEachTime);

}  // namespace
