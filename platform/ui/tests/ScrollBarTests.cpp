/*
 * Pins down when a scroll bar fires change and when it fires scroll. A value set by code, an arrow
 * click or a page key gives change alone, while a drag gives scroll as it moves and one change on
 * release, provided the value differs from where it began.
 */
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

#include "uitesting/UiTest.h"
#include "ui/ScrollBar.h"

namespace ui {
namespace {

class ScrollBarTest : public testing::UiTest {
 protected:
  ScrollBarTest() : bar(Qt::Horizontal) {
    bar.setMin(40);
    bar.setMax(280);
    bar.setSmallChange(1);
    bar.setLargeChange(5);
    bar.setValue(40);
    bar.resize(300, 20);
    // Connected after the starting value is set, so that setValue(40) leaves no entry in changes.
    QObject::connect(&bar, &ScrollBar::change, [this] { changes.push_back(bar.value()); });
    QObject::connect(&bar, &ScrollBar::scroll, [this] { ++scrolls; });
    bar.show();
  }

  // Rebuilds the style option from the bar's present state and asks the style where the handle
  // lies. The point goes stale once the value, range or size changes.
  QPoint handleCentre() {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.min();
    option.maximum = bar.max();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.largeChange();
    option.singleStep = bar.smallChange();
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar).center();
  }

  ScrollBar bar;
  std::vector<int> changes;
  int scrolls = 0;
};

TEST_F(ScrollBarTest, ValueFromCodeFiresChangeWithoutScroll) {
  bar.setValue(120);
  EXPECT_EQ(changes, std::vector<int>{120});
  EXPECT_EQ(scrolls, 0);
}

TEST_F(ScrollBarTest, ArrowAndPageStepBySmallAndLargeChange) {
  // Three pixels in from the right edge is the forward arrow, giving 40 + 1 = 41. Page Down then
  // adds the large change, 41 + 5 = 46.
  QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.width() - 3, bar.height() / 2));
  QTest::keyClick(&bar, Qt::Key_PageDown);
  EXPECT_EQ(changes, (std::vector<int>{41, 46}));
  EXPECT_EQ(scrolls, 0);
}

TEST_F(ScrollBarTest, DragFiresScrollMeanwhileAndOneChangeWhenLetGo) {
  QPoint from = handleCentre();
  QTest::mousePress(&bar, Qt::LeftButton, {}, from);
  QTest::mouseMove(&bar, from + QPoint(60, 0));
  QTest::mouseMove(&bar, from + QPoint(120, 0));
  EXPECT_TRUE(changes.empty());
  EXPECT_GE(scrolls, 1);

  QTest::mouseRelease(&bar, Qt::LeftButton, {}, from + QPoint(120, 0));
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_GT(changes[0], 40);
  EXPECT_EQ(changes[0], bar.value());
}

TEST_F(ScrollBarTest, DragBackToWhereItStartedFiresNoChange) {
  QPoint from = handleCentre();
  QTest::mousePress(&bar, Qt::LeftButton, {}, from);
  QTest::mouseMove(&bar, from + QPoint(60, 0));
  QTest::mouseMove(&bar, from);
  QTest::mouseRelease(&bar, Qt::LeftButton, {}, from);
  EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace ui
