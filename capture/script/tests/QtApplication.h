#pragma once
// One QApplication on Qt's offscreen platform, made by the first test that needs it and
// ended after the last test, before the program's exit takes down what Qt still needs.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

namespace vornscript::test {

inline std::unique_ptr<QApplication>& applicationSlot() {
  static std::unique_ptr<QApplication> app;
  return app;
}

inline QApplication& application() {
  static int argc = 1;
  static char name[] = "VornScriptTests";
  static char* argv[] = {name, nullptr};
  auto& app = applicationSlot();
  if (!app) {
    class EndApplication : public ::testing::Environment {
      void TearDown() override { applicationSlot().reset(); }
    };
    ::testing::AddGlobalTestEnvironment(new EndApplication);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
  }
  return *app;
}

// A fixture's first base, so that the application comes before the fixture's widgets.
struct WithApplication {
  WithApplication() { application(); }
};

}  // namespace vornscript::test
