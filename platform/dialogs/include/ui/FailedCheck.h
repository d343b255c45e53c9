#pragma once
// A failed internal check, or a failed call, asks whether to stop, continue or break into a
// debugger. The question is a replaceable policy: by default a box through the dialog service,
// headed "_ASSERTE: " for a check and "HRCHECK: " for a call.
#include <functional>
#include <string>

#include "com/HResult.h"

namespace ui {

enum class CheckAnswer { Stop, Continue, Debug };

// Gets the line "expression @ file/line" and answers.
using FailedCheckPolicy = std::function<CheckAnswer(const std::string& line)>;

// Installs `policy` (empty: the box) and returns the one before.
FailedCheckPolicy setFailedCheckPolicy(FailedCheckPolicy policy);

// Stop throws std::runtime_error "expression failed - file/line"; Continue and Debug
// return (there is no debugger to break into; Debug leaves a trace line).
void failedCheck(const char* expression, const char* file, int line);

// The failed-call check: for a failing hr asks about "'call': message @ unit/line", or
// "(call) Error: hex (decimal) @ unit/line" when the system has no message for hr, the unit
// being the file's name without folder and extension; answers as failedCheck and returns hr.
HRESULT hrCheck(HRESULT hr, const char* call, const char* file, int line);

}  // namespace ui

#define UI_CHECK(expression) ((expression) ? void() : ::ui::failedCheck(#expression, __FILE__, __LINE__))
#define HRCHECK(call) ::ui::hrCheck((call), #call, __FILE__, __LINE__)
