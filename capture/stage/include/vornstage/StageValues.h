#pragma once
// Program-wide values of the stage that outlive the motion panel: the tilt geometry and the
// positions last shown, rounded as shown (R as a tilt angle while the panel shows tilt).
#include <string>

namespace vornstage {

struct StageValues {
  std::string TiltCode;
  double CurrentXPos = 0;
  double CurrentYPos = 0;
  double CurrentZPos = 0;
  double CurrentRPos = 0;
};

StageValues& stageValues();

}  // namespace vornstage
