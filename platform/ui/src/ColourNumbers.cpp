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
    {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Highlight},
    {QPalette::Inactive, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},
    {QPalette::Active, QPalette::Base},
    {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::WindowText},
    {QPalette::Active, QPalette::Text},
    {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Window},
    {QPalette::Inactive, QPalette::Window},
    {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Dark},
    {QPalette::Disabled, QPalette::Text},
    {QPalette::Active, QPalette::ButtonText},
    {QPalette::Inactive, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Light},
    {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::Midlight},
    {QPalette::Active, QPalette::ToolTipText},
    {QPalette::Active, QPalette::ToolTipBase},
}};

}  // namespace

QColor colourOf(vb::Colour colour) {
  const auto index = static_cast<std::size_t>(vb::systemColourIndex(colour));
  if (vb::isSystemColour(colour) ? index >= kSystemColours.size() : colour > 0xFFFFFF) {
    throw com::vbError(380, "Colour", "Invalid property value");
  }
  if (vb::isSystemColour(colour)) {
    return QGuiApplication::palette().color(kSystemColours[index].group, kSystemColours[index].role);
  }
  return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

vb::Colour colourNumber(const QColor& colour) { return vb::RGB(colour.red(), colour.green(), colour.blue()); }

}  // namespace ui
