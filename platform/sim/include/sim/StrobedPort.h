#pragma once
// The data and control ports of one interface board. The board takes the word on
// its data port when bit 4 of the control byte leaves its idle value (the write
// strobe); bit 0 leaving its idle value asks it for the next word (the read strobe).
#include "base/WinTypes.h"

namespace sim {

class StrobedPort {
 public:
  enum class Strobe { None, Write, Read };

  explicit StrobedPort(BYTE idleControl) : idle_(idleControl), control_(idleControl) {}

  void writeData(WORD word) { data_ = word; }
  WORD data() const { return data_; }
  BYTE control() const { return control_; }
  // The strobe that this control byte gives, if any.
  Strobe writeControl(BYTE control);

 private:
  bool leavesIdle(BYTE control, BYTE bit) const {
    return (control & bit) != (idle_ & bit) && (control_ & bit) == (idle_ & bit);
  }

  const BYTE idle_;
  BYTE control_;
  WORD data_ = 0;
};

inline StrobedPort::Strobe StrobedPort::writeControl(BYTE control) {
  Strobe strobe = leavesIdle(control, 0x10) ? Strobe::Write : leavesIdle(control, 0x01) ? Strobe::Read : Strobe::None;
  control_ = control;
  return strobe;
}

}  // namespace sim
