/*
 * Reads joysticks through SDL. Each query first calls pump, which takes the waiting joystick
 * events from SDL's queue and files them under the stick's instance id, opening and closing sticks
 * on the way. Callers name a stick by its key instead, which is looked up by walking sticks_.
 * Current values come straight from SDL, while takeChanges hands out the axis and button events
 * gathered since the last call.
 */
#include "joystick/SdlBackend.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "trace/Trace.h"

namespace joystick {

SdlBackend::SdlBackend() {
  // SDL otherwise withholds joystick events while the application has no focused window.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
    throw std::runtime_error(std::string("SDL joystick subsystem: ") + SDL_GetError());
  for (int i = 0; i < SDL_NumJoysticks(); ++i) open(i);
  // The sticks found are open already, so the events announcing them are dropped.
  SDL_FlushEvents(SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED);
}

SdlBackend::~SdlBackend() {
  for (auto& [id, stick] : sticks_) SDL_JoystickClose(stick.joystick);
  SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

void SdlBackend::open(int deviceIndex) {
  // A device index shifts as sticks come and go; the instance id lasts for one connection and is
  // what later events carry.
  SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  if (id < 0 || sticks_.count(id)) return;
  SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
  if (!joystick) {
    trace::printf("SDL cannot open joystick %d: %s", deviceIndex, SDL_GetError());
    return;
  }
  char guid[64];
  SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), guid, sizeof guid);
  const char* name = SDL_JoystickName(joystick);
  // The key is built from GUID and name, not the instance id, so a stick plugged in again can get
  // the same key.
  RawDevice device{std::string(guid) + "/" + (name ? name : ""), name ? name : "", SDL_JoystickNumAxes(joystick),
                   SDL_JoystickNumButtons(joystick), SDL_JoystickNumHats(joystick)};
  // A second stick of the same make gets a key of its own.
  for (int n = 2;
       std::any_of(sticks_.begin(), sticks_.end(), [&](auto& s) { return s.second.device.key == device.key; }); ++n)
    device.key = std::string(guid) + "/" + device.productName + "#" + std::to_string(n);
  sticks_.emplace(id, Stick{joystick, std::move(device), {}});
}

void SdlBackend::pump() {
  SDL_JoystickUpdate();
  SDL_PumpEvents();
  SDL_Event events[64];
  int count;
  // Takes up to 64 events at a time until none are left; events outside the joystick range stay
  // queued for others.
  while ((count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_JOYAXISMOTION, SDL_JOYDEVICEREMOVED)) > 0) {
    for (int i = 0; i < count; ++i) {
      const SDL_Event& e = events[i];
      switch (e.type) {
        // Here which is a device index; in the other events it is an instance id.
        case SDL_JOYDEVICEADDED: open(e.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED:
          if (auto s = sticks_.find(e.jdevice.which); s != sticks_.end()) {
            SDL_JoystickClose(s->second.joystick);
            // Changes not yet taken go with the stick.
            sticks_.erase(s);
          }
          break;
        case SDL_JOYAXISMOTION:
          if (auto s = sticks_.find(e.jaxis.which); s != sticks_.end())
            s->second.changes.push_back({true, e.jaxis.axis, e.jaxis.value});
          break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
          if (auto s = sticks_.find(e.jbutton.which); s != sticks_.end())
            s->second.changes.push_back({false, e.jbutton.button, e.jbutton.state == SDL_PRESSED ? 1 : 0});
          break;
        default: break;
      }
    }
  }
}

std::vector<RawDevice> SdlBackend::devices() {
  pump();
  std::vector<RawDevice> out;
  for (auto& [id, stick] : sticks_)
    if (SDL_JoystickGetAttached(stick.joystick)) out.push_back(stick.device);
  return out;
}

std::optional<RawValues> SdlBackend::values(const std::string& key) {
  pump();
  for (auto& [id, stick] : sticks_) {
    if (stick.device.key != key || !SDL_JoystickGetAttached(stick.joystick)) continue;
    RawValues v;
    for (int i = 0; i < stick.device.axes; ++i) v.axes.push_back(SDL_JoystickGetAxis(stick.joystick, i));
    for (int i = 0; i < stick.device.buttons; ++i) v.buttons.push_back(SDL_JoystickGetButton(stick.joystick, i));
    return v;
  }
  return std::nullopt;
}

std::vector<RawChange> SdlBackend::takeChanges(const std::string& key) {
  pump();
  for (auto& [id, stick] : sticks_)
    if (stick.device.key == key) return std::exchange(stick.changes, {});
  return {};
}

}  // namespace joystick
