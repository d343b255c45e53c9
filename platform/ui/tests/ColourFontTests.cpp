/*
 * Checks the conversion between colour numbers and QColor, including system colours taken from the
 * palette, and the fonts chosen for forms and printers.
 */
#include <QFontInfo>
#include <QPalette>

#include "uitesting/UiTest.h"
#include "com/ComError.h"
#include "ui/ColourNumbers.h"
#include "ui/Fonts.h"

namespace ui {
namespace {

class ColourNumbersTest : public testing::UiTest {};

TEST_F(ColourNumbersTest, NumbersAreBlueGreenRed) {
  EXPECT_EQ(colourOf(0x0000FF), QColor(255, 0, 0));
  // Red is in the lowest byte: 0xFF8000 splits into blue 0xFF, green 0x80 = 128 and red 0.
  EXPECT_EQ(colourOf(0xFF8000), QColor(0, 128, 255));
  EXPECT_EQ(colourOf(0xFFFFFF), QColor(Qt::white));
  EXPECT_EQ(colourOf(vb::QBColor(9)), QColor(0, 0, 255));
  EXPECT_EQ(colourNumber(QColor(0, 128, 255)), 0xFF8000);
}

TEST_F(ColourNumbersTest, SystemColoursFollowThePalette) {
  QPalette palette = QGuiApplication::palette();
  palette.setColor(QPalette::Button, QColor(1, 2, 3));
  palette.setColor(QPalette::Dark, QColor(4, 5, 6));
  QGuiApplication::setPalette(palette);
  EXPECT_EQ(colourOf(vb::vbButtonFace), QColor(1, 2, 3));
  EXPECT_EQ(colourOf(vb::vbApplicationWorkspace), QColor(4, 5, 6));
  // The palette is shared by the whole application, so the test's colours are taken out again for
  // the tests that follow.
  QGuiApplication::setPalette(QPalette());
}

TEST_F(ColourNumbersTest, UnknownSystemIndexAndHighBytesAreInvalid) {
  for (const vb::Colour number : {vb::systemColour(0x19), 0x01000000}) {
    try {
      // The call has to throw; reaching the line after it fails the test and names the number in
      // hexadecimal.
      colourOf(number);
      ADD_FAILURE() << std::hex << number;
    } catch (const com::ComError& e) { EXPECT_EQ(e.vbNumber(), 380); }
  }
}

class FontsTest : public testing::UiTest {
 protected:
  // The base class's constructor has already made the QApplication when the substitutes are
  // installed.
  FontsTest() { installFontSubstitutes(); }
};

TEST_F(FontsTest, FormFontIsElevenPixels) { EXPECT_EQ(QFontInfo(formFont()).pixelSize(), 11); }

// Whatever fontconfig calls monospace, which may be a family Qt draws proportionally.
TEST_F(FontsTest, PrinterFontsOfFixedPitchFindAFixedPitchFont) {
  for (const char* name : {"Courier10 BT", "OCR-A", "Courier"}) {
    const QFontInfo font(QFont(name, 10));
    EXPECT_TRUE(font.fixedPitch()) << name;
    EXPECT_EQ(font.family(), "DejaVu Sans Mono") << name;  // installed with the build's packages
  }
}

}  // namespace
}  // namespace ui
