#pragma once
// The fixture of the export tests: a temporary machine root with the data-reduction library
// registered and the configuration key made, Qt's offscreen platform, and dialogs answered by
// a script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "com/Module.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vornexporttesting/VamasReadBack.h"
#include "vornexporttesting/SampleDocuments.h"

namespace vornexport::test {

using namespace vornexport::testing;

inline constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

class ExportTest : public ::testing::MachineRootTest {
 protected:
  ExportTest() {
    ui::testing::application();
    EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  }
  ~ExportTest() override { EXPECT_EQ(dialogs.pending(), 0u); }

  std::filesystem::path path(const std::string& name) const { return machineRootPath() / name; }

  // A VAMAS file as xyconv (xylib) reads it, checked against what the file holds.
  std::string readBack(const std::string& file) {
    std::ofstream(path("read.vms"), std::ios::binary) << file;
    return vornexport::test::readBack(path("read.vms"));
  }

  ui::ScriptedDialogs dialogs;
};

}  // namespace vornexport::test
