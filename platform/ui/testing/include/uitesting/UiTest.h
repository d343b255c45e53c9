#pragma once
// The fixture of UI tests: one QApplication on Qt's offscreen platform for the whole
// program, a virtual kernel clock, and the dialogs answered by a script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"
#include "ui/ScriptedDialogs.h"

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
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() { application(); }

  // Moves the clock from another thread while this one runs Qt's events, as time
  // passes for a program that waits in its event loop.
  void advanceWhileRunning(std::uint64_t milliseconds) {
    struct Step {
      kernel::VirtualClock* clock;
      std::uint64_t milliseconds;
    } step{&clock, milliseconds};
    HANDLE advancer = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
          auto* s = static_cast<Step*>(p);
          s->clock->advance(s->milliseconds);
          return 0;
        },
        &step, 0, nullptr);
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

  kernel::VirtualClock clock;
  ScriptedDialogs script;
};

}  // namespace ui::testing
