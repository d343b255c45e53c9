// A command pass of the joystick loop through the Qt window with four axes against the in-process
// simulated controller, and the setup dialog's Log preview repainted at 400 x 200.
#include <benchmark/benchmark.h>

#include <QCheckBox>
#include <QImage>
#include <QSlider>

#include "CompumotorUtil.h"
#include "helmrigwindow/JoystickForm.h"
#include "helmrigwindow/SetupDlgForm.h"
#include "joystick/ScriptedBackend.h"
#include "kernel/VirtualClock.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "testing/TempMachineRoot.h"

namespace {

void CommandPassThroughTheWindow(benchmark::State& state) {
  testing::TempMachineRoot root;
  kernel::VirtualClock clock(1000);
  LinkProcess process;
  motion::SimAttachment attachment{kDefaultControllerAddress, std::make_shared<motion::Sim6K4>()};
  joystick::ScriptedBackend backend;
  backend.plug({"ch", "CH Bench Stick", 4, 4, 0});
  helmrig::JoystickForm form(backend);
  form.start();
  form.CheckBox1->setChecked(true);
  int deflection = 0;
  for (auto _ : state) {
    state.PauseTiming();
    clock.advance(TJoystick::kCommandPeriod + 1);
    for (int axis = 0; axis < 4; ++axis) backend.setAxis("ch", axis, (deflection += 997) % 32767);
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
  dialog.barLamda->setValue(50);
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
