// Construction and tear-down of the device: parameters, names, port ranges,
// interrupt and timers.
#include "Acqdrv/CAcqdrv.h"

#include <optional>
#include <utility>

#include "StartupTrace.h"
#include "kernel/Clock.h"
#include "kernel/Debug.h"
#include "registry/Key.h"
#include "sim/InstalledBoards.h"
#include "sim/SimulatedInstrument.h"

namespace {

constexpr ULONG defaultResolutionSettleMs = 12000;

// The boards' port ranges in mapping order. The counter board's range takes in its
// status word at base + 4.
struct BoardRange {
  const char* baseValue;
  const char* name;
  ULONG length;
};
// The order must match mGpioBase and the `mapped` array in MapPortRanges, since the three are
// paired by index.
constexpr BoardRange boardRanges[] = {
    {"GPIO12Base", "GPIO12", 6}, {"GPIO13Base", "GPIO13", 4}, {"GPIO14Base", "GPIO14", 4}};

// Reads of the Parameters key; a value that cannot be read is missing.
class Parameters {
 public:
  // A key that cannot be opened leaves key_ empty. The readers then return nullopt, so the caller
  // handles a missing key and a missing value in the same way.
  explicit Parameters(const std::string& path) {
    try {
      key_ = registry::Key::open(HKEY_LOCAL_MACHINE, path);
    } catch (const registry::RegistryError&) {}
  }
  bool present() const { return key_.has_value(); }
  std::optional<std::string> text(const char* name) const {
    try {
      return key_ ? key_->readString(name) : std::nullopt;
    } catch (const registry::RegistryError&) { return std::nullopt; }
  }
  std::optional<ULONG> number(const char* name) const {
    try {
      return key_ ? key_->readDword(name) : std::nullopt;
    } catch (const registry::RegistryError&) { return std::nullopt; }
  }

 private:
  std::optional<registry::Key> key_;
};

}  // namespace

// The parameters come first because every later step depends on them: the device number and base
// ports, the interrupt number and the supply type. A step that fails raises its status, and the
// steps after it do not run.
CAcqdrv::CAcqdrv(DRIVER_OBJECT& driver, const std::string& registryPath, ULONG deviceNumber)
    : CDevice(driver, "Acqdrv" + std::to_string(deviceNumber), FILE_DEVICE_UNKNOWN, true),
      mDeviceNumber(deviceNumber),
      mEventLog(*this) {
  StartupTrace trace;
  ReadParameters(registryPath, trace);
  CreateWin32Names(trace);
  if (mBoardsSimulated) InstallSimulatedBoards(trace);
  MapPortRanges(trace);
  ConnectInterrupt(trace);
  // The port ranges and the line were claimed as they were mapped and connected.
  trace.Line("acqdrv: AssignCardsResources() completed\r\n");
  // The boards keep what they hold until the first command that concerns them.
  trace.Line("acqdrv: InitializeBoard() completed\r\n");
  // Marks the resolution as settled from now on. No command has been sent yet, and mResSetting is
  // still -1, which equals no valid setting, so the first resolution request always goes through
  // to the board.
  m_ResClockOK = KeQueryTickCount();
  XpsInitializeResolutionCommandWords();
  // The delay timers get their callbacks before the periodic I/O timer starts, so by the first
  // tick the parameters, ports, command words and timers are all set up.
  mLensDelayTimer.SetCallback(XpsLensTimerCallback, this);
  mResDelayTimer.SetCallback(XpsResTimerCallback, this);
  InitializeIoTimer(XpsIoTimerCallback, this);
  StartIoTimer();
  trace.Line("acqdrv: timers initialized\r\n");
  trace.Line("CAcqdrv::CAcqdrv successfully completed\r\n");
}

CAcqdrv::~CAcqdrv() {
  // The interrupt and the I/O timer are stopped in the body because their callbacks get this
  // object as context, and its members are destroyed only after the body ends.
  DisconnectInterrupt();
  StopIoTimer();
  // The exchange empties the member as it hands over the name, so the name cannot be deleted a
  // second time.
  if (!mAlternateSymbolicName.empty()) DeleteWin32Name(std::exchange(mAlternateSymbolicName, {}));
}

