/*
 * Checks a tray icon's tip, popup, image choice and signals on a platform without a notification
 * area. show must therefore report false, and the tests imitate a person's clicks by calling
 * activate with a reason.
 */
#include <QPixmap>
#include <QSignalSpy>

#include "uitesting/UiTest.h"
#include "ui/TrayIcon.h"

namespace ui {
namespace {

QIcon filled(Qt::GlobalColor colour) {
  QPixmap pixmap(16, 16);
  pixmap.fill(colour);
  return QIcon(pixmap);
}

class TrayIconTest : public testing::UiTest {
 protected:
  // Declared before tray, which receives its address: members are destroyed in reverse order, so
  // the menu outlives the icon.
  QMenu popup;
  TrayIcon tray{{filled(Qt::green), filled(Qt::yellow), filled(Qt::red)}, &popup};
};

TEST_F(TrayIconTest, WithoutNotificationAreaShowReportsNoTrayAndKeepsTheIconHidden) {
  ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "offscreen has no tray";
  tray.setTip("Joystick");
  EXPECT_FALSE(tray.show());
  EXPECT_FALSE(tray.isVisible());
  EXPECT_EQ(tray.tip(), "Joystick");
  EXPECT_EQ(tray.popup(), &popup);
}

TEST_F(TrayIconTest, ImageIndexShowsOneOfTheImagesAndIndicesOutsideKeepIt) {
  EXPECT_EQ(tray.imageIndex(), 0);
  tray.setImageIndex(2);
  EXPECT_EQ(tray.imageIndex(), 2);
  // Three images make 0 to 2 valid, so these are the nearest indices outside. Starting from 2
  // shows that the index is kept and not reset to 0.
  for (int outside : {-1, 3}) {
    tray.setImageIndex(outside);
    EXPECT_EQ(tray.imageIndex(), 2) << outside;
  }
}

TEST_F(TrayIconTest, EmptyImageListShowsNoImage) {
  TrayIcon bare({}, nullptr);
  // Without images even 0 is outside, and the index stays at -1 for none.
  bare.setImageIndex(0);
  EXPECT_EQ(bare.imageIndex(), -1);
}

TEST_F(TrayIconTest, ClickAndDoubleClickReachTheirSignalsOtherActivationsNone) {
  struct Case {
    QSystemTrayIcon::ActivationReason reason;
    int clicks, doubleClicks;
  };
  for (const Case& c : {Case{QSystemTrayIcon::Trigger, 1, 0}, Case{QSystemTrayIcon::DoubleClick, 0, 1},
                        Case{QSystemTrayIcon::Context, 0, 0}, Case{QSystemTrayIcon::MiddleClick, 0, 0}}) {
    // New spies for each case start their counts at 0.
    QSignalSpy clicked(&tray, &TrayIcon::clicked);
    QSignalSpy doubleClicked(&tray, &TrayIcon::doubleClicked);
    tray.activate(c.reason);
    EXPECT_EQ(clicked.count(), c.clicks) << c.reason;
    EXPECT_EQ(doubleClicked.count(), c.doubleClicks) << c.reason;
  }
}

}  // namespace
}  // namespace ui
