/*
 * Adapts QLineEdit to a maximum length where 0 means no limit, and to a back colour that follows
 * the locked state.
 */
#include "ui/TextBox.h"

#include "ui/ColourNumbers.h"

namespace ui {
namespace {

// QLineEdit's own default length.
constexpr int kNoLimit = 32767;

}  // namespace

TextBox::TextBox(QWidget* parent) : QLineEdit(parent) { setBackColour(backColour_); }

// A limit set to 32767 also reads back as 0.
int TextBox::maxLength() const { return QLineEdit::maxLength() == kNoLimit ? 0 : QLineEdit::maxLength(); }

void TextBox::setMaxLength(int length) { QLineEdit::setMaxLength(length == 0 ? kNoLimit : length); }

void TextBox::setLocked(bool locked) {
  setReadOnly(locked);
  // Locking or unlocking replaces a colour set earlier through setBackColour.
  setBackColour(locked ? kLockedColour : vb::vbWindowBackground);
}

void TextBox::setBackColour(vb::Colour colour) {
  backColour_ = colour;
  QPalette shades = palette();
  shades.setColor(QPalette::Base, colourOf(colour));
  setPalette(shades);
}

}  // namespace ui
