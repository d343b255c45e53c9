#pragma once
// The fixture of the export tests: a temporary machine root with the data-reduction library
// registered and the configuration key made, Qt's offscreen platform, and dialogs answered by
// a script.
#include <gtest/gtest.h>

#include <QProcess>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "com/Module.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "ui/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "VamasReadBack.h"
#include "vornexport/testing/SampleDocuments.h"

namespace vornexport::test {

using namespace vornexport::testing;

inline constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

// What a program prints on its standard output; the test fails when it fails.
inline std::string outputOf(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  process.waitForFinished(60000);
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return process.readAllStandardOutput().toStdString();
}

class ExportTest : public ::testing::MachineRootTest {
 protected:
  ExportTest() {
    ui::testing::application();
    EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
  }
  ~ExportTest() override { EXPECT_EQ(dialogs.pending(), 0u); }

  std::filesystem::path path(const std::string& name) const { return machineRootPath() / name; }

  static std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // A VAMAS file as xyconv (xylib) reads it, checked against what the file holds.
  std::string readBack(const std::string& file) {
    std::ofstream(path("read.vms"), std::ios::binary) << file;
    std::string read = outputOf(XYCONV, {"-t", "vamas", path("read.vms").c_str(), "-"});
    expectReadAsWritten(file, read);
    return read;
  }

  ui::ScriptedDialogs dialogs;
};

}  // namespace vornexport::test
