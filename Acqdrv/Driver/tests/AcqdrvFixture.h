#pragma once
// A device over simulated boards on a virtual clock, with its parameters in a
// temporary machine root.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Acqdrv/Acqdrv.h"
#include "acqdrvtesting/FreshParameters.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "sim/SimulatedInstrument.h"
#include "testing/MachineRootTest.h"

namespace acqdrv_test {

inline constexpr const char* serviceKey = "SYSTEM\\CurrentControlSet\\Services\\acqdrv";

// One control request sent on an overlapped handle.
class Request {
 public:
  Request(HANDLE device, ULONG code, const void* input, DWORD inputSize, DWORD outputSize);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  bool pending() const { return pending_; }
  bool done() const;
  NTSTATUS status() const { return static_cast<NTSTATUS>(overlapped_.Internal); }
  DWORD bytes() const { return static_cast<DWORD>(overlapped_.InternalHigh); }
  const std::vector<BYTE>& output() const { return output_; }
  DataPoint point() const;

 private:
  OVERLAPPED overlapped_{};
  std::vector<BYTE> output_;
  bool pending_ = false;
};

class AcqdrvTest : public ::testing::MachineRootTest {
 protected:
  AcqdrvTest();
  void TearDown() override;

  registry::Key parameters();

  // Loads the driver over boards built from the registry's settings; the status of its start.
  NTSTATUS startDriver(sim::SpectrumModel model = sim::SpectrumModel::standard());
  void stopDriver();
  HANDLE open();
  void close();
  // After close: the requests sent so far are gone.
  void forgetRequests();

  // The request lives until the handle it went through is closed.
  Request* send(ULONG code, const void* input, DWORD inputSize, DWORD outputSize);
  template <class Record>
  Request* send(ULONG code, const Record& input, DWORD outputSize) {
    return send(code, &input, sizeof input, outputSize);
  }
  // Sends a code that completes at once; its status.
  NTSTATUS immediate(ULONG code, ULONG value);
  ULONG query(ULONG code);

  static DataPoint readRecord(ULONG vr, ULONG v1, ULONG settleMs, ULONG accumMs, ULONG id = 0);
  // The V1 word on a fresh configuration's V1 line of resolution 2 for a Vr word, where the
  // simulated lens passes everything.
  static ULONG v1OnLine(ULONG vr);
  // The words a board latched, in order.
  std::vector<WORD> latched(sim::Board board) const;
  // When the counter board was last told to start.
  std::optional<std::uint64_t> lastCountStart() const;

  kernel::VirtualClock clock_{1000};
  std::shared_ptr<sim::SimulatedInstrument> boards_;
  std::shared_ptr<DRIVER_OBJECT> driver_;
  HANDLE device_ = nullptr;
  std::vector<std::unique_ptr<Request>> requests_;
};

}  // namespace acqdrv_test
