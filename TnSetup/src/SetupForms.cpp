/*
 * Pairs the setup form's name with a function that makes a new form on each call.
 */
#include "SetupForms.h"

#include "ControlForm.h"

namespace setup {

ui::FormList setupForms() {
  return {{"TSpControllerForm", [] { return std::make_unique<TSpControllerForm>(); }}};
}

}  // namespace setup
