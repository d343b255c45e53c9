#pragma once
// Runs work on a kernel thread while the test moves the virtual clock, so that its sleeps
// pass at once; reports when it ended and what it threw.
#include <exception>
#include <functional>

#include "kernel/Synch.h"
#include "kernel/Thread.h"
#include "kernel/VirtualClock.h"

struct ClockRun {
  DWORD endedAt = 0;
  std::exception_ptr error;
};

inline ClockRun runOnClock(kernel::VirtualClock& clock, std::function<void()> work, DWORD step = 50) {
  struct Job {
    std::function<void()> work;
    ClockRun run;
  } job{std::move(work), {}};
  HANDLE thread = CreateThread(
      nullptr, 0,
      [](void* p) -> DWORD {
        auto* job = static_cast<Job*>(p);
        try {
          job->work();
        } catch (...) { job->run.error = std::current_exception(); }
        job->run.endedAt = GetTickCount();
        return 0;
      },
      &job, 0, nullptr);
  while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT) clock.advance(step);
  CloseHandle(thread);
  return job.run;
}

// The message of what the run threw, or "" when it threw nothing.
inline std::string errorText(const ClockRun& run) {
  if (!run.error) return "";
  try {
    std::rethrow_exception(run.error);
  } catch (const std::exception& e) { return e.what(); }
}
