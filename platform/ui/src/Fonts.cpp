#include "ui/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>
#include <initializer_list>

namespace ui {
namespace {

// The family fontconfig chooses for a generic name.
QString chosenFamily(const char* generic, QFont::StyleHint hint) {
  QFont font(generic);
  font.setStyleHint(hint);
  return QFontInfo(font).family();
}

// A family Qt draws at fixed pitch: the one the install script installs, else fontconfig's
// monospace when Qt finds it fixed (fontconfig may name a proportional one), else any.
QString fixedPitchFamily() {
  for (const QString& family : {QString("DejaVu Sans Mono"), chosenFamily("monospace", QFont::TypeWriter)}) {
    if (QFontDatabase::isFixedPitch(family)) return family;
  }
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isFixedPitch(family)) return family;
  }
  return chosenFamily("monospace", QFont::TypeWriter);
}

void substitute(std::initializer_list<const char*> names, const QString& family) {
  for (const char* name : names) QFont::insertSubstitution(name, family);
}

}  // namespace

void installFontSubstitutes() {
  substitute({"Courier", "Courier New", "Courier10 BT", "OCR-A"}, fixedPitchFamily());
  substitute({"MS Sans Serif", "Marlett"}, chosenFamily("sans-serif", QFont::SansSerif));
}

QFont formFont() {
  QFont font("MS Sans Serif");
  font.setPixelSize(11);
  return font;
}

}  // namespace ui
