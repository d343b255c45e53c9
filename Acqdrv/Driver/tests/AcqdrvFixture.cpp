/*
 * Runs the driver inside a test, over simulated boards and a virtual clock. The constructor writes
 * fresh parameters, startDriver builds the boards from them and loads the driver, and open gives
 * the handle that send uses. Requests are kept by the fixture because the driver may write to them
 * long after send returns. Results are read from the request itself or from the boards' journal of
 * events.
 */
#include "AcqdrvFixture.h"

#include "sim/LensTransmission.h"

#include <cstring>

#include "kernel/Synch.h"

namespace acqdrv_test {

Request::Request(HANDLE device, ULONG code, const void* input, DWORD inputSize, DWORD outputSize)
    : output_(outputSize) {
  // Manual reset, so done() can be asked repeatedly without consuming the signal.
  overlapped_.hEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD bytes = 0;
  // The driver may fill output_ after the constructor returns, so the vector must not be resized.
  if (!DeviceIoControl(device, code, input, inputSize, output_.empty() ? nullptr : output_.data(), outputSize, &bytes,
                       &overlapped_))
    pending_ = GetLastError() == static_cast<DWORD>(ERROR_IO_PENDING);
}

Request::~Request() { CloseHandle(overlapped_.hEvent); }

bool Request::done() const { return WaitForSingleObject(overlapped_.hEvent, 0) == WAIT_OBJECT_0; }

DataPoint Request::point() const {
  DataPoint point{};
  // A shorter output leaves the rest of the record zero.
  std::memcpy(&point, output_.data(), std::min(output_.size(), sizeof point));
  return point;
}

AcqdrvTest::AcqdrvTest() { writeFreshParameters(); }

void AcqdrvTest::TearDown() { stopDriver(); }

registry::Key AcqdrvTest::parameters() { return registry::Key::create(HKEY_LOCAL_MACHINE, parametersKey); }

// Parameters must be changed before this call, as the boards read them here. The boards are
// installed before the driver is loaded, so that its start already finds them.
NTSTATUS AcqdrvTest::startDriver(sim::SpectrumModel model) {
  boards_ = std::make_shared<sim::SimulatedInstrument>(sim::InstrumentSettings::fromRegistry(), std::move(model));
  boards_->setJournalling(true);
  kernel::installBoards(boards_);
  NTSTATUS status;
  driver_ = kernel::loadDriver(DriverEntry, registryPath, status);
  return status;
}

// The handle is closed before the requests are destroyed, since a pending one still uses its
// buffer and event. A second call, as from TearDown, finds nothing left to do.
void AcqdrvTest::stopDriver() {
  close();
  forgetRequests();
  if (driver_) kernel::unloadDriver(std::exchange(driver_, nullptr));
  kernel::installBoards(nullptr);
  boards_.reset();
}

HANDLE AcqdrvTest::open() {
  device_ = CreateFile(AcqdrvWin32Path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  // INVALID_HANDLE_VALUE is not zero, so it is turned into null for ASSERT_TRUE(open()) and for
  // close().
  if (device_ == INVALID_HANDLE_VALUE) device_ = nullptr;
  return device_;
}

void AcqdrvTest::close() {
  if (device_) CloseHandle(std::exchange(device_, nullptr));
}

void AcqdrvTest::forgetRequests() { requests_.clear(); }

Request* AcqdrvTest::send(ULONG code, const void* input, DWORD inputSize, DWORD outputSize) {
  // Held by pointer so that a request keeps its address when the vector grows.
  requests_.push_back(std::make_unique<Request>(device_, code, input, inputSize, outputSize));
  return requests_.back().get();
}

NTSTATUS AcqdrvTest::immediate(ULONG code, ULONG value) {
  auto request = send(code, value, 0);
  EXPECT_FALSE(request->pending());
  return request->status();
}

ULONG AcqdrvTest::query(ULONG code) {
  auto request = send(code, nullptr, 0, sizeof(ULONG));
  EXPECT_EQ(request->status(), STATUS_SUCCESS);
  ULONG value = 0;
  std::memcpy(&value, request->output().data(), sizeof value);
  return value;
}

ULONG AcqdrvTest::v1OnLine(ULONG vr) {
  // Default settings, not the registry's: the Vr word is divided by its calibration, and the
  // optimum V1 is scaled back to a word and truncated.
  const sim::InstrumentSettings fresh;
  const double v1 = sim::optimumV1(fresh, 2, vr / fresh.calV0Q41);
  return static_cast<ULONG>(v1 * fresh.calV1Q41);
}

DataPoint AcqdrvTest::readRecord(ULONG vr, ULONG v1, ULONG settleMs, ULONG accumMs, ULONG id) {
  DataPoint point{};
  point.lVr = vr;
  point.lV1 = v1;
  point.lSettleMs = settleMs;
  point.lAccumMs = accumMs;
  point.ID = id;
  return point;
}

std::vector<WORD> AcqdrvTest::latched(sim::Board board) const {
  std::vector<WORD> words;
  for (const auto& event : boards_->events()) {
    if (event.kind == sim::BoardEvent::Kind::Latched && event.board == board) words.push_back(event.word);
  }
  return words;
}

std::optional<std::uint64_t> AcqdrvTest::lastCountStart() const {
  // Each match replaces the one before, so the last start remains; it stays empty if there was
  // none.
  std::optional<std::uint64_t> start;
  for (const auto& event : boards_->events()) {
    if (event.kind == sim::BoardEvent::Kind::Latched && event.board == sim::Board::Counter &&
        event.word == sim::CounterBoard::startCommand)
      start = event.time;
  }
  return start;
}

}  // namespace acqdrv_test
