// A late-bound call by name against the same call through the interface.
#include <benchmark/benchmark.h>

#include "TestObject.h"

namespace {

void throughTheInterface(benchmark::State& state) {
  auto test = comtest::newTestObject<ITest>();
  LONG sum = 0;
  for (auto _ : state) {
    test->Add(2, 3, &sum);
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(throughTheInterface);

void byNameEachTime(benchmark::State& state) {
  auto test = comtest::newTestObject<ITest>();
  for (auto _ : state) benchmark::DoNotOptimize(com::callMethod(test, "Add", {2, 3}));
}
BENCHMARK(byNameEachTime);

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
  for (auto _ : state) {
    com::Variant result;
    test->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    benchmark::DoNotOptimize(result.lVal);
  }
}
BENCHMARK(byCachedDispid);

}  // namespace
