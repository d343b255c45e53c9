#include <gtest/gtest.h>

#include "ScriptError.h"
#include "com/Dispatch.h"
#include "interfaces/TarnexController.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

constexpr const char* kImage = "C:\\winnt\\system32\\drivers\\acqdrv.sys";

// A script client of the driver manager: by ProgID and member name.
class DriverManager : public testing::MachineRootTest {
 protected:
  void install(const char* name, EnumStartType startType, const char* image = kImage) {
    com::callMethod(manager.get(), "InstallDriver",
                    {com::Variant(name), com::Variant("Acquisition driver"), com::Variant(image),
                     com::Variant(static_cast<LONG>(startType))});
  }
  void call(const char* member, const char* name) { com::callMethod(manager.get(), member, {com::Variant(name)}); }
  template <class Call>
  std::string failure(Call&& call) {
    return controller_test::scriptError("TarnexController.DriverManager", std::forward<Call>(call));
  }
  static bool installed(const char* name) {
    return registry::Key::exists(HKEY_LOCAL_MACHINE, std::string("SYSTEM\\CurrentControlSet\\Services\\") + name);
  }

  com::ComPtr<IDispatch> manager = com::createObject<IDispatch>("TarnexController.DriverManager");
};

TEST_F(DriverManager, InstallsTheAcquisitionDriverOnceAndDeletesIt) {
  install("Acqdrv", SvManualStart);
  EXPECT_TRUE(installed("Acqdrv"));
  EXPECT_EQ(failure([&] { install("Acqdrv", SvManualStart); }).rfind("InstallDriver failure: ", 0), 0u);
  call("DeleteDriver", "Acqdrv");
  EXPECT_FALSE(installed("Acqdrv"));
}

TEST_F(DriverManager, AnImageThisSystemDoesNotKnowIsNotInstalled) {
  for (const char* image : {"C:\\temp\\other.sys", "acqdrv.sys.exe", ""}) {
    EXPECT_EQ(failure([&] { install("Other", SvAutoStart, image); }), "InstallDriver failure: Access is denied.")
        << image;
  }
  EXPECT_FALSE(installed("Other"));
}

TEST_F(DriverManager, ADisabledDriverDoesNotStart) {
  install("Acqdrv", SvDisabled);
  EXPECT_EQ(failure([&] { call("StartDriver", "Acqdrv"); }).rfind("StartDriver failure: ", 0), 0u);
}

TEST_F(DriverManager, MembersOnAServiceThatIsNotInstalledNameTheMember) {
  for (const char* member : {"DeleteDriver", "StartDriver", "StopDriver"}) {
    const std::string text = failure([&] { call(member, "Missing"); });
    EXPECT_EQ(text.rfind(std::string(member) + " failure: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string(member).size() + 10) << text;
  }
}

TEST_F(DriverManager, StoppingADriverThatDoesNotRunFails) {
  install("Acqdrv", SvManualStart);
  EXPECT_EQ(failure([&] { call("StopDriver", "Acqdrv"); }).rfind("StopDriver failure: ", 0), 0u);
}

}  // namespace
