// A command pass of the joystick loop through the Qt window with four axes against the in-process
// simulated controller, and the setup dialog's Log preview repainted at 400 x 200.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include "helmrigwindow/JoystickForm.h"
#include "helmrigwindow/SetupDlgForm.h"
#include "helmrigtesting/SimulatedStage.h"
#include "kernel/VirtualClock.h"
#include "testing/TempMachineRoot.h"

namespace {

// The root is declared first and so destroyed last, after the form that keeps its settings there.
void CommandPassThroughTheWindow(benchmark::State& state) {
  testing::TempMachineRoot root;
  kernel::VirtualClock clock(1000);
  helmrig::testing::SimulatedStage stage;
  helmrig::JoystickForm form(stage.backend);
  form.start();
  form.CheckBox1->setChecked(true);
  for (auto _ : state) {
    state.PauseTiming();
    // Moves one tick past the command period so that the pass is due to send commands. This and
    // the deflection are set up with the timing paused, and the loop handler is called directly
    // instead of waiting for the form's timer.
    clock.advance(TJoystick::kCommandPeriod + 1);
    stage.deflectAll();
    state.ResumeTiming();
    form.joystick().Timer1Timer();
  }
  state.SetLabel("goal <= 2 ms (a fifth of the 10 ms loop period)");
}
BENCHMARK(CommandPassThroughTheWindow)->Unit(benchmark::kMicrosecond);

void LogPreviewRepaint(benchmark::State& state) {
  testing::TempMachineRoot root;
  TVelModeMapper mapper;
  mapper.saveOnDestruction = false;
  helmrig::TSetupDlgForm dialog(nullptr);
  dialog.load(mapper);
  // Set after load, which fills the dialog from the mapper.
  dialog.barLamda->setValue(50);
  // The dialog is never shown, so the preview gets its size by hand, matching the picture.
  dialog.PaintBox1->resize(400, 200);
  QImage picture(400, 200, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    dialog.PaintBox1->render(&picture);
    benchmark::DoNotOptimize(picture.constBits());
  }
  state.SetLabel("goal <= 5 ms");
}
BENCHMARK(LogPreviewRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
