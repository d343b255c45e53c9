/*
 * Manages kernel driver services, with a fresh service control manager connection for each
 * request. installDriver checks the image name and creates the service itself; the delete, start
 * and stop requests pass a small call to onService, which opens the service, runs the call and
 * closes the handle. Failures are raised as errors carrying the system's text, so a normal return
 * means that the system accepted the request.
 */
#include "DriverManagerImpl.h"

#include <functional>

#include "base/ErrorText.h"
#include "kernel/Driver.h"
#include "kernel/Services.h"

namespace {

controller::ClassRegistration registration(CLSID_DriverManager, com::plainCreator<TDriverManagerImpl>());

// Reads GetLastError itself, so it must be called directly after the failing system call, before
// another one can change the code.
[[noreturn]] void failWithSystemText(std::string_view prefix) {
  com::fail(std::string(prefix) + base::systemErrorText(GetLastError()));
}

// One connection to the service control manager of this machine.
class SCManager {
 public:
  explicit SCManager(DWORD access) : m_Handle(OpenSCManager(nullptr, nullptr, access)) {
    // Failing here leaves the constructor, so the destructor never sees a null handle. The empty
    // prefix means that a failed connection is reported without the name of the operation.
    if (!m_Handle) failWithSystemText({});
  }
  ~SCManager() { CloseServiceHandle(m_Handle); }
  // A copy would close the same handle a second time.
  SCManager(const SCManager&) = delete;
  SCManager& operator=(const SCManager&) = delete;
  SC_HANDLE get() const { return m_Handle; }

 private:
  SC_HANDLE m_Handle;
};

// Opens the service DriverName and makes the call on it; a failure of either is reported with
// prefix and the system's text of the failing step.
void onService(std::string_view prefix, std::string_view driverName, DWORD access,
               const std::function<BOOL(SC_HANDLE)>& call) {
  SCManager manager(SC_MANAGER_CONNECT);
  SC_HANDLE service = OpenService(manager.get(), std::string(driverName).c_str(), access);
  if (!service) failWithSystemText(prefix);
  const BOOL done = call(service);
  // Saved before the handle is closed, because CloseServiceHandle may overwrite the thread's last
  // error.
  const DWORD error = GetLastError();
  // The handle is closed by hand, so the call must signal failure by returning FALSE and not by
  // throwing.
  CloseServiceHandle(service);
  if (!done) com::fail(std::string(prefix) + base::systemErrorText(error));
}

// Only images this system knows may become services.
bool knownImage(std::string_view path) {
  // Only the part after the last separator of either kind is looked up: "C:\drivers\a.sys" is
  // searched as "a.sys", and a bare name is taken whole.
  const auto folderEnd = path.find_last_of("\\/");
  const auto name = folderEnd == std::string_view::npos ? path : path.substr(folderEnd + 1);
  return kernel::findDriverImage(std::string(name)) != nullptr;
}

}  // namespace

void TDriverManagerImpl::installDriver(std::string_view DriverName, std::string_view DisplayName,
                                       std::string_view ExecutablePathName, EnumStartType StartType) {
  constexpr std::string_view prefix = "InstallDriver failure: ";
  SCManager manager(SC_MANAGER_CREATE_SERVICE);
  // No system call has failed at this point, so the error code is supplied explicitly instead of
  // being read from GetLastError. The connection is already open, so missing rights on the manager
  // are reported first.
  if (!knownImage(ExecutablePathName)) com::fail(std::string(prefix) + base::systemErrorText(ERROR_ACCESS_DENIED));
  SC_HANDLE service =
      CreateService(manager.get(), std::string(DriverName).c_str(), std::string(DisplayName).c_str(),
                    SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, static_cast<DWORD>(StartType), SERVICE_ERROR_NORMAL,
                    std::string(ExecutablePathName).c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!service) failWithSystemText(prefix);
  CloseServiceHandle(service);
}

void TDriverManagerImpl::deleteDriver(std::string_view DriverName) {
  onService("DeleteDriver failure: ", DriverName, SERVICE_ALL_ACCESS, [](SC_HANDLE s) { return DeleteService(s); });
}

void TDriverManagerImpl::startDriver(std::string_view DriverName) {
  // Starting a driver that is already running counts as a failure too, since StartService returns
  // FALSE for it.
  onService("StartDriver failure: ", DriverName, GENERIC_EXECUTE,
            [](SC_HANDLE s) { return StartService(s, 0, nullptr); });
}

void TDriverManagerImpl::stopDriver(std::string_view DriverName) {
  onService("StopDriver failure: ", DriverName, GENERIC_EXECUTE, [](SC_HANDLE s) {
    // ControlService requires this buffer; the state it reports is dropped, so a return does not
    // prove that the driver has finished stopping.
    SERVICE_STATUS status;
    return ControlService(s, SERVICE_CONTROL_STOP, &status);
  });
}
