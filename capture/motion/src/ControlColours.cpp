/*
 * Colours a control through its palette and remembers the colour number as a dynamic property, so
 * that it can be read back as a number. Both setters go through paint, and backColour reads the
 * same property.
 */
#include "vornmotion/ControlColours.h"

#include <QVariant>

#include "ui/ColourNumbers.h"

namespace vornmotion {
namespace {

constexpr char kBack[] = "BackColor";
constexpr char kFore[] = "ForeColor";

// An unset property gives an invalid QVariant, so a control that was not coloured here reports the
// fallback.
vb::Colour stored(const QWidget& control, const char* property, vb::Colour otherwise) {
  const QVariant value = control.property(property);
  return value.isValid() ? static_cast<vb::Colour>(value.toInt()) : otherwise;
}

// Keeps the colour number in `property` and gives the roles its shade.
void paint(QWidget& control, const char* property, std::initializer_list<QPalette::ColorRole> roles,
           vb::Colour colour) {
  control.setProperty(property, colour);
  QPalette shades = control.palette();
  for (QPalette::ColorRole role : roles) shades.setColor(role, ui::colourOf(colour));
  control.setPalette(shades);
}

}  // namespace

void setBackColour(QWidget& control, vb::Colour colour) {
  paint(control, kBack, {QPalette::Window, QPalette::Button, QPalette::Base}, colour);
  // Without this Qt leaves a plain child widget's background unfilled, and the Window shade would
  // not show.
  control.setAutoFillBackground(true);
}

void setForeColour(QWidget& control, vb::Colour colour) {
  paint(control, kFore, {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}, colour);
}

vb::Colour backColour(const QWidget& control) { return stored(control, kBack, vb::vbButtonFace); }

}  // namespace vornmotion