// Being a member's destructor, this also runs when the CAcqdrv constructor throws after the boards
// were installed, a case in which ~CAcqdrv does not run. If no boards were simulated, the pointer
// passed is empty.
CAcqdrv::SimulatedBoards::~SimulatedBoards() { kernel::removeBoards(boards); }

// Problems are gathered in `ok` and raised only at the end, so one failed start traces every
// missing or invalid value and not just the first.
void CAcqdrv::ReadParameters(const std::string& registryPath, StartupTrace& trace) {
  // For device 0 the path ends in \Acqdrv0\Parameters, below the service's own key.
  const Parameters parameters(kernel::machineKeyOf(registryPath) + "\\Acqdrv" + std::to_string(mDeviceNumber) +
                              "\\Parameters");
  if (!parameters.present()) DbgPrint("Parameters Key not found in the registry\n");
  if (auto log = parameters.text("StartupLog")) trace.OpenLog(*log);
  trace.Line("CAcqdrv::CAcqdrv checking registry parameters\r\n");

  // A missing value also fails here, because an empty optional never equals a string.
  bool ok = parameters.text("BufferMemoryType") == "Q72";
  if (!ok) trace.Line("acqdrv: invalid buffer memory\n\r");
  auto required = [&](const char* name) {
    auto value = parameters.number(name);
    if (!value) {
      ok = false;
      trace.Line(("acqdrv: missing " + std::string(name) + "\r\n").c_str());
    }
    // The 0 only lets the remaining checks go on. It never reaches a board, because `ok` is
    // already false and the function ends by throwing.
    return value.value_or(0);
  };
  mInterruptNumber = required("InterruptNumber");
  for (std::size_t board = 0; board < mGpioBase.size(); ++board)
    mGpioBase[board] = required(boardRanges[board].baseValue);
  // Only the low byte of each control value is kept: 0x1FF would become 0xFF.
  mCtl12Null = static_cast<BYTE>(required("Ctl12Null"));
  mCtl13Null = static_cast<BYTE>(required("Ctl13Null"));
  mCtl14Null = static_cast<BYTE>(required("Ctl14Null"));

  mBoardsSimulated = parameters.text(sim::boardsValue) == sim::simulatedBoards;
  // These values are optional. A mask of 0 sends the accessory word uninverted, and a missing
  // supply type or range falls back to Q41 and range zero.
  mAccessoryBitMask = parameters.number("GPIO14Mask").value_or(0);
  mResolutionSettleMs = parameters.number("MsResSettleTime").value_or(defaultResolutionSettleMs);
  const ULONG supplyType = parameters.number("SupplyType").value_or(SUPPLY_Q41);
  const ULONG supplyRange = parameters.number("SupplyRange").value_or(RANGEQ46_Zero);

  trace.Line("acqdrv: checking supply types\r\n");
  // SUPPLY_MAX itself is refused, so mSupplyType can only be 0, 1 or 2. The range check below
  // works the same way.
  if (supplyType > SUPPLY_Q46) {
    trace.Line("acqdrv: Invalid supply type\r\n");
    ok = false;
  } else {
    mSupplyType = supplyType;
  }
  if (supplyRange > RANGEQ46_Two) {
    trace.Line("acqdrv: Invalid supply range\r\n");
    ok = false;
  } else {
    mRangeQ46 = supplyRange;
  }
  // Q41 and Q41B share one writer. The choice is made once here, so mSupplyType must be final by
  // this point.
  mVrV1Vector = mSupplyType == SUPPLY_Q46 ? &CAcqdrv::XpsSetQ46VrV1 : &CAcqdrv::XpsSetQ41VrV1;

  if (!ok) {
    trace.Line("acqdrv: insufficient registry info\r\n");
    ThrowStatusExceptionFromConstructor(STATUS_INSUFFICIENT_RESOURCES, "ACQDRV: Insufficient registry information");
  }
}

