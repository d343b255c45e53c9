/*
 * Simulates joysticks in memory, moved either by direct calls or by a parsed text script timed on
 * the kernel clock. Both routes end in change, which updates a stick's current values and appends
 * to its list of pending changes, under one lock. No thread or timer plays the script: values and
 * takeChanges first apply the steps that have come due, so it advances when a reader asks. An
 * unplugged stick stays in the list, marked as detached.
 */
#include "joystick/ScriptedBackend.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "kernel/Clock.h"

namespace joystick {
namespace {

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <class T>
bool number(std::string_view text, T& value) {
  // from_chars stops at the first character it can't use, so the end check refuses "12x"; a value
  // too large for T comes back as an error.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::vector<ScriptStep> parseJoystickScript(std::string_view text) {
  std::vector<ScriptStep> steps;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline: then all that is left is consumed and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    auto w = words(line);
    if (w.empty() || w[0].front() == '#') continue;
    ScriptStep step{};
    // The word count is tested first because the later terms index up to w[3].
    bool valid = w.size() == 4 && number(w[0], step.atMs) && (w[1] == "axis" || w[1] == "button") &&
                 number(w[2], step.index) && number(w[3], step.value) && step.index >= 0;
    if (valid) {
      step.isAxis = w[1] == "axis";
      valid = step.isAxis ? step.value >= -32768 && step.value <= 32767 : step.value == 0 || step.value == 1;
    }
    // Equal times pass and keep their order; an earlier time is refused because playDueSteps stops
    // at the first step not yet due.
    if (!valid || (!steps.empty() && step.atMs < steps.back().atMs))
      throw std::runtime_error("joystick script line " + std::to_string(lineNumber) + ": " + std::string(line));
    steps.push_back(step);
  }
  return steps;
}

RawDevice ScriptedBackend::scriptedJoystick() { return {kScriptedKey, "CH Scripted Joystick", 4, 4, 0}; }

ScriptedBackend::Stick* ScriptedBackend::find(const std::string& key) {
  auto found = std::find_if(sticks_.begin(), sticks_.end(), [&](const Stick& s) { return s.device.key == key; });
  return found == sticks_.end() ? nullptr : &*found;
}

void ScriptedBackend::plug(const RawDevice& device) {
  std::lock_guard guard(lock_);
  // A known key is only attached again: it keeps its last values and the description from its
  // first plug.
  if (Stick* stick = find(device.key)) {
    stick->attached = true;
    return;
  }
  Stick stick{device, {std::vector<int>(device.axes, 0), std::vector<int>(device.buttons, 0)}, {}};
  sticks_.push_back(std::move(stick));
}

void ScriptedBackend::unplug(const std::string& key) {
  std::lock_guard guard(lock_);
  if (Stick* stick = find(key)) {
    stick->attached = false;
    stick->changes.clear();
  }
}

// Takes no lock itself; the callers hold lock_. A detached stick or an index out of range is
// ignored, so a script step for axis 9 of a 4-axis stick has no effect.
void ScriptedBackend::change(const std::string& key, bool isAxis, int index, int value) {
  Stick* stick = find(key);
  if (!stick || !stick->attached) return;
  auto& slots = isAxis ? stick->values.axes : stick->values.buttons;
  if (index < 0 || index >= static_cast<int>(slots.size())) return;
  slots[index] = value;
  stick->changes.push_back({isAxis, index, value});
}

void ScriptedBackend::setAxis(const std::string& key, int axis, int value) {
  std::lock_guard guard(lock_);
  change(key, true, axis, std::clamp(value, -32768, 32767));
}

void ScriptedBackend::setButton(const std::string& key, int button, bool pressed) {
  std::lock_guard guard(lock_);
  change(key, false, button, pressed ? 1 : 0);
}

void ScriptedBackend::play(std::vector<ScriptStep> steps) {
  // plug takes lock_ itself, so it is called before the guard below; with a plain mutex, nesting
  // the two would deadlock.
  plug(scriptedJoystick());
  std::lock_guard guard(lock_);
  script_ = std::move(steps);
  nextStep_ = 0;
  scriptStart_ = kernel::clock().now();
}

// With steps at 100 and 150 ms, a read at 120 plays the first and leaves nextStep_ at 1.
void ScriptedBackend::playDueSteps() {
  const std::uint64_t elapsed = kernel::clock().now() - scriptStart_;
  for (; nextStep_ < script_.size() && script_[nextStep_].atMs <= elapsed; ++nextStep_) {
    const ScriptStep& step = script_[nextStep_];
    change(kScriptedKey, step.isAxis, step.index, step.value);
  }
}

std::vector<RawDevice> ScriptedBackend::devices() {
  std::lock_guard guard(lock_);
  std::vector<RawDevice> out;
  for (const Stick& s : sticks_)
    if (s.attached) out.push_back(s.device);
  return out;
}

std::optional<RawValues> ScriptedBackend::values(const std::string& key) {
  std::lock_guard guard(lock_);
  playDueSteps();
  Stick* stick = find(key);
  if (!stick || !stick->attached) return std::nullopt;
  return stick->values;
}

std::vector<RawChange> ScriptedBackend::takeChanges(const std::string& key) {
  std::lock_guard guard(lock_);
  playDueSteps();
  Stick* stick = find(key);
  if (!stick) return {};
  return std::exchange(stick->changes, {});
}

}  // namespace joystick
