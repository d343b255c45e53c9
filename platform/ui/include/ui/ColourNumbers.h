#pragma once
// Visual Basic colour numbers: 0x00BBGGRR, or with the top bit set the index of a system
// colour, taken from the application's palette.
#include <QColor>
#include <cstdint>

namespace ui {

QColor colourOf(std::int32_t colourNumber);
std::int32_t colourNumber(const QColor& colour);

}  // namespace ui
