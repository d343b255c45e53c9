/*
 * Types into a text box to check its length limit and its locked state, which affects both typing
 * and the background colour.
 */
#include <QTest>

#include "uitesting/UiTest.h"
#include "ui/ColourNumbers.h"
#include "ui/TextBox.h"

namespace ui {
namespace {

class TextBoxTest : public testing::UiTest {
 protected:
  TextBoxTest() { box.show(); }

  TextBox box;
};

TEST_F(TextBoxTest, TypingStopsAtMaxLengthAndZeroMeansNoLimit) {
  EXPECT_EQ(box.maxLength(), 0);
  box.setMaxLength(6);
  // Eight characters are typed and six kept; lifting the limit later lets "56" complete the
  // number.
  QTest::keyClicks(&box, "-12.3456");
  EXPECT_EQ(box.text(), "-12.34");

  box.setMaxLength(0);
  EXPECT_EQ(box.maxLength(), 0);
  QTest::keyClicks(&box, "56");
  EXPECT_EQ(box.text(), "-12.3456");
}

TEST_F(TextBoxTest, LockedBoxRefusesTypingAndTurnsLightCyan) {
  box.setText("Survey");
  box.setLocked(true);
  QTest::keyClicks(&box, "x");
  EXPECT_EQ(box.text(), "Survey");
  // 16777152 is FFFFC0 in hexadecimal with red in the lowest byte: red 192, green 255, blue 255.
  EXPECT_EQ(box.backColour(), 16777152);
  EXPECT_EQ(box.palette().color(QPalette::Base), QColor(192, 255, 255));

  box.setLocked(false);
  QTest::keyClicks(&box, "x");
  EXPECT_EQ(box.text(), "Surveyx");
  EXPECT_EQ(box.backColour(), vb::vbWindowBackground);
  EXPECT_EQ(box.palette().color(QPalette::Base), colourOf(vb::vbWindowBackground));
}

}  // namespace
}  // namespace ui
