#pragma once
// A fake of the window the run engine drives: it records the calls as lines ("stateEngine
// ScanComplete", "status 1 Idle") and answers from its fields.
#include <map>
#include <string>
#include <vector>

#include "vorndialogs/RunNoticeForms.h"
#include "vornrun/RunWindowPort.h"

namespace vornrun::testing {

class RecordingRunWindow : public RunWindowPort {
 public:
  void setStatusText(int panel, const std::string& text) override;
  void stateEngine(const std::string& action, const std::vector<com::Variant>& values = {}) override;
  void setToolChecked(const std::string& tool, bool checked) override;
  void fillList() override;
  void selectAppendchk(short index) override;
  short Appendchk() const override { return appendchk; }
  std::string Experimentname() const override { return experimentname; }
  std::string UserTxt() const override { return userTxt; }
  long gridPosition() const override { return gridRow; }
  void showGridRow(long position) override;
  void ScriptTab(short tab) override;
  bool PauseBtnValue() const override { return pauseBtn; }
  void PauseBtnValue(bool pressed) override;
  void ScannedTimer(bool enabled) override;
  void UnScannedtimer(bool enabled) override;
  void BigDisplay(const std::string& text) override { bigDisplay = text; }
  std::string MotionInterfaceType() const override { return motionInterfaceType; }
  bool AxisXInstalled() const override { return axisXInstalled; }
  bool AxisYInstalled() const override { return axisYInstalled; }
  bool AxisZInstalled() const override { return axisZInstalled; }
  bool AxisRInstalled() const override { return axisRInstalled; }
  bool MotionInstalled() const override { return motionInstalled; }
  double RAxisResolution() const override { return rAxisResolution; }
  void RAxisResolution(double stepsPerRevolution) override { rAxisResolution = stepsPerRevolution; }
  void motorsButtonColour(long colour) override;
  // The program's own notice forms.
  vorncore::RunNotices& notices() override { return noticeForms; }

  // The calls in order, and how often a line was recorded.
  std::vector<std::string> calls;
  int count(const std::string& call) const;
  // The status bar's panels as last set.
  std::map<int, std::string> status;
  std::string bigDisplay;

  short appendchk = 1;
  std::string experimentname, userTxt = "operator";
  long gridRow = 0;
  bool pauseBtn = false;
  std::string motionInterfaceType = "6K4";
  bool axisXInstalled = true, axisYInstalled = true, axisZInstalled = true, axisRInstalled = true;
  bool motionInstalled = true;
  double rAxisResolution = 0;
  vorndialogs::RunNoticeForms noticeForms;
};

}  // namespace vornrun::testing
