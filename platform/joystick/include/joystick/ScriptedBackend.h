#pragma once
// Joysticks moved by hand in tests, or by a script of timed deflections and presses on the
// kernel clock (the file that TARNEX_JOYSTICK_SCRIPT names), so that programs run without one.
#include <cstdint>
#include <mutex>
#include <string_view>

#include "joystick/Backend.h"

namespace joystick {

struct ScriptStep {
  std::uint64_t atMs;  // after the script starts
  bool isAxis;
  int index;
  int value;  // axis -32768..32767, button 0 or 1
};

// Lines "<ms> axis <n> <value>" and "<ms> button <n> <0|1>", times not decreasing; blank lines
// and lines starting with '#' are skipped. Throws std::runtime_error naming the bad line.
std::vector<ScriptStep> parseJoystickScript(std::string_view text);

class ScriptedBackend final : public Backend {
 public:
  // Product name, axes and buttons of the scripted joystick of the program.
  static constexpr char kScriptedKey[] = "scripted";
  static RawDevice scriptedJoystick();

  // Attaches a joystick (again, when its key was unplugged); values start centred and released.
  void plug(const RawDevice& device);
  void unplug(const std::string& key);
  void setAxis(const std::string& key, int axis, int value);
  void setButton(const std::string& key, int button, bool pressed);
  // Plays the steps on the scripted joystick from now on the kernel clock.
  void play(std::vector<ScriptStep> steps);

  std::vector<RawDevice> devices() override;
  std::optional<RawValues> values(const std::string& key) override;
  std::vector<RawChange> takeChanges(const std::string& key) override;

 private:
  struct Stick {
    RawDevice device;
    RawValues values;
    std::vector<RawChange> changes;
    bool attached = true;
  };
  Stick* find(const std::string& key);
  void change(const std::string& key, bool isAxis, int index, int value);
  void playDueSteps();

  std::mutex lock_;
  std::vector<Stick> sticks_;
  std::vector<ScriptStep> script_;
  std::size_t nextStep_ = 0;
  std::uint64_t scriptStart_ = 0;
};

}  // namespace joystick
