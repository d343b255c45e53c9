// Helmrig: drives the sample stage from a CH joystick. Until it has a window it runs without
// one: what the window would show becomes trace lines, boxes go to stderr, a close query
// answers Close, and SIGINT or SIGTERM end it as the end of the session does.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

#include "JoystickWindow.h"
#include "joystick/ScriptedBackend.h"
#include "joystick/SdlBackend.h"
#include "kernel/Synch.h"
#include "trace/Trace.h"

namespace {

constexpr const char* kInstanceMutex = "{1F85FB16-2FC2-4FDB-AF88-46F6BDE67FBE}";
constexpr DWORD kLoopPeriod = 10;

std::atomic<bool> sessionEnding{false};

class TraceView final : public JoystickView {
 public:
  void setCaption(const std::string& caption) override { trace::printf("Helmrig: %s", caption.c_str()); }
  void setAxisBarRange(int, LONG, LONG) override {}
  void setAxisBar(int axis, LONG position) override {
    if (positions_[axis] != position) trace::printf("Helmrig: axis %d at %d", axis, static_cast<int>(position));
    positions_[axis] = position;
  }
  void setAxisLabel(int, const std::string&) override {}
  void setVelocityLabel(int, const std::string&) override {}
  void setButtonLabel(int, const std::string&) override {}
  void setButtonLamp(int button, bool pressed) override {
    trace::printf("Helmrig: button %d %s", button, pressed ? "pressed" : "released");
  }
  void setBusyLamp(bool) override {}
  void setModeChecked(int mode) override { trace::printf("Helmrig: mapping mode %d", mode); }
  void setEnableCaption(const std::string&) override {}
  void setTrayImage(int image) override {
    if (image != image_) trace::printf("Helmrig: joystick state %d", image);
    image_ = image;
  }
  void setStatusText(const std::string&) override {}
  void showApplication(bool) override {}
  bool showMotorVelocities() const override { return false; }

 private:
  LONG positions_[TJoystick::kMaxAxes] = {-1, -1, -1, -1};
  int image_ = -1;
};

class StderrPrompts final : public HelmrigPrompts {
 public:
  void error(const std::string& message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
  CloseAnswer askClose() override { return CloseAnswer::Close; }
  void setup(TVelModeMapper&) override {}
};

std::unique_ptr<joystick::Backend> makeBackend() {
  const char* script = std::getenv("TARNEX_JOYSTICK_SCRIPT");
  if (!script) return std::make_unique<joystick::SdlBackend>();
  std::ifstream file(script);
  if (!file) throw std::runtime_error(std::string("Cannot read the joystick script ") + script);
  std::stringstream text;
  text << file.rdbuf();
  auto backend = std::make_unique<joystick::ScriptedBackend>();
  backend->play(joystick::parseJoystickScript(text.str()));
  return backend;
}

std::string fileNameOf(const char* path) {
  std::string name = path ? path : "Helmrig";
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int main(int, char** argv) {
  StderrPrompts prompts;
  HANDLE instance = CreateMutex(nullptr, FALSE, kInstanceMutex);
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    prompts.error("Error: " + fileNameOf(argv[0]) + " already running");
    CloseHandle(instance);
    return 1;
  }
  std::signal(SIGINT, [](int) { sessionEnding = true; });
  std::signal(SIGTERM, [](int) { sessionEnding = true; });
  int result = 0;
  try {
    auto backend = makeBackend();
    TraceView view;
    TJoystick window(view, prompts, *backend);
    window.FormCreate();
    for (;;) {
      Sleep(kLoopPeriod);
      if (sessionEnding) {
        window.QueryEndSession();
        if (window.FormCloseQuery()) break;
      }
      window.Timer1Timer();
    }
  } catch (const std::exception& e) {
    prompts.error(e.what());
    result = 1;
  }
  CloseHandle(instance);
  return result;
}