void CAcqdrv::CreateWin32Names(StartupTrace& trace) {
  const std::string alternate = "VornAccum" + std::to_string(mDeviceNumber);
  NTSTATUS status = CreateWin32Name(alternate);
  if (!NT_SUCCESS(status)) {
    trace.Line("acqdrv: failed to create VornAccum Win32 name\n");
    ThrowStatusExceptionFromConstructor(status, "XpsAccumulator: Failed to create VornAccum Win32 name");
  }
  trace.Line("acqdrv: Created Win32name 'VornAccum'\r\n");
  // Recorded only once the name exists, so the destructor deletes no name that this device failed
  // to create.
  mAlternateSymbolicName = alternate;

  status = CreateWin32Name("Acqdrv" + std::to_string(mDeviceNumber));
  if (!NT_SUCCESS(status)) {
    trace.Line("acqdrv: failed to create Acqdrv Win32 name\n");
    ThrowStatusExceptionFromConstructor(status, "ACQDRV:CAcqdrv::CAcqdrv CreateWin32Name failed");
  }
  trace.Line("acqdrv: Created Win32 name 'Acqdrv'\r\n");
}

void CAcqdrv::InstallSimulatedBoards(StartupTrace& trace) {
  // Keeping the pointer lets the holder's destructor remove exactly these boards.
  mSimulatedBoards.boards = sim::SimulatedInstrument::install();
  trace.Line("acqdrv: simulated boards installed\r\n");
}

void CAcqdrv::MapPortRanges(StartupTrace& trace) {
  PortRange* mapped[] = {&mGPIO12MappedAddress, &mGPIO13MappedAddress, &mGPIO14MappedAddress};
  for (std::size_t board = 0; board < mGpioBase.size(); ++board) {
    const BoardRange& range = boardRanges[board];
    ULONG address = 0;
    NTSTATUS status = MapIoAddress(mGpioBase[board], range.length, address);
    // A conflict is reported to the caller as insufficient resources and gets no event-log entry.
    // Other failures keep their own status and are logged with base and length.
    if (status == STATUS_CONFLICTING_ADDRESSES) {
      // The ports are claimed as they are mapped: another device holds them.
      trace.Line("ACQDRV:CAcqdrv::CAcqdrv resource conflict\r\n");
      ThrowStatusExceptionFromConstructor(STATUS_INSUFFICIENT_RESOURCES, "ACQDRV:CAcqdrv::CAcqdrv resource conflict");
    }
    if (!NT_SUCCESS(status)) {
      const std::string base = std::to_string(mGpioBase[board]);
      const std::string length = std::to_string(range.length);
      // The array holds pointers into `base` and `length`, so both strings must stay alive until
      // LogError returns.
      const char* strings[] = {base.c_str(), length.c_str()};
      mEventLog.LogError(ACQDRV_MSG_MAP_FAILED, 2, strings);
      const std::string failed = "ACQDRV:CAcqdrv::CAcqdrv MapIoAddress (" + std::string(range.name) + ") Failed";
      trace.Line((failed + "\r\n").c_str());
      ThrowStatusExceptionFromConstructor(status, failed.c_str());
    }
    *mapped[board] = PortRange{address, range.length};
    trace.Line(("acqdrv: mapped " + std::string(range.name) + "\r\n").c_str());
  }
}

void CAcqdrv::ConnectInterrupt(StartupTrace& trace) {
  // The service routine and its deferred routine are static functions that get this object as
  // their context, so the interrupt must be disconnected before the object goes away.
  NTSTATUS status = InitializeInterrupt(mInterruptNumber, AcqdrvIsrCallback, AcqdrvDpcForIsrCallback, this);
  if (!NT_SUCCESS(status)) {
    const std::string line = std::to_string(mInterruptNumber);
    const char* strings[] = {line.c_str()};
    mEventLog.LogError(ACQDRV_MSG_INTERRUPT_FAILED, 1, strings);
    trace.Line("CAcqdrv::CAcqdrv Failed to initialize interrupt\r\n");
    ThrowStatusExceptionFromConstructor(status, "ACQDRV:CAcqdrv::CAcqdrv Failed to initialize interrupt");
  }
  trace.Line("acqdrv: initialized interrupt\r\n");
}

// The table is indexed by resolution 0 to 4 and depends on the supply type, so it is filled after
// ReadParameters. Without a Q46 supply, entry 4 repeats entry 3, matching the limit in
// _XpsSetResolution.
void CAcqdrv::XpsInitializeResolutionCommandWords() {
  if (mSupplyType == SUPPLY_Q46)
    mResolutionCommandWords = {0x8A08, 0x8A04, 0x8A02, 0x8A01, 0x8600};
  else
    mResolutionCommandWords = {0x8608, 0x8604, 0x8602, 0x8601, 0x8601};
}
