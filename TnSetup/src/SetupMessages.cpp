/*
 * Shows the form's message boxes, raises its errors and turns caught exceptions into text, with
 * controller errors told apart by their dynamic type.
 */
#include "SetupMessages.h"

#include "ui/DialogService.h"

namespace setup {

void setupBox(const std::string& text, int icon) { ui::msgBox(text, ui::vbOKOnly | icon, kSetupTitle); }

void raiseError(const std::string& text) { throw SetupError(text); }

std::string controllerText(const com::ComError& error) {
  // An empty description falls back to the system's text for the status code.
  return error.description().empty() ? com::systemMessage(error.hr()) : error.description();
}

std::string errorText(const std::exception& error) {
  if (const auto* com = dynamic_cast<const com::ComError*>(&error)) return controllerText(*com);
  return error.what();
}

}  // namespace setup
