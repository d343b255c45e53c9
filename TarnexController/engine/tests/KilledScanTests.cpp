/*
 * Checks that a scan can be carried on after the process running it was killed. A peer process
 * reports that it is ready and is then killed; the test rebuilds the scan from the recovery file
 * on disk, resumes it against its own simulated driver and follows it to completion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "engine/AnalyzerState.h"
#include "enginetesting/EngineFixture.h"
#include "engine/MergeScan.h"
#include "testing/PeerProcess.h"

namespace controller {
namespace {

// The peer program runs a scan in a process of its own until it is killed.
class KilledScanTest : public EngineTest {
 protected:
  ~KilledScanTest() override { killPeer(); }

  // The peer's first line.
  std::string startPeer() {
    peer_.emplace("TarnexEngineRecoveryPeer", std::vector<std::string>{});
    return peer_->answer();
  }

  // Does nothing without a peer, so the destructor may call it again after the test has.
  void killPeer() {
    if (peer_) peer_->kill();
    peer_.reset();
  }

  std::optional<testing::PeerProcess> peer_;
};

TEST_F(KilledScanTest, AScanWhoseProcessWasKilledResumesFromTheFileItLeft) {
  ASSERT_EQ(startPeer().rfind("ready", 0), 0u);
  killPeer();
  ASSERT_EQ(GetRecoveryFileType(RecoveryFilePath()), "MergeScan");
  startDriver();
  analyzerState().dwell = 50;
  MergeScan scan(DecodeRecovery(ReadRecoveryFile(RecoveryFilePath())));
  // One of three scans was saved as done, so the resumed run has two left.
  EXPECT_EQ(scan.ScansDone(), 1u);
  EXPECT_EQ(scan.ScansWanted(), 3u);
  std::vector<std::int32_t> points(scan.Npts());
  scan.GetSpectrum(points.data(), scan.Npts());
  EXPECT_GT(*std::max_element(points.begin(), points.end()), 0);
  int completed = 0;
  scan.SetOnComplete([&](XAccumulatorBase&) { ++completed; });
  scan.SetPaused(Active);
  ASSERT_TRUE(runUntil([&] { return scan.Finished(); }));
  pump();
  EXPECT_EQ(scan.GetState(), Idle);
  EXPECT_EQ(scan.ScansDone(), 3u);
  EXPECT_EQ(completed, 1);
  EXPECT_FALSE(std::filesystem::exists(RecoveryFilePath()));
}

}  // namespace
}  // namespace controller
