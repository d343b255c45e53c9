#pragma once
// A failed internal check asks whether to stop, continue or break into a debugger. The
// question is a replaceable policy: by default a box through the dialog service.
#include <functional>
#include <string>

namespace ui {

enum class CheckAnswer { Stop, Continue, Debug };

// Gets the line "expression @ file/line" and answers.
using FailedCheckPolicy = std::function<CheckAnswer(const std::string& line)>;

// Installs `policy` (empty: the box) and returns the one before.
FailedCheckPolicy setFailedCheckPolicy(FailedCheckPolicy policy);

// Stop throws std::runtime_error "expression failed - file/line"; Continue and Debug
// return (there is no debugger to break into).
void failedCheck(const char* expression, const char* file, int line);

}  // namespace ui

#define UI_CHECK(expression) ((expression) ? void() : ::ui::failedCheck(#expression, __FILE__, __LINE__))
