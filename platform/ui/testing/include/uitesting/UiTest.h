#pragma once
// The fixture of UI tests: one QApplication on Qt's offscreen platform for the whole
// program, a virtual kernel clock, and the dialogs answered by a script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string_view>

#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace ui::testing {

// Made by the first test and ended after the last (tests/UiTestEnvironment.cpp), before
// the program's exit takes down what Qt still needs.
std::unique_ptr<QApplication>& applicationSlot();

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "platform_ui_tests";
  static char* argv[] = {name, nullptr};
  auto& app = applicationSlot();
  if (!app) {
    // A test program may have chosen the offscreen platform's options (its screens) already.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (!platform || std::string_view(platform).substr(0, 9) != "offscreen") setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

// The workstation's screen, 1280 x 800 at 96 dpi, for the offscreen platform of a test program
// whose application is not made yet; its description is written into `folder`.
inline void useWorkstationScreen(const std::filesystem::path& folder) {
  if (QCoreApplication::instance()) return;
  const auto config = folder / "screen.json";
  std::ofstream(config) << R"({"screens": [{"name": "workstation", "x": 0, "y": 0, "width": 1280, "height": 800,)"
                        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config.string()).c_str(), 1);
}

// Moves `clock` by `milliseconds` from another thread, in steps of `step` ms, while this one
// runs `action` and then Qt's events: time passes for a program that waits, in a call that
// waits on the clock or in its event loop.
inline void advanceWhileRunning(kernel::VirtualClock& clock, std::uint64_t milliseconds,
                                const std::function<void()>& action = {}, std::uint64_t step = 0) {
  struct Steps {
    kernel::VirtualClock* clock;
    std::uint64_t milliseconds, step;
  } steps{&clock, milliseconds, step ? step : milliseconds};
  HANDLE advancer = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* s = static_cast<Steps*>(p);
        std::uint64_t passed = 0;
        do {
          s->clock->advance(std::min(s->step, s->milliseconds - passed));
          passed += s->step;
        } while (passed < s->milliseconds);
        return 0;
      },
      &steps, 0, nullptr);
  if (action) action();
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (WaitForSingleObject(advancer, 0) == WAIT_OBJECT_0) loop.quit();
  });
  poll.start(1);
  loop.exec();
  QApplication::processEvents();
  CloseHandle(advancer);
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() { application(); }

  // Moves the clock from another thread while this one runs Qt's events, as time
  // passes for a program that waits in its event loop.
  void advanceWhileRunning(std::uint64_t milliseconds) { ui::testing::advanceWhileRunning(clock, milliseconds); }

  kernel::VirtualClock clock;
  ScriptedDialogs script;
};

}  // namespace ui::testing
