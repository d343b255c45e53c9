#pragma once
// The fixture of the viewer's tests: a temporary machine root with the data-reduction and
// viewer libraries registered, Qt's offscreen platform, and dialogs answered by a script.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <memory>

#include "com/Com.h"
#include "com/Module.h"
#include "interfaces/VornViewer.h"
#include "testing/TempMachineRoot.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace viewer::test {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

// The object a member answers, or null.
inline com::ComPtr<IDispatch> objectOf(IDispatch* owner, const char* name, std::initializer_list<Variant> args = {}) {
  const Variant value = callMethod(owner, name, args);
  return value.type() == VT_DISPATCH ? com::ComPtr<IDispatch>(value.pdispVal) : nullptr;
}

inline Variant countsOf(const std::vector<LONG>& counts) {
  return Variant::fromArray(com::SafeArray::of(VT_I4, counts).Detach());
}

inline std::string fileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Made by the first test and ended after the last, before the program's exit takes down
// what Qt still needs.
inline QApplication& application() {
  static int argc = 1;
  static char name[] = "VornViewerTests";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> app;
  if (!app) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    app = std::make_unique<QApplication>(argc, argv);
    struct EndApplication : ::testing::Environment {
      void TearDown() override { app.reset(); }
    };
    ::testing::AddGlobalTestEnvironment(new EndApplication);
  }
  return *app;
}

class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    application();
    EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    EXPECT_EQ(com::registerServerLibrary(VIEWER_LIBRARY), S_OK);
  }

  static com::ComPtr<_ViewCtl> makeViewer() { return com::createObject<_ViewCtl>("VornViewer.ViewCtl"); }

  ::testing::TempMachineRoot root;
  ui::ScriptedDialogs dialogs;
};

}  // namespace viewer::test
