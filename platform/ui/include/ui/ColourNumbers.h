#pragma once
// Colour numbers to the palette: system colours are taken from the application's palette.
#include <QColor>

#include "vb/Colours.h"

namespace ui {

QColor colourOf(vb::Colour colour);
vb::Colour colourNumber(const QColor& colour);

}  // namespace ui
