/*
 * These tests cover what the controller does with a recovery file left by an interrupted
 * accumulation. The helper makes such a file by running a real scan, then
 * CheckForRecoverableDataAccumulation rebuilds the run from it and asks the connected sinks,
 * through event 4, whether to keep it. While that event is being handled the rebuilt run can be
 * read but not changed; afterwards the controller is idle again, and a kept file can be resumed.
 * Sinks must therefore be connected, and their answers set, before the check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include "engine/AccumulatorBase.h"
#include "ControllerFixture.h"
#include "engine/RecoveryFile.h"

namespace controller_test {
namespace {

class RecoveryInquiryTest : public ControllerTest {
 protected:
  // Runs a scanned accumulation of three scans into its second and aborts it, putting
  // back the recovery file its thread wrote when the second scan began.
  void leaveRecoveryFile() {
    startScan(3);
    ASSERT_TRUE(runUntil([&] { return get("ScanCount").toLong() == 1; }, 600000, 10));
    // The bytes have to be read before the abort, because aborting removes the file, as the
    // assertion after it confirms. Writing them back leaves the disk as if the run had been cut
    // off after its first scan.
    const auto bytes = controller::ReadRecoveryFile(file());
    withClockRunning([&] { call("AbortAccumulation"); });
    ASSERT_FALSE(std::filesystem::exists(file()));
    std::ofstream(file(), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  static std::filesystem::path file() { return controller::RecoveryFilePath(); }
  void check() {
    withClockRunning([&] { call("CheckForRecoverableDataAccumulation"); });
  }
};

// With no file the check is silent and leaves the driver connected, and a resume is refused
// instead of starting an empty run.
TEST_F(RecoveryInquiryTest, WithoutAFileNoEventIsFiredAndNothingCanBeResumed) {
  auto sink = advise();
  check();
  EXPECT_TRUE(sink->events.empty());
  EXPECT_EQ(error([&] { call("ResumeRecoverableAccumulation"); }), "Invalid recovery file");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
  EXPECT_TRUE(get("IsDriverConnected").toBool());
}

// With nobody to ask, the file is kept, so a client that connects later can still be offered the
// run.
TEST_F(RecoveryInquiryTest, WithoutASinkTheFileIsKept) {
  leaveRecoveryFile();
  check();
  EXPECT_TRUE(std::filesystem::exists(file()));
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
}

// The answers of the sinks, in slot order (none: the sink does not answer), and whether
// the file is kept.
struct Answers {
  std::vector<std::optional<bool>> answers;
  bool kept;
};

class RecoveryAnswerTest : public RecoveryInquiryTest, public ::testing::WithParamInterface<Answers> {};

// Every sink is asked exactly once, whatever an earlier one answered, and the controller is idle
// afterwards in each case.
TEST_P(RecoveryAnswerTest, OnlyAFalseLastAnswerRemovesTheFile) {
  leaveRecoveryFile();
  for (const auto& answer : GetParam().answers) {
    auto sink = advise();
    // Leaving the sink's answer unset is how a case expresses a sink that does not reply.
    if (answer) sink->keep = com::Variant(*answer);
  }
  check();
  for (const auto& sink : sinks) {
    ASSERT_EQ(sink->count(4), 1u);
    EXPECT_NE(sink->events[0].args[1].toString().find("DetectorConstantsRes_4="), std::string::npos);
  }
  EXPECT_EQ(std::filesystem::exists(file()), GetParam().kept);
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
}

// A later answer replaces an earlier one, and silence replaces nothing. False then true keeps the
// file; false then silence still removes it, because the false stands. Silence alone keeps it.
INSTANTIATE_TEST_SUITE_P(Sinks, RecoveryAnswerTest,
                         ::testing::Values(Answers{{std::nullopt}, true}, Answers{{true}, true},
                                           Answers{{false}, false}, Answers{{true, false}, false},
                                           Answers{{false, true}, true}, Answers{{false, std::nullopt}, false}));

TEST_F(RecoveryInquiryTest, DuringTheEventTheRebuiltRunAnswersAndTheInquiryRefusesNesting) {
  leaveRecoveryFile();
  auto sink = advise();
  sink->keep = com::Variant(true);
  LONG mode = 0, scans = 0, done = 0;
  // Both objects are fetched before the check, as a client might hold them, so the puts inside the
  // event reach the rebuilt run through older references.
  auto analyzer = call("GetAnalyzer");
  auto detector = call("GetDetector");
  std::string nested, resumed, aborted, window, v0Put, dwellPut;
  // The handler only records what it sees, and the expectations follow once the check has
  // returned. Its variables are captured by reference and outlive the call that fires the event.
  sink->onEvent = [&](DISPID id) {
    if (id != 4) return;
    v0Put = error([&] { com::putProperty(analyzer.pdispVal, "V0_long", com::Variant(1000)); });
    dwellPut = error([&] { com::putProperty(detector.pdispVal, "DwellTime", com::Variant(500)); });
    mode = get("AcquisitionMode").toLong();
    scans = get("NumScans").toLong();
    done = get("ScanCount").toLong();
    nested = error([&] { call("CheckForRecoverableDataAccumulation"); });
    resumed = error([&] { call("ResumeRecoverableAccumulation"); });
    aborted = error([&] { call("AbortAccumulation"); });
    window = error([&] {
      com::Variant low, high;
      call("GetDetectorWindow", {com::Variant::byRef(&low), com::Variant::byRef(&high)});
    });
  };
  check();
  EXPECT_EQ(mode, AcqModeScanned);
  EXPECT_EQ(scans, 3);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(nested, "Already checking for recovery file");
  EXPECT_EQ(resumed, "ResumeRecoverableAccumulation: In Recover Inquiry");
  EXPECT_EQ(aborted, "Invalid call while in recovery inquiry");
  // The mode already reads as scanned, yet the window is refused because no spectrum is being
  // accumulated during the inquiry.
  EXPECT_EQ(window, "Spectrometer is not accumulating a spectrum");
  EXPECT_EQ(v0Put, "Invalid mode");
  EXPECT_EQ(dwellPut, "Invalid mode");
  // The dwell time still has its old value, which shows that the refused put of 500 had no effect.
  EXPECT_EQ(com::getProperty(detector.pdispVal, "DwellTime").toLong(), 50);
  EXPECT_EQ(get("ScanCount").toLong(), 1);
}

TEST_F(RecoveryInquiryTest, AKeptRunResumesInItsModeAndCountsOnToItsEnd) {
  leaveRecoveryFile();
  auto sink = advise();
  sink->keep = com::Variant(true);
  check();
  // Clearing the inquiry's events makes the counts below speak for the resumed run alone.
  sink->events.clear();
  call("ResumeRecoverableAccumulation");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeScanned);
  EXPECT_EQ(get("ScanCount").toLong(), 1);
  EXPECT_FALSE(get("SpectrometerInPause").toBool());
  ASSERT_TRUE(runToIdle());
  // The run had one of its three scans done, so the count goes on from 1 to 3 and does not start
  // again at 0. Once it has ended, the file is gone.
  EXPECT_EQ(get("ScanCount").toLong(), 3);
  EXPECT_EQ(sink->count(3), 1u);
  EXPECT_EQ(sink->count(6), 0u);
  EXPECT_FALSE(std::filesystem::exists(file()));
}

// A member of a sub-interface and its refusal in the recovery inquiry and during a run
// (none: accepted there, not called).
struct StateRefusal {
  const char* object;
  const char* member;
  bool put;
  // A put uses the first argument only; a method is called with no arguments or with exactly two,
  // so a row of another length needs a new branch in the calling code.
  std::vector<com::Variant> args;
  const char* inInquiry;
  const char* inRun;
};

// Sub-interfaces held from before cannot change a resumed run nor the rebuilt one.
TEST_F(RecoveryInquiryTest, SubInterfaceMembersAreRefusedAsTheStateSays) {
  leaveRecoveryFile();
  const char* invalid = "Invalid mode";
  // Two rows have a null entry: the analyzer's resolution may be set during the inquiry but not in
  // a run, and the aperture the other way round. The other rows are refused in both states.
  const StateRefusal refusals[] = {
      {"GetDetector", "DwellTime", true, {com::Variant(500)}, invalid, invalid},
      {"GetDetector", "ReadData", false, {}, "Invalid mode for ReadData()", "Invalid mode for ReadData()"},
      {"GetAnalyzer", "resolution", true, {com::Variant(1)}, nullptr, "Spectrometer busy in data acquisition"},
      {"GetAnalyzer", "AnalyzerEnergy", true, {com::Variant(500.0)}, invalid, invalid},
      {"GetAnalyzer", "V0", true, {com::Variant(10.0)}, invalid, invalid},
      {"GetAnalyzer", "V1", true, {com::Variant(10.0)}, invalid, invalid},
      {"GetAnalyzer", "Set_V0_V1", false, {com::Variant(10.0), com::Variant(20.0)}, invalid, invalid},
      {"GetAnalyzer", "V0_long", true, {com::Variant(1000)}, invalid, invalid},
      {"GetAnalyzer", "V1_long", true, {com::Variant(1000)}, invalid, invalid},
      {"GetXRaySource", "SpotSize", true, {com::Variant(1)}, invalid, invalid},
      {"GetAperture", "Aperture", true, {com::Variant(1)}, invalid, nullptr},
  };
  // The same four objects serve both passes, so the refusals must follow the controller's current
  // state and not the state when an object was fetched.
  std::map<std::string, com::Variant> objects;
  for (const char* getter : {"GetDetector", "GetAnalyzer", "GetXRaySource", "GetAperture"})
    objects[getter] = call(getter);
  // The column is chosen by a pointer to member, so one loop serves both states. A null entry is
  // skipped without calling the member, and the trace names the member that failed.
  auto refusedIn = [&](const char* StateRefusal::*column) {
    for (const auto& r : refusals) {
      if (!(r.*column)) continue;
      SCOPED_TRACE(r.member);
      IDispatch* object = objects[r.object].pdispVal;
      EXPECT_EQ(error([&] {
                  if (r.put) {
                    com::putProperty(object, r.member, r.args[0]);
                  } else if (r.args.empty()) {
                    com::callMethod(object, r.member);
                  } else {
                    com::callMethod(object, r.member, {r.args[0], r.args[1]});
                  }
                }),
                r.*column);
    }
  };
  auto sink = advise();
  sink->keep = com::Variant(true);
  sink->onEvent = [&](DISPID id) {
    if (id == 4) refusedIn(&StateRefusal::inInquiry);
  };
  check();
  // The first pass runs inside the event handler, so without this check a missing event would let
  // it go unnoticed.
  ASSERT_EQ(sink->count(4), 1u);
  call("ResumeRecoverableAccumulation");
  refusedIn(&StateRefusal::inRun);
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeScanned);
  // The refused puts tried 500 and 1; reading back 50 and 2 shows that the values held.
  EXPECT_EQ(com::getProperty(objects["GetDetector"].pdispVal, "DwellTime").toLong(), 50);
  EXPECT_EQ(com::getProperty(objects["GetAnalyzer"].pdispVal, "resolution").toLong(), 2);
}

TEST_F(RecoveryInquiryTest, AForeignTypeIsReportedAndTheControllerStaysIdle) {
  leaveRecoveryFile();
  auto bytes = controller::ReadRecoveryFile(file());
  // Flipping bit 0x20 changes the case of an ASCII letter, here 'r' (0x72) to 'R' (0x52). The file
  // keeps its length and differs only in the type name, which starts at offset 6.
  bytes[8] ^= 0x20;  // "MeRgeScan"
  std::ofstream(file(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  EXPECT_EQ(error([&] { check(); }),
            "Error in CheckForRecoverableDataAccumulation():Unrecognized type in recovery file");
  EXPECT_EQ(get("AcquisitionMode").toLong(), AcqModeNone);
  EXPECT_TRUE(get("IsDriverConnected").toBool());
  auto detector = call("GetDetector");
  // A successful read shows that the failed check left the detector usable, with no trace of a
  // half-built run.
  EXPECT_GT(com::callMethod(detector.pdispVal, "ReadData").toLong(), 0);
}

}  // namespace
}  // namespace controller_test
