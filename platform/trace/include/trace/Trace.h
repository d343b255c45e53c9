#pragma once
// Trace lines for developers. They go to stderr, each after the time of day, when
// TARNEX_TRACE is set and are dropped otherwise; detail lines (every object made, every
// iteration) go there only when it is "detail". A CaptureSink collects both instead while it lives.
#include <cstdarg>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

void line(std::string_view text);
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void detail(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The text that vsnprintf makes, whatever its length.
std::string formatted(const char* format, va_list arguments);

// A consistency check of the code failed: the text becomes a trace line and goes to
// the check hook, if one is set. The caller carries on either way.
void checkFailed(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Test programs set a hook that fails the running test; returns the hook before.
using CheckHook = void (*)(std::string_view text);
CheckHook setCheckHook(CheckHook hook);

// Collects every trace line written, from any thread, while it lives; the sink
// that was active before comes back when it ends.
class CaptureSink {
 public:
  CaptureSink();
  ~CaptureSink();
  CaptureSink(const CaptureSink&) = delete;
  CaptureSink& operator=(const CaptureSink&) = delete;

  std::vector<std::string> lines() const;

 private:
  friend void write(std::string_view text, bool detailed);
  void add(std::string_view text);

  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  CaptureSink* previous_;
};

}  // namespace trace
