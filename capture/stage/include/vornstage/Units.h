#pragma once
// The display units of the stage: the items of the panel's unit lists, their unit codes, the
// measurement system set on the axes and the decimals shown and compared.
#include <string>

#include "interfaces/TarnexMotorControlLib.h"

namespace vornstage {

struct Unit {
  const char* item;  // as the unit list shows it
  const char* code;  // as tables store it
  TxMotorMeasurementSystem system;
  int decimals;
  bool tilt;  // R shown and typed as a tilt angle
};

// By list item, without case; null for none.
const Unit* xyzUnitOfItem(const std::string& item);
const Unit* rUnitOfItem(const std::string& item);
// By code, without case; null for none.
const Unit* xyzUnitOfCode(const std::string& code);
const Unit* rUnitOfCode(const std::string& code);

}  // namespace vornstage
