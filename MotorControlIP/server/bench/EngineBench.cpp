// Wall time of a move of all four axes and the wait for its end, on the in-process
// simulator and the virtual clock.
#include <benchmark/benchmark.h>

#include "V2MotorCtl.h"
#include "kernel/Synch.h"
#include "kernel/VirtualClock.h"
#include "motion/Net.h"
#include "testing/TempMachineRoot.h"

namespace {

void BM_FourAxisMoveAndWait(benchmark::State& state) {
  testing::TempMachineRoot root;
  kernel::VirtualClock clock;
  LinkProcess process;
  motion::SimAttachment attachment{kDefaultControllerAddress, std::make_shared<motion::Sim6K4>()};
  TIpMotorControl* engine = TIpMotorControl::acquire("", nullptr);
  for (int index = 0; index < 4; ++index) engine->SetMotorMeasurementUnit(index, MMS_RAW);
  double target = 0;
  for (auto _ : state) {
    target = target == 0 ? 25000 : 0;
    for (int index = 0; index < 4; ++index) engine->MoveMotor(index, target, nullptr);
    while (engine->WaitForAllMotors(0) == WAIT_TIMEOUT) clock.advance(250);
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
  }
  state.SetLabel("goal <= 20 ms per move of four axes");
  TIpMotorControl::release();
}
BENCHMARK(BM_FourAxisMoveAndWait)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
