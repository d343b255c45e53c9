/*
 * Sends read and resolution requests to the driver over simulated boards and checks when each
 * completes, with what status, and which words the boards latched on the way. Time passes only as
 * a test advances clock_, so the moments just before and at a deadline can both be checked. SetUp
 * leaves the driver started, the handle open and the journal empty, and the clock stands at 1000
 * when a test begins, so expected times are 1000 plus the milliseconds advanced. Later tests
 * cancel requests by closing the handle and check that nothing of them reaches the next one.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AcqdrvFixture.h"
#include "kernel/Debug.h"
#include "trace/Trace.h"

namespace acqdrv_test {
namespace {

using sim::Board;
using Kind = sim::BoardEvent::Kind;

constexpr WORD resetWord = 0x8002;
// Latched right after the word that carries the dwell in milliseconds. countStarts() recognises a
// start by this value alone, so a test must not use a dwell of 0x9001.
constexpr WORD startWord = 0x9001;

class ReadCycleTest : public AcqdrvTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(startDriver(), STATUS_SUCCESS);
    ASSERT_TRUE(open());
    // Drops what the start itself may have written, so tests can compare the journal as a whole.
    boards_->clearJournal();
  }
  // Returns without advancing the clock, so the caller decides how far the read gets. The default
  // voltages have distinct digits that show up in the supply words: 0x1234 gives 0x8434 and
  // 0x8512, 0x0567 gives 0x8867 and 0x8905.
  Request* collect(ULONG settleMs, ULONG accumMs, ULONG vr = 0x1234, ULONG v1 = 0x0567) {
    return send(AcqdrvIoctlCollectData, readRecord(vr, v1, settleMs, accumMs), sizeof(DataPoint));
  }
  Request* setResolution(USHORT index) {
    return send(AcqdrvIoctlSetResolution, SpectrometerSettings{index, 0, 0, 0}, 0);
  }
  // Times at which the counter board was told to count, the completion's own start included.
  std::vector<std::uint64_t> countStarts() const {
    std::vector<std::uint64_t> times;
    for (const auto& event : boards_->events()) {
      // The counter board also latches dwell and reset words, so board and kind are not enough to
      // tell a start.
      if (event.kind == Kind::Latched && event.board == Board::Counter && event.word == startWord)
        times.push_back(event.time);
    }
    return times;
  }
  // Advances in 10 ms steps until the request completes; the time it took.
  std::uint64_t runUntilDone(const Request& request, std::uint64_t limit = 60000) {
    std::uint64_t elapsed = 0;
    // The limit ends the loop for a request that never completes, so callers still have to check
    // done(). The result is rounded up to a multiple of 10.
    while (!request.done() && elapsed < limit) {
      clock_.advance(10);
      elapsed += 10;
    }
    return elapsed;
  }
};

TEST_F(ReadCycleTest, OneReadWritesTheVoltagesSettlesCountsAndReadsOutInOrder) {
  auto request = collect(10, 200);
  ASSERT_TRUE(request->pending());
  // 10 ms of settling plus 200 ms of counting.
  clock_.advance(210);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->status(), STATUS_SUCCESS);
  EXPECT_EQ(request->bytes(), sizeof(DataPoint));

  const auto events = boards_->events();
  // The interrupt at 1210 is followed by a reset, then by a start with 200 that belongs to the
  // completion, and by a second reset. That 200 only happens to equal the dwell here: the time-out
  // test expects it after dwells of 999 and 4000 too.
  std::vector<sim::BoardEvent> expected = {
      {1000, Kind::Latched, Board::Supply, 0x8434},     {1000, Kind::Latched, Board::Supply, 0x8512},
      {1000, Kind::Latched, Board::Supply, 0x8867},     {1000, Kind::Latched, Board::Supply, 0x8905},
      {1010, Kind::Latched, Board::Counter, 200},       {1010, Kind::Latched, Board::Counter, startWord},
      {1210, Kind::Interrupt, Board::Counter, 0x40},    {1210, Kind::Latched, Board::Counter, resetWord},
      {1210, Kind::Latched, Board::Counter, 200},       {1210, Kind::Latched, Board::Counter, startWord},
      {1210, Kind::Latched, Board::Counter, resetWord},
  };
  // 11 listed events and one read-out per channel make 139. This has to be an assertion that stops
  // the test, because the code below indexes that far.
  ASSERT_EQ(events.size(), expected.size() + 128);
  EXPECT_EQ(std::vector<sim::BoardEvent>(events.begin(), events.begin() + expected.size()), expected);
  // The first word handed out lands in element 127, the last in element 0.
  const DataPoint point = request->point();
  for (unsigned i = 0; i < 128; ++i) {
    const auto& readOut = events[expected.size() + i];
    EXPECT_EQ(readOut.kind, Kind::ReadOut);
    EXPECT_EQ(point.data[127 - i], readOut.word) << i;
  }
  // At the port: the interrupt's status read, and per word the idle control byte, the read strobe and the read.
  const auto accesses = boards_->portAccesses();
  EXPECT_NE(std::find(accesses.begin(), accesses.end(), sim::PortAccess{1210, false, true, counterBase + 4, 0x40}),
            accesses.end());
  // Three accesses for each of 128 words are 384; with fewer, the iterators below would point
  // before the beginning.
  ASSERT_GE(accesses.size(), 3 * 128u);
  for (unsigned i = 0; i < 128; ++i) {
    // Counted back from the end, so the number of earlier accesses does not matter: word 0 starts
    // 384 before the end, word 127 starts 3 before it.
    const auto word = accesses.end() - 3 * (128 - i);
    EXPECT_EQ(word[0], (sim::PortAccess{1210, true, false, counterBase + 2, 0})) << i;
    EXPECT_EQ(word[1], (sim::PortAccess{1210, true, false, counterBase + 2, 1})) << i;
    EXPECT_EQ(word[2], (sim::PortAccess{1210, false, true, counterBase, point.data[127 - i]})) << i;
  }
}

TEST_F(ReadCycleTest, CountStartsAtOnceWithoutSettleTimeElseAfterIt) {
  auto atOnce = collect(0, 50);
  // Checked before the clock moves: the start happens while the request is being sent.
  EXPECT_EQ(countStarts(), std::vector<std::uint64_t>{1000});
  clock_.advance(50);
  ASSERT_TRUE(atOnce->done());
  // The first read's completion latched a start word of its own at 1050, which countStarts() would
  // otherwise return.
  boards_->clearJournal();
  auto settled = collect(100, 50);
  clock_.advance(99);
  EXPECT_TRUE(countStarts().empty());
  clock_.advance(1);
  // The first read ended at 1050, and 100 ms of settling lead to 1150.
  EXPECT_EQ(countStarts(), std::vector<std::uint64_t>{1150});
  clock_.advance(50);
  EXPECT_TRUE(settled->done());
}

TEST_F(ReadCycleTest, DetectorReadCountsAtTheCurrentSettingWithoutWaiting) {
  // The record asks for voltages and 500 ms of settling, yet the count starts at 1000 and no
  // supply word is latched. The dwell of 100 and the ID of 9 do take effect.
  auto request = send(AcqdrvIoctlDetectorRead, readRecord(0x1111, 0x2222, 500, 100, 9), sizeof(DataPoint));
  ASSERT_TRUE(request->pending());
  EXPECT_EQ(countStarts(), std::vector<std::uint64_t>{1000});
  clock_.advance(100);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->status(), STATUS_SUCCESS);
  EXPECT_EQ(request->point().ID, 9u);
  EXPECT_TRUE(latched(Board::Supply).empty());
}

TEST_F(ReadCycleTest, QueuedReadsRunStrictlyOneAtATime) {
  // Each read gets its own voltages, so the supply words show whose turn it was.
  auto first = collect(20, 100, 0x0101, 0x0202);
  auto second = collect(0, 100, 0x0303, 0x0404);
  auto third = collect(0, 100, 0x0505, 0x0606);
  // Only the first has touched the boards.
  EXPECT_EQ(latched(Board::Supply).size(), 4u);
  // One millisecond short of the first read's 20 + 100.
  clock_.advance(119);
  EXPECT_FALSE(first->done());
  EXPECT_EQ(latched(Board::Supply).size(), 4u);
  clock_.advance(1);
  ASSERT_TRUE(first->done());
  EXPECT_FALSE(second->done());
  // The second started right after the first completed.
  EXPECT_EQ(latched(Board::Supply),
            (std::vector<WORD>{0x8401, 0x8501, 0x8802, 0x8902, 0x8403, 0x8503, 0x8804, 0x8904}));
  clock_.advance(100);
  ASSERT_TRUE(second->done());
  EXPECT_FALSE(third->done());
  clock_.advance(100);
  ASSERT_TRUE(third->done());
  for (auto* request : {first, second, third}) EXPECT_EQ(request->status(), STATUS_SUCCESS);
  // Each read gives two starts, its own and the completion's: 1020 and 1120 for the first, 1120
  // and 1220 for the second, 1220 and 1320 for the third. Equal times show that the next read
  // starts in the same millisecond.
  EXPECT_EQ(countStarts(), (std::vector<std::uint64_t>{1020, 1120, 1120, 1220, 1220, 1320}));
}

// A dwell and the bounds, in milliseconds, between which a read without an interrupt has to fail.
struct TimeoutCase {
  ULONG dwellMs;
  std::uint64_t earliest;
  std::uint64_t latest;
};

class ReadTimeoutTest : public ReadCycleTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(ReadTimeoutTest, ReadWhoseBoardNeverInterruptsFailsWithinItsWindow) {
  const TimeoutCase& c = GetParam();
  trace::CaptureSink trace;
  boards_->silenceInterrupt(true);
  // Counting starts at different points of the one-second timer's period.
  for (std::uint64_t phase : {0, 370, 990}) {
    SCOPED_TRACE(phase);
    // Adds to wherever the previous round ended; the phases are offsets, not absolute positions in
    // the period.
    clock_.advance(phase);
    boards_->clearJournal();
    auto request = collect(0, c.dwellMs);
    const std::uint64_t elapsed = runUntilDone(*request);
    ASSERT_TRUE(request->done());
    EXPECT_GE(elapsed, c.earliest);
    EXPECT_LE(elapsed, c.latest);
    EXPECT_EQ(request->status(), STATUS_UNSUCCESSFUL);
    EXPECT_EQ(request->bytes(), 0u);
    // Reset at the time-out, then the completion's words, and the buffer read out and dropped.
    const auto counter = latched(Board::Counter);
    // The word after the first reset is 200 whatever the dwell was, so the failed read goes
    // through the same completion words as a successful one.
    EXPECT_EQ(counter,
              (std::vector<WORD>{static_cast<WORD>(c.dwellMs), startWord, resetWord, 200, startWord, resetWord}));
    EXPECT_EQ(boards_->events().back().kind, Kind::ReadOut);
  }
  const auto lines = trace.lines();
  // One line for each of the three phases.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "acqdrv: Timed Out!"), 3);
  // The next read runs normally.
  boards_->silenceInterrupt(false);
  auto next = collect(0, 100);
  clock_.advance(100);
  ASSERT_TRUE(next->done());
  EXPECT_EQ(next->status(), STATUS_SUCCESS);
}

// The lower bound is the dwell rounded up to whole seconds, the upper one timer period more: 200
// and 999 both give 1000 to 2000, 4000 gives 4000 to 5000.
INSTANTIATE_TEST_SUITE_P(Dwells, ReadTimeoutTest,
                         ::testing::Values(TimeoutCase{200, 1000, 2000}, TimeoutCase{999, 1000, 2000},
                                           TimeoutCase{4000, 4000, 5000}));

TEST_F(ReadCycleTest, InterruptOfAnotherDeviceOnTheLineDoesNotEndTheCount) {
  auto request = collect(0, 300);
  clock_.advance(100);
  kernel::raiseInterrupt(interruptLine);
  clock_.settle();
  // The counter board has not finished its 300 ms, so the driver must not take this interrupt for
  // its own.
  EXPECT_FALSE(request->done());
  clock_.advance(200);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->status(), STATUS_SUCCESS);
}

TEST_F(ReadCycleTest, NewResolutionWaitsItsSettleTime) {
  auto request = setResolution(1);
  ASSERT_TRUE(request->pending());
  // The word goes out at once; the waiting comes after it.
  EXPECT_EQ(latched(Board::Supply), std::vector<WORD>{0x8604});
  // A read sent meanwhile waits behind it.
  auto read = collect(0, 100);
  clock_.advance(11999);
  EXPECT_FALSE(request->done());
  EXPECT_TRUE(countStarts().empty());
  clock_.advance(1);
  ASSERT_TRUE(request->done());
  EXPECT_EQ(request->status(), STATUS_SUCCESS);
  // The change took 12000 ms from 1000, and the queued read, which has no settle time, starts in
  // that same millisecond.
  EXPECT_EQ(countStarts(), std::vector<std::uint64_t>{13000});
  clock_.advance(100);
  EXPECT_TRUE(read->done());
}

TEST_F(ReadCycleTest, SameResolutionCompletesAtOnceOnlyWhenSettled) {
  setResolution(2);
  clock_.advance(12000);
  auto settled = setResolution(2);
  // Completed within the call, and the count of supply words below stays at one, so nothing was
  // written again.
  EXPECT_FALSE(settled->pending());
  EXPECT_EQ(settled->status(), STATUS_SUCCESS);
  EXPECT_EQ(latched(Board::Supply).size(), 1u);

  // Before the settle time is over the same index queues and waits a full settle time again.
  send(AcqdrvIoctlSetResolutionImmediate, SpectrometerSettings{3, 0, 0, 0}, 0);
  clock_.advance(5000);
  auto unsettled = setResolution(3);
  ASSERT_TRUE(unsettled->pending());
  // The 5000 ms already spent are not credited: the wait is 12000 ms again, not the remaining
  // 7000.
  clock_.advance(11999);
  EXPECT_FALSE(unsettled->done());
  clock_.advance(1);
  EXPECT_TRUE(unsettled->done());
  // Index 3 was written twice, by the immediate request and by the queued one.
  EXPECT_EQ(latched(Board::Supply), (std::vector<WORD>{0x8602, 0x8601, 0x8601}));
}

TEST_F(ReadCycleTest, SettleTimeCanBeChanged) {
  send(AcqdrvIoctlSetResSettleTime, ULONG{300}, 0);
  auto request = setResolution(0);
  clock_.advance(299);
  EXPECT_FALSE(request->done());
  clock_.advance(1);
  EXPECT_TRUE(request->done());
}

TEST_F(ReadCycleTest, ClosingTheHandleCancelsPendingRequests) {
  // Closing meets this read in its settle time and the next one still in the queue, so both states
  // are covered.
  auto read = collect(50, 1000);
  auto queued = collect(0, 100);
  close();
  for (auto* request : {read, queued}) {
    ASSERT_TRUE(request->done());
    EXPECT_EQ(request->status(), STATUS_CANCELLED);
    EXPECT_EQ(request->bytes(), 0u);
  }
  // Goes well past the 1050 ms the first read would have needed, with no handle open.
  clock_.advance(5000);
  // The device serves the next handle normally.
  ASSERT_TRUE(open());
  auto next = collect(0, 100);
  clock_.advance(100);
  ASSERT_TRUE(next->done());
  EXPECT_EQ(next->status(), STATUS_SUCCESS);
}

TEST_F(ReadCycleTest, CancelledReadLeavesNothingThatEndsTheNextOne) {
  // A read cancelled while counting, with its time-out armed and its count running.
  auto counting = collect(0, 800);
  clock_.advance(100);
  close();
  ASSERT_EQ(counting->status(), STATUS_CANCELLED);
  ASSERT_TRUE(open());
  // The 3000 ms of settling outlast the 700 ms the cancelled count had left and its time-out.
  // Either one, if still alive, would fall into this wait and could end the read before 3100 ms.
  auto next = collect(3000, 100);
  clock_.advance(3099);
  EXPECT_FALSE(next->done());
  clock_.advance(1);
  ASSERT_TRUE(next->done());
  EXPECT_EQ(next->status(), STATUS_SUCCESS);
}

TEST_F(ReadCycleTest, CancelledResolutionChangeDoesNotCompleteTheNextRequest) {
  auto settling = setResolution(4);
  clock_.advance(1000);
  close();
  ASSERT_EQ(settling->status(), STATUS_CANCELLED);
  ASSERT_TRUE(open());
  // The cancelled change had 11000 ms left, so its timer would run out within these 15000 ms of
  // settling.
  auto read = collect(15000, 100);
  clock_.advance(15099);
  EXPECT_FALSE(read->done());
  clock_.advance(1);
  ASSERT_TRUE(read->done());
  EXPECT_EQ(read->status(), STATUS_SUCCESS);
}

}  // namespace
}  // namespace acqdrv_test
