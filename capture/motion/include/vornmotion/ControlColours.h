#pragma once
// Back and fore colours of plain controls by colour number, kept on the control to be read back.
#include <QWidget>

#include "vb/Colours.h"

namespace vornmotion {

inline constexpr vb::Colour kRed = 0x000000FF;
inline constexpr vb::Colour kGreen = 0x0000FF00;
inline constexpr vb::Colour kYellow = 0x0000FFFF;
inline constexpr vb::Colour kDarkGreen = 0x00008000;
inline constexpr vb::Colour kLabelBack = 0x00FFFFC0;

void setBackColour(QWidget& control, vb::Colour colour);
void setForeColour(QWidget& control, vb::Colour colour);
vb::Colour backColour(const QWidget& control);

}  // namespace vornmotion
