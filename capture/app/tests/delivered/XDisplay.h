#pragma once
// A virtual X display (Xvfb) of the test's own, and an operator's mouse and keys on it through
// the X test extension, as a person at the screen gives them.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace vorncap::test {

class XDisplay {
 public:
  // Starts the server with one 1280 × 1024 screen; `folder` receives its display number file.
  explicit XDisplay(const std::filesystem::path& folder);
  ~XDisplay();
  XDisplay(const XDisplay&) = delete;
  XDisplay& operator=(const XDisplay&) = delete;

  // ":n", or empty when the server did not start.
  const std::string& name() const { return name_; }
  // Whether a program's top-level window is on the screen, waiting for it while `meanwhile` holds.
  bool waitForWindow(const std::function<bool()>& meanwhile) const;
  void click(int x, int y) const;
  // Presses and releases the key of an X key name ("End", "a", "space"), shifted when asked.
  void key(const std::string& keysym, bool shifted = false) const;
  // Types letters, digits and blanks.
  void type(const std::string& text) const;

 private:
  struct Library;
  pid_t server_ = -1;
  std::string name_;
  void* display_ = nullptr;
  Library* x_ = nullptr;
};

}  // namespace vorncap::test
