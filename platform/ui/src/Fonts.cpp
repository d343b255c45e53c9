#include "ui/Fonts.h"

#include <QFontInfo>
#include <initializer_list>

namespace ui {
namespace {

// The family fontconfig chooses for a generic name.
QString chosenFamily(const char* generic, QFont::StyleHint hint) {
  QFont font(generic);
  font.setStyleHint(hint);
  return QFontInfo(font).family();
}

void substitute(std::initializer_list<const char*> names, const QString& family) {
  for (const char* name : names) QFont::insertSubstitution(name, family);
}

}  // namespace

void installFontSubstitutes() {
  substitute({"Courier", "Courier New", "Courier10 BT", "OCR-A"}, chosenFamily("monospace", QFont::TypeWriter));
  substitute({"MS Sans Serif", "Marlett"}, chosenFamily("sans-serif", QFont::SansSerif));
}

QFont formFont() {
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  return font;
}

}  // namespace ui
