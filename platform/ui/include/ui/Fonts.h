#pragma once
// The font names of the system's forms and printouts stand for the fixed and general
// fonts that fontconfig gives.
#include <QFont>

namespace ui {

void installFontSubstitutes();
// "MS Sans Serif" at 11 pixels, the forms' font.
QFont formFont();

}  // namespace ui
