/*
 * Checks a property bag's lookup and the table that maps numeric handles to hosted windows. A
 * window is registered with its callbacks, found again by handle and gone after it is
 * unregistered. A control built on HostedControl goes through the same table, and its entry ends
 * with the control's lifetime.
 */
#include "uitesting/UiTest.h"
#include "ui/HostedControls.h"

namespace ui::testing {
namespace {

TEST(PropertyBag, NamesCompareWithoutCase) {
  PropertyBag bag;
  // A name that was never written gives back the caller's default.
  EXPECT_EQ(bag.read("DBPath", com::Variant("none")).toString(), "none");
  bag.write("DBPath", com::Variant("/p.mdb"));
  bag.write("dbpath", com::Variant("/q.mdb"));
  EXPECT_EQ(bag.read("DBPATH", com::Variant()).toString(), "/q.mdb");
}

class HostedWindows : public UiTest {};

TEST_F(HostedWindows, RegisteredUntilTheControlLetsGo) {
  QWidget window;
  bool read = false;
  const long handle = registerHostedWindow({&window, [&](const PropertyBag&) { read = true; }, {}, {}});
  EXPECT_GT(handle, 0);
  ASSERT_NE(hostedWindow(handle), nullptr);
  EXPECT_EQ(hostedWindow(handle)->window, &window);
  hostedWindow(handle)->readProperties(PropertyBag());
  EXPECT_TRUE(read);
  // The same window registered twice gets two handles, and each entry is removed by its own handle
  // without touching the other.
  const long other = registerHostedWindow({&window, {}, {}, {}});
  EXPECT_NE(other, handle);
  unregisterHostedWindow(handle);
  EXPECT_EQ(hostedWindow(handle), nullptr);
  EXPECT_NE(hostedWindow(other), nullptr);
  unregisterHostedWindow(other);
}

// A control that hands its window out through the hosting interface.
class WindowControl : public com::Object<HostedControl> {
 public:
  explicit WindowControl(QWidget* window) { hostWindow({window, {}, {}, {}}); }
};

TEST_F(HostedWindows, AControlHandsItsWindowOutThroughTheHostingInterface) {
  QWidget window;
  // Declared outside the block so that the handle can still be looked up after both pointers have
  // released the control.
  long handle = 0;
  {
    com::ComPtr<IUnknown> control(static_cast<IHostedControl*>(com::make<WindowControl>(&window).get()));
    auto hosted = control.query<IHostedControl>();
    ASSERT_TRUE(hosted);
    ASSERT_EQ(hosted->GetWindowHandle(&handle), S_OK);
    ASSERT_NE(hostedWindow(handle), nullptr);
    EXPECT_EQ(hostedWindow(handle)->window, &window);
  }
  EXPECT_EQ(hostedWindow(handle), nullptr) << "unregistered when the control went";
}

}  // namespace
}  // namespace ui::testing
