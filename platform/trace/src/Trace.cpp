/*
 * Formats trace lines and sends each either to the active capture or to stderr. The printf-style
 * functions first ask wanted(), then format, and write() makes the final choice of where the line
 * goes. A capture takes plain and detail lines alike, whatever the environment says. Captures form
 * a chain through previous_, with the newest one active.
 */
#include "trace/Trace.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace trace {
namespace {

// Guards activeCapture and keeps lines from different threads apart on stderr.
std::mutex sinkMutex;
CaptureSink* activeCapture = nullptr;
std::atomic<CheckHook> checkHook{nullptr};

std::string_view withoutFinalNewline(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  return text;
}

// The time of day to the millisecond, local time.
std::string timeStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(millis));
  return text;
}

bool toStderr(bool detailed) {
  const char* level = std::getenv("TARNEX_TRACE");
  // Plain lines need only a set variable, so even the value "0" turns them on.
  return level && (!detailed || std::string_view(level) == "detail");
}

// Whether a line would go anywhere, so that one that would not is not even formatted.
bool wanted(bool detailed) {
  {
    std::lock_guard lock(sinkMutex);
    if (activeCapture) return true;
  }
  return toStderr(detailed);
}

}  // namespace

void write(std::string_view text, bool detailed) {
  text = withoutFinalNewline(text);
  // The target is decided afresh under the lock, since a capture may begin or end after wanted()
  // has answered.
  std::lock_guard lock(sinkMutex);
  if (activeCapture) {
    activeCapture->add(text);
    return;
  }
  if (!toStderr(detailed)) return;
  std::fprintf(stderr, "%s %.*s\n", timeStamp().c_str(), static_cast<int>(text.size()), text.data());
  std::fflush(stderr);
}

void line(std::string_view text) { write(text, false); }

std::string formatted(const char* format, va_list arguments) {
  // A va_list can be walked only once, so the sizing pass uses a copy and leaves the original for
  // the writing pass.
  va_list sizing;
  va_copy(sizing, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, sizing);
  va_end(sizing);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
  return text;
}

void printf(const char* format, ...) {
  if (!wanted(false)) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  line(text);
}

void detail(const char* format, ...) {
  if (!wanted(true)) return;
  va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  write(text, true);
}

void checkFailed(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const std::string text = formatted(format, arguments);
  va_end(arguments);
  // There is no wanted() test before this, because the hook needs the text even when tracing is
  // off.
  line(text);
  if (CheckHook hook = checkHook.load()) hook(text);
}

CheckHook setCheckHook(CheckHook hook) { return checkHook.exchange(hook); }

CaptureSink::CaptureSink() {
  std::lock_guard lock(sinkMutex);
  previous_ = activeCapture;
  activeCapture = this;
}

CaptureSink::~CaptureSink() {
  // The lock waits for a write() still adding to this sink, so that its members outlive that call.
  // Nested captures must end in reverse order for the chain to hold.
  std::lock_guard lock(sinkMutex);
  activeCapture = previous_;
}

std::vector<std::string> CaptureSink::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

void CaptureSink::add(std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.emplace_back(text);
}

}  // namespace trace
