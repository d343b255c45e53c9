#pragma once
// Joysticks through SDL's joystick subsystem (no video); one per process.
#include <map>
#include <memory>

#include "joystick/Backend.h"

struct _SDL_Joystick;

namespace joystick {

class SdlBackend final : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  std::vector<RawDevice> devices() override;
  std::optional<RawValues> values(const std::string& key) override;
  std::vector<RawChange> takeChanges(const std::string& key) override;

 private:
  struct Stick {
    _SDL_Joystick* joystick;
    RawDevice device;
    std::vector<RawChange> changes;
  };
  // Opens sticks that arrived, closes those that left and sorts SDL's events to their sticks.
  void pump();
  void open(int deviceIndex);

  std::map<int, Stick> sticks_;  // by SDL instance id
};

}  // namespace joystick
