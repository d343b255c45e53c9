/*
 * Checks through QApplication's stack of override cursors that BusyCursor shows the wait cursor
 * while it lives and then uncovers what was there before.
 */
#include "uitesting/UiTest.h"
#include "ui/BusyCursor.h"

namespace ui {
namespace {

class BusyCursorTest : public testing::UiTest {
 protected:
  static bool busy() {
    return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
  }
};

TEST_F(BusyCursorTest, WaitCursorShowsWhileTheGuardLivesAndNestedGuardsRestoreInTurn) {
  {
    BusyCursor outer;
    {
      BusyCursor inner;
      EXPECT_TRUE(busy());
    }
    EXPECT_TRUE(busy());
  }
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(BusyCursorTest, CursorSetBeforeComesBack) {
  QApplication::setOverrideCursor(Qt::CrossCursor);
  { BusyCursor guard; }
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::CrossCursor);
  // The stack belongs to the whole program, so a cursor left on it would show up in later tests.
  QApplication::restoreOverrideCursor();
}

}  // namespace
}  // namespace ui
