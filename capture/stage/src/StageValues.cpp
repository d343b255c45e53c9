/*
 * Keeps one StageValues, built on first use and shared by reference.
 */
#include "vornstage/StageValues.h"

namespace vornstage {

StageValues& stageValues() {
  static StageValues values;
  return values;
}

}  // namespace vornstage
