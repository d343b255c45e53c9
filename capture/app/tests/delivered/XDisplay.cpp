/*
 * Runs an Xvfb server as a child process, connects to it as a client and feeds it mouse and key
 * events through XTest. The constructor looks up the library functions, spawns the server, polls a
 * file for its display number and opens the connection; a failure at any of these leaves the name
 * empty. The connection is then null too, and click, key and type use it unchecked, so callers
 * test name() first.
 */
#include "XDisplay.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

extern char** environ;

namespace vorncap::test {

// The few Xlib and XTest entry points the operator needs, from the installed libraries.
struct XDisplay::Library {
  using Window = unsigned long;
  // The handles stand before the function pointers because members are initialised in declaration
  // order and find reads them.
  void* x11 = dlopen("libX11.so.6", RTLD_NOW);
  void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
  template <class F>
  F find(void* library, const char* name) {
    // A library that did not load makes its functions null, which complete() reports, so the
    // constructor stops before calling one.
    return library ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  }
  void* (*openDisplay)(const char*) = find<void* (*)(const char*)>(x11, "XOpenDisplay");
  int (*closeDisplay)(void*) = find<int (*)(void*)>(x11, "XCloseDisplay");
  int (*flush)(void*) = find<int (*)(void*)>(x11, "XFlush");
  Window (*rootWindow)(void*) = find<Window (*)(void*)>(x11, "XDefaultRootWindow");
  int (*queryTree)(void*, Window, Window*, Window*, Window**,
                   unsigned*) = find<int (*)(void*, Window, Window*, Window*, Window**, unsigned*)>(x11, "XQueryTree");
  int (*free)(void*) = find<int (*)(void*)>(x11, "XFree");
  unsigned long (*stringToKeysym)(const char*) = find<unsigned long (*)(const char*)>(x11, "XStringToKeysym");
  unsigned char (*keysymToKeycode)(void*,
                                   unsigned long) = find<unsigned char (*)(void*, unsigned long)>(x11,
                                                                                                  "XKeysymToKeycode");
  int (*fakeMotion)(void*, int, int, int,
                    unsigned long) = find<int (*)(void*, int, int, int, unsigned long)>(xtst, "XTestFakeMotionEvent");
  int (*fakeButton)(void*, unsigned, int,
                    unsigned long) = find<int (*)(void*, unsigned, int, unsigned long)>(xtst, "XTestFakeButtonEvent");
  int (*fakeKey)(void*, unsigned, int,
                 unsigned long) = find<int (*)(void*, unsigned, int, unsigned long)>(xtst, "XTestFakeKeyEvent");
  bool complete() const {
    return openDisplay && closeDisplay && flush && rootWindow && queryTree && free && stringToKeysym &&
           keysymToKeycode && fakeMotion && fakeButton && fakeKey;
  }
};

namespace {

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

XDisplay::XDisplay(const std::filesystem::path& folder) : x_(new Library) {
  if (!x_->complete()) return;
  // The server writes its display number to descriptor 3 once it accepts clients.
  const auto numberFile = folder / "display";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child opens the file as its descriptor 3; truncating it drops a number left there by an
  // earlier server.
  posix_spawn_file_actions_addopen(&actions, 3, numberFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char program[] = "Xvfb";
  char displayFd[] = "-displayfd", three[] = "3", noTcp[] = "-nolisten", tcp[] = "tcp", screen[] = "-screen",
       zero[] = "0", size[] = "1280x1024x24";
  char* arguments[] = {program, displayFd, three, noTcp, tcp, screen, zero, size, nullptr};
  const int failed = posix_spawnp(&server_, program, &actions, nullptr, arguments, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed) {
    // The destructor signals only a positive pid, so a failed spawn must leave -1 here.
    server_ = -1;
    return;
  }
  // Up to 100 rounds of 100 ms, about 10 s. Until the server writes, the file is missing or empty,
  // no number is read and the next round opens it afresh; a 99 gives ":99".
  for (int waited = 0; waited < 100 && name_.empty(); ++waited) {
    pause(100);
    std::FILE* file = std::fopen(numberFile.c_str(), "r");
    int number = -1;
    if (file && std::fscanf(file, "%d", &number) == 1) name_ = ":" + std::to_string(number);
    if (file) std::fclose(file);
  }
  if (!name_.empty()) display_ = x_->openDisplay(name_.c_str());
  // A server that runs but refuses the connection also counts as not started; the destructor still
  // ends it.
  if (!display_) name_.clear();
}

XDisplay::~XDisplay() {
  // The connection closes first, since Xlib by default exits the whole process when its server
  // goes away. The wait then reaps the child.
  if (display_) x_->closeDisplay(display_);
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  delete x_;
}

bool XDisplay::waitForWindow(const std::function<bool()>& meanwhile) const {
  while (display_ && meanwhile()) {
    Library::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    // The root's children are the top-level windows, so a count above zero means a program has
    // shown or at least created one.
    x_->queryTree(display_, x_->rootWindow(display_), &root, &parent, &children, &count);
    if (children) x_->free(children);
    if (count > 0) return true;
    pause(100);
  }
  return false;
}

void XDisplay::click(int x, int y) const {
  x_->fakeMotion(display_, -1, x, y, 0);
  // Xlib buffers requests; without the flush the pause would pass before the server saw the
  // motion.
  x_->flush(display_);
  pause(200);
  for (int press : {1, 0}) {
    x_->fakeButton(display_, 1, press, 0);
    x_->flush(display_);
    pause(50);
  }
  pause(300);
}

void XDisplay::key(const std::string& keysym, bool shifted) const {
  const unsigned code = x_->keysymToKeycode(display_, x_->stringToKeysym(keysym.c_str()));
  const unsigned shift = x_->keysymToKeycode(display_, x_->stringToKeysym("Shift_L"));
  // Shift goes down before the key and up after it, because XTest sends key codes: "A" and "a"
  // share one, and only Shift tells them apart.
  if (shifted) x_->fakeKey(display_, shift, 1, 0);
  x_->fakeKey(display_, code, 1, 0);
  x_->fakeKey(display_, code, 0, 0);
  if (shifted) x_->fakeKey(display_, shift, 0, 0);
  x_->flush(display_);
  pause(50);
}

void XDisplay::type(const std::string& text) const {
  // " Au" becomes space, A with Shift, then u without.
  for (char c : text) key(c == ' ' ? "space" : std::string(1, c), c >= 'A' && c <= 'Z');
}

}  // namespace vorncap::test
