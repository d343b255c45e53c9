#pragma once
#include <cstdio>
#include <cstdlib>

// Stops the fuzz run when a promise of the code under test is broken.
inline void check(bool kept, const char* promise) {
  if (kept) return;
  std::fprintf(stderr, "Broken: %s\n", promise);
  std::abort();
}
