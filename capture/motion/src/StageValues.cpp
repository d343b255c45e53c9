/*
 * Builds the one StageValues object on first call; later calls share it.
 */
#include "vornmotion/StageValues.h"

namespace vornmotion {

StageValues& stageValues() {
  static StageValues values;
  return values;
}

}  // namespace vornmotion
