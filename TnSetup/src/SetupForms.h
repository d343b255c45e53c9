#pragma once
// The windows the setup library opens.
#include "ui/FormList.h"

namespace setup {

ui::FormList setupForms();

}  // namespace setup
