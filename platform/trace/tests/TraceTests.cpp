/*
 * Checks where trace output ends up and in what form. A live CaptureSink takes the lines, the
 * innermost one first, and keeps them from stderr; with no sink, the TARNEX_TRACE variable decides
 * whether plain and detail lines are written there. The last two tests cover checkFailed, which
 * traces its text and also passes it to a replaceable hook.
 */
#include "trace/Trace.h"
#include "testing/ScopedVariable.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Sets or clears TARNEX_TRACE for one test.
class TraceVariable : public testing::ScopedVariable {
 public:
  explicit TraceVariable(const char* value) : ScopedVariable("TARNEX_TRACE", value) {}
};

TEST(Trace, CaptureCollectsLinesAndPrintfFormats) {
  trace::CaptureSink capture;
  trace::line("plain line");
  trace::printf("CComOwnedObject<%s>(): %x", "EDoc", 0x2au);
  trace::printf("ends with newline %d\n", 7);
  // 0x2a formatted with %x gives "2a", and the newline that ends the third format is not kept in
  // the collected line.
  EXPECT_EQ(capture.lines(),
            (std::vector<std::string>{"plain line", "CComOwnedObject<EDoc>(): 2a", "ends with newline 7"}));
}

TEST(Trace, PrintfKeepsLongLinesWhole) {
  trace::CaptureSink capture;
  const std::string longText(5000, 'x');
  // 5000 + 1 + 5000 = 10001 characters in one call, so a formatter that cut or split its text at a
  // smaller fixed buffer would fail here.
  trace::printf("%s|%s", longText.c_str(), longText.c_str());
  ASSERT_EQ(capture.lines().size(), 1u);
  EXPECT_EQ(capture.lines()[0], longText + "|" + longText);
}

TEST(Trace, InnerCaptureTakesOverAndHandsBack) {
  trace::CaptureSink outer;
  trace::line("one");
  {
    trace::CaptureSink inner;
    trace::line("two");
    EXPECT_EQ(inner.lines(), std::vector<std::string>{"two"});
  }
  trace::line("three");
  EXPECT_EQ(outer.lines(), (std::vector<std::string>{"one", "three"}));
}

TEST(Trace, CaptureTakesLinesFromManyThreads) {
  trace::CaptureSink capture;
  constexpr int threadCount = 8;
  constexpr int linesPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < linesPerThread; ++i) trace::printf("thread %d line %d", t, i);
    });
  for (auto& thread : threads) thread.join();

  const auto lines = capture.lines();
  // Both factors are constexpr, so the braces accept the int product, 1600, as a size_t without a
  // narrowing error.
  ASSERT_EQ(lines.size(), size_t{threadCount * linesPerThread});
  for (int t = 0; t < threadCount; ++t) {
    int next = 0;
    // Lines of other threads may lie in between. The counter moves only on the exact next text of
    // thread t, so one lost or swapped line leaves it short of 200.
    for (const auto& text : lines)
      if (text == "thread " + std::to_string(t) + " line " + std::to_string(next)) ++next;
    EXPECT_EQ(next, linesPerThread) << "lines of thread " << t << " missing or out of order";
  }
}

TEST(Trace, WritesToStderrOnlyWhenEnabled) {
  {
    TraceVariable disabled(nullptr);
    CaptureStderr();
    trace::line("hidden");
    EXPECT_EQ(GetCapturedStderr(), "");
  }
  {
    TraceVariable enabled("1");
    CaptureStderr();
    trace::printf("shown %d", 1);
    EXPECT_THAT(GetCapturedStderr(),
                testing::MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]\\.[0-9][0-9][0-9] shown 1\n"));
  }
}

TEST(Trace, DetailLinesReachStderrOnlyAtTheDetailLevel) {
  struct Case {
    const char* level;
    bool shown;
  };
  for (const Case& c : {Case{"1", false}, Case{"detail", true}}) {
    TraceVariable enabled(c.level);
    CaptureStderr();
    trace::line("plain");
    trace::detail("iteration %d", 3);
    const std::string written = GetCapturedStderr();
    // The leading space is the one that follows the time stamp, so the search does not depend on
    // the time.
    EXPECT_NE(written.find(" plain\n"), std::string::npos) << c.level;
    EXPECT_EQ(written.find(" iteration 3\n") != std::string::npos, c.shown) << c.level;
  }
  trace::CaptureSink capture;
  // The loop's TraceVariable is gone by here: a sink takes detail lines without this test asking
  // for the detail level.
  trace::detail("captured %s", "too");
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"captured too"});
}

TEST(Trace, CaptureKeepsLinesFromStderr) {
  TraceVariable enabled("1");
  trace::CaptureSink capture;
  CaptureStderr();
  trace::line("captured");
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"captured"});
}

// The hook lambda captures nothing, so it records through this namespace-scope vector, which the
// test clears first so that a repeated run starts empty.
std::vector<std::string> hookTexts;

TEST(Trace, FailedCheckIsTracedAndGoesToTheHook) {
  hookTexts.clear();
  trace::CaptureSink capture;
  const auto previous = trace::setCheckHook([](std::string_view text) { hookTexts.emplace_back(text); });
  trace::checkFailed("lower bound not read");
  // Left in place, this hook would swallow the failure that the next test expects from
  // checkFailed.
  trace::setCheckHook(previous);
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"lower bound not read"});
  EXPECT_EQ(hookTexts, std::vector<std::string>{"lower bound not read"});
}

TEST(Trace, FailedCheckFailsTheRunningTest) {
  EXPECT_NONFATAL_FAILURE(trace::checkFailed("count below zero"), "count below zero");
  // The plain macro sees failures of the calling thread only. The join inside the statement makes
  // sure that the worker has reported before the macro looks.
  EXPECT_NONFATAL_FAILURE_ON_ALL_THREADS(std::thread([] { trace::checkFailed("on worker %d", 2); }).join(),
                                         "on worker 2");
}

}  // namespace
