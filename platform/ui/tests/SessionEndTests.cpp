#include <QSessionManager>

#include "uitesting/UiTest.h"
#include "ui/SessionEnd.h"

namespace ui {
namespace {

class SessionEndTest : public testing::UiTest {
 protected:
  SessionEnd session;
};

TEST_F(SessionEndTest, NotEndingUntilTheDesktopAsks) { EXPECT_FALSE(session.ending()); }

TEST_F(SessionEndTest, QueryMarksTheSessionEndingUntilAQuitClearsIt) {
  session.queryEnd();
  EXPECT_TRUE(session.ending());
  session.queryEnd();
  EXPECT_TRUE(session.ending());
  session.clear();
  EXPECT_FALSE(session.ending());
}

TEST_F(SessionEndTest, DesktopQueryThroughTheApplicationMarksTheSessionEnding) {
  // The manager cannot be made outside Qt; the signal only passes it on and nobody reads it.
  alignas(QSessionManager) static char manager[sizeof(QSessionManager)];
  emit qApp->commitDataRequest(*reinterpret_cast<QSessionManager*>(manager));
  EXPECT_TRUE(session.ending());
}

}  // namespace
}  // namespace ui
