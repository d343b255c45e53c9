/*
 * Tests the simulated controller directly through sessions, without sockets or COM. A test sends
 * command lines, moves the virtual clock, and compares the answers, the axis values and the words
 * of the status block. Time stands still unless a test advances it, so positions, speeds and due
 * times can be checked exactly. State such as modes, resolution and faults carries over from line
 * to line within a test, which makes the order of the lines matter.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kernel/VirtualClock.h"
#include "motion/Sim6K4.h"
#include "trace/Trace.h"

namespace motion {
namespace {

std::uint32_t word(const std::vector<std::uint8_t>& block, std::size_t offset) {
  std::uint32_t value = 0;
  // Copies the bytes, so the offset needs no alignment; the block must hold at least four bytes
  // from there.
  std::memcpy(&value, block.data() + offset, 4);
  return value;
}

class SimulatorTest : public testing::Test {
 protected:
  // Sends a line and takes the answer due now.
  std::string exchange(std::string_view line, SimSession* on = nullptr) {
    SimSession& target = on ? *on : *session;
    target.receive(line);
    return target.takeDue();
  }

  // Declared first so that the simulator is built under the virtual clock and destroyed before it.
  kernel::VirtualClock clock;
  std::shared_ptr<Sim6K4> sim = std::make_shared<Sim6K4>();
  std::shared_ptr<SimSession> session = sim->connect();
};

TEST_F(SimulatorTest, AnswersEchoRepliesAndOnePromptPerLine) {
  struct Case {
    std::string line, answer;
  } cases[] = {
      {"!K\n", "!K\r\n> "},
      {"!@AXSDEF0\r\n", "!@AXSDEF0\r\n> "},
      {"!@DRES\n", "!@DRES\r\n*DRES25000,25000,25000,25000\r\n> "},
      {"!DRES25000,,,36000\r", "!DRES25000,,,36000\r\n> "},
      {"!@DRES\n", "!@DRES\r\n*DRES25000,25000,25000,36000\r\n> "},
      {"!4DRES\n", "!4DRES\r\n*4DRES36000\r\n> "},
      {"!LH3,3,3,0:!@DRIVE1:!SCALE0:!COMEXC1\n", "!LH3,3,3,0:!@DRIVE1:!SCALE0:!COMEXC1\r\n> "},
      {"NTADDR\n", "NTADDR\r\n*NTADDR127,0,0,1\r\n> "},
      {"\n", "\r\n> "},
      {"!PSET,,,0:!PESET,,,0\n", "!PSET,,,0:!PESET,,,0\r\n> "},
      {"!1V2.5:", ""},
      {"!1A1000\n", "!1V2.5:!1A1000\r\n> "},
      {"!K\r", "!K\r\n> "},
      {"\n!K\n", "!K\r\n> "},  // the LF ends the line the CR of the read before ended
  };
  for (const Case& c : cases) EXPECT_EQ(exchange(c.line), c.answer) << c.line;
}

TEST_F(SimulatorTest, RefusesWhatItCannotRunWithTheErrorPromptAndGoesOn) {
  std::string longLine(1 << 20, 'V');
  std::string highBytes = "!1V\xC3\xA9\n";
  // Covers unknown names, bad, missing and out-of-range numbers, axes 0 and 5, a wrong axis mask,
  // a bad command after a good one, bytes outside ASCII, one field too many, and a line of over a
  // million characters.
  const std::string lines[] = {
      "!FOO\n",    "!1V2.x\n",  "!1V\n",     "!5K\n",      "!0GO\n",  "!1D99999999999999\n", "!GO12\n",       "!1A-5\n",
      "!SCALE7\n", "!1DRES0\n", "!K:!BAD\n", "!1V1e300\n", highBytes, "!DRES1,2,3,4,5\n",    longLine + "\n",
  };
  for (const std::string& line : lines) {
    std::string answer = exchange(line);
    EXPECT_TRUE(answer.ends_with("\r\n? ")) << line.substr(0, 20);
    // Even the huge line gets a short answer, so its echo cannot be the whole text.
    EXPECT_LE(answer.size(), 64u);
  }
  // The line with five resolutions was refused as a whole; its first four values were not stored.
  EXPECT_EQ(exchange("!@DRES\n"), "!@DRES\r\n*DRES25000,25000,25000,25000\r\n> ");
  EXPECT_EQ(word(sim->statusBlock(), kErrorStatusOffset), kCommandError);
  // The overlong line came last, yet the command reported is the one before it: a line that is too
  // long does not replace the stored text.
  EXPECT_EQ(exchange("!TCMDER\n"), "!TCMDER\r\n*TCMDER!DRES1,2,3,4,5\r\n> ");
}

TEST_F(SimulatorTest, TcmderReportsTheLastRefusedCommandAndClearsTheErrorBit) {
  exchange("!1FOO\n");
  EXPECT_EQ(exchange("!TCMDER\n"), "!TCMDER\r\n*TCMDER!1FOO\r\n> ");
  // The query before this line cleared the bit; reading the status block alone does not, or the
  // query would not be needed.
  EXPECT_EQ(word(sim->statusBlock(), kErrorStatusOffset), 0u);
}

// The example move: 25000 steps at 2.5 rev/s and 1000 rev/s², ending at 402.5 ms.
TEST_F(SimulatorTest, PresetMoveRunsItsPhasesOnTheKernelClock) {
  // The mask X1XX starts only the second axis, which has index 1 in the calls below.
  exchange("!2MC0:!2MA1:!2V2.500000:!2A1000.000000:!2D25000:!GOX1XX\n");
  struct Phase {
    std::uint64_t at;
    std::int32_t position;
    std::uint32_t speed, bits;
  } phases[] = {
      {1, 13, 25000, kMoving | kAccelerating | kAbsoluteMode},
      {100, 6172, 62500, kMoving | kAtVelocity | kAbsoluteMode},
      {402, 24997, 12500, kMoving | kAccelerating | kAbsoluteMode},
      {403, 25000, 0, kAbsoluteMode | kInTargetZone},
  };
  std::uint64_t now = 0;
  for (const Phase& p : phases) {
    // The phases hold times since the start, while advance takes a step.
    clock.advance(p.at - now);
    now = p.at;
    auto block = sim->statusBlock();
    SCOPED_TRACE(p.at);
    EXPECT_EQ(static_cast<std::int32_t>(word(block, commandedPositionOffset(1))), p.position);
    EXPECT_EQ(static_cast<std::int32_t>(word(block, encoderPositionOffset(1))), p.position);
    EXPECT_EQ(word(block, speedOffset(1)), p.speed);
    EXPECT_EQ(word(block, axisStatusOffset(1)), p.bits);
    EXPECT_EQ(word(block, kSystemStatusOffset), (p.bits & kMoving) ? kAnyAxisMoving : 0u);
    EXPECT_EQ(word(block, axisStatusOffset(0)), 0u);
  }
}

TEST_F(SimulatorTest, ContinuousMotionChangesSpeedByRampsAndStops) {
  // In continuous mode the distance gives only the direction: D-1 runs negative and does not stop
  // after one step.
  exchange("!1MC1:!1MA1:!1V2.000000:!1A1000.000000:!1D-1:!1GO\n");
  clock.advance(100);
  EXPECT_EQ(sim->speed(0), -50000);
  EXPECT_EQ(sim->axisStatus(0), kMoving | kAtVelocity | kNegativeDirection | kAbsoluteMode | kContinuousMode);
  // The axis goes from 50000 to 25000 steps a second; at 25000000 steps per second squared that
  // takes 1 ms.
  exchange("!1V1.000000:!1GO\n");
  clock.advance(1);
  EXPECT_EQ(sim->speed(0), -25000);
  exchange("!S1000\n");  // decelerates: 1 ms at 25000 rev/s² steps
  EXPECT_NE(sim->axisStatus(0) & kMoving, 0u);
  clock.advance(1);
  EXPECT_EQ(sim->speed(0), 0);
  EXPECT_EQ(sim->axisStatus(0) & kMoving, 0u);

  exchange("!1D1:!1GO\n");
  clock.advance(50);
  std::int32_t at = sim->position(0);
  // K stops at once, without the ramp that S makes: the position does not change in the 50 ms
  // after it.
  exchange("!1K\n");
  clock.advance(50);
  EXPECT_EQ(sim->position(0), at);
  EXPECT_EQ(sim->speed(0), 0);
}

TEST_F(SimulatorTest, TravelLimitsStopTheAxisAndSetTheirBits) {
  // Axis index 2 here is axis 3 in the command text.
  sim->setTravelLimits(2, -1000, 1000);
  exchange("!3MC1:!3V1:!3A1000:!3D1:!3GO\n");
  // At 25000 steps a second the limit is reached after about 40 ms, and the axis must stand
  // exactly on it, without overshoot.
  clock.advance(500);
  EXPECT_EQ(sim->position(2), 1000);
  EXPECT_EQ(sim->axisStatus(2) & (kMoving | kPositiveLimit), kPositiveLimit);
  exchange("!3GO\n");  // further into the limit: refused by the axis
  clock.advance(10);
  EXPECT_EQ(sim->position(2), 1000);
  // Moving away from a limit is allowed and clears its bit; the run then ends at the other limit,
  // 2000 steps away.
  exchange("!3D-1:!3GO\n");
  clock.advance(500);
  EXPECT_EQ(sim->position(2), -1000);
  EXPECT_EQ(sim->axisStatus(2) & (kPositiveLimit | kNegativeLimit), kNegativeLimit);
}

TEST_F(SimulatorTest, DriveFaultsStopTheAxisUntilDriveOn) {
  const std::pair<AxisFault, std::uint32_t> faults[] = {
      {AxisFault::Stall, kStalled}, {AxisFault::DriveFault, kDriveFault}, {AxisFault::Shutdown, kShutdown}};
  for (auto [fault, bit] : faults) {
    exchange("!1MC1:!1V1:!1A100:!1D1:!1GO\n");
    clock.advance(100);
    sim->injectAxisFault(0, fault);
    // The fault stops the axis at once, with no clock step in between, and leaves its bit set.
    EXPECT_EQ(sim->axisStatus(0) & (kMoving | bit), bit);
    // GO is ignored while the fault bit stands; only the DRIVE1 below clears it.
    exchange("!1GO\n");
    clock.advance(100);
    EXPECT_EQ(sim->speed(0), 0);
    exchange("!@DRIVE1\n");
    EXPECT_EQ(sim->axisStatus(0) & bit, 0u);
  }
  // Mode, speed and direction survived the faults, so GO alone starts the axis again.
  exchange("!1GO\n");
  clock.advance(100);
  exchange("!@DRIVE0\n");
  EXPECT_EQ(sim->speed(0), 0);
  // @ reaches all axes, so the fourth is shut down too although it never moved.
  EXPECT_EQ(sim->axisStatus(3) & kShutdown, kShutdown);
}

TEST_F(SimulatorTest, FaultsShapeTheAnswers) {
  SimFaults faults;
  faults.refusal = SimFaults::Refusal::Prompt;
  sim->setFaults(faults);
  EXPECT_EQ(exchange("!K\n"), "!K\r\n? ");
  faults.refusal = SimFaults::Refusal::TextAndPrompt;
  sim->setFaults(faults);
  EXPECT_EQ(exchange("!K\n"), "!K\r\n*REFUSED\r\n? ");
  // Naming a line limits the refusal to that line; the others are answered normally again.
  faults.refusedLine = "!@DRIVE0";
  sim->setFaults(faults);
  EXPECT_EQ(exchange("!K\n"), "!K\r\n> ");
  EXPECT_EQ(exchange("!@DRIVE0\n"), "!@DRIVE0\r\n*REFUSED\r\n? ");

  faults = {};
  faults.silence = true;
  sim->setFaults(faults);
  EXPECT_EQ(exchange("!K\n"), "");
  // Silence schedules no answer at all, rather than one that is merely late.
  EXPECT_FALSE(session->nextDue());

  faults = {};
  faults.replyDelay = 300;
  faults.splitReplies = true;
  sim->setFaults(faults);
  EXPECT_EQ(exchange("!@DRES\n"), "");
  // The clock has not moved in this test, so a delay of 300 gives a due time of 300.
  EXPECT_EQ(*session->nextDue(), 300u);
  clock.advance(300);
  std::string first = session->takeDue();
  // The second part falls due kSplitGap after the first, which must not contain the prompt yet.
  clock.advance(kSplitGap);
  EXPECT_EQ(first + session->takeDue(), "!@DRES\r\n*DRES25000,25000,25000,25000\r\n> ");
  EXPECT_EQ(first.find("\r\n> "), std::string::npos);

  faults = {};
  faults.systemStatusBits = 0x80000001u;
  faults.errorStatusBits = 0x80000000u;
  sim->setFaults(faults);
  exchange("!NOSUCHCOMMAND\n");
  auto block = sim->statusBlock();
  EXPECT_EQ(word(block, kSystemStatusOffset), 0x80000001u);
  // The injected bits are combined with the controller's own error bit and do not hide it.
  EXPECT_EQ(word(block, kErrorStatusOffset), 0x80000000u | kCommandError) << "beside the controller's own";

  faults = {};
  faults.shortBlock = 100;
  sim->setFaults(faults);
  EXPECT_EQ(sim->statusBlock().size(), 100u);
  faults = {};
  faults.refuseConnections = true;
  sim->setFaults(faults);
  EXPECT_EQ(sim->connect(), nullptr);
}

// Sends many lines without taking an answer. Once the next answer would pass kMaxPendingAnswer it
// is dropped whole, so the reader never sees a cut one, and each loss writes one trace line.
TEST_F(SimulatorTest, AnswersNotTakenAreBoundedAndEachOneDroppedIsTraced) {
  struct Case {
    std::string line, answer;
    int lines;
    bool split;
  } cases[] = {{"!@DRES\n", "!@DRES\r\n*DRES25000,25000,25000,25000\r\n> ", 20000, false},
               {"\n", "\r\n> ", 50000, false},
               {"\r", "\r\n> ", 50000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    SimFaults faults;
    faults.splitReplies = c.split;
    sim->setFaults(faults);
    auto reader = sim->connect();
    trace::CaptureSink traced;
    std::string lines;
    for (int n = 0; n < c.lines; ++n) lines += c.line;
    reader->receive(lines);
    // Lets the later parts of split answers fall due, so that one takeDue returns everything held.
    clock.advance(kSplitGap);
    const std::string held = reader->takeDue();
    // Integer division gives the number of whole answers that fit. The rest of the lines, c.lines
    // - kept, must each appear in the trace.
    const std::size_t kept = kMaxPendingAnswer / c.answer.size();
    std::string expected;
    for (std::size_t n = 0; n < kept; ++n) expected += c.answer;
    EXPECT_EQ(held, expected) << "whole answers, as many as fit";
    const auto dropped = traced.lines();
    ASSERT_EQ(dropped.size(), c.lines - kept);
    EXPECT_EQ(dropped.front(), "Sim6K4: answer of " + std::to_string(c.answer.size()) + " bytes dropped, " +
                                   std::to_string(held.size()) + " bytes wait unread");
    sim->setFaults({});
    // Taking the answers made room, so the session works normally again.
    EXPECT_EQ(exchange("!K\n", reader.get()), "!K\r\n> ");
    // The log is bounded as well, but it keeps the newest lines, where the answers kept the
    // oldest.
    EXPECT_EQ(reader->log().size(), kMaxLogLines);
    EXPECT_EQ(reader->log().back(), "!K");
  }
}

TEST_F(SimulatorTest, ConnectionsKeepTheirOwnLogsAndCountInterleavedLines) {
  auto other = sim->connect();
  // The log holds lines, not commands, so these two commands make one entry.
  exchange("!1K:!2K\n");
  exchange("!@S\n", other.get());
  EXPECT_EQ(session->log(), (std::vector<std::string>{"!1K:!2K"}));
  EXPECT_EQ(other->log(), (std::vector<std::string>{"!@S"}));
  // Both answers were taken before the next line came, so nothing counts as interleaved.
  EXPECT_EQ(sim->interleavedLines(), 0);

  session->receive("!K\n");  // its answer still waits to be taken
  exchange("!K\n", other.get());
  EXPECT_EQ(sim->interleavedLines(), 1);

  sim->dropConnections();
  EXPECT_TRUE(session->closed());
  EXPECT_EQ(exchange("!K\n"), "");
  // Dropping closes the sessions that exist; new connections are still accepted.
  EXPECT_FALSE(sim->connect()->closed());
}

}  // namespace
}  // namespace motion
