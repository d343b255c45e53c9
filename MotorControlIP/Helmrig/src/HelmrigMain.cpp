// Helmrig: drives the sample stage from a CH joystick. It lives behind an icon in the notification
// area; the end of the desktop session, SIGINT and SIGTERM end it without asking.
#include <QApplication>
#include <atomic>
#include <csignal>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "helmrigwindow/FormPrompts.h"
#include "helmrigwindow/JoystickForm.h"
#include "joystick/ScriptedBackend.h"
#include "joystick/SdlBackend.h"
#include "kernel/Synch.h"
#include "ui/HeadlessDialogs.h"
#include "ui/QtDialogs.h"
#include "ui/Timer.h"

namespace {

constexpr const char* kInstanceMutex = "{1F85FB16-2FC2-4FDB-AF88-46F6BDE67FBE}";

// Set from a signal handler, where Qt calls are not allowed; the timer in main acts on it.
std::atomic<bool> sessionEnding{false};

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

// "/opt/bin/helmrig" gives "helmrig", and a missing path gives "Helmrig".
std::string fileNameOf(const char* path) {
  std::string name = path ? path : "Helmrig";
  auto slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Hiding the window would otherwise let Qt end the program; the form's closed signal does that
  // instead.
  app.setQuitOnLastWindowClosed(false);
  // Without a screen nobody answers: boxes then take their default answers.
  std::optional<ui::QtDialogs> dialogs;
  if (QGuiApplication::platformName() != "offscreen") dialogs.emplace();
  helmrig::FormPrompts prompts(nullptr);

  HANDLE instance = CreateMutex(nullptr, FALSE, kInstanceMutex);
  // CreateMutex succeeds for an existing name too, so only the last error tells the cases apart,
  // and it must be read before another call replaces it. The handle stays open until main ends,
  // because the name lives as long as a handle to it.
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    prompts.error("Error: " + fileNameOf(argv[0]) + " already running");
    CloseHandle(instance);
    return 1;
  }
  std::signal(SIGINT, [](int) { sessionEnding = true; });
  std::signal(SIGTERM, [](int) { sessionEnding = true; });
  int result = 0;
  try {
    // Declared before the form so that it is destroyed after it.
    auto backend = makeBackend();
    helmrig::JoystickForm form(*backend);
    QObject::connect(&form, &helmrig::JoystickForm::closed, &app, &QApplication::quit);
    ui::Timer signalPoll;
    signalPoll.setInterval(helmrig::JoystickForm::kLoopPeriod);
    signalPoll.onTimer = [&form] {
      // Reading and clearing in one step ends the session once per request and loses no signal
      // arriving in between.
      if (sessionEnding.exchange(false)) form.endSession();
    };
    form.start();
    result = app.exec();
  } catch (const std::exception& e) {
    prompts.error(e.what());
    result = 1;
  }
  CloseHandle(instance);
  return result;
}
