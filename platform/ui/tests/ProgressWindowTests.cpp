/*
 * Drives a progress window through its steps, once directly and once through the callable that
 * progressWindowSteps returns. A step takes a text, a count done and a total, and its bool result
 * tells the worker whether to go on, which turns false after Stop is pressed.
 */
#include <QLabel>
#include <algorithm>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "ui/ProgressWindow.h"
#include "uitesting/UiTest.h"

namespace ui {
namespace {

class ProgressWindowTest : public testing::UiTest {};

TEST_F(ProgressWindowTest, StepsShowTheirTextAndBarUntilStopIsPressed) {
  ProgressWindow progress("Converting the database");
  EXPECT_TRUE(progress.step("Table 1 of 9: Order Details", 0, 9));
  ASSERT_TRUE(progress.window()->isVisible());
  EXPECT_EQ(progress.window()->windowTitle(), "Converting the database");
  EXPECT_TRUE(progress.step("Table 4 of 9: Shippers", 3, 9));
  EXPECT_EQ(progress.label()->text(), "Table 4 of 9: Shippers");
  EXPECT_GE(progress.label()->width(), progress.label()->fontMetrics().horizontalAdvance(progress.label()->text()));
  EXPECT_EQ(progress.bar()->maximum(), 9);
  EXPECT_EQ(progress.bar()->value(), 3);
  ASSERT_TRUE(progress.stopButton()->isVisible());
  // The click is handled before mouseClick returns, so the very next step must already report it.
  QTest::mouseClick(progress.stopButton(), Qt::LeftButton);
  EXPECT_FALSE(progress.step("Table 5 of 9: Categories", 4, 9));
}

TEST_F(ProgressWindowTest, TheWindowOfStepsGoesWithThem) {
  {
    // The callable lives only in this block, so the loop after it sees what its destruction leaves
    // behind.
    ProgressSteps steps = progressWindowSteps("Converting the database");
    EXPECT_TRUE(steps("Table 1 of 1: DateTest", 0, 1));
    const auto windows = QApplication::topLevelWidgets();
    EXPECT_EQ(std::count_if(windows.begin(), windows.end(),
                            [](QWidget* w) { return w->isVisible() && w->windowTitle() == "Converting the database"; }),
              1);
  }
  // Hidden windows are looked at too, so merely hiding the window would not pass.
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_NE(w->windowTitle(), "Converting the database");
}

}  // namespace
}  // namespace ui
