// One command pass of the joystick loop with four axes against the in-process simulated
// controller, beside the loop's 10 ms period; and MapVelocity with nothing on the mailslot.
#include <benchmark/benchmark.h>

#include "helmrigcore/JoystickWindow.h"
#include "helmrigtesting/SimulatedStage.h"
#include "kernel/VirtualClock.h"
#include "testing/TempMachineRoot.h"

namespace {

// Ignores what the window shows, so the timing has no drawing in it. showMotorVelocities answers
// true to keep the velocity display switched on.
class SilentView final : public JoystickView {
 public:
  void setCaption(const std::string&) override {}
  void setAxisBarRange(int, LONG, LONG) override {}
  void setAxisBar(int, LONG) override {}
  void setAxisLabel(int, const std::string&) override {}
  void setVelocityLabel(int, const std::string&) override {}
  void setButtonLabel(int, const std::string&) override {}
  void setButtonLamp(int, bool) override {}
  void setBusyLamp(bool) override {}
  void setModeChecked(int) override {}
  void setEnableCaption(const std::string&) override {}
  void setTrayImage(int) override {}
  void setStatusText(const std::string&) override {}
  void showApplication(bool) override {}
  bool showMotorVelocities() const override { return true; }
};

class NoPrompts final : public HelmrigPrompts {
 public:
  // FormCreate reports a failed start through this box and leaves the loop off; throwing stops the
  // benchmark instead of timing an idle timer.
  void error(const std::string& message) override { throw std::runtime_error(message); }
  CloseAnswer askClose() override { return CloseAnswer::Close; }
  void setup(TVelModeMapper&) override {}
};

void CommandPassFourAxes(benchmark::State& state) {
  testing::TempMachineRoot root;
  kernel::VirtualClock clock(1000);
  helmrig::testing::SimulatedStage stage;
  SilentView view;
  NoPrompts prompts;
  // Keeps references to the view, the prompts and the backend, so it is declared last and
  // destroyed first, while the stage is still there for stopping the motors.
  TJoystick window(view, prompts, stage.backend);
  window.FormCreate();
  for (auto _ : state) {
    state.PauseTiming();
    // One more than the period of 125, so 126 ms pass on the virtual clock and a command is due in
    // each round.
    clock.advance(TJoystick::kCommandPeriod + 1);
    stage.deflectAll();
    state.ResumeTiming();
    window.Timer1Timer();
  }
  state.SetLabel("goal: well under the 10 ms loop period");
}
BENCHMARK(CommandPassFourAxes)->Unit(benchmark::kMicrosecond);

void MapVelocityEmptyMailslot(benchmark::State& state) {
  testing::TempMachineRoot root;
  TVelModeMapper mapper;
  mapper.saveOnDestruction = false;
  std::int32_t position = 0;
  // The step of 4099 is odd, so modulo 65536 it reaches all positions before one repeats: 4099,
  // 8198 and so on, with the sixteenth wrapping to 48.
  for (auto _ : state) benchmark::DoNotOptimize(mapper.MapVelocity(position = (position + 4099) % 65536, false));
  state.SetLabel("goal <= 20 us");
}
BENCHMARK(MapVelocityEmptyMailslot)->Unit(benchmark::kMicrosecond)->Repetitions(10)->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
