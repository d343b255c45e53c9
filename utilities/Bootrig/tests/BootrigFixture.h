#pragma once
// A workstation on a temporary machine root: the controller library linked in, simulated
// boards on the bus, scripted boxes, and a stand-in analysis program beside the "executable".
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Startup.h"
#include "registry/Key.h"
#include "testing/MachineRootTest.h"
#include "trace/Trace.h"

namespace bootrig_test {

namespace stdfs = std::filesystem;

inline constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";
inline constexpr const char* kServiceKey = "SYSTEM\\CurrentControlSet\\Services\\acqdrv";
inline constexpr const char* kImage = "c:\\winnt\\system32\\drivers\\acqdrv.sys";

class Workstation : public testing::MachineRootTest {
 protected:
  Workstation();
  ~Workstation() override;

  // Runs the program once; the boxes must be shown in this order, each answered with OK.
  // Returns the boxes' transcript.
  std::vector<std::string> run(const std::vector<std::string>& boxes);
  // A first run, as the operator's first start does.
  void setUp();

  registry::Key configuration() const;
  void request(const char* name, const std::string& value);
  std::optional<std::string> requested(const char* name) const;
  // The application log's texts.
  std::vector<std::string> logged() const;

  // A project database with `rows` rows, half of them deleted again.
  std::string project(const stdfs::path& path, int rows = 200) const;
  long rowsOf(const std::string& path) const;
  static std::string contents(const stdfs::path& path);
  static std::string integrity(const std::string& path);

  static bool driverRuns();
  // How often the driver's entry has run since the fixture began.
  int driverEntries() const;
  // What the stand-in analysis program saw of the data folder, one listing per run.
  std::string analysisRuns() const;

  stdfs::path data() const { return machineRootPath() / "data"; }

  bootrig::StartupSettings settings;

 private:
  trace::CaptureSink trace_;
};

}  // namespace bootrig_test
