// The program's first start of the controller on a configuration that lacks a value: the
// controller's window lists what is missing, in a process that has read no configuration yet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <fstream>

#include "MachineRoot.h"
#include "MoldedMain.h"
#include "SpawnSelf.h"
#include "com/Module.h"
#include "controllerforms/CfgMissingForm.h"
#include "enginetesting/SimulatedDriver.h"
#include "fs/MachineRoot.h"
#include "interfaces/TarnexController.h"
#include "registry/Key.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vorncore/ProgramDatabase.h"
#include "vornrun/RunEngineHost.h"

namespace vorncap::test {
namespace {

// Checks the start on an incomplete configuration with two tests that run as two processes. The
// first writes a full configuration, removes one value and runs this program again, filtered to
// the second test, so that the start happens where no configuration has been read yet. This
// environment variable carries the report's path to the child; without it the second test skips.
// The child writes what the window shows to that file, and the first test compares the lines once
// the child has ended.
constexpr const char* kReport = "TARNEX_MISSING_REPORT";

TEST_F(InstalledRootTest, AValueMissingAtTheFirstStartShowsTheControllersWindow) {
  // The configuration of a first run, one value of it gone.
  auto configurator = com::createObject<ISpectrometerConfigurator>("TarnexController.SpectrometerConfigurator");
  COM_CHECK(configurator->ReadFromRegistry());
  // The write has to come before the deletion below, or it could put the removed value back.
  COM_CHECK(configurator->WriteToRegistry());
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  configuration.deleteValue("DetectorGateRight");
  const auto signature = fs::programFolder() / "flat.sig";
  {
    // One line for each of the 128 channels. The inner block closes the stream, so the file is
    // complete before the child starts.
    std::ofstream flat(signature);
    for (int channel = 0; channel < 128; ++channel) flat << "1.0\n";
  }
  configuration.writeString("SignatureFilePath", signature.string());
  const std::string report = (fs::programFolder() / "shown.txt").string();
  const pid_t child = spawnSelf("MissingConfigurationChild.StartsTheProgram", kReport, report);
  // Stops here on -1, because waitpid with -1 would wait for any child instead.
  ASSERT_GT(child, 0);
  int status = -1;
  waitpid(child, &status, 0);
  // The raw wait status is 0 only for a normal exit with code 0, so failed expectations and a
  // crash in the child both show here.
  EXPECT_EQ(status, 0) << "the starting program";
  std::ifstream shown(report);
  std::vector<std::string> lines;
  for (std::string line; std::getline(shown, line);) lines.push_back(line);
  // A child that skipped also exits with 0; it leaves no report, and the comparison then fails on
  // an empty list.
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "window Missing Configuration Parameters 510x288", "item gate_right,      DetectorGateRight,      128",
                "item ------------------------------------------", "button &Save List to File", "button OK"}));
}

// The starting program of the test above, in the machine root it inherits: what the window shows.
TEST(MissingConfigurationChild, StartsTheProgram) {
  const char* report = std::getenv(kReport);
  if (!report) GTEST_SKIP() << "runs as the starting program only";
  ui::testing::application();
  static const auto* driver = new controller::SimulatedDriver;
  (void)driver;
  for (const char* library : {SPECTREL_LIBRARY, VIEWER_LIBRARY, SERIALIZE_LIBRARY, CONTROLLER_LIBRARY})
    COM_CHECK(com::registerServerLibrary(library));
  std::ofstream out(report);
  ui::ScriptedDialogs dialogs;
  // Has to be registered before LoadMainWindow, during which the form appears. A failed ASSERT in
  // the handler leaves only the handler; the rest of the test still runs.
  dialogs.expectForm("CfgMissingDlg", [&](ui::ModalDialog& shown) {
    auto* window = dynamic_cast<controller::CfgMissingForm*>(&shown);
    ASSERT_NE(window, nullptr) << "a box instead of the window";
    if (window->isVisible())
      out << "window " << window->windowTitle().toStdString() << " " << window->width() << "x" << window->height()
          << "\n";
    for (int i = 0; i < window->ListBox1->count(); ++i)
      out << "item " << window->ListBox1->item(i)->text().toStdString() << "\n";
    // A button that is hidden or partly outside the window is left out of the report, so the first
    // test misses its line.
    for (const QPushButton* button : {window->SaveToFileButton, window->OKBtn})
      if (button->isVisible() && window->rect().contains(button->geometry()))
        out << "button " << button->text().toStdString() << "\n";
    window->OKBtn->click();
  });
  vornrun::RunEngineHost host;
  EXPECT_NE(LoadMainWindow(host), nullptr);
  EXPECT_EQ(dialogs.pending(), 0u);
  out.close();
  delete ui::forms().find("MoldedMain");
  auto& databases = vorncore::programDatabases();
  // Closed before the assignment below drops the pointer that Close needs.
  if (databases.SecuredWorkspace) databases.SecuredWorkspace->Close();
  databases = {};
}

}  // namespace
}  // namespace vorncap::test
