#pragma once
// Reports a failed invariant of the library to the developer (not to the caller).
namespace spectrel {

void consistencyFailure(const char* expression, const char* file, int line);

}  // namespace spectrel

#define SPECTREL_CHECK(expr) ((expr) ? void() : ::spectrel::consistencyFailure(#expr, __FILE__, __LINE__))
