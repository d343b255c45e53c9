#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace fs {

// A fresh temporary folder that TARNEX_ROOT names while this object lives; the previous
// TARNEX_ROOT and working folder come back and the folder is removed afterwards. The tests and
// the demos make their machine roots with it.
class TempMachineRoot {
 public:
  TempMachineRoot();
  ~TempMachineRoot();
  TempMachineRoot(const TempMachineRoot&) = delete;
  TempMachineRoot& operator=(const TempMachineRoot&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> previousRoot_;
  std::filesystem::path previousWorkingFolder_;
};

}  // namespace fs
