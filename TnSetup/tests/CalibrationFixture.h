#pragma once
// A calibration of the setup form on the real controller over the simulated boards looking at a
// sample, with the virtual clock and scripted dialogs: the registry it writes, its log and the
// form at rest afterwards.
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "PanelFixture.h"
#include "com/Module.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"

namespace setup_test {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
constexpr const char* kParametersKey = "SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters";

class CalibrationTest : public PanelTest {
 protected:
  explicit CalibrationTest(const char* sample) : sample_(sample) {}

  void SetUp() override {
    simulation().writeString("Sample", sample_);
    prepare();
    PanelTest::SetUp();
    ASSERT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK);
    panel().setObjValue(setup::CB_XrayOperate, 1);
  }
  // What the instrument is, before it starts.
  virtual void prepare() {}
  // The calibration's Start button and its log on the form.
  virtual QPushButton& startButton() = 0;
  virtual QPlainTextEdit& memo() = 0;

  static registry::Key simulation() { return registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey); }
  static registry::Key configuration() { return registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey); }
  static double stored(const std::string& name) {
    const auto text = configuration().readString(name);
    return text ? std::stod(*text) : std::nan("");
  }

  void start() {
    withClockRunning([&] { startButton().click(); }, 100);
  }
  std::vector<std::string> log() {
    std::vector<std::string> lines;
    for (const QString& line : memo().toPlainText().split('\n')) lines.push_back(line.toStdString());
    return lines;
  }
  std::size_t linesStartingWith(const std::string& start) {
    return std::ranges::count_if(log(), [&](const std::string& line) { return line.starts_with(start); });
  }
  std::string configurationPageValue(const std::string& name) {
    auto& sheet = form_->SheetCfg();
    for (int row = 1; row <= sheet.lastRow(); ++row)
      if (sheet.textRC(row, 1) == name) return sheet.textRC(row, 2);
    return "not shown";
  }
  // Both calibrations' buttons read Start again, the form and the controller are idle.
  void expectIdle(bool aborted) {
    EXPECT_EQ(form_->BtnDACStart().text(), "Start");
    EXPECT_EQ(form_->BtnDtWdStart().text(), "Start");
    EXPECT_EQ(form_->procState, setup::SP_NONE);
    EXPECT_EQ(form_->spState, setup::ST_IDLE);
    EXPECT_EQ(form_->abortFlag, aborted);
    EXPECT_EQ(mode(), AcqModeNone);
    EXPECT_EQ(dialogs.pending(), 0u);
  }

 private:
  const char* sample_;
};

}  // namespace setup_test
