#pragma once
// The controls of the recipe dialogs, named and placed in pixels.
#include "ui/PlacedControls.h"

namespace vorndialogs::controls {

using ui::controls::button;
using ui::controls::label;
using ui::controls::placed;
using ui::controls::textBox;

}  // namespace vorndialogs::controls
