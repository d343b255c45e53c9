#pragma once
// Where services are kept: their configuration as registry rows, and whether they
// run in a file of the runtime folder. Callers hold the ScmLock; registry failures
// throw registry::RegistryError.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/WinTypes.h"

namespace kernel::detail {

struct ServiceRecord {
  std::string name;  // as spelt when created
  DWORD type = 0;
  DWORD start = 0;
  DWORD errorControl = 0;
  std::string imagePath;
  std::string displayName;
  bool markedForDelete = false;
};

struct RunState {
  DWORD state;               // SERVICE_STOPPED or SERVICE_RUNNING
  std::uint32_t generation;  // counts the starts
};

class ServiceStore {
 public:
  static constexpr const char* servicesKey = "SYSTEM\\CurrentControlSet\\Services";

  // A service is a key of the services key with the values "Type" and "ImagePath"; other
  // keys there (a driver's parameters written before its service) are none.
  static std::optional<ServiceRecord> find(const std::string& name);
  static std::vector<std::string> names();
  // Into the key when it exists, keeping its other values and subkeys.
  static void create(const ServiceRecord& record);
  static void markForDelete(const std::string& name);
  static void remove(const std::string& name);

  static RunState runState(const std::string& name);
  static void setRunState(const std::string& name, RunState state);
};

// Serialises the service control manager across the processes of the machine root.
class ScmLock {
 public:
  ScmLock();
  ~ScmLock();
  ScmLock(const ScmLock&) = delete;
  ScmLock& operator=(const ScmLock&) = delete;

  // 0, or why the lock could not be had.
  DWORD error() const { return error_; }

 private:
  void* mutex_ = nullptr;
  DWORD error_ = 0;
};

}  // namespace kernel::detail
