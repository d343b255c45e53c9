#pragma once
// The devices of the process: their names, their open handles, and the drivers
// they belong to, which stay loaded while one of their devices is open.
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kernel/Driver.h"

namespace kernel::detail {

class IoManager {
 public:
  static IoManager& instance();

  NTSTATUS addDevice(CDevice& device);
  void removeDevice(CDevice& device);
  NTSTATUS addLink(const std::string& win32Name, CDevice& device);
  void removeLink(const std::string& win32Name);

  // Counts an open of the device with that Win32 name and hands out its driver,
  // which stays loaded until the matching close.
  CDevice* open(const std::string& win32Name, std::shared_ptr<DRIVER_OBJECT>& driver, NTSTATUS& status);
  void close(CDevice& device);

  void loaded(const std::shared_ptr<DRIVER_OBJECT>& driver);
  void unload(const std::shared_ptr<DRIVER_OBJECT>& driver);
  bool unloaded(const DRIVER_OBJECT& driver);

 private:
  IoManager() = default;
  struct DriverState {
    std::shared_ptr<DRIVER_OBJECT> driver;
    bool unloadPending = false;
  };
  // Takes the driver out when it is to be unloaded and none of its devices is
  // open; the caller unloads it without the lock.
  std::shared_ptr<DRIVER_OBJECT> takeIfIdle(const DRIVER_OBJECT& driver);
  static void runUnload(const std::shared_ptr<DRIVER_OBJECT>& driver);

  std::mutex mutex_;
  std::map<std::string, CDevice*> devices_;
  std::map<std::string, CDevice*> links_;
  std::map<const CDevice*, int> opens_;
  std::map<const DRIVER_OBJECT*, DriverState> drivers_;
};

// Names compare without regard to case.
std::string nameKey(const std::string& name);

}  // namespace kernel::detail
