/*
 * Starts and unloads the driver under varied registry parameters and with ports or interrupt
 * already taken, then checks the status, the trace lines, the event log and whether the device can
 * be opened. Parameters have to be written before the start, which is when the driver reads them.
 * trace_ collects over the whole test, so line counts cover all starts made in it. Several tests
 * correct the cause of a failed start and start again, which shows that the failure left nothing
 * occupied.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "AcqdrvFixture.h"
#include "kernel/CEventLog.h"
#include "kernel/Debug.h"
#include "trace/Trace.h"

namespace acqdrv_test {
namespace {

// Listed in the order in which the driver reports them missing; MissingValueTest runs once for
// each entry.
const char* const requiredValues[] = {"InterruptNumber", "GPIO12Base", "GPIO13Base", "GPIO14Base",
                                      "Ctl12Null",       "Ctl13Null",  "Ctl14Null"};

std::vector<std::string> linesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  std::vector<std::string> found;
  // rfind() with position 0 can match only at the beginning of the line, so it tests for a prefix
  // without searching the rest.
  std::copy_if(lines.begin(), lines.end(), std::back_inserter(found),
               [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
  return found;
}

// Does not start the driver in a SetUp, because each test has to prepare the registry first.
class StartupTest : public AcqdrvTest {
 protected:
  // Probes by opening, and closes again so that the probe itself leaves no handle.
  bool deviceExists() {
    if (!open()) return false;
    close();
    return true;
  }
  // Loads the driver with nothing on the port bus, as a delivered program does.
  NTSTATUS startOnAnEmptyBus() {
    NTSTATUS status;
    // Kept in driver_, as after startDriver(), so that the driver can be unloaded the same way.
    driver_ = kernel::loadDriver(DriverEntry, registryPath, status);
    return status;
  }
  // Whether a 200 ms read through the device completes within 300 ms.
  bool readCompletes() {
    if (!open()) return false;
    auto request = send(AcqdrvIoctlCollectData, readRecord(0x1234, 0x0567, 10, 200), sizeof(DataPoint));
    // The read needs 10 + 200 ms. 300 ms is also less than the second a time-out takes at least,
    // so without a board the request is still pending here.
    clock_.advance(300);
    // Has to be taken before close(), which cancels a pending request and thereby makes it done.
    const bool done = request->done() && request->status() == STATUS_SUCCESS;
    close();
    forgetRequests();
    return done;
  }
  trace::CaptureSink trace_;
};

TEST_F(StartupTest, WithoutParametersKeyEveryRequiredValueIsReportedAndTheStartFails) {
  // Removes the service's key with everything below it, so the driver finds no value at all.
  registry::Key::create(HKEY_LOCAL_MACHINE, serviceKey).deleteTree("Acqdrv0");
  EXPECT_EQ(startDriver(), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_FALSE(driver_);
  EXPECT_FALSE(deviceExists());
  // The check goes on after the first missing value, so one start names them all. Absent buffer
  // memory is reported as invalid, not as missing, and the supply types are still checked.
  const std::vector<std::string> expected = {
      "ACQDRV:  DriverEntry",
      "Parameters Key not found in the registry",
      "CAcqdrv::CAcqdrv checking registry parameters\r",
      "acqdrv: invalid buffer memory\n\r",
      "acqdrv: missing InterruptNumber\r",
      "acqdrv: missing GPIO12Base\r",
      "acqdrv: missing GPIO13Base\r",
      "acqdrv: missing GPIO14Base\r",
      "acqdrv: missing Ctl12Null\r",
      "acqdrv: missing Ctl13Null\r",
      "acqdrv: missing Ctl14Null\r",
      "acqdrv: checking supply types\r",
      "acqdrv: insufficient registry info\r",
  };
  const auto lines = trace_.lines();
  // Must stop the test on a short trace, because the next line copies that many elements.
  ASSERT_GE(lines.size(), expected.size());
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
  // Compared on its own, which leaves room for other lines in between. 0xC000009A is the value of
  // STATUS_INSUFFICIENT_RESOURCES.
  EXPECT_EQ(lines.back(), "ACQDRV:  Failed to CreateDevice Acqdrv status(0xC000009A)");
}

class MissingValueTest : public StartupTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(MissingValueTest, OneMissingValueGivesOneLineAndTheStartFails) {
  parameters().deleteValue(GetParam());
  EXPECT_EQ(startDriver(), STATUS_INSUFFICIENT_RESOURCES);
  // Comparing the whole vector also proves that none of the other values is reported.
  EXPECT_EQ(linesStartingWith(trace_.lines(), "acqdrv: missing "),
            std::vector<std::string>{"acqdrv: missing " + std::string(GetParam()) + "\r"});
  // The match is case-sensitive, so this covers the buffer memory line but not the supply lines,
  // which begin with a capital "Invalid".
  EXPECT_TRUE(linesStartingWith(trace_.lines(), "acqdrv: invalid").empty());
  EXPECT_FALSE(deviceExists());
}

INSTANTIATE_TEST_SUITE_P(RequiredValues, MissingValueTest, ::testing::ValuesIn(requiredValues));

TEST_F(StartupTest, BufferMemoryOtherThanQ72IsRefused) {
  // A trailing blank, a lower-case letter and another number: the comparison is exact.
  for (const char* memory : {"Q72 ", "q72", "Q70"}) {
    parameters().writeString("BufferMemoryType", memory);
    EXPECT_EQ(startDriver(), STATUS_INSUFFICIENT_RESOURCES) << memory;
  }
  // The sink has gathered the lines of all three starts.
  EXPECT_EQ(linesStartingWith(trace_.lines(), "acqdrv: invalid buffer memory").size(), 3u);
  EXPECT_TRUE(linesStartingWith(trace_.lines(), "acqdrv: missing ").empty());
}

TEST_F(StartupTest, SupplyTypeAndRangeAboveTwoAreRefused) {
  parameters().writeDword("SupplyType", 3);
  EXPECT_EQ(startDriver(), STATUS_INSUFFICIENT_RESOURCES);
  // Counted by the common prefix, so the range is shown to raise no complaint of its own.
  EXPECT_EQ(linesStartingWith(trace_.lines(), "acqdrv: Invalid supply").size(), 1u);
  EXPECT_FALSE(linesStartingWith(trace_.lines(), "acqdrv: Invalid supply type\r").empty());
  // 2 is still accepted as a type, so the second refusal is due to the range alone.
  parameters().writeDword("SupplyType", 2);
  parameters().writeDword("SupplyRange", 3);
  EXPECT_EQ(startDriver(), STATUS_INSUFFICIENT_RESOURCES);
  // The trace still holds the first start's line about the type, hence the search for the full
  // text.
  EXPECT_FALSE(linesStartingWith(trace_.lines(), "acqdrv: Invalid supply range\r").empty());
}

TEST_F(StartupTest, OptionalValuesTakeTheirDefaults) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  EXPECT_EQ(query(AcqdrvIoctlGetResSettleTime), 12000u);
  EXPECT_EQ(query(AcqdrvIoctlGetAccessoryMask), 0u);
  // The Q41 writers: two words for Vr.
  auto request = send(AcqdrvIoctlSet_V0V1, AnalyzerSettings{0x12345, 0x0102, 0}, sizeof(AnalyzerSettings));
  EXPECT_EQ(request->status(), STATUS_SUCCESS);
  EXPECT_EQ(latched(sim::Board::Supply), (std::vector<WORD>{0x8445, 0x8523, 0x8802, 0x8901}));
  EXPECT_EQ(linesStartingWith(trace_.lines(), "CAcqdrv::CAcqdrv successfully completed").size(), 1u);
}

TEST_F(StartupTest, OptionalValuesAreRead) {
  parameters().writeDword("MsResSettleTime", 500);
  parameters().writeDword("GPIO14Mask", 0x00F0);
  parameters().writeDword("SupplyType", 2);
  parameters().writeDword("SupplyRange", 1);
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  ASSERT_TRUE(open());
  EXPECT_EQ(query(AcqdrvIoctlGetResSettleTime), 500u);
  EXPECT_EQ(query(AcqdrvIoctlGetAccessoryMask), 0x00F0u);
  // Type 2 with range 1 writes three words for this value, where the default supply writes two for
  // Vr.
  send(AcqdrvIoctlSet_V0, AnalyzerSettings{0x00001, 0, 0}, sizeof(AnalyzerSettings));
  EXPECT_EQ(latched(sim::Board::Supply), (std::vector<WORD>{0x8400, 0x8500, 0x8606}));
}

TEST_F(StartupTest, StartupLogGetsTheTraceLinesOfEveryStart) {
  const auto log = machineRootPath() / "acqdrv.log";
  parameters().writeString("StartupLog", log.string());
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  stopDriver();
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  // Binary mode keeps the line ends as written, so the comparison sees "\r\n" on each platform.
  std::ifstream file(log, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The log holds only part of the trace: "ACQDRV:  DriverEntry", for example, is traced but not
  // logged. Each line gains a newline after the carriage return it has in the trace.
  const std::string oneStart =
      "CAcqdrv::CAcqdrv checking registry parameters\r\n"
      "acqdrv: checking supply types\r\n"
      "acqdrv: Created Win32name 'VornAccum'\r\n"
      "acqdrv: Created Win32 name 'Acqdrv'\r\n"
      "acqdrv: mapped GPIO12\r\n"
      "acqdrv: mapped GPIO13\r\n"
      "acqdrv: mapped GPIO14\r\n"
      "acqdrv: initialized interrupt\r\n"
      "acqdrv: AssignCardsResources() completed\r\n"
      "acqdrv: InitializeBoard() completed\r\n"
      "acqdrv: timers initialized\r\n"
      "CAcqdrv::CAcqdrv successfully completed\r\n";
  // The second start appends instead of overwriting, and the unload in between adds nothing.
  EXPECT_EQ(text, oneStart + oneStart);
}

TEST_F(StartupTest, UnwritableStartupLogStillLetsTheDriverStart) {
  // The folder does not exist, so the file cannot be created.
  parameters().writeString("StartupLog", (machineRootPath() / "no such folder" / "acqdrv.log").string());
  EXPECT_EQ(startDriver(), STATUS_SUCCESS);
  EXPECT_TRUE(deviceExists());
}

TEST_F(StartupTest, PortRangeThatCannotBeMappedIsLoggedAndFailsTheStart) {
  // Four ports from 0xFFFE would run past 0xFFFF, the last port address.
  parameters().writeDword("GPIO13Base", 0xFFFE);
  EXPECT_NE(startDriver(), STATUS_SUCCESS);
  EXPECT_FALSE(deviceExists());
  const auto entries = kernel::readEventLog();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].messageId, 0xC0070002u);
  EXPECT_EQ(entries[0].source, "\\Device\\Acqdrv0");
  // The base and the number of ports, both in decimal.
  EXPECT_EQ(entries[0].strings, (std::vector<std::string>{"65534", "4"}));
  EXPECT_FALSE(linesStartingWith(trace_.lines(), "ACQDRV:CAcqdrv::CAcqdrv MapIoAddress (GPIO13) Failed\r").empty());
  // Nothing of the failed start stays behind: it starts once the range is right.
  parameters().writeDword("GPIO13Base", supplyBase);
  EXPECT_EQ(startDriver(), STATUS_SUCCESS);
}

// Holds an interrupt line, as another board's driver would.
class LineHolder : public CDevice {
 public:
  explicit LineHolder(DRIVER_OBJECT& driver) : CDevice(driver, "LineHolder", FILE_DEVICE_UNKNOWN, false) {
    // The handler returns false for each interrupt, so it claims none; the object is there only to
    // occupy the line.
    InitializeInterrupt(
        interruptLine, [](void*) { return false; }, [](CDevice&, IRP*, void*) {}, nullptr);
  }
};

TEST_F(StartupTest, InterruptInUseIsLoggedAndFailsTheStart) {
  NTSTATUS status;
  auto holder = kernel::loadDriver(
      [](DRIVER_OBJECT& driver, const std::string&) {
        LineHolder* device = nullptr;
        return CreateDevice(driver, device);
      },
      "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\holder", status);
  ASSERT_TRUE(holder);
  EXPECT_NE(startDriver(), STATUS_SUCCESS);
  const auto entries = kernel::readEventLog();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].messageId, 0xC0070003u);
  // The number of the interrupt line, in decimal.
  EXPECT_EQ(entries[0].strings, std::vector<std::string>{"10"});
  EXPECT_FALSE(deviceExists());
  // Frees the line, after which the same parameters are enough for a start.
  kernel::unloadDriver(holder);
  EXPECT_EQ(startDriver(), STATUS_SUCCESS);
}

// Holds the accessory board's ports, as another board's driver would.
class PortHolder : public CDevice {
 public:
  explicit PortHolder(DRIVER_OBJECT& driver) : CDevice(driver, "PortHolder", FILE_DEVICE_UNKNOWN, false) {
    ULONG mapped = 0;
    // Takes the same four ports the driver will ask for. The holder has to be loaded first for the
    // conflict to arise.
    MapIoAddress(accessoryBase, 4, mapped);
  }
};

TEST_F(StartupTest, PortsInUseAreAResourceConflictThatFailsTheStart) {
  NTSTATUS status;
  auto holder = kernel::loadDriver(
      [](DRIVER_OBJECT& driver, const std::string&) {
        PortHolder* device = nullptr;
        return CreateDevice(driver, device);
      },
      "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\holder", status);
  ASSERT_TRUE(holder);
  EXPECT_EQ(startDriver(), STATUS_INSUFFICIENT_RESOURCES);
  EXPECT_FALSE(deviceExists());
  // Unlike a range that cannot be mapped, a conflict leaves no event log entry, only the trace
  // line checked below.
  EXPECT_TRUE(kernel::readEventLog().empty());
  EXPECT_EQ(linesStartingWith(trace_.lines(), "ACQDRV:CAcqdrv::CAcqdrv resource conflict\r").size(), 1u);
  EXPECT_TRUE(linesStartingWith(trace_.lines(), "ACQDRV:CAcqdrv::CAcqdrv MapIoAddress").empty());
  kernel::unloadDriver(holder);
  EXPECT_EQ(startDriver(), STATUS_SUCCESS);
}

TEST_F(StartupTest, UnloadRemovesTheDeviceAndItsNames) {
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  EXPECT_TRUE(deviceExists());
  stopDriver();
  EXPECT_FALSE(deviceExists());
  // The device has a second Win32 name, which has to go as well, so it is tried directly.
  HANDLE alternate = CreateFile("\\\\.\\VornAccum0", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(alternate, INVALID_HANDLE_VALUE);
}

TEST_F(StartupTest, SimulatedBoardsNamedInTheParametersAreOnTheBusWhileTheDriverRuns) {
  parameters().writeString("Boards", "simulated");
  ASSERT_EQ(startOnAnEmptyBus(), STATUS_SUCCESS);
  EXPECT_EQ(linesStartingWith(trace_.lines(), "acqdrv: simulated boards installed\r").size(), 1u);
  EXPECT_TRUE(readCompletes());
  stopDriver();
  // With no board on the bus a port reads as all ones.
  EXPECT_EQ(READ_PORT_USHORT(counterBase + 4), 0xFFFF) << "the boards went with the driver";
}

TEST_F(StartupTest, WithoutSimulatedBoardsNamedTheBusKeepsWhatIsOnIt) {
  // None of these matches "simulated" exactly, so no boards are installed. The driver starts all
  // the same, and only the read shows that nothing answers.
  for (const char* boards : {"", "Simulated ", "Q72"}) {
    parameters().writeString("Boards", boards);
    ASSERT_EQ(startOnAnEmptyBus(), STATUS_SUCCESS) << boards;
    EXPECT_FALSE(readCompletes()) << boards;
    stopDriver();
  }
  parameters().deleteValue("Boards");
  ASSERT_EQ(startDriver(), STATUS_SUCCESS);
  EXPECT_TRUE(readCompletes());
  EXPECT_FALSE(boards_->events().empty()) << "the boards installed before the start serve it";
}

TEST_F(StartupTest, BoardsPutOnTheBusAfterTheStartStayThereAtUnload) {
  parameters().writeString("Boards", "simulated");
  ASSERT_EQ(startOnAnEmptyBus(), STATUS_SUCCESS);
  auto later = std::make_shared<sim::SimulatedInstrument>(sim::InstrumentSettings{});
  kernel::installBoards(later);
  // Clears driver_ in the same step, so the fixture does not hold on to a driver that is already
  // unloaded.
  kernel::unloadDriver(std::exchange(driver_, nullptr));
  // installBoards() returns what was on the bus before, so getting later back proves that the
  // unload removed only boards of the driver's own.
  EXPECT_EQ(kernel::installBoards(nullptr), later);
}

}  // namespace
}  // namespace acqdrv_test
