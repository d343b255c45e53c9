// Position reads per second through the motor control: early-bound, late-bound by name and
// late-bound by dispatch id, on the in-process simulator.
#include <benchmark/benchmark.h>

#include "motorlink/CompumotorUtil.h"
#include "MotorControlModule.h"
#include "com/Dispatch.h"
#include "motion/Net.h"
#include "testing/TempMachineRoot.h"

namespace {

// Members are built in declaration order, and the body then registers the server before it creates
// the control by ProgID. Destruction runs in reverse, so the control is released while the link
// process, the simulator attachment and the temporary root still exist; keep `control` last.
struct Setup {
  Setup() {
    COM_CHECK(
        com::registerServerLibrary(com::libraryPathOf(reinterpret_cast<const void*>(&motorcontrol::serverModule))));
    control = com::createObject<IDispatch>(motorcontrol::kMotorControlProgId);
    // The value is discarded: whatever the first read alone costs is paid here, before a timed
    // loop starts.
    com::getProperty(control.get(), "X");
  }
  testing::TempMachineRoot root;
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  LinkProcess process;
  com::ComPtr<IDispatch> control;
};

IDispatch* control() {
  // Built on the first call and shared by the three benchmarks, which call this before their
  // loops. The pointer is borrowed, so callers must not release it.
  static Setup shared;
  return shared.control.get();
}

void report(benchmark::State& state, const char* goal) {
  // kIsRate divides the count by the elapsed time: 2000000 iterations in 2 s show as 1000000
  // reads/s.
  state.counters["reads/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.SetLabel(goal);
}

void BM_PositionEarlyBound(benchmark::State& state) {
  auto early = com::ComPtr<IDispatch>(control()).query<ITarnexMotorControl>();
  double position = 0;
  for (auto _ : state) {
    early->get_X(&position);
    benchmark::DoNotOptimize(position);
  }
  report(state, "goal >= 1000000 reads/s");
}

void BM_PositionByName(benchmark::State& state) {
  IDispatch* late = control();
  for (auto _ : state) benchmark::DoNotOptimize(com::getProperty(late, "X"));
  report(state, "goal >= 500000 reads/s");
}

void BM_PositionByDispatchId(benchmark::State& state) {
  IDispatch* late = control();
  DISPPARAMS none{};
  for (auto _ : state) {
    com::Variant position;
    // The id is passed directly, so no name is resolved inside the loop.
    late->Invoke(9, GUID_NULL, 0, DISPATCH_PROPERTYGET, &none, &position, nullptr, nullptr);
    benchmark::DoNotOptimize(position.dblVal);
  }
  report(state, "goal >= 750000 reads/s");
}

BENCHMARK(BM_PositionEarlyBound)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_PositionByName)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_PositionByDispatchId)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace
