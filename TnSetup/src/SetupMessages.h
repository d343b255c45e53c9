#pragma once
// The setup form's messages: its boxes titled "Spectrometer Setup" and the errors its
// operations raise.
#include <stdexcept>
#include <string>

#include "CText.h"
#include "com/ComError.h"

namespace setup {

inline constexpr const char* kSetupTitle = "Spectrometer Setup";

// A box with the OK button only, and the style's icon.
void setupBox(const std::string& text, int icon = 0);

// The error of a form operation.
class SetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
[[noreturn]] void raiseError(const std::string& text);
// What the controller said of a refused call.
std::string controllerText(const com::ComError& error);
// The text of an error a calibration caught: the controller's for a refused call.
std::string errorText(const std::exception& error);

}  // namespace setup
