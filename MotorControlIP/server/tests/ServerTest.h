#pragma once
// The motor control server registered in a temporary machine root, on the virtual clock, with
// a simulated controller at the default address.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "motorlink/CompumotorUtil.h"
#include "MotorControlModule.h"
#include "com/Module.h"
#include "kernel/VirtualClock.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "testing/MachineRootTest.h"

// The thread's own error information: its GUID, source and description.
struct ErrorRecord {
  GUID iid{};
  std::string source;
  std::string description;
};

inline std::optional<ErrorRecord> takeError() {
  com::ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, info.out()) != S_OK) return std::nullopt;
  ErrorRecord record;
  info->GetGUID(&record.iid);
  BSTR text = nullptr;
  info->GetSource(&text);
  record.source = com::Bstr::attach(text).str();
  info->GetDescription(&text);
  record.description = com::Bstr::attach(text).str();
  return record;
}

// The server registered, on the virtual clock, with no controller yet.
class RegisteredServerTest : public testing::MachineRootTest {
 protected:
  RegisteredServerTest() {
    EXPECT_EQ(
        com::registerServerLibrary(com::libraryPathOf(reinterpret_cast<const void*>(&motorcontrol::serverModule))),
        S_OK);
  }

  kernel::VirtualClock clock;
  LinkProcess process;
};

class ServerTest : public RegisteredServerTest {
 protected:
  // The commands the controller received on its first connection since the last call.
  std::vector<std::string> received() {
    auto logs = sim->logs();
    if (logs.empty()) return {};
    const auto& log = logs.front();
    std::vector<std::string> fresh(log.begin() + static_cast<long>(seen), log.end());
    seen = log.size();
    return fresh;
  }

  std::shared_ptr<motion::Sim6K4> sim = std::make_shared<motion::Sim6K4>();
  motion::SimAttachment attachment{kDefaultControllerAddress, sim};
  std::size_t seen = 0;
};
