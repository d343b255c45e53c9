#pragma once
// The joystick program's surroundings in one process: the link's state, the simulated motion
// controller at the default address, and a scripted joystick "ch" with four axes and buttons.
#include <memory>
#include <string>
#include <vector>

#include "motorlink/CompumotorUtil.h"
#include "joystick/ScriptedBackend.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"

namespace helmrig::testing {

class SimulatedStage {
 public:
  explicit SimulatedStage(int axes = 4) { backend.plug({"ch", "CH Test Stick", axes, 4, 0}); }

  // The velocity commands the controller received since the last call.
  std::vector<std::string> velocityCommands() {
    return newLines([](const std::string& l) { return l.find("GO") != l.npos; });
  }
  // The stop commands ("!1K") the controller received since the last call.
  std::vector<std::string> stops() {
    return newLines([](const std::string& l) { return l.size() == 3 && l[2] == 'K'; });
  }
  // Moves the four axes to new deflections, a different set each call.
  void deflectAll() {
    for (int axis = 0; axis < 4; ++axis) backend.setAxis("ch", axis, (deflection_ += 997) % 32767);
  }

  LinkProcess process;
  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  joystick::ScriptedBackend backend;

 private:
  template <class Wanted>
  std::vector<std::string> newLines(Wanted wanted) {
    std::vector<std::string> out;
    const auto log = sim->logs().front();
    for (std::size_t i = seen_; i < log.size(); ++i)
      if (wanted(log[i])) out.push_back(log[i]);
    seen_ = log.size();
    return out;
  }

  std::size_t seen_ = 0;
  int deflection_ = 0;
};

}  // namespace helmrig::testing
