#pragma once
// The motion panel offscreen on the motor control server over a simulated 6K4, on the virtual
// clock, with scripted boxes, the program's position-table window over a project database made
// from the delivered template, and the motor set-up dialog. The server's engine is one
// per process and the program's motor control is kept for the process, so the clock, the
// simulated controller and the registration serve every test of the program; each test loads
// the panel afresh with X, Y and R installed on "6K4" and unloads it at its end.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/Module.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "kernel/QtMessagePump.h"
#include "kernel/VirtualClock.h"
#include "kernel/Window.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "motorlink/CompumotorUtil.h"
#include "testing/TempMachineRoot.h"
#include "ui/Forms.h"
#include "dialogstesting/ScriptedDialogs.h"
#include "uitesting/UiTest.h"
#include "vorncore/SchemaUpgrade.h"
#include "vorncore/SharedModules.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vorndialogs/frmSetUpMotors.h"
#include "vornmotion/MotionForms.h"
#include "vornmotion/TblPosM.h"
#include "vornmotion/frmMotion.h"
#include "vornstage/PositionTables.h"
#include "vornstage/StageValues.h"

namespace vornmotion::test {

// What lives as long as the program: made by the first test, never ended before the exit, so
// that the engine's threads always find their clock and controller. The machine root is not its own.
struct Stage {
  explicit Stage(const ::testing::TempMachineRoot& machineRoot) : root(machineRoot) {
    ui::testing::application();
    EXPECT_EQ(com::registerServerLibrary(MOTOR_CONTROL_LIBRARY), S_OK);
  }
  const ::testing::TempMachineRoot& root;
  kernel::VirtualClock clock{1000};
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  kernel::QtMessagePump pump;
};

inline Stage& stage() {
  // Made before the motor control the program keeps, so it goes at the exit after that has ended.
  static const ::testing::TempMachineRoot root;
  static Stage* shared = new Stage(root);
  return *shared;
}

class MotionPanelTest : public ::testing::Test {
 protected:
  MotionPanelTest() : sim(*stage().sim), clock(stage().clock) {
    window.answers["MotionInterfaceType"] = com::Variant("6K4");
    window.answers["AxisXInstalled"] = com::Variant(true);
    window.answers["AxisYInstalled"] = com::Variant(true);
    window.answers["AxisZInstalled"] = com::Variant(false);
    window.answers["AxisRInstalled"] = com::Variant(true);
    ui::forms().define("frmSetUpMotors", [] {
      return new vorndialogs::frmSetUpMotors({"6K4", {true, true, false, true}});
    });
    defineMotionForms(window);
    definePositionTableForm(window, [this] { return projectDb(); });
    vornstage::stageValues() = {};
  }

  // Closes the position table without the recipe question.
  ~MotionPanelTest() override {
    if (auto* open = dynamic_cast<TblPosM*>(ui::forms().find("TblPosM"))) {
      for (long row = 1; row <= open->vaPosTab.MaxRows(); ++row) {
        open->vaPosTab.Col(2);
        open->vaPosTab.Row(row);
        open->vaPosTab.Text("Steel:Depth");
      }
    }
    for (const char* form : {"TblPosM", "frmTiltSetup", "frmMotorLimit", "frmWaitRes", "frmMotion"})
      ui::forms().unload(form);
    for (int axis = 0; axis < 4; ++axis) sim.setTravelLimits(axis, -2000000000, 2000000000);
    whilePassing(1000, [] { vorncore::GetMotorControl()->StopAllMotors(); });
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Loads the panel, the stage homed at the positions it has.
  frmMotion& load() {
    panel = dynamic_cast<frmMotion*>(&ui::forms().load("frmMotion"));
    settle(100);
    if (ui::forms().isLoaded("frmMotion")) {
      panel->sethomeXYZ();
      panel->setHomeR();
    }
    return *panel;
  }

  // Time passes in steps of 50 ms, the window thread handling its messages after each.
  void settle(std::uint64_t milliseconds) {
    for (std::uint64_t passed = 0; passed < milliseconds; passed += 50) {
      clock.advance(50);
      pumpMessages();
    }
    pumpMessages();
  }
  // Runs `action` on this thread while another moves the clock by `milliseconds`: the motor
  // control waits on the clock inside some calls.
  void whilePassing(std::uint64_t milliseconds, const std::function<void()>& action) {
    ui::testing::advanceWhileRunning(clock, milliseconds, action, 50);
    pumpMessages();
  }
  static void pumpMessages() {
    MSG message;
    while (PeekMessage(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&message);
    QApplication::processEvents();
  }

  // A copy of the delivered template with the "Default" table of one row at 0, made at first use.
  std::shared_ptr<dao::Database> projectDb() {
    if (db) return db;
    static int made = 0;
    const auto path = stage().root.path() / ("project" + std::to_string(++made) + ".mdb");
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
    db = dao::DBEngine::instance().OpenDatabase(path.string());
    vorncore::UpgradePositionTables(*db);
    vornstage::PositionTables(db).add("Default", 0, 0, 0, 0);
    return db;
  }
  TblPosM& openTable() {
    table = dynamic_cast<TblPosM*>(&ui::forms().load("TblPosM"));
    return *table;
  }
  std::vector<vornstage::PositionRow> rows() { return vornstage::PositionTables(db).rows(table->tableName()); }
  long activeRow() const { return table->vaPosTab.ActiveRow(); }

  // Types the boxes and clicks Goto.
  void gotoTyped(const char* x, const char* y, const char* r) {
    panel->txtXPos->setText(x);
    panel->txtYPos->setText(y);
    panel->txtRPos->setText(r);
    panel->cmdGotoPos->click();
  }
  // Chooses a unit of a list as the operator does.
  static void choose(QComboBox* list, const char* item) {
    list->setCurrentIndex(list->findText(item));
    emit list->activated(list->currentIndex());
  }

  std::string label(QLabel* shown) const { return shown->text().toStdString(); }

  motion::Sim6K4& sim;
  kernel::VirtualClock& clock;
  ui::ScriptedDialogs script;
  vorncore::testing::RecordingMainWindow window;
  frmMotion* panel = nullptr;
  std::shared_ptr<dao::Database> db;
  TblPosM* table = nullptr;
};

}  // namespace vornmotion::test
