#include <gtest/gtest.h>

#include <atomic>

#include "kernel/Driver.h"
#include "kernel/VirtualClock.h"
#include "registry/Key.h"
#include "sim/InstrumentSettings.h"
#include "sim/SimulatedInstrument.h"
#include "testing/MachineRootTest.h"

namespace {

using sim::Board;
using Kind = sim::BoardEvent::Kind;

constexpr ULONG counter = 640;
constexpr ULONG supply = 704;
constexpr ULONG accessory = 768;

// Counts the interrupts of a line.
class LineWatcher : public CDevice {
 public:
  explicit LineWatcher(DRIVER_OBJECT& driver) : CDevice(driver, "LineWatcher", FILE_DEVICE_UNKNOWN, false) {
    InitializeInterrupt(
        10,
        [](void* context) {
          ++*static_cast<std::atomic<int>*>(context);
          return true;
        },
        [](CDevice&, IRP*, void*) {}, &interrupts);
  }
  std::atomic<int> interrupts{0};
};

class SimulatedInstrumentTest : public ::testing::MachineRootTest {
 protected:
  void SetUp() override {
    NTSTATUS status;
    driver_ = kernel::loadDriver(
        [](DRIVER_OBJECT& driver, const std::string&) {
          LineWatcher* device = nullptr;
          return CreateDevice(driver, device);
        },
        "\\Registry\\Machine\\SYSTEM\\CurrentControlSet\\Services\\watcher", status);
    ASSERT_TRUE(driver_);
    watcher_ = static_cast<LineWatcher*>(driver_->Devices.front().get());
    instrument_->setJournalling(true);
  }
  void TearDown() override { kernel::unloadDriver(driver_); }

  // The driver's strobed word write.
  void write(ULONG base, BYTE idle, WORD word) {
    instrument_->writeByte(base + 2, idle);
    instrument_->writeWord(base, word);
    instrument_->writeByte(base + 2, idle ^ 0x10);
    instrument_->writeByte(base + 2, idle);
  }
  WORD readOut() {
    instrument_->writeByte(counter + 2, 0);
    instrument_->writeByte(counter + 2, 1);
    return instrument_->readWord(counter);
  }
  std::array<WORD, 128> count(unsigned milliseconds) {
    write(counter, 0, static_cast<WORD>(milliseconds));
    write(counter, 0, 0x9001);
    clock_.advance(milliseconds);
    write(counter, 0, 0x8002);
    std::array<WORD, 128> words;
    for (auto& word : words) word = readOut();
    return words;
  }

  kernel::VirtualClock clock_{1000};
  std::shared_ptr<DRIVER_OBJECT> driver_;
  LineWatcher* watcher_ = nullptr;
  sim::InstrumentSettings settings_;
  std::shared_ptr<sim::SimulatedInstrument> instrument_ = std::make_shared<sim::SimulatedInstrument>(settings_);
};

TEST_F(SimulatedInstrumentTest, BoardTakesTheWordOnlyWhenTheStrobeLeavesItsIdleLevel) {
  instrument_->writeWord(accessory, 0x1234);
  instrument_->writeByte(accessory + 2, 16);  // idle: nothing
  instrument_->writeByte(accessory + 2, 0);   // strobe
  instrument_->writeWord(accessory, 0x5678);
  instrument_->writeByte(accessory + 2, 16);  // back to idle: nothing
  EXPECT_EQ(instrument_->accessoryWord(), 0x1234);
  write(counter, 0, 100);  // the counter board idles low
  write(supply, 16, 0x8834);
  EXPECT_EQ(instrument_->v1Word(), 0x34u);
  const auto events = instrument_->events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[1], (sim::BoardEvent{1000, Kind::Latched, Board::Counter, 100}));
}

TEST_F(SimulatedInstrumentTest, CounterReportsTheEndOfItsCountAndInterrupts) {
  write(counter, 0, 250);
  write(counter, 0, 0x9001);
  clock_.advance(249);
  EXPECT_EQ(instrument_->readWord(counter + 4), 0);
  EXPECT_EQ(watcher_->interrupts, 0);
  clock_.advance(1);
  EXPECT_EQ(instrument_->readWord(counter + 4), 0x40);
  EXPECT_EQ(watcher_->interrupts, 1);
  write(counter, 0, 0x8002);
  EXPECT_EQ(instrument_->readWord(counter + 4), 0);
}

