#pragma once
// The controller's consistency check: a failed test asks through the failed-check box
// whether to stop (the test's text is raised), go on, or debug (go on after a trace line).

namespace controller {

// Called for a test that failed.
void assertFailed(const char* expression, const char* file, int line);

}  // namespace controller

// `text` is the test as the box shows it.
#define CONTROLLER_ASSERTE(test, text)                                 \
  do {                                                                 \
    if (!(test)) ::controller::assertFailed(text, __FILE__, __LINE__); \
  } while (false)
