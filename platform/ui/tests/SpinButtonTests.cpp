/*
 * Records a spin button's three signals as texts in one list, so the tests check their order as
 * well as their number. Starting at 2 in a range of 1 to 3 leaves one step to either bound.
 */
#include <QTest>

#include "uitesting/UiTest.h"
#include "ui/SpinButton.h"

namespace ui {
namespace {

class SpinButtonTest : public testing::UiTest {
 protected:
  SpinButtonTest() {
    spin.setMin(1);
    spin.setMax(3);
    spin.setValue(2);
    QObject::connect(&spin, &SpinButton::change,
                     [this] { events.push_back("Change " + std::to_string(spin.value())); });
    QObject::connect(&spin, &SpinButton::spinUp, [this] { events.push_back("SpinUp"); });
    QObject::connect(&spin, &SpinButton::spinDown, [this] { events.push_back("SpinDown"); });
    spin.show();
  }

  void press(QToolButton* arrow) { QTest::mouseClick(arrow, Qt::LeftButton); }

  SpinButton spin;
  std::vector<std::string> events;
};

TEST_F(SpinButtonTest, ArrowsStepByOneAndStopAtTheBounds) {
  press(spin.upArrow());
  press(spin.upArrow());
  EXPECT_EQ(spin.value(), 3);
  press(spin.downArrow());
  // The second press finds the value at 3 already, so SpinUp comes without a Change.
  EXPECT_EQ(events, (std::vector<std::string>{"Change 3", "SpinUp", "SpinUp", "Change 2", "SpinDown"}));
}

TEST_F(SpinButtonTest, ValueFromCodeFiresChangeAndIsKeptWithinTheBounds) {
  // 9 is cut to 3, setting 3 again fires nothing, and lowering the maximum pulls the value to 2.
  spin.setValue(9);
  spin.setValue(3);
  spin.setMax(2);
  EXPECT_EQ(spin.value(), 2);
  EXPECT_EQ(events, (std::vector<std::string>{"Change 3", "Change 2"}));
}

}  // namespace
}  // namespace ui
