#pragma once
// The fixture of UI tests: one QApplication on Qt's offscreen platform for the whole
// program, a virtual kernel clock, and the dialogs answered by a script.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "kernel/VirtualClock.h"
#include "ui/ScriptedDialogs.h"

namespace ui::testing {

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "platform_ui_tests";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

class UiTest : public ::testing::Test {
 protected:
  UiTest() { application(); }

  kernel::VirtualClock clock;
  ScriptedDialogs script;
};

}  // namespace ui::testing
