/*
 * Checks shared helpers: choosing between two variants, asking whether a form is loaded, and
 * fetching the motor control and the spectrometer controller, which are created on demand. The
 * form test needs a Qt application, which is made once for the process. The controller tests put
 * their own COM servers in place and check that a failed creation is not remembered, so that the
 * next call tries again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <memory>

#include "com/Module.h"
#include "testing/MachineRootTest.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "vorncore/SharedModules.h"

namespace vorncore {
namespace {

using com::Variant;

// One row of the value table. The operation is a plain function pointer, so Nz, Max and Min go
// through the same loop.
struct ValueCase {
  const char* name;
  Variant (*operation)(const Variant&, const Variant&);
  Variant a;
  Variant b;
  Variant expected;
};

// Equal values and types: Empty stays Empty, Null stays Null.
void expectSame(const Variant& got, const Variant& expected) {
  // The type is compared first, because equal numbers can differ in type. For Null and Empty the
  // type alone decides.
  EXPECT_EQ(got.type(), expected.type());
  if (!got.isNull() && !got.isEmpty()) { EXPECT_TRUE(got == expected) << got.toString(); }
}

TEST(ValueHelpers, EdgeTable) {
  // The ties pair equal numbers of different types, so the type shows which argument came back:
  // Max of 3 and 3.0 must be the double. When either side is Null the second argument is returned,
  // so Max gives 5 for Null and 5, but Null for 5 and Null. Nz replaces Null only and leaves
  // Empty, zero and empty text alone.
  const ValueCase cases[] = {
      {"Nz Null", Nz, Variant::null(), Variant(""), Variant("")},
      {"Nz Empty", Nz, Variant(), Variant(""), Variant()},
      {"Nz zero", Nz, Variant(0), Variant(5), Variant(0)},
      {"Nz empty text", Nz, Variant(""), Variant("x"), Variant("")},
      {"Max tie gives b", Max, Variant(3), Variant(3.0), Variant(3.0)},
      {"Max Null first", Max, Variant::null(), Variant(5), Variant(5)},
      {"Max Null second", Max, Variant(5), Variant::null(), Variant::null()},
      {"Max greater first", Max, Variant(7), Variant(5), Variant(7)},
      {"Min Null first", Min, Variant::null(), Variant(2), Variant(2)},
      {"Min Null second", Min, Variant(2), Variant::null(), Variant::null()},
      {"Min 300 128", Min, Variant(300), Variant(128), Variant(128)},
      {"Min 64 128", Min, Variant(64), Variant(128), Variant(64)},
      {"Min tie gives b", Min, Variant(short{4}), Variant(4L), Variant(4L)},
      {"texts by character code", Max, Variant("B"), Variant("a"), Variant("a")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectSame(c.operation(c.a, c.b), c.expected);
  }
}

QApplication& application() {
  // QApplication keeps using argc and argv after its constructor returns, so they are static like
  // the application itself.
  static int argc = 1;
  static char name[] = "VornCoreTests";
  static char* argv[] = {name, nullptr};
  // Must be set before the application is constructed, which is when Qt picks its platform;
  // offscreen needs no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication app(argc, argv);
  return app;
}

TEST(IsFormLoaded, FindsHiddenAndShownFormsWithoutCase) {
  application();
  // This only registers how to make the form, so it does not count as loaded until load is called.
  ui::forms().define("TblPosM", [] { return new ui::Form("TblPosM"); });
  EXPECT_FALSE(IsFormLoaded("tblposm"));
  ui::Form& form = ui::forms().load("TblPosM");
  EXPECT_TRUE(IsFormLoaded("tblposm")) << "loaded, never shown";
  form.show();
  EXPECT_TRUE(IsFormLoaded("TBLPOSM"));
  form.hide();
  EXPECT_TRUE(IsFormLoaded("tblposm")) << "hidden";
  EXPECT_FALSE(IsFormLoaded("tblpos"));
  ASSERT_TRUE(ui::forms().unload("TblPosM"));
  EXPECT_FALSE(IsFormLoaded("tblposm"));
}

// The motor control is made anew by every creation, so one object for two calls shows one
// creation. The accessor keeps its object for the process: this test alone uses it.
TEST(GetMotorControl, FailedCreationIsTriedAgainThenKept) {
  testing::TempMachineRoot root;
  try {
    GetMotorControl();
    ADD_FAILURE() << "created without a registered server";
  } catch (const com::ComError& e) { EXPECT_EQ(e.hr(), REGDB_E_CLASSNOTREG); }
  // Registered only after the first call has failed. Had that failure been kept, the next call
  // would fail as well.
  ASSERT_EQ(com::registerServerLibrary(MOTOR_CONTROL_LIBRARY), S_OK);
  auto first = GetMotorControl();
  ASSERT_TRUE(first);
  auto second = GetMotorControl();
  EXPECT_EQ(first.get(), second.get());
}

// A class under the controller's identifier that counts its creations and refuses the first,
// as a controller held by another process does.
class CountingController : public testing::Test {
 protected:
  // Static, so that the creation function, which captures nothing, can reach them. They are not
  // reset when the fixture is made again for another test.
  static inline int creations = 0;
  static inline bool refuse = true;
  com::ServerModule module{{"CountingController", GUID_NULL},
                           {{CLSID_SpectrometerController, "", "", [](IUnknown*, REFIID, void** ppv) -> HRESULT {
                               *ppv = nullptr;
                               // Counted before the refusal, so that failed creations are
                               // included.
                               ++creations;
                               if (refuse)
                                 return com::reportError(E_ACCESSDENIED, "held by another process",
                                                         ISpectrometerController::iid, "TarnexController");
                               return E_NOINTERFACE;
                             }}}};
};

TEST_F(CountingController, EveryCallAfterAFailedCreationCreatesAgainAndPassesTheErrorOn) {
  for (int call = 1; call <= 2; ++call) {
    try {
      GetSpectrometerController();
      ADD_FAILURE() << "no controller was made";
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.hr(), E_ACCESSDENIED);
      EXPECT_EQ(e.description(), "held by another process");
    }
    // The count equals the call number, so each call makes exactly one attempt and the earlier
    // failure is not answered from memory.
    EXPECT_EQ(creations, call);
  }
}

}  // namespace
}  // namespace vorncore
