/*
 * Rethrows the exception being handled to sort it by type, then shows its text in a message box;
 * exceptions from the box itself are swallowed.
 */
#include "ErrorBox.h"

#include <exception>
#include <string>

#include "com/ComError.h"
#include "ui/DialogService.h"
#include "vb/Err.h"

namespace viewer {

void showErrorBox(const char* procedure, ErrorText text) noexcept {
  std::string description;
  long number = 0;
  try {
    throw;
  } catch (const com::ComError& error) {
    vb::Err().record(error);
    description = vb::Err().Description();
    number = vb::Err().Number();
  } catch (const std::exception& error) { description = error.what(); } catch (...) {
    description = "Unknown error";
  }
  // Only a ComError sets the number, so other exceptions end in "= 0".
  if (text == ErrorText::WithNumber) description += "= " + std::to_string(number);
  try {
    ui::msgBox(description, ui::vbExclamation, std::string(procedure) + "()");
  } catch (...) {}
}

}  // namespace viewer
