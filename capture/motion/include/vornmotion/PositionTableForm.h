#pragma once
// What the motion panel and the tilt set-up ask of the position-table window "TblPosM": the
// end of a table move, the joystick's capture and step buttons, its step-mode label, the
// conversion of the shown table to other units, and its R column for the tilt re-mapping.
#include <string>

class QLabel;

namespace vornmotion {

class PositionTableForm {
 public:
  virtual ~PositionTableForm() = default;

  // The panel's move of `row` ended.
  virtual void EndMotionCleanup(long row) = 0;
  // Joystick button 1: the present position, as the panel shows it.
  virtual void ProcessPositionInfo(double x, double y, double z, double r) = 0;
  // Joystick buttons 2 (up, the previous row) and 3 (the next row).
  virtual void StepPosUpDown(bool up) = 0;
  virtual QLabel& lblStepMode() = 0;

  virtual void ConvertXYZMS(const std::string& oldCode, const std::string& newCode) = 0;
  virtual void ConvertRMS(const std::string& oldCode, const std::string& newCode) = 0;

  // The shown table: its header's R unit and its rows' R values (motor steps in a tilt table),
  // rows from 1.
  virtual void setHeaderRMS(const std::string& code) = 0;
  virtual long positionRowCount() = 0;
  virtual std::string positionR(long row) = 0;
  virtual void setPositionR(long row, double steps) = 0;
};

// The loaded position-table window, or null.
PositionTableForm* loadedPositionTable();

}  // namespace vornmotion
