#include "ui/ColourNumbers.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>

#include "com/ComError.h"

namespace ui {
namespace {

struct SystemColour {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

// By system colour index: scroll bar, desktop, active and inactive title bar, menu, window,
// window frame, menu text, window text, title text, borders, workspace, highlight and its
// text, button face, shadow, grey text, button text, inactive title text, 3-D highlight,
// dark shadow and light, tool tip text and back.
constexpr std::array<SystemColour, 25> kSystemColours{{
    {QPalette::Active, QPalette::Button},          {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Highlight},       {QPalette::Inactive, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},          {QPalette::Active, QPalette::Base},
    {QPalette::Active, QPalette::Shadow},          {QPalette::Active, QPalette::WindowText},
    {QPalette::Active, QPalette::Text},            {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Window},          {QPalette::Inactive, QPalette::Window},
    {QPalette::Active, QPalette::Dark},            {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::HighlightedText}, {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Dark},            {QPalette::Disabled, QPalette::Text},
    {QPalette::Active, QPalette::ButtonText},      {QPalette::Inactive, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Light},           {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::Midlight},        {QPalette::Active, QPalette::ToolTipText},
    {QPalette::Active, QPalette::ToolTipBase},
}};

constexpr std::uint32_t kSystemBit = 0x80000000u;

}  // namespace

QColor colourOf(std::int32_t colourNumber) {
  const auto number = static_cast<std::uint32_t>(colourNumber);
  if (number & kSystemBit) {
    const std::uint32_t index = number & ~kSystemBit;
    if (index >= kSystemColours.size()) throw com::vbError(380, "Colour", "Invalid property value");
    const SystemColour& system = kSystemColours[index];
    return QGuiApplication::palette().color(system.group, system.role);
  }
  if (number > 0xFFFFFFu) throw com::vbError(380, "Colour", "Invalid property value");
  return QColor(number & 0xFF, (number >> 8) & 0xFF, (number >> 16) & 0xFF);
}

std::int32_t colourNumber(const QColor& colour) {
  return colour.red() | (colour.green() << 8) | (colour.blue() << 16);
}

}  // namespace ui
