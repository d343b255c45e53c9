/*
 * Checks that a group of option buttons keeps one selection and reports it by index. The fixture
 * collects the indexes from the click signal, so each test compares both the value and the
 * signals, whether the change came from code or from the mouse.
 */
#include <QTest>
#include <QWidget>

#include "uitesting/UiTest.h"
#include "ui/OptionArray.h"

namespace ui {
namespace {

class OptionArrayTest : public testing::UiTest {
 protected:
  OptionArrayTest() {
    options.add(0, "Create new Region Name", &frame);
    // Moved down so that it does not cover the first option.
    options.add(1, "Source Region Name +(code)", &frame)->move(0, 30);
    QObject::connect(&options, &OptionArray::click, [this](int index) { clicks.push_back(index); });
    frame.show();
  }

  QWidget frame;
  OptionArray options;
  std::vector<int> clicks;
};

TEST_F(OptionArrayTest, ValueFromCodeFiresClickWithTheIndex) {
  options.setValue(1);
  options.setValue(0);
  EXPECT_EQ(options.value(), 0);
  EXPECT_FALSE(options.option(1)->isChecked());
  EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
}

TEST_F(OptionArrayTest, PersonsClickSelectsOneOptionAndFiresClick) {
  options.setValue(0);
  // Setting the value has already fired a click, which must not count below.
  clicks.clear();
  QTest::mouseClick(options.option(1), Qt::LeftButton);
  EXPECT_EQ(options.value(), 1);
  EXPECT_FALSE(options.option(0)->isChecked());
  EXPECT_EQ(clicks, std::vector<int>{1});
}

TEST_F(OptionArrayTest, NoOptionIsSelectedAtFirst) {
  EXPECT_EQ(options.value(), -1);
  EXPECT_TRUE(clicks.empty());
}

}  // namespace
}  // namespace ui
