#include "uitesting/UiTest.h"
#include "ui/HostedControls.h"

namespace ui::testing {
namespace {

TEST(PropertyBag, NamesCompareWithoutCase) {
  PropertyBag bag;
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
  const long other = registerHostedWindow({&window, {}, {}, {}});
  EXPECT_NE(other, handle);
  unregisterHostedWindow(handle);
  EXPECT_EQ(hostedWindow(handle), nullptr);
  EXPECT_NE(hostedWindow(other), nullptr);
  unregisterHostedWindow(other);
}

}  // namespace
}  // namespace ui::testing
