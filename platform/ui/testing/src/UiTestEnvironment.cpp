/*
 * Holds the one QApplication in a function-local static, ready at first use, and registers a
 * GoogleTest environment whose TearDown() destroys it.
 */
#include "uitesting/UiTest.h"

namespace ui::testing {
namespace {

class EndApplication : public ::testing::Environment {
 public:
  void TearDown() override { applicationSlot().reset(); }
};

const auto* registered = ::testing::AddGlobalTestEnvironment(new EndApplication);

}  // namespace

std::unique_ptr<QApplication>& applicationSlot() {
  static std::unique_ptr<QApplication> app;
  return app;
}

}  // namespace ui::testing
