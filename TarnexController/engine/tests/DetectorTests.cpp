/*
 * Tests the detector layer from the bottom up: voltage conversion and settle times as plain
 * functions, then device operations through TestDetector, then XDetector's reads with their
 * callback. The device tests check both what a call returns and what the simulated boards
 * received. Calls that wait for the device go through onWorker, because the test thread has to
 * keep moving the virtual clock meanwhile. XDetector brings its own thread, so its tests need only
 * runUntil, which also runs the deliveries.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "engine/AnalyzerState.h"
#include "enginetesting/EngineFixture.h"
#include "engine/XDetector.h"
#include "kernel/Thread.h"
#include "registry/Key.h"

namespace controller {
namespace {

struct ConverterCase {
  std::int32_t supplyType;
  std::int32_t supplyRange;
  Voltages volts;
  ConverterWords words;
};

class ConverterTest : public ::testing::TestWithParam<ConverterCase> {};

TEST_P(ConverterTest, VoltsBecomeTruncatedWordsAndWordsComeBackAsVolts) {
  const ConverterCase& c = GetParam();
  SpectrometerConfig config;
  config.SupplyType = c.supplyType;
  config.SupplyRange = c.supplyRange;
  const ConverterWords words = VoltsToWords(config, c.volts);
  EXPECT_EQ(words.vr, c.words.vr);
  EXPECT_EQ(words.v1, c.words.v1);
  const Voltages back = WordsToVolts(config, words);
  // Truncation makes the way back inexact. For supply type 0 a volt is 40 steps, so 1091.01 V
  // gives 43640.4, is cut to 43640 and comes back as 1091.00 V, well within the tolerance.
  EXPECT_NEAR(back.v0, c.volts.v0, 0.05);
  EXPECT_NEAR(back.v1, c.volts.v1, 0.05);
}

INSTANTIATE_TEST_SUITE_P(Supplies, ConverterTest,
                         ::testing::Values(ConverterCase{0, 0, {2.5, 1.0}, {100, 40}},
                                           ConverterCase{0, 2, {1091.01, 600.0}, {43640, 24000}},
                                           ConverterCase{2, 0, {-50.0, 1.0}, {32000, 40}},
                                           ConverterCase{1, 1, {100.0, 0.0}, {16390, 0}},
                                           ConverterCase{2, 2, {1000.0, 2.0}, {80000, 80}}));

struct SettleCase {
  Voltages previous;
  Voltages next;
  ULONG milliseconds;
};

class SettleTimeTest : public ::testing::TestWithParam<SettleCase> {};

TEST_P(SettleTimeTest, TheLensWaitsByHowFarAndWhichWayTheVoltagesMoved) {
  const SettleCase& c = GetParam();
  EXPECT_EQ(SettleTime(c.previous, c.next), c.milliseconds);
}

// Direction and level count as well as distance. Rising by 500 V takes 200 ms, but falling by 100
// V from 900 V takes 1000 ms. The same fall of 2 V takes 20 ms from 700 V and 30 ms from 300 V.
// Unchanged voltages need no wait.
INSTANTIATE_TEST_SUITE_P(
    Changes, SettleTimeTest,
    ::testing::Values(SettleCase{{0, 0}, {500, 300}, 200}, SettleCase{{500, 300}, {505, 301}, 10},
                      SettleCase{{500, 300}, {500, 300}, 0}, SettleCase{{700, 400}, {698, 398}, 20},
                      SettleCase{{300, 250}, {298, 248}, 30}, SettleCase{{700, 400}, {693, 393}, 30},
                      SettleCase{{300, 260}, {293, 253}, 50}, SettleCase{{200, 150}, {193, 143}, 100},
                      SettleCase{{900, 500}, {800, 400}, 1000}, SettleCase{{100, 90}, {60, 50}, 5000},
                      SettleCase{{30, 20}, {8, 5}, 100}));

// A detector whose thread does nothing, so that the test alone decides when reads start and are
// awaited. It also opens records_ to the tests, which check what was put into a request.
class TestDetector final : public Detector {
 public:
  TestDetector() : Detector(CurrentResolution()) {}
  // The thread is ended here, while the object is still a TestDetector and its Execute can still
  // be called.
  ~TestDetector() override { EndThread(); }
  using Detector::records_;

 protected:
  void Execute() override {}
};

class DetectorTest : public EngineTest {
 protected:
  DetectorTest() { startDriver(); }

  // Runs `body` on a kernel thread while this one moves the clock.
  void onWorker(std::function<void()> body) {
    struct Call {
      std::function<void()> body;
      static DWORD run(void* p) {
        static_cast<Call*>(p)->body();
        return 0;
      }
    } call{std::move(body)};
    // The new thread uses call through a pointer into this stack frame, so this function stays in
    // runUntil while the thread works.
    HANDLE thread = CreateThread(nullptr, 0, Call::run, &call, 0, nullptr);
    runUntil([&] { return WaitForSingleObject(thread, 0) == WAIT_OBJECT_0; });
    CloseHandle(thread);
  }
};

// Constructing a detector without a driver does not throw; the missing device shows in HasDevice
// and Status, and then in the failure value that each kind of operation has.
TEST_F(DetectorTest, WithoutTheDriverEveryOperationFails) {
  stopDriver();
  TestDetector detector;
  EXPECT_FALSE(detector.HasDevice());
  EXPECT_EQ(detector.Status(), ReadFailed);
  ULONG word = 0;
  EXPECT_EQ(detector.GetAccessoryWord(word), E_HANDLE);
  EXPECT_EQ(detector.SetV0Volts(2.5), E_HANDLE);
  EXPECT_EQ(detector.StartRead(284.8, 0), ReadFailed);
  EXPECT_EQ(detector.WaitRead(), -1);
  EXPECT_EQ(detector.StartReadIfIdle(284.8, 0), ReadFailed);
  EXPECT_EQ(detector.WaitForResolution(0), static_cast<DWORD>(-1));
}

TEST_F(DetectorTest, TheDeviceServesOneDetectorAtATime) {
  TestDetector first;
  EXPECT_TRUE(first.HasDevice());
  EXPECT_EQ(first.Status(), 0);
  // The first detector still holds the device, so opening it again is denied, and the second
  // object reports that through LastError.
  TestDetector second;
  EXPECT_FALSE(second.HasDevice());
  EXPECT_EQ(second.LastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

// The change to 3 must reach the boards and the pass energy, so that the refusal of 7 is tested
// against a state known to differ from the fixture's resolution 2.
TEST_F(DetectorTest, AResolutionTheDriverRefusesLeavesTheCurrentOne) {
  TestDetector detector;
  ASSERT_EQ(detector.SetResolution(3), S_OK);
  EXPECT_EQ(Detector::CurrentResolution(), 3);
  EXPECT_EQ(boards_->resolution(), 3u);
  EXPECT_DOUBLE_EQ(analyzerState().passEnergy, 163.1);
  EXPECT_EQ(detector.SetResolution(7), hresult(0x80070057));
  EXPECT_EQ(Detector::CurrentResolution(), 3);
}

// A queued resolution completes after its settle time; until then a read is held back, and
// so is a second read while the first is outstanding.
TEST_F(DetectorTest, ReadsStartOnlyWhenNoResolutionOrReadIsOutstanding) {
  TestDetector detector;
  analyzerState().dwell = 200;
  EXPECT_EQ(detector.WaitForResolution(0), 0u) << "none pending";
  ASSERT_EQ(detector.SetResSettleTime(2000), S_OK);
  ASSERT_EQ(detector.ApplyResolution(3, false), ReadPending);
  EXPECT_EQ(detector.StartReadIfIdle(284.8, 0), ReadBusy);
  // The accumulation time is filled in when a read is prepared, so a value of 0 shows that the
  // refusal came before the record was touched.
  EXPECT_EQ(detector.records_[0].point.lAccumMs, 0u) << "no read was sent";
  DWORD waited = 0;
  // Only 500 of the 2000 ms have passed when this wait gives up. The resolution stays queued,
  // reads are still refused, and the second, longer wait sees it complete.
  onWorker([&] { waited = detector.WaitForResolution(500); });
  EXPECT_EQ(waited, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(detector.StartReadIfIdle(284.8, 0), ReadBusy);
  onWorker([&] { waited = detector.WaitForResolution(60000); });
  EXPECT_EQ(waited, 0u);
  EXPECT_EQ(boards_->resolution(), 3u);

  EXPECT_EQ(detector.StartReadIfIdle(284.8, 0), ReadPending);
  EXPECT_EQ(detector.records_[0].point.lAccumMs, 200u);
  EXPECT_EQ(detector.StartReadIfIdle(284.8, 1), ReadBusy) << "a read is outstanding";
  EXPECT_EQ(detector.records_[1].point.lAccumMs, 0u);
  int status = -1;
  // WaitRead returns the index of the record that was filled: 0 for this read and 1 for the next.
  // The outstanding read has to be collected before another one may start.
  onWorker([&] { status = detector.WaitRead(); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(detector.StartReadIfIdle(284.8, 1), ReadPending);
  onWorker([&] { status = detector.WaitRead(); });
  EXPECT_EQ(status, 1);
}

TEST_F(DetectorTest, VoltsGoToTheSupplyAsWordsAndComeBack) {
  TestDetector detector;
  ASSERT_EQ(detector.SetV0Volts(2.5), S_OK);
  // At 40 steps to the volt, 2.5 V is exactly word 100, so it comes back without loss. An energy
  // of 284.6 eV need not fall on a whole step, hence the tolerance of one step, 1/40.
  EXPECT_EQ(boards_->vrWord(), 100u);
  double v0 = 0;
  ASSERT_EQ(detector.GetV0Volts(v0), S_OK);
  EXPECT_DOUBLE_EQ(v0, 2.5);
  ASSERT_EQ(detector.SetEnergy(284.6), S_OK);
  double energy = 0;
  ASSERT_EQ(detector.GetEnergy(energy), S_OK);
  EXPECT_NEAR(energy, 284.6, 1.0 / 40);
  SpectrometerConfig config;
  // With this factor at 0 the call leaves the caller's variable as it was, so v0 still holds the
  // 2.5 read earlier.
  config.Cal_V0_Q41 = 0;
  replaceSpectrometerConfig(config);
  SetLastError(0);
  EXPECT_EQ(detector.GetV0Volts(v0), S_OK);
  EXPECT_DOUBLE_EQ(v0, 2.5);  // untouched
}

TEST_F(DetectorTest, AccessoriesAreSwitchedAndReadBack) {
  TestDetector detector;
  // Spots 0 to 8 are valid and each must read back as itself; 9 is the first one refused.
  for (int spot = 0; spot <= 8; ++spot) {
    ASSERT_EQ(detector.SetSpot(spot), S_OK);
    int read = -1;
    ASSERT_EQ(detector.QuerySpot(read), S_OK);
    EXPECT_EQ(read, spot);
  }
  EXPECT_EQ(detector.SetSpot(9), E_INVALIDARG);
  // Pairs each setter with its query, so that one loop can switch all four accessories on and off
  // and read them back.
  struct Switch {
    HRESULT (Detector::*set)(bool);
    HRESULT (Detector::*query)(bool&);
  };
  const Switch switches[] = {{&Detector::SetFloodGun, &Detector::QueryFloodGun},
                             {&Detector::SetIonGun, &Detector::QueryIonGun},
                             {&Detector::SetInterlock, &Detector::QueryInterlock},
                             {&Detector::SetXRayOperate, &Detector::QueryXRayOperate}};
  for (bool on : {true, false}) {
    bool read = !on;
    for (const auto& [set, query] : switches) {
      ASSERT_EQ((detector.*set)(on), S_OK);
      ASSERT_EQ((detector.*query)(read), S_OK);
      EXPECT_EQ(read, on);
    }
  }
  ASSERT_EQ(detector.PutAccessoryMask(0x1234), S_OK);
  ULONG mask = 0;
  ASSERT_EQ(detector.GetAccessoryMask(mask), S_OK);
  EXPECT_EQ(mask, 0x1234u);
  EXPECT_EQ(detector.SetApertureDirect(3), E_INVALIDARG);
}

TEST_F(DetectorTest, FromBothAperturesToNoneTheInnerOneIsPassedWithASecondsPause) {
  TestDetector detector;
  ASSERT_EQ(detector.SetAperture(AP_INNER), S_OK);
  ASSERT_EQ(detector.SetAperture(AP_BOTH), S_OK);
  // Switched on only now, so the journal holds the steps of the change to AP_NONE and not the two
  // changes that led up to it.
  boards_->setJournalling(true);
  std::uint64_t started = 0, ended = 0;
  HRESULT result = E_FAIL;
  onWorker([&] {
    started = GetTickCount64();
    result = detector.SetAperture(AP_NONE);
    ended = GetTickCount64();
  });
  EXPECT_EQ(result, S_OK);
  EXPECT_GE(ended - started, 1000u);
  std::vector<WORD> apertures;
  for (const auto& event : boards_->events())
    if (event.kind == sim::BoardEvent::Kind::Latched && event.board == sim::Board::Accessory)
      apertures.push_back(event.word & AccessoryApertureBits);
  // The two latched words show the way taken: first the inner aperture alone, 0x200, then none.
  // The pause between them accounts for the 1000 ms or more measured above.
  EXPECT_EQ(apertures, (std::vector<WORD>{0x200, 0}));
  BYTE setting = 9;
  ASSERT_EQ(detector.QueryAperture(setting), S_OK);
  EXPECT_EQ(setting, AP_NONE);
  boards_->clearJournal();
  ASSERT_EQ(detector.SetAperture(AP_INNER), S_OK);
  ASSERT_EQ(detector.SetAperture(AP_NONE), S_OK);
  // Starting from the inner aperture there is no step in between: one event for each of the two
  // calls.
  EXPECT_EQ(boards_->events().size(), 2u);
}

TEST_F(DetectorTest, ReadsAlternateRecordsAndReportTheirCountRate) {
  TestDetector detector;
  analyzerState().dwell = 200;
  // With no read started there is nothing to wait for, and the answer is −1 instead of a record
  // index.
  EXPECT_EQ(detector.WaitRead(), -1);
  EXPECT_EQ(detector.StartRead(284.8, 7), ReadPending);
  EXPECT_EQ(detector.records_[1].point.lSettleMs, 200u);  // from 0 V
  EXPECT_EQ(detector.records_[1].point.lAccumMs, 200u);
  int status = -1;
  onWorker([&] { status = detector.WaitRead(); });
  EXPECT_EQ(status, 1);
  const auto& data = detector.CompletedRead().data;
  // Comparing addresses shows that the completed read is the record itself and not a copy, so its
  // counts last only until that record is used again.
  EXPECT_EQ(&detector.CompletedRead(), &detector.records_[1].point);
  const DWORD sum = std::accumulate(std::begin(data), std::end(data), DWORD{0});
  EXPECT_GT(sum, 0u);
  // The sum over all channels is scaled to counts per second: a dwell of 200 ms makes the rate
  // five times the sum.
  EXPECT_EQ(detector.CountRate(), sum * 1000 / 200);
  EXPECT_EQ(detector.StartRead(284.8, 0), ReadPending);
  EXPECT_EQ(detector.records_[0].point.lSettleMs, 0u);  // no change
  onWorker([&] { status = detector.WaitRead(); });
  EXPECT_EQ(status, 0);
}

TEST_F(DetectorTest, TheReferenceEnergyIsKeptInTheConfigurationKey) {
  ASSERT_EQ(Detector::SetReferenceEnergy(1253.6), S_OK);
  double energy = 0;
  ASSERT_EQ(Detector::GetReferenceEnergy(energy), S_OK);
  EXPECT_EQ(energy, 1253.6);
  const auto key = registry::Key::open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex\\Configuration");
  ASSERT_TRUE(key);
  // Read straight from the registry, past the detector's own getter, to show that the value was
  // stored there and in what text form.
  EXPECT_EQ(key->readString("ReferenceEnergy"), "1253.6");
}

// One call of the read callback. The result starts as S_FALSE, which XDetector does not deliver,
// so an entry that was never filled cannot pass for a real one.
struct Delivery {
  HRESULT result = S_FALSE;
  DWORD id = 0;
  std::vector<std::uint16_t> counts;
};

class XDetectorTest : public DetectorTest {
 protected:
  void watch(XDetector& reader) {
    reader.SetOnReadComplete([this](XDetector&, HRESULT result, DWORD id, const std::uint16_t* counts) {
      // The counts are copied because the pointer leads into the reader's own record, which the
      // next read overwrites.
      deliveries_.push_back({result, id, std::vector<std::uint16_t>(counts, counts + 128)});
    });
  }
  std::vector<Delivery> deliveries_;
};

TEST_F(XDetectorTest, ASingleReadIsDeliveredOnTheCreatingThreadWithItsIdentifier) {
  XDetector reader;
  watch(reader);
  // At an energy the analyzer's lens passes.
  ASSERT_EQ(reader.SetEnergy(284.6), S_OK);
  EXPECT_EQ(reader.StartSingleRead(41), ReadPending);
  // The callback runs inside the pump of runUntil, on this thread, so deliveries_ needs no lock.
  ASSERT_TRUE(runUntil([&] { return !deliveries_.empty(); }));
  EXPECT_EQ(deliveries_[0].result, S_OK);
  EXPECT_EQ(deliveries_[0].id, 41u);
  EXPECT_GT(std::accumulate(deliveries_[0].counts.begin(), deliveries_[0].counts.end(), 0), 0);
}

TEST_F(XDetectorTest, AReadThatTimesOutIsDeliveredAsUnexpected) {
  XDetector reader;
  watch(reader);
  // Without the interrupt the read cannot finish normally. It must still be delivered, under its
  // own identifier, so that a client is not left waiting.
  boards_->silenceInterrupt(true);
  EXPECT_EQ(reader.StartSingleRead(8), ReadPending);
  ASSERT_TRUE(runUntil([&] { return !deliveries_.empty(); }));
  EXPECT_EQ(deliveries_[0].result, E_UNEXPECTED);
  EXPECT_EQ(deliveries_[0].id, 8u);
}

// A delivery that raises ends the reader; later reads are refused instead of never arriving.
TEST_F(XDetectorTest, AfterADeliveryRaisedTheReaderRefusesReads) {
  XDetector reader;
  reader.SetOnReadComplete(
      [](XDetector&, HRESULT, DWORD, const std::uint16_t*) { throw std::runtime_error("client handler failed"); });
  EXPECT_EQ(reader.StartSingleRead(1), ReadPending);
  // The exception passes from the callback through Synchronize into Execute, which stores its text
  // and ends. Waiting for Finished makes sure that failure_ is set before the second read is
  // tried.
  ASSERT_TRUE(runUntil([&] { return reader.Finished(); }));
  EXPECT_EQ(reader.Failure(), "client handler failed");
  EXPECT_EQ(reader.StartSingleRead(2), ReadFailed);
  EXPECT_EQ(reader.Status(), ReadFailed);
}

}  // namespace
}  // namespace controller