TEST_F(SimulatedInstrumentTest, StoppedCountNeverEnds) {
  write(counter, 0, 200);
  write(counter, 0, 0x9001);
  clock_.advance(100);
  write(counter, 0, 0x8002);
  clock_.advance(1000);
  EXPECT_EQ(instrument_->readWord(counter + 4), 0);
  EXPECT_EQ(watcher_->interrupts, 0);
}

TEST_F(SimulatedInstrumentTest, SilencedBoardFinishesWithoutInterrupting) {
  instrument_->silenceInterrupt(true);
  write(counter, 0, 50);
  write(counter, 0, 0x9001);
  clock_.advance(50);
  EXPECT_EQ(instrument_->readWord(counter + 4), 0x40);
  EXPECT_EQ(watcher_->interrupts, 0);
}

TEST_F(SimulatedInstrumentTest, ReadOutStartsWithTheHighestChannel) {
  // One narrow line in the middle of channel offset +63.
  const double centre = settings_.photonEnergy - settings_.passEnergy[2];
  const double top = centre + 63.5 * settings_.channelCoefficients[2][2];
  sim::SpectrumModel model;
  model.lines = {{"X", top, 1e6, 0.05, 0, 0, 0}};
  instrument_ = std::make_shared<sim::SimulatedInstrument>(settings_, model);
  const auto words = count(100);
  EXPECT_GT(words[0], 1000);
  for (unsigned i = 2; i < words.size(); ++i) EXPECT_EQ(words[i], 0) << i;
}

TEST_F(SimulatedInstrumentTest, NoiseFollowsTheSeed) {
  const auto first = count(500);
  instrument_ = std::make_shared<sim::SimulatedInstrument>(settings_);
  EXPECT_EQ(count(500), first);
  settings_.seed = 2;
  instrument_ = std::make_shared<sim::SimulatedInstrument>(settings_);
  EXPECT_NE(count(500), first);
}

TEST_F(SimulatedInstrumentTest, CountsScaleWithTheCountTime) {
  auto total = [](const std::array<WORD, 128>& words) {
    double sum = 0;
    for (WORD word : words) sum += word;
    return sum;
  };
  const double short_ = total(count(100));
  const double long_ = total(count(1000));
  EXPECT_NEAR(long_ / short_, 10.0, 1.0);
}

TEST_F(SimulatedInstrumentTest, InstallBuildsTheBoardsFromTheRegistry) {
  auto parameters =
      registry::Key::create(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Services\\Acqdrv\\Acqdrv0\\Parameters");
  parameters.writeDword("GPIO14Base", 0x380);
  parameters.writeDword("Ctl14Null", 0);
  parameters.writeDword("SupplyType", 2);
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  configuration.writeString("ReferenceEnergy", "1253.6");
  configuration.writeString("PassEvRes3", "80.5");
  configuration.writeString("DetWidthRes2", "12.8");
  auto detector = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration\\Detector");
  detector.writeString("DetConstantsRes4", "0.001,0.002,0.25");
  detector.writeString("DetConstantsRes5", "not numbers");

  const auto settings = sim::InstrumentSettings::fromRegistry();
  EXPECT_EQ(settings.accessoryBase, 0x380u);
  EXPECT_EQ(settings.supplyType, 2u);
  EXPECT_EQ(settings.counterBase, 640u);
  EXPECT_DOUBLE_EQ(settings.photonEnergy, 1253.6);
  EXPECT_DOUBLE_EQ(settings.passEnergy[2], 80.5);
  EXPECT_EQ(settings.channelCoefficients[1], (std::array<double, 3>{0, 0, 0.1}));
  EXPECT_EQ(settings.channelCoefficients[3], (std::array<double, 3>{0.001, 0.002, 0.25}));
  EXPECT_EQ(settings.channelCoefficients[4], (std::array<double, 3>{0, 0, 1.45 / 128}));

  auto installed = sim::SimulatedInstrument::install();
  WRITE_PORT_UCHAR(0x380 + 2, 0);
  WRITE_PORT_USHORT(0x380, 0x00AA);
  WRITE_PORT_UCHAR(0x380 + 2, 0x10);
  EXPECT_EQ(installed->accessoryWord(), 0x00AA);
  kernel::installBoards(nullptr);
}

TEST_F(SimulatedInstrumentTest, TheSupplyConstantsAreTheSimulationKeysTruthElseTheConfigurations) {
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  configuration.writeString("Cal_V0_Q41", "41.5");
  configuration.writeString("Cal_V0_1500_Q46", "160");
  auto simulation = registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey);
  simulation.writeString("Cal_V0_Q41", "41.6245");
  simulation.writeString("Cal_V0_300_Q46", "642");
  simulation.writeString("Cal_V0_3000_Q46", "not a number");
  const auto settings = sim::InstrumentSettings::fromRegistry();
  EXPECT_DOUBLE_EQ(settings.calV0Q41, 41.6245);
  EXPECT_EQ(settings.calV0Q46, (std::array<double, 3>{642, 160, 80}));
}

