#pragma once
// Stand-ins of the windows the motion panel works with. The position table writes down each
// call of the panel as a line ("EndMotionCleanup 2", "ProcessPositionInfo 1 0 0 65",
// "StepPosUpDown up") and keeps an R column in motor steps for the tilt re-mapping.
#include <QLabel>
#include <QPushButton>
#include <string>
#include <vector>

#include "ui/Form.h"
#include "ui/Forms.h"
#include "vb/Conversions.h"
#include "vornmotion/MotionForms.h"
#include "vornmotion/PositionTableForm.h"
#include "vornmotion/frmMotion.h"

namespace vornmotion::testing {

class StandInPositionTable final : public ui::Form, public PositionTableForm {
 public:
  StandInPositionTable() : ui::Form("TblPosM") {
    setWindowTitle("Position Table - Multi Recipe");
    step_ = new QLabel("Joystk step enabled", this);
    step_->setObjectName("lblStepMode");
    step_->setGeometry(8, 8, 160, 20);
  }

  // The table's moves and its Get Position button go through the panel.
  std::string gotoRow(long row, const std::string& x, const std::string& y, const std::string& z,
                      const std::string& r) {
    return motionPanel().GotoPosition(x, y, z, r, true, row);
  }
  void getPosition() { motionPanel().cmdGotoPos_Click(); }

  void EndMotionCleanup(long row) override { calls.push_back("EndMotionCleanup " + std::to_string(row)); }
  void ProcessPositionInfo(double x, double y, double z, double r) override {
    calls.push_back("ProcessPositionInfo " + vb::CStr(x) + " " + vb::CStr(y) + " " + vb::CStr(z) + " " + vb::CStr(r));
  }
  void StepPosUpDown(bool up) override { calls.push_back(std::string("StepPosUpDown ") + (up ? "up" : "down")); }
  QLabel& lblStepMode() override { return *step_; }
  void ConvertXYZMS(const std::string& oldCode, const std::string& newCode) override {
    calls.push_back("ConvertXYZMS " + oldCode + " " + newCode);
  }
  void ConvertRMS(const std::string& oldCode, const std::string& newCode) override {
    calls.push_back("ConvertRMS " + oldCode + " " + newCode);
  }
  void setHeaderRMS(const std::string& code) override { headerRMS = code; }
  long positionRowCount() override { return static_cast<long>(r.size()); }
  std::string positionR(long row) override { return r.at(static_cast<std::size_t>(row - 1)); }
  void setPositionR(long row, double steps) override { r.at(static_cast<std::size_t>(row - 1)) = vb::CStr(steps); }

  std::vector<std::string> calls;
  std::vector<std::string> r;  // from row 1
  std::string headerRMS;

 private:
  QLabel* step_;
};

inline void defineStandInForms() {
  ui::forms().define("TblPosM", [] { return new StandInPositionTable; });
  ui::forms().define("frmSetUpMotors", [] { return new ui::Form("frmSetUpMotors"); });
}

}  // namespace vornmotion::testing
