#pragma once
// What the run engine asks of the main window that owns it. Members that the window's own port
// (vorncore::MainWindowPort) has too carry the same names and types, so one member serves both.
#include <string>
#include <vector>

#include "com/Variant.h"
#include "vorncore/RunNotices.h"

namespace vornrun {

// Back colours of the motion panel's motors button.
constexpr long kMotorsTurning = 0x0000FFFF;  // yellow
constexpr long kMotorsIdle = 0x0000FF00;     // green

class RunWindowPort {
 public:
  virtual ~RunWindowPort() = default;

  // A panel of the status bar, counted from 1.
  virtual void setStatusText(int panel, const std::string& text) = 0;
  // The state engine: an action and up to four values.
  virtual void stateEngine(const std::string& action, const std::vector<com::Variant>& values = {}) = 0;
  virtual void setToolChecked(const std::string& tool, bool checked) = 0;
  // Rebuilds the project tree.
  virtual void fillList() = 0;
  // Selects "Over Write" (1) or "Append" (0).
  virtual void selectAppendchk(short index) = 0;
  virtual short Appendchk() const = 0;
  // The recipe name box and the operator box.
  virtual std::string Experimentname() const = 0;
  virtual std::string UserTxt() const = 0;
  // The 0-based position of the script grid's current row, and moving the grid to one.
  virtual long gridPosition() const = 0;
  virtual void showGridRow(long position) = 0;
  // Selects the script tab (from 1), which runs its handler.
  virtual void ScriptTab(short tab) = 0;
  // The pause button's pressed state.
  virtual bool PauseBtnValue() const = 0;
  virtual void PauseBtnValue(bool pressed) = 0;
  virtual void ScannedTimer(bool enabled) = 0;
  virtual void UnScannedtimer(bool enabled) = 0;
  // The status display's text, while that window is loaded.
  virtual void BigDisplay(const std::string& text) = 0;

  // The stage's configuration.
  virtual std::string MotionInterfaceType() const = 0;
  virtual bool AxisXInstalled() const = 0;
  virtual bool AxisYInstalled() const = 0;
  virtual bool AxisZInstalled() const = 0;
  virtual bool AxisRInstalled() const = 0;
  virtual bool MotionInstalled() const = 0;
  virtual double RAxisResolution() const = 0;
  virtual void RAxisResolution(double stepsPerRevolution) = 0;
  // Colours the motion panel's motors button while that panel is loaded.
  virtual void motorsButtonColour(long colour) = 0;
  // The notices shown over the window while the run waits or reports.
  virtual vorncore::RunNotices& notices() = 0;
};

}  // namespace vornrun