TEST_F(SimulatedInstrumentTest, PassEnergiesAndDetectorsAreTheSimulationKeysTruthElseTheConfigurations) {
  auto configuration = registry::Key::create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  configuration.writeString("PassEvRes1", "30");
  configuration.writeString("DetWidthRes1", "6.4");
  configuration.writeString("DetWidthRes2", "12.8");
  auto simulation = registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey);
  simulation.writeString("PassEvRes2", "60.15");
  simulation.writeString("DetWidthRes2", "25.6");
  simulation.writeString("DetWidthRes3", "not a number");
  simulation.writeString("DetConstantsRes4", "0.0001,0.002,0.3");
  const auto settings = sim::InstrumentSettings::fromRegistry();
  const sim::InstrumentSettings fresh;
  EXPECT_EQ(settings.passEnergy,
            (std::array<double, 5>{30, 60.15, fresh.passEnergy[2], fresh.passEnergy[3], fresh.passEnergy[4]}));
  EXPECT_EQ(settings.channelCoefficients[0], (std::array<double, 3>{0, 0, 0.05}));
  EXPECT_EQ(settings.channelCoefficients[1], (std::array<double, 3>{0, 0, 0.2}));
  EXPECT_EQ(settings.channelCoefficients[2], fresh.channelCoefficients[2]);
  EXPECT_EQ(settings.channelCoefficients[3], (std::array<double, 3>{0.0001, 0.002, 0.3}));
}

// Counts around 122.5 eV, where the copper sample has its 3s line and the gold one none.
class SampleTest : public SimulatedInstrumentTest {
 protected:
  void SetUp() override {
    SimulatedInstrumentTest::SetUp();
    tune();
  }
  // Vr = 1486.6 − 111 − 122.55 V in 40 steps a volt.
  void tune() {
    const WORD vr = 50122;
    write(supply, 16, static_cast<WORD>(0x8400 | (vr & 0xFF)));
    write(supply, 16, static_cast<WORD>(0x8500 | (vr >> 8)));
  }
  double total(unsigned milliseconds) {
    double sum = 0;
    for (WORD word : count(milliseconds)) sum += word;
    return sum;
  }
  void choose(const char* sample) {
    registry::Key::create(HKEY_LOCAL_MACHINE, sim::simulationKey).writeString("Sample", sample);
  }
};

TEST_F(SampleTest, TheNamedSampleIsCountedAndAChangeIsTakenUpWithinALookInterval) {
  choose("Au");
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  const double gold = total(1000);
  choose("Cu");
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  EXPECT_GT(total(1000), gold * 1.15);
  // A change just after a look waits for the next one.
  total(10);
  choose("Au");
  EXPECT_GT(total(100) * 10, gold * 1.1);  // a tenth of the count: more noise
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  EXPECT_NEAR(total(1000), gold, gold * 0.1);
}

TEST_F(SampleTest, NoOrAnUnknownSampleCountsTheGivenModel) {
  sim::SpectrumModel empty;
  empty.backgroundIntensity = 100;
  instrument_ = std::make_shared<sim::SimulatedInstrument>(settings_, empty);
  tune();
  const double given = total(1000);
  EXPECT_NEAR(given, 100 * 15.3, 200);
  choose("Ag");
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  EXPECT_NEAR(total(1000), given, 200);
  choose("cu");
  clock_.advance(sim::SimulatedInstrument::sampleLookInterval);
  EXPECT_GT(total(1000), given * 2);
}

}  // namespace
