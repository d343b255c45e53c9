/*
 * Drives the service calls on kernel drivers as a client would, and checks their error codes, the
 * registry rows behind a service and the loading and unloading of the echo driver. The fixture
 * registers driver entry points under image names. Its helpers open fresh manager and service
 * handles, make one call and turn the outcome into an error code. Names passed to start are
 * remembered so that teardown can stop them. The last test adds a second process to show that a
 * running driver's device is visible there, yet open to only one holder at a time.
 */
#include <gtest/gtest.h>

#include <functional>

#include "EchoDriver.h"
#include "Peer.h"
#include "base/ErrorText.h"
#include "kernel/Services.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"

namespace {

// The calls of a client that installs, starts, stops and deletes drivers; each
// answers 0 or the system error code.
class ServiceTest : public ::testing::MachineRootTest {
 protected:
  // Images are registered by bare file name, while the tests install them with folders and in
  // other letter case: C:\drivers\FAILING.SYS has to reach the entry for failing.sys.
  void SetUp() override {
    kernel::registerDriverImage("echo.sys", echo::DriverEntry);
    kernel::registerDriverImage("failing.sys", echo::FailingEntry);
  }
  void TearDown() override {
    // The list may hold a name twice, or one that never started or is already gone; the errors of
    // those stops are ignored.
    for (auto& name : started_) stop(name.c_str());
  }

