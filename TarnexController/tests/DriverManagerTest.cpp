/*
 * Tests the driver manager through late-bound calls: installing, starting, stopping and deleting
 * the acquisition driver's service. Results are checked in two places, the service's registry key
 * for installation and an attempt to open the device for running. RunningDriver builds on the
 * plain fixture by installing and starting the driver over simulated boards, and stops it again
 * afterwards. ConfiguredBeforeInstalled replaces that setup so that the configuration is written
 * before the service exists.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "Acqdrv/Acqdrv.h"
#include "ScriptError.h"
#include "controllercore/SpectrometerConfig.h"
#include "enginetesting/SimulatedDriver.h"
#include "base/ErrorText.h"
#include "com/Bstr.h"
#include "com/ErrorInfo.h"
#include "com/Dispatch.h"
#include "interfaces/TarnexController.h"
#include "kernel/File.h"
#include "kernel/PortIo.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

// The only image path in these tests that InstallDriver accepts.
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

// The acquisition driver installed over simulated boards and started by the manager.
class RunningDriver : public DriverManager {
 protected:
  // The service must exist before it can be started, and the parameters are written before the
  // start so that the driver finds them.
  void SetUp() override {
    install("Acqdrv", SvManualStart);
    acqdrv_test::writeFreshParameters();
    start();
  }
  // Kept apart from SetUp so that a test can do its own installation first. The simulated boards
  // go in before the driver starts on them.
  void start() {
    sim::SimulatedInstrument::install();
    call("StartDriver", "Acqdrv");
  }
  // A test may have stopped the driver already, and StopDriver reports an error for a driver that
  // is not active, hence the check. The boards are removed only after the driver has stopped using
  // them.
  void TearDown() override {
    if (runs()) call("StopDriver", "Acqdrv");
    kernel::installBoards(nullptr);
  }
  // The device can be opened only while the driver is started, so a successful open is the proof.
  // The handle is closed at once so that the check leaves nothing open on the device.
  static bool runs() {
    HANDLE device = CreateFile(AcqdrvWin32Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (device == INVALID_HANDLE_VALUE) return false;
    CloseHandle(device);
    return true;
  }
};

// The text a failing member reports: its name, then the system's text of the failing call.
std::string failureText(const char* member, DWORD error) {
  return std::string(member) + " failure: " + base::systemErrorText(error);
}

TEST_F(DriverManager, InstallsTheAcquisitionDriverOnceAndDeletesIt) {
  install("Acqdrv", SvManualStart);
  EXPECT_TRUE(installed("Acqdrv"));
  EXPECT_EQ(failure([&] { install("Acqdrv", SvManualStart); }), failureText("InstallDriver", ERROR_SERVICE_EXISTS));
  // A driver that is not running is removed at once, unlike a running one.
  call("DeleteDriver", "Acqdrv");
  EXPECT_FALSE(installed("Acqdrv"));
}

TEST_F(DriverManager, AnImageThisSystemDoesNotKnowIsNotInstalled) {
  // The second name merely begins with the driver's file name, which is not enough, and an empty
  // path is refused in the same way.
  for (const char* image : {"C:\\temp\\other.sys", "acqdrv.sys.exe", ""}) {
    EXPECT_EQ(failure([&] { install("Other", SvAutoStart, image); }), "InstallDriver failure: Access is denied.")
        << image;
  }
  EXPECT_FALSE(installed("Other"));
}

TEST_F(DriverManager, ADisabledDriverDoesNotStart) {
  install("Acqdrv", SvDisabled);
  EXPECT_EQ(failure([&] { call("StartDriver", "Acqdrv"); }), failureText("StartDriver", ERROR_SERVICE_DISABLED));
}

TEST_F(DriverManager, MembersOnAServiceThatIsNotInstalledNameTheMemberAndTheInterface) {
  // The typed interface shows the raw HRESULT and the interface id in the error info, which the
  // script helper does not compare.
  com::ComPtr<IDriverManager> direct;
  ASSERT_EQ(manager->QueryInterface(IDriverManager::iid, direct.outVoid()), S_OK);
  const com::Bstr missing("Missing");
  const std::pair<const char*, std::function<HRESULT()>> members[] = {
      {"DeleteDriver", [&] { return direct->DeleteDriver(missing.get()); }},
      {"StartDriver", [&] { return direct->StartDriver(missing.get()); }},
      {"StopDriver", [&] { return direct->StopDriver(missing.get()); }},
  };
  for (const auto& [member, call] : members) {
    SCOPED_TRACE(member);
    EXPECT_EQ(call(), DISP_E_EXCEPTION);
    // Takes the error info of the call just made, so each member has to supply its own.
    const auto details = com::takeErrorInfo();
    ASSERT_TRUE(details);
    EXPECT_EQ(details->description, failureText(member, ERROR_SERVICE_DOES_NOT_EXIST));
    EXPECT_EQ(details->source, "TarnexController.DriverManager");
    EXPECT_EQ(details->iid, IDriverManager::iid);
  }
}

TEST_F(DriverManager, StoppingADriverThatDoesNotRunFails) {
  install("Acqdrv", SvManualStart);
  EXPECT_EQ(failure([&] { call("StopDriver", "Acqdrv"); }), failureText("StopDriver", ERROR_SERVICE_NOT_ACTIVE));
}

TEST_F(RunningDriver, StartingItAgainFailsAndStoppingItThenSucceeds) {
  ASSERT_TRUE(runs());
  EXPECT_EQ(failure([&] { call("StartDriver", "Acqdrv"); }), failureText("StartDriver", ERROR_SERVICE_ALREADY_RUNNING));
  // The refused second start must not disturb the running driver.
  EXPECT_TRUE(runs());
  call("StopDriver", "Acqdrv");
  EXPECT_FALSE(runs());
  EXPECT_TRUE(installed("Acqdrv"));
}

TEST_F(RunningDriver, DeletingItSucceedsAndItGoesOnceStopped) {
  ASSERT_TRUE(runs());
  // Deleting a running driver only marks its service. The key and the device stay until the driver
  // stops, and a start in between is refused because of the mark, not because the driver already
  // runs.
  call("DeleteDriver", "Acqdrv");
  EXPECT_TRUE(runs());
  EXPECT_TRUE(installed("Acqdrv"));
  EXPECT_EQ(failure([&] { call("StartDriver", "Acqdrv"); }),
            failureText("StartDriver", ERROR_SERVICE_MARKED_FOR_DELETE));
  call("StopDriver", "Acqdrv");
  EXPECT_FALSE(runs());
  EXPECT_FALSE(installed("Acqdrv"));
}

// The start-up program's first run: the configurator reads and writes the configuration, the
// driver's parameters among it, before the driver's service is created.
class ConfiguredBeforeInstalled : public RunningDriver {
 protected:
  // Does not call the base SetUp, so nothing is installed or started yet. The configuration record
  // is shared by the whole process and is reset here and in the destructor, so that no other test
  // sees leftovers.
  void SetUp() override { controller::replaceSpectrometerConfig({}); }
  ~ConfiguredBeforeInstalled() override { controller::replaceSpectrometerConfig({}); }

  // The temporary variant holds the collection's reference until the end of the full expression,
  // long enough for Count to be read.
  static com::Variant readErrors(IDispatch* configurator) {
    return com::getProperty(com::getProperty(configurator, "ReadErrors").pdispVal, "Count");
  }
};

TEST_F(ConfiguredBeforeInstalled, TheDriverIsInstalledIntoItsParametersStartsAndReads) {
  auto configurator = com::createObject<IDispatch>("TarnexController.SpectrometerConfigurator");
  EXPECT_GT(readErrors(configurator.get()).toLong(), 0);
  // Creates the driver's parameters under a service key that has no service yet. The installation
  // below must accept that key and keep its values, even though the name is given in another
  // letter case.
  com::callMethod(configurator.get(), "WriteToRegistry");

  install("acqdrv", SvManualStart);
  EXPECT_TRUE(installed("Acqdrv"));
  start();
  ASSERT_TRUE(runs());
  HANDLE device = CreateFile(AcqdrvWin32Path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  // The same buffer serves as input and output. The ID of 77 must survive the round trip, and the
  // byte count shows that a whole DataPoint came back.
  DataPoint point{};
  point.lAccumMs = 1;
  point.ID = 77;
  DWORD bytes = 0;
  EXPECT_TRUE(
      DeviceIoControl(device, AcqdrvIoctlDetectorRead, &point, sizeof point, &point, sizeof point, &bytes, nullptr));
  EXPECT_EQ(bytes, sizeof point);
  EXPECT_EQ(point.ID, 77u);
  CloseHandle(device);

  // A fresh configurator reads the registry again; no errors means the installation and the start
  // left every value present and of the right type.
  auto again = com::createObject<IDispatch>("TarnexController.SpectrometerConfigurator");
  EXPECT_EQ(readErrors(again.get()).toLong(), 0);
}

}  // namespace
