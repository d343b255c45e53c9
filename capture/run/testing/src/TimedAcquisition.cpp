/*
 * Stands in for real acquisitions: acquire sets AcquisitionActive and returns at once, and the
 * timer clears it when the interval is over.
 */
#include "vornruntesting/TimedAcquisition.h"

namespace vornrun::testing {

TimedAcquisition::TimedAcquisition(RunState& state, unsigned milliseconds) : state_(state) {
  done_.setEnabled(false);
  done_.setInterval(milliseconds);
  done_.onTimer = [this] {
    // Stopped at its first tick, so the flag is not cleared again until acquire restarts the
    // timer.
    done_.setEnabled(false);
    state_.AcquisitionActive = false;
  };
}

void TimedAcquisition::acquire(const std::string& funcType, dao::Recordset&, const std::vector<std::string>&,
                               const std::vector<std::string>&) {
  ++acquisitions;
  // An IOcontrol row is counted but starts no accumulation.
  if (funcType == "IOcontrol") return;
  state_.AcquisitionActive = true;
  done_.setEnabled(true);
}

bool TimedAcquisition::positionTable(dao::Recordset&, const std::vector<std::string>&,
                                     const std::vector<std::string>&) {
  return true;
}

}  // namespace vornrun::testing