  DWORD install(const char* name, const char* image = "C:\\winnt\\system32\\drivers\\echo.sys",
                DWORD startType = SERVICE_AUTO_START) {
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CREATE_SERVICE);
    if (!manager) return GetLastError();
    SC_HANDLE service =
        CreateService(manager, name, "Echo driver", SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, startType,
                      SERVICE_ERROR_NORMAL, image, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The error is read before the handles are closed, since a later call may replace it.
    DWORD error = service ? 0 : GetLastError();
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return error;
  }
  // Runs one call on a service opened with just the given access. When the open fails the call is
  // skipped and the open's error is returned, so a caller cannot tell from the code alone which of
  // the two failed.
  DWORD onService(const char* name, DWORD access, const std::function<BOOL(SC_HANDLE)>& call) {
    SC_HANDLE manager = OpenSCManager(nullptr, nullptr, SC_MANAGER_CONNECT);
    SC_HANDLE service = OpenService(manager, name, access);
    DWORD error = service ? 0 : GetLastError();
    if (service && !call(service)) error = GetLastError();
    if (service) CloseServiceHandle(service);
    CloseServiceHandle(manager);
    return error;
  }
  DWORD start(const char* name) {
    // Recorded before the attempt, so teardown stops the driver even if a test expected the start
    // to fail and it did not.
    started_.push_back(name);
    return onService(name, GENERIC_EXECUTE, [](SC_HANDLE s) { return StartService(s, 0, nullptr); });
  }
  DWORD stop(const char* name) {
    SERVICE_STATUS status;
    return onService(name, GENERIC_EXECUTE,
                     [&](SC_HANDLE s) { return ControlService(s, SERVICE_CONTROL_STOP, &status); });
  }
  DWORD remove(const char* name) {
    return onService(name, SERVICE_ALL_ACCESS, [](SC_HANDLE s) { return DeleteService(s); });
  }
  // Gives the service's state, or the error in its place. The two share one DWORD: the states run
  // from 1 to 7, and the error the tests look for here, 1060 for a service that does not exist,
  // lies outside them.
  DWORD state(const char* name) {
    SERVICE_STATUS status{};
    DWORD error = onService(name, SERVICE_QUERY_STATUS, [&](SC_HANDLE s) { return QueryServiceStatus(s, &status); });
    return error ? error : status.dwCurrentState;
  }
  // Share mode 0 asks for the device exclusively. The caller closes the handle, and an open one
  // delays the driver's unload.
  static HANDLE openDevice() {
    return CreateFile("\\\\.\\Echo0", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  }

 private:
  std::vector<std::string> started_;
};

// The steps form one sequence, each acting on the state the one before it left, so they cannot be
// reordered. Names match without regard to case, as the second install shows. Deleting a running
// service only marks it: it still reports running and refuses start, install and a second delete
// until the stop removes it. Deleting a stopped one removes it at once.
TEST_F(ServiceTest, StateTransitionsAndTheirErrors) {
  struct Step {
    const char* what;
    std::function<DWORD()> call;
    DWORD expected;
  } steps[] = {
      {"install", [&] { return install("acqdrv"); }, 0},
      {"install again", [&] { return install("ACQDRV"); }, ERROR_SERVICE_EXISTS},
      {"stop while stopped", [&] { return stop("acqdrv"); }, ERROR_SERVICE_NOT_ACTIVE},
      {"start", [&] { return start("acqdrv"); }, 0},
      {"running", [&] { return state("acqdrv"); }, SERVICE_RUNNING},
      {"start while running", [&] { return start("acqdrv"); }, ERROR_SERVICE_ALREADY_RUNNING},
      {"stop", [&] { return stop("acqdrv"); }, 0},
      {"stopped", [&] { return state("acqdrv"); }, SERVICE_STOPPED},
      {"start again", [&] { return start("acqdrv"); }, 0},
      {"delete while running", [&] { return remove("acqdrv"); }, 0},
      {"still there", [&] { return state("acqdrv"); }, SERVICE_RUNNING},
      {"delete again", [&] { return remove("acqdrv"); }, ERROR_SERVICE_MARKED_FOR_DELETE},
      {"start once marked", [&] { return start("acqdrv"); }, ERROR_SERVICE_MARKED_FOR_DELETE},
      {"install once marked", [&] { return install("acqdrv"); }, ERROR_SERVICE_MARKED_FOR_DELETE},
      {"stop removes it", [&] { return stop("acqdrv"); }, 0},
      {"gone", [&] { return state("acqdrv"); }, ERROR_SERVICE_DOES_NOT_EXIST},
      {"stop what is gone", [&] { return stop("acqdrv"); }, ERROR_SERVICE_DOES_NOT_EXIST},
      {"install anew", [&] { return install("acqdrv"); }, 0},
      {"delete while stopped", [&] { return remove("acqdrv"); }, 0},
      {"gone at once", [&] { return state("acqdrv"); }, ERROR_SERVICE_DOES_NOT_EXIST},
  };
  for (auto& step : steps) EXPECT_EQ(step.call(), step.expected) << step.what;
}

// What the services key may hold for "acqdrv" before a client acts on it.
enum class KeyState { None, ParametersOnly, FullService, MarkedForDeletion, HalfWritten };

constexpr const char* acqdrvKey = "SYSTEM\\CurrentControlSet\\Services\\Acqdrv";
// Lies two levels below the service's key, so creating it also brings the service's key into
// being, without any values of its own.
constexpr const char* acqdrvParameters = "SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters";

// Writes straight to the registry, past the service calls. The old tree is deleted first, so no
// value of an earlier state, such as DeleteFlag, lingers in the next.
void writeKeyState(KeyState state) {
  if (auto services = registry::Key::open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services"))
    services->deleteTree("Acqdrv");
  if (state == KeyState::None) return;
  registry::Key::create(HKEY_LOCAL_MACHINE, acqdrvParameters).writeDword("InterruptNumber", 10);
  auto key = registry::Key::create(HKEY_LOCAL_MACHINE, acqdrvKey);
  switch (state) {
    // A marked service is a full one plus the flag, hence the fall into the next case.
    case KeyState::MarkedForDeletion: key.writeDword("DeleteFlag", 1); [[fallthrough]];
    case KeyState::FullService:
      key.writeDword("Start", SERVICE_DEMAND_START);
      key.writeString("ImagePath", "C:\\winnt\\system32\\drivers\\echo.sys");
      key.writeDword("Type", SERVICE_KERNEL_DRIVER);
      break;
    case KeyState::HalfWritten:  // cut short before its image path, after an earlier service's deletion mark
      key.writeDword("DeleteFlag", 1);
      key.writeDword("Type", SERVICE_KERNEL_DRIVER);
      break;
    default: break;
  }
}

// Crosses five key states with four calls, rewriting the key before each of the twenty
// combinations so that none sees the effects of another. A key without an image path counts as no
// service: open, start and delete do not find it, and create takes it over even when it carries a
// deletion mark.
TEST_F(ServiceTest, KeyStatesAgainstCreateOpenStartAndDelete) {
  constexpr DWORD none = ERROR_SERVICE_DOES_NOT_EXIST;
  constexpr DWORD marked = ERROR_SERVICE_MARKED_FOR_DELETE;
  struct Row {
    KeyState state;
    const char* what;
    DWORD create, open, start, remove;  // each call's error on a key in this state
  };
  const Row rows[] = {
      {KeyState::None, "none", 0, none, none, none},
      {KeyState::ParametersOnly, "parameters only", 0, none, none, none},
      {KeyState::FullService, "full service", ERROR_SERVICE_EXISTS, 0, 0, 0},
      {KeyState::MarkedForDeletion, "marked for deletion", marked, 0, marked, marked},
      {KeyState::HalfWritten, "half-written", 0, none, none, none},
  };
  const std::pair<const char*, std::function<DWORD()>> calls[] = {
      {"create", [&] { return install("acqdrv", "C:\\winnt\\system32\\drivers\\echo.sys", SERVICE_DEMAND_START); }},
      {"open", [&] { return onService("acqdrv", SERVICE_ALL_ACCESS, [](SC_HANDLE) { return TRUE; }); }},
      {"start", [&] { return start("acqdrv"); }},
      {"delete", [&] { return remove("acqdrv"); }},
  };
  for (const Row& row : rows) {
    // In the same order as calls, because the index i picks from both.
    const DWORD expected[] = {row.create, row.open, row.start, row.remove};
    for (std::size_t i = 0; i < std::size(calls); ++i) {
      SCOPED_TRACE(std::string(row.what) + ": " + calls[i].first);
      writeKeyState(row.state);
      EXPECT_EQ(calls[i].second(), expected[i]);
      // The driver's parameters go only with the service.
      const bool deleted = i == 3 && expected[i] == 0;
      auto parameters = registry::Key::open(HKEY_LOCAL_MACHINE, acqdrvParameters);
      // Both sides are truth values: the parameters must be there exactly when the state wrote
      // them and no successful delete took them away. A refused delete leaves them in place.
      EXPECT_EQ(parameters && parameters->readDword("InterruptNumber") == 10u, row.state != KeyState::None && !deleted);
      // A create that took over the half-written key must also have cleared its DeleteFlag, or
      // this start would answer that the service is marked for deletion.
      if (i == 0 && expected[i] == 0) {
        // A service now, not marked, that starts.
        EXPECT_EQ(start("acqdrv"), 0u);
        EXPECT_EQ(state("acqdrv"), SERVICE_RUNNING);
      }
      // Ends a driver left running by the create or start call before the next round deletes its
      // key. Where nothing runs, the error is ignored.
      stop("acqdrv");
    }
  }
}

// Three separate reasons for a refusal: the start type, though the image itself is registered; an
// image name that nobody registered; and an entry point that fails. After each the service still
// exists and reports stopped.
TEST_F(ServiceTest, StartsThatAreRefused) {
  struct Case {
    const char* name;
    const char* image;
    DWORD startType;
    DWORD error;
  } cases[] = {
      {"disabled", "C:\\drivers\\echo.sys", SERVICE_DISABLED, ERROR_SERVICE_DISABLED},
      {"unknown", "C:\\winnt\\system32\\drivers\\other.sys", SERVICE_DEMAND_START, ERROR_ACCESS_DENIED},
      {"failing", "C:\\drivers\\FAILING.SYS", SERVICE_DEMAND_START, ERROR_NO_SYSTEM_RESOURCES},
  };
  for (auto& c : cases) {
    ASSERT_EQ(install(c.name, c.image, c.startType), 0u);
    EXPECT_EQ(start(c.name), c.error) << c.name;
    EXPECT_EQ(state(c.name), SERVICE_STOPPED) << c.name;
    EXPECT_FALSE(base::systemErrorText(c.error).empty());
  }
}

TEST_F(ServiceTest, ServiceIsKeptAsRegistryRows) {
  // The fixture registers no acqdrv.sys, so this also shows that install does not look for the
  // image; only a start does.
  ASSERT_EQ(install("acqdrv", "C:\\winnt\\system32\\drivers\\acqdrv.sys", SERVICE_AUTO_START), 0u);
  auto key = registry::Key::open(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\acqdrv");
  ASSERT_TRUE(key);
  EXPECT_EQ(key->readDword("Type"), SERVICE_KERNEL_DRIVER);
  EXPECT_EQ(key->readDword("Start"), SERVICE_AUTO_START);
  EXPECT_EQ(key->readDword("ErrorControl"), SERVICE_ERROR_NORMAL);
  EXPECT_EQ(key->readString("ImagePath"), "C:\\winnt\\system32\\drivers\\acqdrv.sys");
  EXPECT_EQ(key->readString("DisplayName"), "Echo driver");

  QUERY_SERVICE_CONFIG config{};
  EXPECT_EQ(onService("Acqdrv", SERVICE_QUERY_CONFIG, [&](SC_HANDLE s) { return QueryServiceConfig(s, &config); }), 0u);
  EXPECT_EQ(config.dwStartType, SERVICE_AUTO_START);
}

TEST_F(ServiceTest, HandleServesOnlyTheRightsItWasOpenedWith) {
  ASSERT_EQ(install("acqdrv"), 0u);
  SERVICE_STATUS status;
  // GENERIC_EXECUTE covers starting and stopping but not querying, and SERVICE_QUERY_STATUS the
  // reverse. The open succeeds in both cases; it is the call on the handle that is denied.
  EXPECT_EQ(onService("acqdrv", GENERIC_EXECUTE, [&](SC_HANDLE s) { return QueryServiceStatus(s, &status); }),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_EQ(onService("acqdrv", SERVICE_QUERY_STATUS, [](SC_HANDLE s) { return StartService(s, 0, nullptr); }),
            static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(ServiceTest, StartingLoadsTheDriverWithItsRegistryPathAndStoppingUnloadsIt) {
  ASSERT_EQ(install("Echo"), 0u);
  EXPECT_EQ(openDevice(), INVALID_HANDLE_VALUE);
  // Started as "echo" but installed as "Echo": the driver is given the path in the spelling of the
  // install.
  ASSERT_EQ(start("echo"), 0u);
  EXPECT_EQ(echo::lastRegistryPath, "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\Echo");
  EXPECT_EQ(kernel::machineKeyOf(echo::lastRegistryPath), "SYSTEM\\CurrentControlSet\\Services\\Echo");

  HANDLE device = openDevice();
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  // The counter is shared by the whole process, and stops in earlier tests may have raised it.
  echo::unloads = 0;
  // The stop succeeds at once even though the unload has to wait for the last handle on the
  // device.
  ASSERT_EQ(stop("echo"), 0u);
  EXPECT_EQ(echo::unloads, 0);  // its device is still open
  CloseHandle(device);
  EXPECT_EQ(echo::unloads, 1);
  EXPECT_EQ(openDevice(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(ServiceTest, RunningServiceReachesOtherProcessesAndItsDeviceStaysExclusive) {
  ASSERT_EQ(install("echo"), 0u);
  ASSERT_EQ(start("echo"), 0u);
  HANDLE device = openDevice();
  ASSERT_NE(device, INVALID_HANDLE_VALUE);
  {
    // The inner scope ends this peer, whose open was refused, before the device is released for
    // the second one.
    Peer peer({"open-device", "Echo0"});
    EXPECT_EQ(peer.answer(), "error " + std::to_string(ERROR_ACCESS_DENIED));
  }
  CloseHandle(device);
  // This peer keeps the device open until its destructor closes its input. That happens at the end
  // of the test body, so the device is free again before teardown stops the service.
  Peer peer({"open-device", "Echo0"});
  EXPECT_EQ(peer.answer(), "opened");
  EXPECT_EQ(openDevice(), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

}  // namespace
